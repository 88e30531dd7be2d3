#include "ui/user_menu/UserMenuView.h"

#include "platform/host/Resources.h"
#include "platform/host/SceneObject.h"

namespace Kelvo3D::UI {
namespace {

// Over the dashboard (700), below the sign-in window (800), the feedback form (950) and dialogs.
constexpr int SORT_ORDER = 760;

NavigationDrawerView& AddView(Platform::SceneObject& root) { return root.AddComponent<UserMenuView>(); }

Platform::SceneObject& BuildUserMenuView() {
    return BuildNavigationDrawerWindow("UserMenuView", {.SortOrder = SORT_ORDER, .CanUploadAvatar = true}, AddView);
}

}  // namespace

void RegisterUserMenuViewResource() { Platform::Resources::Register("UserMenuView", BuildUserMenuView); }

}  // namespace Kelvo3D::UI
