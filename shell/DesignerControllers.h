#pragma once
// The Designer's controllers for one opened scene: the scene controller (header, group, guide,
// tutorial, pop-up), the mood survey, the figures controller (manager ↔ panels) and the video
// controller. They
// are made when the Designer's initialiser opens a scene and end with the scene, as a
// component of the initialiser's object.

#include <memory>

#include "platform/host/Component.h"

namespace Kelvo3D::Controller {
class CollabClientEvents;
class CollaborationClientController;
class CollaborationConnectionController;
class DesignerSceneController;
class EmojiController;
class FiguresController;
class VideoController;
}  // namespace Kelvo3D::Controller

namespace Kelvo3D::UI {
class DesignerMenuController;
}

namespace Kelvo3D::Shell {

class DesignerControllers : public Platform::Component {
public:
    DesignerControllers();
    ~DesignerControllers() override;

    // Makes the controllers in the order the Designer needs them: the scene controller first
    // (it applies the tutorial preferences), the mood survey (in a Team only), the figures
    // controller, then the video controller.
    void Create();

    // In a Team room: the in-Team controller over `room` (the sync client's events, or the room
    // client's alone), made after the others.
    void JoinTeamScene(std::shared_ptr<Controller::CollabClientEvents> room);

    Controller::FiguresController* Figures() const { return _figures.get(); }
    Controller::CollaborationConnectionController* Collaboration() const { return _collaboration.get(); }
    Controller::CollaborationClientController* TeamClient() const { return _teamClient.get(); }
    Controller::DesignerSceneController* Scene() const { return _scene.get(); }
    UI::DesignerMenuController* Menu() const { return _menu.get(); }

protected:
    // Before the panels go: the controllers' subscriptions end while their sources still exist.
    void OnDestroy() override;

private:
    std::unique_ptr<Controller::DesignerSceneController> _scene;
    std::unique_ptr<UI::DesignerMenuController> _menu;
    std::unique_ptr<Controller::EmojiController> _emoji;
    std::unique_ptr<Controller::FiguresController> _figures;
    std::unique_ptr<Controller::VideoController> _video;
    std::unique_ptr<Controller::CollaborationConnectionController> _collaboration;
    std::shared_ptr<Controller::CollabClientEvents> _room;
    std::unique_ptr<Controller::CollaborationClientController> _teamClient;
};

// The Designer runs in a Team room: the room client is connected and has entered a room.
bool IsInTeamRoom();

// Adds every part of the Designer window to this host run and registers its resource.
void RegisterDesignerWindow();

}  // namespace Kelvo3D::Shell
