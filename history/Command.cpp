#include "history/Command.h"

#include <stdexcept>

namespace Kelvo3D::History {

void Command::Construct(Figures::FigureEditContext* context, Figures::FigureSync* collabClient,
                        const std::vector<Figures::FigureActor*>& inputFigures) {
    if (!context) throw std::invalid_argument("Command::Construct(): a command needs an edit context");
    _context = context;
    _collabClient = collabClient;
    Initialize(inputFigures);
}

std::vector<Figures::FigureActor*> Command::FiguresOrSelection(
    const std::vector<Figures::FigureActor*>& inputFigures) const {
    if (!inputFigures.empty()) return inputFigures;
    return Storage().GetSelected(LocalPlayerId());
}

Figures::FiguresStorage& Command::Storage() const {
    Figures::FiguresStorage* storage = _context->FiguresStorage();
    if (!storage) throw std::logic_error("Command: the edit context has no figures storage");
    return *storage;
}

Figures::FigureSync& Command::Sync() const {
    return _collabClient ? *_collabClient : _context->Sync();
}

int Command::LocalPlayerId() const {
    return _context->LocalPlayerId();
}

bool Command::InTransformMode() const {
    return _context->IsTransforming();
}

Figures::FigureActor* Command::Find(const std::string& id) const {
    // A figure another player holds hangs under their pivot: a replay of ours must not move,
    // take, restyle or delete it under them, and their device would refuse it anyway. It is
    // left as if it were gone.
    Figures::FigureActor* figure = Storage().GetFigure(id);
    if (figure && figure->Selected() && figure->SelectedByPlayerId != LocalPlayerId()) return nullptr;
    return figure;
}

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
