#pragma once
// The designer menu's scene-level flows: save (at once for a named scene, after asking a name
// for a new one), going home (with the offer to save first), the offline handling around both
// (the user is told, and prompted to save as soon as the connection is back), the export of the
// figures by mail (the user is told what the relay answered) and sign-out. One per opened
// Designer, made with its controllers; everything it subscribed ends with it.

#include <optional>
#include <string>
#include <vector>

#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/tasks/Task.h"
#include "ui/designer_menu/DesignerMenuView.h"

namespace Kelvo3D::Designer {
class FiguresManager;
}

namespace Kelvo3D::UI {

class DesignerMenuController {
public:
    explicit DesignerMenuController(Designer::FiguresManager* figuresManager);
    ~DesignerMenuController();
    DesignerMenuController(const DesignerMenuController&) = delete;
    DesignerMenuController& operator=(const DesignerMenuController&) = delete;

    // The entries of this Designer's menu, for the user signed in now.
    static std::vector<NavigationDrawerSettings> MenuEntries();
    // The back-online prompt of the Designer that is open; nothing when none is.
    static void PromptSaving();

    Platform::Task<void> DesignerMenuViewOnActionClick(NavigationDrawerActionType actionType);
    // True when the scene reached the cloud.
    Platform::Task<bool> SaveKelvoScene(std::optional<std::string> sceneName);
    Platform::Task<void> SaveNewKelvoScene(std::string sceneName);
    Platform::Task<void> SaveAndReturnToMainScene();
    Platform::Task<void> ReturnToMainScene();
    // Mails the figures as an OBJ file; the dialog after it says whether the relay took the mail.
    Platform::Task<void> SendObjToEmail(std::string email);
    // Back to the sign-in window's first view; unsaved changes go with the Designer.
    Platform::Task<void> SignOut();

private:
    Platform::Task<void> Save();
    Platform::Task<void> Home();
    void Export();
    void ShowOfflineDialog(std::string firstButton, std::function<void()> first, std::function<void()> retry);

    Platform::Ref<Designer::FiguresManager> _figuresManager;
    std::vector<Platform::ScopedSubscription> _subscriptions;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace Kelvo3D::UI
