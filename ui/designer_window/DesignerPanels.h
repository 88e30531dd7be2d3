#pragma once
// The Designer window's own panels — header, figure panel with its palette, group button and
// surface notice — as one part of the window (see DesignerWindow::AddPart), plus the icons they
// load from the resources. Other folders add the joystick, tutorial, video and touch parts.
//
// Widget paths (for scripts, UiDriver and the state dump), below the window's root "MainWindow":
//   DrawerEdge                                  the left edge's strip that pulls the designer
//                                               menu out (under every panel)
//   Header                                      HeaderPanel, the top strip (shown)
//   Header/BtnOpenMenu                          opens the navigation drawer
//   Header/BtnOpenGuide                         opens the guide pop-up
//   Header/PulseCircle                          ring around the guide button
//   Header/TxtAngle                             rotation angle label
//   Header/BtnContinueVideo                     brings the minimised video back (hidden)
//   Header/RoomName                             room of the Team (hidden until a room is set)
//   Header/RoomName/TxtRoomName                 room name
//   Header/RoomName/ImgRoomStatus               public/private badge
//   FigureActor                                 FigureActorPanel, the bottom strip (shown)
//   FigureActor/PrimitiveBackground             backdrop of the primitive buttons (shown)
//   FigureActor/PrimitiveButtons                the buttons' row (shown)
//   FigureActor/PrimitiveButtons/cube           PrimitiveActorButton; also sphere, cylinder,
//                                               cone, torus, in that order; icon: <name>/Icon
//   FigureActor/Palette                         FigureSurfacePalette (hidden)
//   FigureActor/Palette/ColorsView              colour row (scrolls sideways)
//   FigureActor/Palette/ColorsView/Colors       its swatches, named after their type:
//                                               …/Colors/Color, …/Colors/Color1 … Color8
//   FigureActor/Palette/MaterialsView           material row (scrolls sideways)
//   FigureActor/Palette/MaterialsView/Materials its swatches, named after the catalogue's
//                                               material: …/Materials/Brick, …/EggShell, …
//                                               (a swatch: the Toggle on it, Fill, Check)
//   GroupPanel                                  GroupPanel (hidden)
//   GroupPanel/BtnGroup                         GroupButton (icon BtnGroup/Icon)
//   SurfaceScanning                             SurfaceScanningPanel (hidden)
//   SurfaceScanning/SearchSurfaceView           "Move your phone slowly…" (…/Text)
//   SurfaceScanning/SurfaceFoundView            "Surface found" (…/Text)
// e.g. `click MainWindow/FigureActor/PrimitiveButtons/cube`.
//
// Layout (1080 × 1920 reference, anchored so that landscape works too): the header across the
// top 200 units, the primitive buttons and the palette in the bottom strip left of the
// joystick's 420 × 420 corner, the group button at the right edge above that corner, the notice
// in the centre.

#include <string>

namespace Kelvo3D::UI {

inline constexpr const char* DESIGNER_PANELS_PART = "panels";

// Adds the "panels" part to the Designer window of the current host and stores the panels'
// icons in its resources (see DesignerPanelIcons).
void AddDesignerPanelsPart();

}  // namespace Kelvo3D::UI
