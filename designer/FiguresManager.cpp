#include "designer/FiguresManager.h"

namespace Kelvo3D::Designer {

void FiguresManager::Construct(Figures::FiguresStorage* storage, Figures::FigureCreator* creator,
                               EditHistory* history) {
    _storage = storage;
    _creator = creator;
    _history = history;
}

void FiguresManager::OnDestroy() {
    if (_history) _history->Clear();
}

}  // namespace Kelvo3D::Designer
