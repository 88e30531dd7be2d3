/*
 * Turns raw pointer positions into handler calls on UI objects. Down, move and up share one
 * PointerState per pointer id: down records the targets found under the pointer, move updates
 * hover and may turn the press into a drag, and up uses the recorded targets to decide on a click.
 * Selection and the drag threshold are shared by all pointers of a host. State is mostly written
 * before handlers run, so a handler that asks the event system sees the new situation.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <map>

#include "platform/host/SceneObject.h"
#include "platform/host/Host.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SystemKeyboard.h"
#include "platform/ui/UiTree.h"

namespace Kelvo3D::Platform {
namespace {

// What one pointer did since its press. ClickTarget is kept apart from Data.Pressed because the
// object that takes the press and the one that takes the click can differ.
struct PointerState {
    PointerEventData Data;
    Ref<SceneObject> ClickTarget;
    bool EligibleForClick = false;
    bool OverKeyboard = false;
    std::vector<Ref<SceneObject>> Entered;  // hovered object and its ancestors, deepest first
};

struct State {
    std::map<int, PointerState> Pointers;
    Ref<SceneObject> Selected;
    float DragThreshold = EventSystem::DEFAULT_DRAG_THRESHOLD;
};

State& Current() { return Host::Current().State<State>(); }

// Handlers of type H on the object, among components that are enabled and active.
template <typename H>
std::vector<H*> HandlersOn(SceneObject& object) {
    // Matches are gathered first, so Execute does not iterate the object's component list while
    // handlers run.
    std::vector<H*> handlers;
    for (const auto& component : object.Components())
        if (auto* handler = dynamic_cast<H*>(component.get()); handler && component->IsActiveAndEnabled())
            handlers.push_back(handler);
    return handlers;
}

// The search starts at the object itself; a null object gives null.
template <typename H>
SceneObject* FindHandlerUp(SceneObject* object) {
    for (SceneObject* o = object; o; o = o->Parent())
        if (!HandlersOn<H>(*o).empty()) return o;
    return nullptr;
}

// Calls every H handler on exactly this object, without bubbling; callers resolve the ancestor
// first with FindHandlerUp. A null target is ignored.
template <typename H, typename Call>
void Execute(const Ref<SceneObject>& target, Call call) {
    SceneObject* object = target.Get();
    if (!object) return;
    for (H* handler : HandlersOn<H>(*object)) call(*handler);
}

bool Contains(const std::vector<Ref<SceneObject>>& chain, SceneObject* object) {
    return std::any_of(chain.begin(), chain.end(), [&](const Ref<SceneObject>& r) { return r.Get() == object; });
}

// Sends exits, then enters, only for the difference between the old and new ancestor chains.
// Moving from child A to its sibling B in panel P makes A exit and B enter, while P hears nothing.
// A null hit exits the whole chain.
void UpdateHover(PointerState& state, SceneObject* hit) {
    std::vector<Ref<SceneObject>> chain;
    for (SceneObject* o = hit; o; o = o->Parent()) chain.emplace_back(o);
    const std::vector<Ref<SceneObject>> previous = std::move(state.Entered);
    state.Entered = chain;
    state.Data.Hovered = hit;
    for (const auto& old : previous)
        if (old && !Contains(chain, old.Get()))
            Execute<PointerExitHandler>(old, [&](PointerExitHandler& h) { h.OnPointerExit(state.Data); });
    for (const auto& now : chain)
        if (!Contains(previous, now.Get()))
            Execute<PointerEnterHandler>(now, [&](PointerEnterHandler& h) { h.OnPointerEnter(state.Data); });
}

// Clears the press without notifying anyone. Position and hover stay, so the mouse can go on
// hovering.
void EndPress(PointerState& state) {
    state.Data.IsPressed = false;
    state.Data.Dragging = false;
    state.Data.Pressed = nullptr;
    state.Data.Dragged = nullptr;
    state.ClickTarget = nullptr;
    state.EligibleForClick = false;
    state.OverKeyboard = false;
}

bool InsideKeyboard(Vector2 position) {
    return SystemKeyboard::IsVisible() && Contains(SystemKeyboard::OverlayRect(), position);
}

}  // namespace

void EventSystem::PointerDown(int pointerId, Vector2 position) {
    State& state = Current();
    if (auto it = state.Pointers.find(pointerId); it != state.Pointers.end() && it->second.Data.IsPressed)
        PointerUp(pointerId, it->second.Data.Position);  // a lost release: finish the old press first
    PointerState& pointer = state.Pointers[pointerId];
    pointer.Data.PointerId = pointerId;
    pointer.Data.Delta = position - pointer.Data.Position;
    pointer.Data.Position = position;
    pointer.Data.PressPosition = position;
    pointer.Data.IsPressed = true;
    if (InsideKeyboard(position)) {
        // Stays set until the press ends, so a press begun on the keyboard reaches no widget even
        // after sliding off it.
        pointer.OverKeyboard = true;
        return;
    }
    UpdateHover(pointer, Raycast(position));
    SceneObject* hit = pointer.Data.Hovered.Get();

    // With no select handler under the pointer this passes null, which deselects the current
    // object.
    SetSelected(FindHandlerUp<SelectHandler>(hit));

    SceneObject* downTarget = FindHandlerUp<PointerDownHandler>(hit);
    pointer.ClickTarget = FindHandlerUp<PointerClickHandler>(hit);
    // Falls back to the click target, so PointerMove can still compare the pressed object with the
    // drag target when nothing handles the down.
    pointer.Data.Pressed = downTarget ? downTarget : pointer.ClickTarget.Get();
    pointer.Data.Dragged = FindHandlerUp<DragHandler>(hit);
    pointer.EligibleForClick = true;
    Execute<PointerDownHandler>(Ref<SceneObject>(downTarget),
                                [&](PointerDownHandler& h) { h.OnPointerDown(pointer.Data); });
}

void EventSystem::PointerMove(int pointerId, Vector2 position) {
    State& state = Current();
    PointerState& pointer = state.Pointers[pointerId];
    pointer.Data.PointerId = pointerId;
    pointer.Data.Delta = position - pointer.Data.Position;
    pointer.Data.Position = position;
    if (pointer.OverKeyboard) return;
    UpdateHover(pointer, Raycast(position));
    if (!pointer.Data.IsPressed) return;

    // With a threshold of 10, a press at (100, 100) starts dragging at (106, 108), exactly 10
    // away. OnBeginDrag and the first OnDrag then come from the same move.
    if (!pointer.Data.Dragging && pointer.Data.Dragged &&
        glm::length(position - pointer.Data.PressPosition) >= state.DragThreshold) {
        pointer.Data.Dragging = true;
        if (pointer.Data.Pressed != pointer.Data.Dragged) {
            // Copied before clearing: the object still gets its OnPointerUp here, and the cleared
            // field keeps PointerUp from sending a second one.
            const Ref<SceneObject> pressed = pointer.Data.Pressed;
            pointer.Data.Pressed = nullptr;
            pointer.EligibleForClick = false;
            Execute<PointerUpHandler>(pressed, [&](PointerUpHandler& h) { h.OnPointerUp(pointer.Data); });
        }
        Execute<BeginDragHandler>(pointer.Data.Dragged, [&](BeginDragHandler& h) { h.OnBeginDrag(pointer.Data); });
    }
    if (pointer.Data.Dragging)
        Execute<DragHandler>(pointer.Data.Dragged, [&](DragHandler& h) { h.OnDrag(pointer.Data); });
}

void EventSystem::PointerUp(int pointerId, Vector2 position) {
    State& state = Current();
    auto it = state.Pointers.find(pointerId);
    if (it == state.Pointers.end() || !it->second.Data.IsPressed) return;
    // A release at a new position counts as a move first, so hover, and a drag it may start, are
    // current before the click is decided.
    if (position != it->second.Data.Position) PointerMove(pointerId, position);
    PointerState& pointer = state.Pointers[pointerId];
    if (!pointer.OverKeyboard) {
        Execute<PointerUpHandler>(pointer.Data.Pressed, [&](PointerUpHandler& h) { h.OnPointerUp(pointer.Data); });
        // Compares handlers, not raw hits: pressing a button's label and releasing on its icon
        // both resolve to the button and click it.
        SceneObject* releasedOn = FindHandlerUp<PointerClickHandler>(pointer.Data.Hovered.Get());
        if (pointer.EligibleForClick && pointer.ClickTarget && releasedOn == pointer.ClickTarget.Get())
            Execute<PointerClickHandler>(pointer.ClickTarget,
                                         [&](PointerClickHandler& h) { h.OnPointerClick(pointer.Data); });
        if (pointer.Data.Dragging)
            Execute<EndDragHandler>(pointer.Data.Dragged, [&](EndDragHandler& h) { h.OnEndDrag(pointer.Data); });
    }
    // Comes after the notifications, whose handlers still see the press and drag in the event
    // data.
    EndPress(pointer);
    // A touch id ends with its release, so its hover is exited and its entry removed; the mouse
    // entry stays.
    if (pointerId != MOUSE_POINTER_ID) {
        UpdateHover(pointer, nullptr);
        state.Pointers.erase(pointerId);
    }
    if (!AnyPointerPressed()) SystemKeyboard::PressesEnded();
}

void EventSystem::CancelAllPointers() {
    State& state = Current();
    for (auto& [id, pointer] : state.Pointers) {
        // Handlers get only hover exits here, and see the press as already ended.
        EndPress(pointer);
        UpdateHover(pointer, nullptr);
    }
    state.Pointers.clear();
    SystemKeyboard::PressesEnded();
}

bool EventSystem::AnyPointerPressed() {
    const State& state = Current();
    return std::any_of(state.Pointers.begin(), state.Pointers.end(),
                       [](const auto& entry) { return entry.second.Data.IsPressed; });
}

bool EventSystem::IsPointerOverGameObject(int pointerId) {
    State& state = Current();
    const auto it = state.Pointers.find(pointerId);
    if (it == state.Pointers.end()) return false;
    // Casts again instead of using the stored hover, so UI that changed since the last pointer
    // event is taken into account.
    return it->second.OverKeyboard || InsideKeyboard(it->second.Data.Position) ||
           Raycast(it->second.Data.Position) != nullptr;
}

SceneObject* EventSystem::Raycast(Vector2 position) { return UiTree::Raycast(position); }

const PointerEventData* EventSystem::Pointer(int pointerId) {
    State& state = Current();
    const auto it = state.Pointers.find(pointerId);
    return it == state.Pointers.end() ? nullptr : &it->second.Data;
}

SceneObject* EventSystem::CurrentSelected() { return Current().Selected.Get(); }

void EventSystem::SetSelected(SceneObject* object) {
    State& state = Current();
    const Ref<SceneObject> previous = state.Selected;
    if (previous.Get() == object) return;
    // Stored before the callbacks, so CurrentSelected() already gives the new object inside
    // OnDeselect.
    state.Selected = object;
    Execute<SelectHandler>(previous, [](SelectHandler& h) { h.OnDeselect(); });
    Execute<SelectHandler>(Ref<SceneObject>(object), [](SelectHandler& h) { h.OnSelect(); });
}

float EventSystem::DragThreshold() { return Current().DragThreshold; }
// Negative values become 0, where the first move of a press starts the drag.
void EventSystem::SetDragThreshold(float pixels) { Current().DragThreshold = std::max(0.0f, pixels); }

}  // namespace Kelvo3D::Platform
