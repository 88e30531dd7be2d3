/*
 * Clears the departing user's input and picture from the windows that outlive a session. The auth,
 * dashboard and feedback windows are fetched through UiManager, while the two menus are searched
 * for in the host and skipped when absent.
 */
#include "ui/controllers/SignedOutScreen.h"

#include "platform/host/Host.h"
#include "platform/ui/InputField.h"
#include "ui/auth/AuthViews.h"
#include "ui/auth/AuthWindow.h"
#include "ui/dashboard/DashboardView.h"
#include "ui/designer_menu/DesignerMenuView.h"
#include "ui/feedback/FeedbackView.h"
#include "ui/navigation_drawer/AvatarButton.h"
#include "ui/user_menu/UserMenuView.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::UI {

void ForgetUserOnScreen() {
    auto& window = UiManager::Get<AuthWindowComponent::AuthWindow>();
    window.SignUp().ResetData();
    window.SignIn().SetEmail("");
    window.SignIn().SetPassword("");
    UiManager::Get<DashboardView>().SetActive(false);
    // Hiding the form would not empty it: an unsent title or message would still be there when the
    // next user opens it.
    auto& feedback = UiManager::Get<FeedbackView>();
    feedback.SetActive(false);
    for (auto* field : {feedback._inptfldTitle.Get(), feedback._inptfldForm.Get()})
        if (field) field->SetText("");
    // Looked up, never made: a run without the menus has nothing to clear.
    Platform::Host& host = Platform::Host::Current();
    if (auto* menu = host.FindObjectOfType<UserMenuView>(true)) {
        menu->SetActive(false);
        // An empty optional means no picture, so the avatar drops the one it held.
        if (auto* avatar = menu->Avatar()) avatar->SetAvatar(std::optional<Platform::RgbaImage>{});
    }
    if (auto* menu = host.FindObjectOfType<DesignerMenuView>(true))
        if (auto* avatar = menu->Avatar()) avatar->SetAvatar(std::optional<Platform::RgbaImage>{});
}

}  // namespace Kelvo3D::UI
