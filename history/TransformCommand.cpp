/*
 * Initialize fills two lists with one entry per figure in each: the pose the figure had cached and
 * the pose it has now. Do and Undo share Restore and differ only in the list they hand it.
 */
#include "history/TransformCommand.h"

namespace Kelvo3D::History {

void TransformCommand::Initialize(const std::vector<Figures::FigureActor*>& inputFigures) {
    for (Figures::FigureActor* figure : FiguresOrSelection(inputFigures)) {
        if (!figure) continue;
        const auto& transform = figure->GetTransform();
        _previous.push_back({figure->Id, figure->PreviousPosition, figure->PreviousRotation, figure->PreviousScale});
        _current.push_back({figure->Id, transform.Position(), transform.Rotation(), transform.LossyScale()});
    }
}

void TransformCommand::Do() { Restore(_current); }

void TransformCommand::Undo() { Restore(_previous); }

void TransformCommand::Restore(const std::vector<TransformSettings>& settings) {
    BeginReplay();
    std::vector<std::string> ids;
    ids.reserve(settings.size());
    for (const TransformSettings& entry : settings) {
        ids.push_back(entry.Id);
        Figures::FigureActor* figure = Find(entry.Id);
        // A figure that Find does not return is skipped, but its id is already in the list that
        // goes to EndReplay.
        if (!figure) continue;
        figure->SetTransform(entry.Position, entry.Rotation, entry.Scale);
        SelectIfTransforming(*figure);
        Sync().TransformFigure(entry.Id, entry.Position, entry.Rotation, entry.Scale);
    }
    EndReplay(ids);
}

}  // namespace Kelvo3D::History
