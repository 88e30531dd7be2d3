#include "history/Command.h"

#include <stdexcept>

#include "designer/FiguresManager.h"

namespace Kelvo3D::History {

void Command::Construct(Designer::FiguresManager* manager, Figures::FigureSync* collabClient,
                        const std::vector<Figures::FigureActor*>& inputFigures) {
    if (!manager) throw std::invalid_argument("Command::Construct(): a command needs the figures manager");
    _figuresManager = manager;
    _collabClient = collabClient;
    Initialize(inputFigures);
}

std::vector<Figures::FigureActor*> Command::FiguresOrSelection(
    const std::vector<Figures::FigureActor*>& inputFigures) const {
    if (!inputFigures.empty()) return inputFigures;
    return Storage().GetSelected(LocalPlayerId());
}

Figures::FiguresStorage& Command::Storage() const {
    Figures::FiguresStorage* storage = _figuresManager->FiguresStorage();
    if (!storage) throw std::logic_error("Command: the figures manager has no figures storage");
    return *storage;
}

Figures::FigureSync& Command::Sync() const { return _collabClient ? *_collabClient : _figuresManager->Sync(); }

int Command::LocalPlayerId() const { return _figuresManager->LocalPlayerId(); }

bool Command::InTransformMode() const { return _figuresManager->Mode() == Designer::FigureBehaviourMode::Transform; }

Figures::FigureActor* Command::Find(const std::string& id) const { return Storage().GetFigure(id); }

void Command::BeginReplay() {
    Storage().DeselectAll(LocalPlayerId());
    Sync().DeselectAllFigures();
}

void Command::EndReplay(const std::vector<std::string>& ids) {
    Storage().SetRootForSelected(LocalPlayerId(), false);
    Sync().SelectFigures(ids);
}

void Command::SelectIfTransforming(Figures::FigureActor& figure) {
    if (InTransformMode()) figure.SetSelection(true, LocalPlayerId());
}

}  // namespace Kelvo3D::History
