#pragma once
// Which on-screen joystick buttons are held, as plain shared flags: the joystick panel writes
// them from its button handlers, the figures manager reads them once per frame and at the
// start of a drag. Scripts set them directly in place of the panel. Not the panel itself and
// not a recognizer: nothing here reacts to a change; readers poll.
//
// Main thread only, like the UI handlers that write them.

namespace Kelvo3D::Designer {

struct TouchJoystick {
    // Held: a drag start duplicates the selection; also hides the rotation gizmo.
    static inline bool LeftButtonDown = false;
    // Set (toggled on, or held): the rotation gizmo is shown on the selection.
    static inline bool RightButtonDown = false;
    // The left button held long enough to relocate the whole scene (with RightButtonDown).
    static inline bool LeftButtonLongHold = false;
    // The finger is over the trash button while dragging the selection.
    static inline bool TrashButtonEnter = false;

    // Every flag off: a new designer scene (or a test) starts from no button held.
    static void Reset() {
        LeftButtonDown = false;
        RightButtonDown = false;
        LeftButtonLongHold = false;
        TrashButtonEnter = false;
    }
};

}  // namespace Kelvo3D::Designer
