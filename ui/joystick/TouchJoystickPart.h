#pragma once
// Adds the joystick to the Designer window ("joystick", order 10). Not the panel's behaviour
// (TouchJoystickPanel.h) — only its layout, icons and initial state.
//
// Widget paths below the window's canvas:
//   TouchJoystick                      the panel (anchored bottom-right, a 420 × 420 region)
//   TouchJoystick/BtnLeft              left button  (TouchJoystickButton)
//   TouchJoystick/BtnRight             right button (TouchJoystickButton)
//   TouchJoystick/BtnDelete            trash button (JoystickDeleteButton)
//   TouchJoystick/<button>/OuterImage  the role's icon, scaled by the press animation
// Initially the left and right buttons are hidden in the Default role and the trash is hidden.
//
// The icons are also stored as sprites under "JoystickIcons/<role>" ("JoystickIcons/Rotate").

namespace Kelvo3D::UI {

void AddTouchJoystickPart();

}  // namespace Kelvo3D::UI
