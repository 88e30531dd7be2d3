#include "history/MaterialCommand.h"

#include "figures/FigureMaterials.h"

namespace Kelvo3D::History {

void MaterialCommand::Initialize(const std::vector<Figures::FigureActor*>& inputFigures) {
    for (Figures::FigureActor* figure : FiguresOrSelection(inputFigures)) {
        if (!figure) continue;
        _ids.push_back(figure->Id);
        _previousMaterials.push_back(figure->PreviousMaterial);
        _currentMaterials.push_back(figure->MaterialType);
    }
}

void MaterialCommand::Do() { Restore(_currentMaterials); }

void MaterialCommand::Undo() { Restore(_previousMaterials); }

void MaterialCommand::Restore(const std::vector<Document::KelvoMaterialType>& materials) {
    BeginReplay();
    for (std::size_t i = 0; i < _ids.size(); ++i) {
        Figures::FigureActor* figure = Find(_ids[i]);
        if (!figure) continue;
        // A type the catalogue does not know leaves the figure as it is, and the others are not
        // told about a change that did not happen.
        std::shared_ptr<Platform::Material> material;
        if (Figures::FigureMaterials::TryGetMaterial(materials[i], material)) {
            figure->SetMaterial(materials[i], material);
            Sync().SetMaterial(_ids[i], figure->MaterialType);
        }
        SelectIfTransforming(*figure);
    }
    EndReplay(_ids);
}

}  // namespace Kelvo3D::History
