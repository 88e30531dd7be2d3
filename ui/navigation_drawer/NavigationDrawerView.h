#pragma once
// A side menu: the sliding drawer with the user's avatar, name and address at its top, a close
// cross, the menu's entries, and the account buttons at its foot. Both menus of the product are
// one of these: the user menu (dashboard) and the designer menu (Designer).
//
// The entries are made by the first Initialize, once per view; later calls only change which
// are active (an inactive entry is faint and ignores touches). A tap on an entry raises
// OnActionClick with its type and closes the drawer; the avatar raises Avatar without closing;
// the sign-out button raises SignOut and closes. Showing the view slides the drawer in and
// reads the header from the signed-in user; hiding slides it out, and the view's root goes when
// the drawer is in. Handlers are attached while the drawer is opening or open only.
//
// Account buttons: a guest outside the Designer sees "Exit" (sign-out) and no log-in or
// register; a guest inside it sees no sign-out but "Log In" and "Register"; an account user
// sees the sign-out button ("Log Out" outside the Designer) and no log-in or register.
//
// Portrait: the entries sit under the header; landscape: the drawer widens and they move to a
// column right of it (once per change of orientation).
//
// Widget paths below the view's root:
//   Backdrop                          darkens the screen; a tap on it closes the drawer
//   Drawer                            the sliding panel (drag it to open or close)
//   Drawer/BtnClose
//   Drawer/Avatar                     the avatar button
//   Drawer/TxtName, Drawer/TxtEmail
//   Drawer/Entries/<Type>             one button per entry, named after its type (Save, MessageUs, ...)
//   Drawer/BtnSignOut                 its caption: Drawer/BtnSignOut/Label
//   Drawer/BtnLogIn, Drawer/BtnRegister   (the designer menu only)

#include <memory>
#include <string>
#include <vector>

#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/ui/PointerHandlers.h"
#include "ui/designer_menu/NavigationDrawerActionType.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::Platform {
class Button;
class CanvasGroup;
class Image;
class Text;
}  // namespace Kelvo3D::Platform

namespace Kelvo3D::UI {

class AvatarButton;
class NavigationDrawer;

struct NavigationDrawerSettings {
    NavigationDrawerActionType Type = NavigationDrawerActionType::None;
    std::string Title;
    std::string IconId;
    bool Active = true;
};

// One entry: icon, label, its action; OnClick(type) when a press on it is released.
class NavigationDrawerActionButton : public UIBase {
public:
    Platform::Ref<Platform::Image> _icon;
    Platform::Ref<Platform::Text> _label;
    NavigationDrawerActionType _type = NavigationDrawerActionType::None;
    Platform::Event<NavigationDrawerActionType> OnClick;

    void SetActive(bool active);
    bool IsActive() const { return _active; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    bool _active = true;
    Platform::ScopedSubscription _click;
};

// The object name of an entry of `type` ("Save", "MessageUs", ...).
const char* DrawerEntryName(NavigationDrawerActionType type);

class NavigationDrawerView : public PanelBase {
public:
    static constexpr float INACTIVE_ALPHA = 0.13f;

    Platform::Event<NavigationDrawerActionType> OnActionClick;
    Platform::Event<> OnInit;

    void Initialize(const std::vector<NavigationDrawerSettings>& settings);
    bool Initialized() const { return _initialized; }
    const std::vector<NavigationDrawerSettings>& Entries() const { return _settings; }

    // True slides the drawer in and reads the header; false slides it out.
    void SetActive(bool active) override;
    // A pull from the screen's edge (DrawerEdgeHandle): shows the view with its header and has
    // the drawer follow the finger; false (and nothing done) unless the drawer is closed.
    bool BeginEdgeDrag(const Platform::PointerEventData& event);
    void EdgeDrag(const Platform::PointerEventData& event);
    void EndEdgeDrag(const Platform::PointerEventData& event);
    NavigationDrawer* Drawer() const { return _drawer.Get(); }
    AvatarButton* Avatar() const { return _avatar.Get(); }
    // The entries sit in the landscape place.
    bool EntriesInLandscapePlace() const { return _landscape; }
    // How many times the entries changed place (once per change of orientation).
    int PlaceChanges() const { return _placeChanges; }

    void EnableRoot() override;
    void DisableRoot() override;

    // Parts the layout sets.
    Platform::Ref<Platform::SceneObject> _entriesContainer;
    Platform::Ref<Platform::SceneObject> _container0;
    Platform::Ref<Platform::SceneObject> _container1;
    Platform::Ref<Platform::Button> _btnClose;
    Platform::Ref<Platform::Button> _btnSignOut;
    Platform::Ref<Platform::Button> _btnLogIn;
    Platform::Ref<Platform::Button> _btnRegister;
    Platform::Ref<Platform::Button> _btnBackdrop;
    Platform::Ref<Platform::Text> _txtName;
    Platform::Ref<Platform::Text> _txtEmail;
    Platform::Ref<NavigationDrawer> _drawer;
    Platform::Ref<AvatarButton> _avatar;
    // Inside the Designer (the designer menu): guests get log-in and register instead of "Exit".
    bool _inDesigner = false;

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    void RefreshHeader();
    void ApplyHeaderTexts();
    void Attach();
    void Detach();
    void PlaceEntries(bool landscape);
    void Click(NavigationDrawerActionType type);
    void OpenSignInView(bool signUp);

    std::vector<NavigationDrawerSettings> _settings;
    std::vector<Platform::Ref<NavigationDrawerActionButton>> _buttons;
    std::vector<Platform::ScopedSubscription> _attached;
    std::vector<Platform::ScopedSubscription> _drawerEvents;  // for the view's whole life
    std::string _fullName;
    std::string _fullEmail;
    bool _initialized = false;
    bool _landscape = false;
    bool _placed = false;
    int _placeChanges = 0;
};

struct DrawerLayoutOptions {
    int SortOrder = 960;
    bool AccountButtons = false;  // log-in and register (the designer menu)
    bool CanUploadAvatar = false;
};

// Builds a drawer window under a new root named `name` and adds the view with `addView`.
Platform::SceneObject& BuildNavigationDrawerWindow(const std::string& name, const DrawerLayoutOptions& options,
                                                   NavigationDrawerView& (*addView)(Platform::SceneObject& root));

}  // namespace Kelvo3D::UI
