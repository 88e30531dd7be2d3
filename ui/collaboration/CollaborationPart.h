#pragma once
// The collaboration panels' layouts: the panel of steps in which a Team is created or joined
// (built into the Designer window here, and ready for the dashboard to build into its own
// window), the Team's player list in the Designer window, and the viewer menu's canvas.
//
// Widget paths below the Designer window's canvas ("MainWindow/…"):
//   CollaborationPanel                                          full-screen overlay (CollaborationPanel)
//   CollaborationPanel/Card/BtnClose                            the corner close button
//   CollaborationPanel/Card/CollaborateContainer/BtnNewTeam     "New Team"
//   CollaborationPanel/Card/CollaborateContainer/BtnJoinTeam    "Join Team"
//   CollaborationPanel/Card/PlayerNameContainer/InptfldPlayerName
//   CollaborationPanel/Card/PlayerNameContainer/BtnPlayerNameCancel, BtnPlayerNameCreate
//   CollaborationPanel/Card/NewTeamContainer/InptfldNewTeam
//   CollaborationPanel/Card/NewTeamContainer/TglPrivateTeam
//   CollaborationPanel/Card/NewTeamContainer/BtnNewTeamCancel, BtnNewTeamCreate
//   CollaborationPanel/Card/JoinCreationContainer/ScrlrctJoinCreation/Viewport/Content/RoomItem[i] (child Label)
//   CollaborationPanel/Card/JoinCreationContainer/PrivateTeam/InptfldJoinCreationPrivateTeam
//   CollaborationPanel/Card/JoinCreationContainer/BtnJoinCreationPrivateTeam
//   CollaborationPanel/Card/JoinCreationContainer/BtnJoinCreationBack, BtnJoinCreationJoin
//   CollabNetPlayersPanel/Players/Player[i]                     one row a player (Text)
// Button captions are the child "Label".
//
// Viewer menu canvas ("ViewerMenu/…"): Card/InputField, Card/Button.

#include "platform/host/SceneObject.h"

namespace Kelvo3D::UI {

class CollaborationPanel;
class CollaborationConnectionPanel;

// Above the Designer's other panels, below the touch markers.
inline constexpr int COLLABORATION_PART_ORDER = 60;

// Adds the part to Designer windows made from now on in this host run.
void AddCollaborationPart();

// The panel of steps under `parent`, hidden, as an overlay stretched over it.
CollaborationPanel& BuildCollaborationPanel(Platform::SceneObject& parent);

// The viewer menu's canvas (a root object "ViewerMenu") with its connection panel, shown.
CollaborationConnectionPanel& BuildViewerMenuCanvas();

}  // namespace Kelvo3D::UI
