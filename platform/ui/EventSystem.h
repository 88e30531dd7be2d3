#pragma once
// Routes pointers (touches by id; the desktop mouse as MOUSE_POINTER_ID) to the UI of the
// current host. A pointer goes to the top-most raycast target under it, in draw order, among
// active graphics whose canvas groups block raycasts and whose masks contain the point; each
// notification then bubbles from that object to the nearest ancestor that handles it.
//
// - down: the select handler under it becomes selected (others deselected), the nearest down
//   handler gets OnPointerDown;
// - move: enter/exit follow the hovered object's chain of ancestors; once a pressed pointer has
//   moved DragThreshold() pixels from its press, the nearest drag handler takes the drag — if
//   that is another object than the pressed one, the press is cancelled (it gets OnPointerUp,
//   no click will follow);
// - up: OnPointerUp to the pressed object; OnPointerClick when the pointer is released over the
//   same click handler it went down on and the press was not cancelled; OnEndDrag when dragging.
//   A touch exits everything it hovered when it lifts; the mouse keeps hovering.
//
// While the system keyboard overlay is up, presses inside it belong to the keyboard: they reach
// no widget and do not deselect the focused field.
//
// State is per host; calls belong to the frame thread and are handled at once (the desktop app
// feeds them from its input hook, tests call them directly).

#include <vector>

#include "platform/math/Math.h"
#include "platform/ui/PointerHandlers.h"

namespace Kelvo3D::Platform {

class SceneObject;

class EventSystem {
public:
    static constexpr int MOUSE_POINTER_ID = -1;
    static constexpr float DEFAULT_DRAG_THRESHOLD = 10.0f;  // pixels

    static void PointerDown(int pointerId, Vector2 screenPosition);
    static void PointerMove(int pointerId, Vector2 screenPosition);
    static void PointerUp(int pointerId, Vector2 screenPosition);
    // Forgets every pointer without clicks (focus lost, touches cancelled by the system).
    static void CancelAllPointers();

    // True while the pointer is known (pressed, or the hovering mouse) and over a raycast
    // target or the keyboard overlay.
    static bool IsPointerOverGameObject(int pointerId = 0);
    // Whether some pointer is down now (the mouse or a touch).
    static bool AnyPointerPressed();
    static SceneObject* Raycast(Vector2 screenPosition);
    // The pointer's state, or null when the pointer is not known.
    static const PointerEventData* Pointer(int pointerId);

    static SceneObject* CurrentSelected();
    static void SetSelected(SceneObject* object);

    static float DragThreshold();
    static void SetDragThreshold(float pixels);
};

}  // namespace Kelvo3D::Platform
