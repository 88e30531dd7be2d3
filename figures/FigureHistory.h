#pragma once
// The records figures themselves add to the undo history: the end of a face edit and the
// creation of figures. The history implements it; figures never see the commands.

#include <vector>

namespace Kelvo3D::Figures {

class FigureActor;

class FigureHistory {
public:
    virtual ~FigureHistory() = default;
    // After a face edit: the figures' PreviousMesh holds the mesh before, their mesh the after.
    virtual void RecordMeshEdit(const std::vector<FigureActor*>& figures) = 0;
    // After the figures were created (and added to the storage).
    virtual void RecordCreation(const std::vector<FigureActor*>& figures) = 0;
};

}  // namespace Kelvo3D::Figures
