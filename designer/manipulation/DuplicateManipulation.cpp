#include "designer/FiguresManager.h"

// Duplicating the selection at the start of a drag: copies are made on top of the sources, each
// group of sources becomes one fresh group of copies, and the copies follow the finger. Each
// copy is one creation on the history; the drop adds the transform edit.

#include <map>

#include "designer/Raycaster.h"
#include "document/Guid.h"
#include "document/KelvoSceneParser.h"
#include "figures/ModelActor.h"
#include "figures/PrimitiveActor.h"
#include "figures/SketchActor.h"

namespace Kelvo3D::Designer {

using Platform::Vector2;
using Platform::Vector3;

void FiguresManager::Duplicate(const Vector2& screenPoint) {
    if (!HasSelectedFigures()) return;
    Vector3 p;
    if (!Raycaster::RaycastPlane(screenPoint, p)) return;
    // Handles: deselecting detaches the sources, and a creation below may run any figure code.
    std::vector<Platform::Ref<Figures::FigureActor>> sources;
    for (Figures::FigureActor* figure : Selected()) sources.emplace_back(figure);
    std::map<std::string, std::string> groups;
    for (const std::string& id : Figures::FiguresStorage::GetGroupsIds(Selected())) groups[id] = Document::NewGuid();
    DeselectAllFigures(false);

    std::vector<Document::KelvoPrimitiveObject> primitives;
    std::vector<Document::KelvoSketchObject> sketches;
    for (const auto& handle : sources) {
        Figures::FigureActor* source = handle.Get();
        if (!source) continue;
        const std::string newId = Document::NewGuid();
        const std::string newGroup = source->Grouped() ? groups[source->GroupId] : std::string();
        Figures::FigureActor* copy = nullptr;
        if (auto* primitive = dynamic_cast<Figures::PrimitiveActor*>(source)) {
            auto record = primitive->GetData(newId, newGroup, false);
            copy = _creator->CreatePrimitive(record, true);
            if (copy) primitives.push_back(std::move(record));
        } else if (auto* sketch = dynamic_cast<Figures::SketchActor*>(source)) {
            auto record = sketch->GetData(newId, newGroup, false);
            copy = _creator->CreateSketch(record, true);
            if (copy) sketches.push_back(std::move(record));
        } else if (auto* model = dynamic_cast<Figures::ModelActor*>(source)) {
            // Every player has the same ready-made models; a copy of one stays on this device.
            copy = _creator->CreateModel(model->GetData(newId, newGroup, false), true);
        }
        if (!copy) continue;
        _currentFigure = copy;
        copy->CacheTransform();
        copy->SetSelection(true, _localPlayerId);
    }
    if (!HasSelectedFigures()) return;
    _storage->SetRootForSelected(_localPlayerId, false);
    Sync().DuplicateFigures(primitives, sketches);

    Raycaster::SetRaycastArSurface();
    Raycaster::SetPlane(Platform::VECTOR_UP, p);
    const Vector3 pivot = _storage->GetContainer(_localPlayerId).Position();
    _draggingDelta = pivot - p;
    _previousHorizontalPosition = pivot;
    _drag = Drag::MovingSelection;
    OnDuplicate.Raise();
    OnAction.Raise(FiguresActionType::Dragging);
}

}  // namespace Kelvo3D::Designer
