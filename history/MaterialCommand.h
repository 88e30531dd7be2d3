#pragma once
// Undo and redo of a material change: each figure's material type before the change (the one
// it remembered as previous) and after it.

#include <string>
#include <vector>

#include "document/KelvoMaterialType.h"
#include "history/Command.h"

namespace Kelvo3D::History {

class MaterialCommand : public Command {
public:
    void Do() override;
    void Undo() override;

protected:
    void Initialize(const std::vector<Figures::FigureActor*>& inputFigures) override;

private:
    void Restore(const std::vector<Document::KelvoMaterialType>& materials);

    std::vector<std::string> _ids;
    std::vector<Document::KelvoMaterialType> _previousMaterials;
    std::vector<Document::KelvoMaterialType> _currentMaterials;
};

}  // namespace Kelvo3D::History
