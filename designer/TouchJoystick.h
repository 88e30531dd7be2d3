#pragma once
// Which on-screen joystick buttons are held: the joystick panel sets them from its button
// handlers, the figures manager reads them once per frame and at the start of a drag. Scripts
// set them directly in place of the panel. Not the panel itself and not a recognizer: nothing
// here reacts to a change; readers poll.
//
// The flags belong to the running host, so every host (every test) starts with no button held.
// Main thread only, like the UI handlers that set them.

namespace Kelvo3D::Designer {

struct TouchJoystick {
    // Held: a drag start duplicates the selection; also hides the rotation gizmo.
    static bool LeftButtonDown();
    static void SetLeftButtonDown(bool down);
    // Set (toggled on, or held): the rotation gizmo is shown on the selection.
    static bool RightButtonDown();
    static void SetRightButtonDown(bool down);
    // The left button held long enough to relocate the whole scene (with RightButtonDown).
    static bool LeftButtonLongHold();
    static void SetLeftButtonLongHold(bool held);
    // The finger is over the trash button while dragging the selection.
    static bool TrashButtonEnter();
    static void SetTrashButtonEnter(bool entered);

    // Every flag off: a new designer scene starts from no button held.
    static void Reset();
};

}  // namespace Kelvo3D::Designer
