/*
 * Builds the side menu's window and runs it. BuildNavigationDrawerWindow lays out the widgets and
 * hands them to the view, Initialize then fills in the entry rows, and SetActive opens or closes
 * the menu through NavigationDrawer. A click goes from a row's Button through
 * NavigationDrawerActionButton to Click, which raises OnActionClick and closes the menu. Closing
 * has two steps: the handlers are dropped as the drawer starts to go in, and the view is hidden
 * when OnClosed arrives. OnUpdate watches the screen's orientation and has PlaceEntries lay the
 * menu out again when it turns.
 */
#include "ui/navigation_drawer/NavigationDrawerView.h"

#include "appservices/ScenesManager.h"
#include "cloud/KelvoAuth.h"
#include "platform/host/Log.h"
#include "platform/host/Screen.h"
#include "platform/host/SceneObject.h"
#include "platform/tasks/Task.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/WidgetBuilder.h"
#include "ui/Theme.h"
#include "ui/auth/AuthWindow.h"
#include "ui/icons/CloseButton.h"
#include "ui/icons/IconCanvas.h"
#include "ui/icons/SpriteAsset.h"
#include "ui/navigation_drawer/AvatarButton.h"
#include "ui/navigation_drawer/DrawerIcons.h"
#include "ui/navigation_drawer/NavigationDrawer.h"
#include "ui/windows/ShortText.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::UI {
namespace {

using Platform::SceneObject;
using Platform::Vector2;
using Platform::WidgetBuilder;

// Canvas units (the reference is 1080 × 1920, read 1920 × 1080 in landscape).
constexpr float PORTRAIT_WIDTH = 760.0f;
// Room for two columns: 600 for the header leaves 720 for the entries, and one and a half margins
// (60) off that make rows 660 wide.
constexpr float LANDSCAPE_WIDTH = 1320.0f;
constexpr float LANDSCAPE_COLUMN = 600.0f;  // the header's column in landscape
constexpr float MARGIN = 40.0f;
constexpr float AVATAR_SIZE = 200.0f;
// Heights measured from the panel's top edge, so negative is down. The header values are centres:
// the avatar covers -90 to -290, the name -305 to -375 and the address -377 to -433.
constexpr float AVATAR_CENTRE_Y = -190.0f;
constexpr float NAME_Y = -340.0f;
constexpr float EMAIL_Y = -405.0f;
// Top edge of the first row: below the header in portrait, beside it in landscape, where it can
// start higher.
constexpr float ENTRIES_TOP_PORTRAIT = -480.0f;
constexpr float ENTRIES_TOP_LANDSCAPE = -130.0f;
// From one row's top to the next; with rows 116 high this leaves gaps of 20.
constexpr float ENTRY_PITCH = 136.0f;
constexpr float ENTRY_HEIGHT = 116.0f;
constexpr float FOOT_BUTTON_HEIGHT = 116.0f;
// Centre of the lowest buttons above the panel's bottom edge, which leaves 100 - 58 = 42 free
// below them.
constexpr float FOOT_Y = 100.0f;
// Longest name and address shown whole in the header's width (portrait, landscape); longer
// ones end in an ellipsis.
constexpr std::size_t NAME_CHARACTERS[2] = {20, 15};
constexpr std::size_t EMAIL_CHARACTERS[2] = {32, 24};

// Null is accepted because some widgets are optional: Log In and Register exist only with
// AccountButtons.
void Show(SceneObject* object, bool shown) {
    if (object) object->SetActive(shown);
}
void Show(Platform::Button* button, bool shown) {
    if (button) button->Object().SetActive(shown);
}

// The pivot is the button's middle, so `position` is its centre relative to the anchor.
void Place(Platform::Button* button, Vector2 anchor, Vector2 position, Vector2 size) {
    if (button) WidgetBuilder::Place(button->Object(), anchor, {0.5f, 0.5f}, position, size);
}

}  // namespace

// Initialize uses these as the rows' object names, so changing one changes that row's widget path.
// Types without a case share the name "Entry".
const char* DrawerEntryName(NavigationDrawerActionType type) {
    switch (type) {
        case NavigationDrawerActionType::ChangePassword: return "ChangePassword";
        case NavigationDrawerActionType::Feedback: return "Feedback";
        case NavigationDrawerActionType::PrivacyPolicy: return "PrivacyPolicy";
        case NavigationDrawerActionType::Save: return "Save";
        case NavigationDrawerActionType::Home: return "Home";
        case NavigationDrawerActionType::Collaborate: return "Collaborate";
        case NavigationDrawerActionType::DisconnectCollaborate: return "DisconnectCollaborate";
        case NavigationDrawerActionType::Export: return "Export";
        case NavigationDrawerActionType::Import: return "Import";
        case NavigationDrawerActionType::Tutorial: return "Tutorial";
        case NavigationDrawerActionType::SignOut: return "SignOut";
        case NavigationDrawerActionType::Close: return "Close";
        case NavigationDrawerActionType::Avatar: return "Avatar";
        case NavigationDrawerActionType::ShowTouches: return "ShowTouches";
        case NavigationDrawerActionType::MessageUs: return "MessageUs";
        default: return "Entry";
    }
}

// ---- one entry ----

void NavigationDrawerActionButton::SetActive(bool active) {
    // An inactive row keeps its place in the list but is dimmed and takes no clicks. _active is
    // also checked when a click arrives, so the row stays silent even if the Button reports one.
    _active = active;
    const float alpha = active ? 1.0f : NavigationDrawerView::INACTIVE_ALPHA;
    if (auto* icon = _icon.Get()) icon->Color.w = alpha;
    if (auto* label = _label.Get()) label->Color.w = alpha;
    if (auto* button = Object().GetComponent<Platform::Button>()) button->Interactable = active;
    // With its images no longer raycast targets, a touch on the dimmed row goes to whatever lies
    // behind it.
    for (auto* image : Object().GetComponents<Platform::Image>()) image->RaycastTarget = active;
}

void NavigationDrawerActionButton::OnEnable() {
    // Turns the Button's plain click into OnClick with this row's _type. _active is read at the
    // click, so SetActive needs no new subscription.
    if (auto* button = Object().GetComponent<Platform::Button>())
        _click = button->OnClick.SubscribeScoped([this] {
            if (_active) OnClick.Raise(_type);
        });
}

void NavigationDrawerActionButton::OnDisable() { _click = {}; }

// ---- the view ----

void NavigationDrawerView::OnCreate() {
    PanelBase::OnCreate();
    // These subscriptions are kept in _drawerEvents, apart from _attached, because they must
    // outlast each closing: OnOpening is what brings the other handlers back. _drawer has to be
    // set by now, or nothing is subscribed.
    if (auto* drawer = _drawer.Get()) {
        // However the drawer went in (a tap, the backdrop, a drag), the view is hidden after it.
        _drawerEvents.push_back(drawer->OnClosed.SubscribeScoped([this] {
            if (RootEnabled()) PanelBase::SetActive(false);
        }));
        // Taps while it slides away are not its entries' any more; a drag released towards the
        // open side brings the handlers back.
        _drawerEvents.push_back(drawer->OnClosing.SubscribeScoped([this] { Detach(); }));
        _drawerEvents.push_back(drawer->OnOpening.SubscribeScoped([this] { Attach(); }));
    }
}

void NavigationDrawerView::Initialize(const std::vector<NavigationDrawerSettings>& settings) {
    // Only the first successful call builds rows. A later one just updates Active on rows of the
    // same Type; its titles, icons, order and new types are ignored, and rows it does not name
    // keep their state.
    if (_initialized) {
        for (const NavigationDrawerSettings& entry : settings) {
            for (std::size_t i = 0; i < _settings.size(); ++i)
                if (_settings[i].Type == entry.Type) {
                    _settings[i].Active = entry.Active;
                    if (auto* button = _buttons[i].Get()) button->SetActive(entry.Active);
                }
        }
        return;
    }
    SceneObject* container = _entriesContainer.Get();
    // Leaves _initialized false, so a later call can still build the rows once the container is
    // set.
    if (!container) return;
    _settings = settings;
    for (std::size_t i = 0; i < settings.size(); ++i) {
        const NavigationDrawerSettings& entry = settings[i];
        SceneObject& object = WidgetBuilder::Create(DrawerEntryName(entry.Type), *container);
        auto& rect = WidgetBuilder::Rect(object);
        rect.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
        rect.Pivot = {0.5f, 1.0f};
        rect.SizeDelta = {0.0f, ENTRY_HEIGHT};
        // Rows hang from the container's top: row 0 at 0, row 2 at -272. The anchors stretch them
        // to its width, so they follow the change between 680 in portrait and 660 in landscape.
        rect.AnchoredPosition = {0.0f, -static_cast<float>(i) * ENTRY_PITCH};
        WidgetBuilder::AddImage(object,
                                IconCanvas::CardSprite(static_cast<int>(PORTRAIT_WIDTH - 2 * MARGIN), static_cast<int>(ENTRY_HEIGHT),
                                                       24.0f, "drawer-entry"),
                                Theme::OVERLAY_BUTTON_COLOR, true);
        object.AddComponent<Platform::Button>();
        SceneObject& icon = WidgetBuilder::Create("Icon", object);
        WidgetBuilder::Place(icon, {0.0f, 0.5f}, {0.5f, 0.5f}, {70.0f, 0.0f}, {64.0f, 64.0f});
        auto& iconImage = WidgetBuilder::AddImage(icon, LoadSprite("Icons/" + entry.IconId), Theme::WHITE, false, true);
        SceneObject& label = WidgetBuilder::Create("Label", object);
        WidgetBuilder::Stretch(label, {.Left = 130.0f, .Right = 24.0f});
        auto& text = WidgetBuilder::AddText(label, 44.0f, Theme::WHITE, Platform::HorizontalAlignment::Left);
        text.Content = entry.Title;
        text.Wrap = false;
        auto& button = object.AddComponent<NavigationDrawerActionButton>();
        // The icon and label must be set before SetActive below, which dims the row through them.
        button._icon = &iconImage;
        button._label = &text;
        button._type = entry.Type;
        button.SetActive(entry.Active);
        _buttons.emplace_back(&button);
    }
    OnInit.Raise();
    _initialized = true;
    if (RootEnabled()) {
        // The menu is already showing, perhaps with handlers attached. Attach does nothing while
        // _attached has content, so without Detach the new rows would stay deaf.
        Detach();
        Attach();
    }
}

void NavigationDrawerView::SetActive(bool active) {
    // Showing enables the view first and then slides the drawer out. Hiding a visible view only
    // starts the slide; the OnClosed handler from OnCreate does the actual hiding, so the view is
    // still enabled when this returns. Without a drawer, or when not showing, it is hidden at
    // once.
    NavigationDrawer* drawer = _drawer.Get();
    if (active) {
        PanelBase::SetActive(true);
        RefreshHeader();
        if (drawer) drawer->Open();
        // Open has usually attached the handlers through OnOpening, and then this does nothing; it
        // matters for a view without a drawer.
        Attach();
        return;
    }
    if (!RootEnabled() || !drawer) {
        PanelBase::SetActive(false);
        return;
    }
    drawer->Close();
}

bool NavigationDrawerView::BeginEdgeDrag(const Platform::PointerEventData& event) {
    NavigationDrawer* drawer = _drawer.Get();
    // A view that is showing, even one still sliding in or out, refuses the pull. For an accepted
    // one the handlers stay detached during the drag; Attach comes with OnOpening if the release
    // settles open.
    if (!drawer || RootEnabled()) return false;
    PanelBase::SetActive(true);
    RefreshHeader();
    // Measured for the screen as it is now: it may have turned while the view was hidden.
    const bool landscape = Platform::Screen::Width() > Platform::Screen::Height();
    if (!_placed || landscape != _landscape) PlaceEntries(landscape);
    // Comes after PlaceEntries, because the drawer works out the panel's position from the closed
    // end measured there.
    drawer->BeginDragFromEdge(event);
    return true;
}

void NavigationDrawerView::EdgeDrag(const Platform::PointerEventData& event) {
    if (auto* drawer = _drawer.Get()) drawer->OnDrag(event);
}

void NavigationDrawerView::EndEdgeDrag(const Platform::PointerEventData& event) {
    if (auto* drawer = _drawer.Get()) drawer->OnEndDrag(event);
}

void NavigationDrawerView::EnableRoot() {}

void NavigationDrawerView::DisableRoot() { Detach(); }

void NavigationDrawerView::Attach() {
    // A non-empty list means the handlers are attached. Without this check SetActive(true), which
    // gets here twice, would make each click act twice.
    if (!_attached.empty()) return;
    for (auto& ref : _buttons)
        if (auto* button = ref.Get())
            _attached.push_back(button->OnClick.SubscribeScoped([this](NavigationDrawerActionType type) { Click(type); }));
    if (auto* close = _btnClose.Get()) _attached.push_back(close->OnClick.SubscribeScoped([this] { SetActive(false); }));
    if (auto* backdrop = _btnBackdrop.Get())
        _attached.push_back(backdrop->OnClick.SubscribeScoped([this] {
            if (auto* drawer = _drawer.Get(); drawer && drawer->TapBackgroundToClose) SetActive(false);
        }));
    if (auto* avatar = _avatar.Get())
        _attached.push_back(avatar->OnClickUp.SubscribeScoped([this] { OnActionClick.Raise(NavigationDrawerActionType::Avatar); }));
    if (auto* signOut = _btnSignOut.Get())
        _attached.push_back(signOut->OnClick.SubscribeScoped([this] {
            // The same action goes out whether the caption reads "Log Out" or, for a guest,
            // "Exit"; the listener has to tell them apart.
            OnActionClick.Raise(NavigationDrawerActionType::SignOut);
            SetActive(false);
        }));
    if (auto* logIn = _btnLogIn.Get()) _attached.push_back(logIn->OnClick.SubscribeScoped([this] { OpenSignInView(false); }));
    if (auto* reg = _btnRegister.Get()) _attached.push_back(reg->OnClick.SubscribeScoped([this] { OpenSignInView(true); }));
}

void NavigationDrawerView::Detach() { _attached.clear(); }

void NavigationDrawerView::Click(NavigationDrawerActionType type) {
    // Listeners hear the action before the drawer starts to close.
    OnActionClick.Raise(type);
    SetActive(false);
}

void NavigationDrawerView::OpenSignInView(bool signUp) {
    SetActive(false);
    const Cloud::AuthViewType view = signUp ? Cloud::AuthViewType::SignUp : Cloud::AuthViewType::SignIn;
    if (AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer)) {
        // The target is passed as a parameter and not captured: parameters are copied into the
        // coroutine's frame, while the lambda object with its captures is gone at the end of this
        // statement, possibly before the unload has finished. The sign-in window opens only after
        // the unload.
        Platform::Forget(
            [](Cloud::AuthViewType target) -> Platform::Task<void> {
                auto unload = AppServices::ScenesManager::UnloadDesignerScene();
                co_await unload;
                UiManager::Get<AuthWindowComponent::AuthWindow>().OpenView(target);
            }(view),
            "drawer sign-in");
        return;
    }
    UiManager::Get<AuthWindowComponent::AuthWindow>().OpenView(view);
}

void NavigationDrawerView::RefreshHeader() {
    const auto& user = Cloud::KelvoAuth::User();
    // No user and an anonymous user both count as a guest. A guest in the Designer gets Log In and
    // Register in place of the sign-out button; everyone else, guests outside the Designer
    // included, gets the sign-out button.
    const bool guest = !user || user->IsAnonymous;
    if (auto* avatar = _avatar.Get()) avatar->SetActiveAvatarLogo(!guest);
    Show(_btnSignOut.Get(), !(guest && _inDesigner));
    Show(_btnLogIn.Get(), guest && _inDesigner);
    Show(_btnRegister.Get(), guest && _inDesigner);
    // In the Designer the caption can stay "Log Out" as built, since guests do not see the button
    // there.
    if (auto* signOut = _btnSignOut.Get(); signOut && !_inDesigner)
        if (SceneObject* label = signOut->Object().Find(WidgetBuilder::CAPTION_CHILD))
            if (auto* text = label->GetComponent<Platform::Text>()) text->Content = guest ? "Exit" : "Log Out";
    // Kept whole here and shortened in ApplyHeaderTexts, so that a turn of the screen can show
    // more of them again.
    _fullName = user && !guest ? user->DisplayName : std::string("Guest");
    _fullEmail = user && !guest ? user->Email : std::string();
    ApplyHeaderTexts();
}

void NavigationDrawerView::ApplyHeaderTexts() {
    // Index into the length limits: a name may have 20 characters in portrait but 15 in landscape,
    // where the column is narrower.
    const int place = _landscape ? 1 : 0;
    if (auto* name = _txtName.Get()) name->Content = KeepStart(_fullName, NAME_CHARACTERS[place]);
    if (auto* email = _txtEmail.Get()) email->Content = KeepStart(_fullEmail, EMAIL_CHARACTERS[place]);
}

void NavigationDrawerView::OnUpdate() {
    // Checked every frame, but the layout runs only the first time and after a turn. A square
    // screen counts as portrait.
    const bool landscape = Platform::Screen::Width() > Platform::Screen::Height();
    if (!_placed || landscape != _landscape) PlaceEntries(landscape);
}

void NavigationDrawerView::PlaceEntries(bool landscape) {
    if (_placed) ++_placeChanges;
    // Recorded before the check for missing widgets, so a layout that stops there is not tried
    // again until the screen turns. _placeChanges leaves out the first placement.
    _placed = true;
    _landscape = landscape;
    SceneObject* drawerObject = _drawer ? &_drawer->Object() : nullptr;
    SceneObject* place = landscape ? _container1.Get() : _container0.Get();
    SceneObject* entries = _entriesContainer.Get();
    if (!drawerObject || !place || !entries) return;
    WidgetBuilder::Rect(*drawerObject).SizeDelta.x = landscape ? LANDSCAPE_WIDTH : PORTRAIT_WIDTH;
    Show(_container1.Get(), landscape);
    // The entries take the place's rect; they stay where scripts find them (Drawer/Entries).
    auto& from = WidgetBuilder::Rect(*place);
    auto& to = WidgetBuilder::Rect(*entries);
    to.AnchorMin = from.AnchorMin;
    to.AnchorMax = from.AnchorMax;
    to.Pivot = from.Pivot;
    to.AnchoredPosition = from.AnchoredPosition;
    to.SizeDelta = from.SizeDelta;

    // The header is centred in its own column, not in the panel: centre 380 and label width 680 in
    // portrait, 300 and 520 in landscape.
    const float column = landscape ? LANDSCAPE_COLUMN : PORTRAIT_WIDTH;
    const float centre = column * 0.5f;
    const float labelWidth = column - 2.0f * MARGIN;
    if (auto* avatar = _avatar.Get())
        WidgetBuilder::Place(avatar->Object(), {0.0f, 1.0f}, {0.5f, 0.5f}, {centre, AVATAR_CENTRE_Y}, {AVATAR_SIZE, AVATAR_SIZE});
    if (auto* name = _txtName.Get())
        WidgetBuilder::Place(name->Object(), {0.0f, 1.0f}, {0.5f, 0.5f}, {centre, NAME_Y}, {labelWidth, 70.0f});
    if (auto* email = _txtEmail.Get())
        WidgetBuilder::Place(email->Object(), {0.0f, 1.0f}, {0.5f, 0.5f}, {centre, EMAIL_Y}, {labelWidth, 56.0f});
    // Shares the foot of the column with Log In and Register; RefreshHeader never shows it
    // together with them.
    Place(_btnSignOut.Get(), {0.0f, 0.0f}, {centre, FOOT_Y}, {labelWidth, FOOT_BUTTON_HEIGHT});
    if (landscape) {
        // Stacked, as the column is too narrow for a pair: Log In is centred at 100 + 116 + 24 =
        // 240, above Register at 100.
        Place(_btnLogIn.Get(), {0.0f, 0.0f}, {centre, FOOT_Y + FOOT_BUTTON_HEIGHT + 24.0f}, {labelWidth, FOOT_BUTTON_HEIGHT});
        Place(_btnRegister.Get(), {0.0f, 0.0f}, {centre, FOOT_Y}, {labelWidth, FOOT_BUTTON_HEIGHT});
    } else {
        // Side by side with a gap of 24: each is (680 - 24) / 2 = 328 wide, with centres at 204
        // and 556.
        const float half = (labelWidth - 24.0f) * 0.5f;
        Place(_btnLogIn.Get(), {0.0f, 0.0f}, {MARGIN + half * 0.5f, FOOT_Y}, {half, FOOT_BUTTON_HEIGHT});
        Place(_btnRegister.Get(), {0.0f, 0.0f}, {column - MARGIN - half * 0.5f, FOOT_Y}, {half, FOOT_BUTTON_HEIGHT});
    }
    // The length limits differ between the orientations, so the texts are cut anew.
    ApplyHeaderTexts();
    // Last, because it reads the width set above: from 760 to 1320 the open position moves from
    // 380 to 660, and a drawer at rest stays open or closed.
    if (auto* drawer = _drawer.Get()) drawer->MeasurePanel();
}

// ---- the layout ----

SceneObject& BuildNavigationDrawerWindow(const std::string& name, const DrawerLayoutOptions& options,
                                         NavigationDrawerView& (*addView)(SceneObject& root)) {
    // One sprite stands for the whole set, so further menus reuse the icons. This has to come
    // before the LoadSprite calls below.
    if (!SpriteAsset::Load("Icons/avatar-default")) RegisterDrawerIcons();
    SceneObject& root = SceneObject::Create(name);
    WidgetBuilder::Stretch(root);
    root.AddComponent<Platform::Canvas>().SortOrder = options.SortOrder;
    root.AddComponent<Platform::CanvasScaler>();

    SceneObject& backdrop = WidgetBuilder::Create("Backdrop", root);
    WidgetBuilder::Stretch(backdrop);
    WidgetBuilder::AddImage(backdrop, nullptr, Theme::BACKDROP_COLOR, true);
    // NavigationDrawer fades the backdrop through this group and uses it to let touches through as
    // soon as the menu starts to close.
    auto& backdropGroup = backdrop.AddComponent<Platform::CanvasGroup>();
    auto& backdropButton = backdrop.AddComponent<Platform::Button>();

    SceneObject& panel = WidgetBuilder::Create("Drawer", root);
    auto& rect = WidgetBuilder::Rect(panel);
    // Full height at the left edge with the pivot in the middle, as NavigationDrawer's positions
    // assume. It starts at -380, its closed position, just outside the screen.
    rect.SetAnchors({0.0f, 0.0f}, {0.0f, 1.0f});
    rect.Pivot = {0.5f, 0.5f};
    rect.SizeDelta = {PORTRAIT_WIDTH, 0.0f};
    rect.AnchoredPosition = {-PORTRAIT_WIDTH * 0.5f, 0.0f};
    // Opaque: what is behind must not show through the menu's text.
    WidgetBuilder::AddImage(panel, nullptr, Theme::SOLID_DIALOG_COLOR, true);

    auto& close = AddCloseButton("BtnClose", panel, 96.0f, "drawer");
    WidgetBuilder::Place(close.Object(), {1.0f, 1.0f}, {0.5f, 0.5f}, {-72.0f, -80.0f}, {96.0f, 96.0f});

    SceneObject& avatarObject = WidgetBuilder::Create("Avatar", panel);
    WidgetBuilder::Place(avatarObject, {0.0f, 1.0f}, {0.5f, 0.5f}, {PORTRAIT_WIDTH * 0.5f, AVATAR_CENTRE_Y}, {AVATAR_SIZE, AVATAR_SIZE});
    WidgetBuilder::AddImage(avatarObject, nullptr, Theme::INVISIBLE, true);
    // AvatarButton looks for this Button on its own object in OnEnable; without it OnClickUp is
    // never raised.
    avatarObject.AddComponent<Platform::Button>();
    SceneObject& defaultIcon = WidgetBuilder::Create("DefaultIcon", avatarObject);
    WidgetBuilder::Stretch(defaultIcon);
    WidgetBuilder::AddImage(defaultIcon, LoadSprite("Icons/avatar-default"), Theme::WHITE, false, true);
    SceneObject& outline = WidgetBuilder::Create("Outline", avatarObject);
    // Negative insets make the ring 8 units larger on each side: 200 + 16 = 216, the size of its
    // canvas.
    WidgetBuilder::Stretch(outline, {.Left = -8.0f, .Right = -8.0f, .Bottom = -8.0f, .Top = -8.0f});
    {
        IconCanvas ring(216, 216);
        ring.StrokeCircle({108.0f, 108.0f}, 104.0f, 6.0f, Theme::ACCENT);
        WidgetBuilder::AddImage(outline, ring.ToTexture("drawer-avatar-ring"), Theme::WHITE, false, true);
    }
    SceneObject& picture = WidgetBuilder::Create("ImgAvatar", avatarObject);
    WidgetBuilder::Stretch(picture);
    auto& pictureImage = WidgetBuilder::AddImage(picture, nullptr, Theme::WHITE, false, true);
    SceneObject& logo = WidgetBuilder::Create("KelvoLogo", avatarObject);
    WidgetBuilder::Place(logo, {1.0f, 0.0f}, {0.5f, 0.5f}, {-26.0f, 26.0f}, {56.0f, 56.0f});
    WidgetBuilder::AddImage(logo, LoadSprite("Icons/avatar-badge"), Theme::WHITE, false, true);
    auto& avatar = avatarObject.AddComponent<AvatarButton>();
    avatar._imgAvatar = &pictureImage;
    avatar._defaultIcon = &defaultIcon;
    avatar._outline = &outline;
    avatar._kelvoLogo = &logo;
    avatar._canUploadAvatar = options.CanUploadAvatar;
    // Starts with the default figure, picture and ring hidden. The type is spelled out because a
    // bare {} would fit both SetAvatar overloads.
    avatar.SetAvatar(std::optional<Platform::RgbaImage>{});

    SceneObject& nameObject = WidgetBuilder::Create("TxtName", panel);
    auto& nameText = WidgetBuilder::AddText(nameObject, 50.0f, Theme::WHITE, Platform::HorizontalAlignment::Center);
    nameText.Wrap = false;
    SceneObject& emailObject = WidgetBuilder::Create("TxtEmail", panel);
    auto& emailText = WidgetBuilder::AddText(emailObject, 34.0f, Platform::Vector4{0.75f, 0.78f, 0.84f, 1.0f},
                                             Platform::HorizontalAlignment::Center);
    emailText.Wrap = false;

    // The two places of the entries, and the entries themselves (moved between them).
    SceneObject& portraitPlace = WidgetBuilder::Create("Container0", panel);
    // Container0 and Container1 only lend their rects, which PlaceEntries copies to Entries. Their
    // height is that of five rows, 680, but Initialize does not limit the number of rows to it.
    WidgetBuilder::Place(portraitPlace, {0.0f, 1.0f}, {0.0f, 1.0f}, {MARGIN, ENTRIES_TOP_PORTRAIT},
                         {PORTRAIT_WIDTH - 2.0f * MARGIN, 5.0f * ENTRY_PITCH});
    SceneObject& landscapePlace = WidgetBuilder::Create("Container1", panel);
    // Begins at 620 and is 660 wide, so it ends at 1280, one margin short of the panel's right
    // edge.
    WidgetBuilder::Place(landscapePlace, {0.0f, 1.0f}, {0.0f, 1.0f}, {LANDSCAPE_COLUMN + MARGIN * 0.5f, ENTRIES_TOP_LANDSCAPE},
                         {LANDSCAPE_WIDTH - LANDSCAPE_COLUMN - 1.5f * MARGIN, 5.0f * ENTRY_PITCH});
    landscapePlace.SetActive(false);
    SceneObject& entries = WidgetBuilder::Create("Entries", panel);
    WidgetBuilder::Place(entries, {0.0f, 1.0f}, {0.0f, 1.0f}, {MARGIN, ENTRIES_TOP_PORTRAIT},
                         {PORTRAIT_WIDTH - 2.0f * MARGIN, 5.0f * ENTRY_PITCH});

    const Vector2 footSize{PORTRAIT_WIDTH - 2.0f * MARGIN, FOOT_BUTTON_HEIGHT};
    auto footButton = [&](const char* objectName, const char* caption, Platform::Vector4 colour,
                          float spriteWidth) -> Platform::Button& {
        // `spriteWidth` affects only the drawn background; the size given here is provisional, as
        // PlaceEntries sets the final one.
        auto& button = WidgetBuilder::AddTextButton(
            objectName, panel, caption,
            {.Background = IconCanvas::CardSprite(static_cast<int>(spriteWidth), static_cast<int>(footSize.y), 28.0f,
                                                  std::string("drawer-") + objectName),
             .Color = colour,
             .Size = footSize,
             .FontSize = 44.0f});
        return button;
    };
    auto& signOut = footButton("BtnSignOut", "Log Out", Theme::OVERLAY_BUTTON_COLOR, footSize.x);
    // Stay null without AccountButtons, so code using the view's two references has to check them.
    Platform::Button* logIn = nullptr;
    Platform::Button* reg = nullptr;
    if (options.AccountButtons) {
        // Drawn at the half width they have side by side in portrait, so their corners stay round.
        const float half = (footSize.x - 24.0f) * 0.5f;
        logIn = &footButton("BtnLogIn", "Log In", Theme::ACCENT, half);
        reg = &footButton("BtnRegister", "Register", Theme::OVERLAY_BUTTON_COLOR, half);
    }

    auto& drawer = panel.AddComponent<NavigationDrawer>();
    // The layer the drawer shows and hides is the panel itself; the backdrop is switched along
    // with it through ImgBackground.
    drawer.PanelLayer = &panel;
    drawer.ImgBackground = &backdropGroup;
    drawer.TapBackgroundToClose = true;

    // The caller chooses the view's class and adds it to the root. The references below must be
    // filled in before Initialize, which needs the entries' container.
    NavigationDrawerView& view = addView(root);
    view._entriesContainer = &entries;
    view._container0 = &portraitPlace;
    view._container1 = &landscapePlace;
    view._btnClose = &close;
    view._btnSignOut = &signOut;
    view._btnLogIn = logIn;
    view._btnRegister = reg;
    view._btnBackdrop = &backdropButton;
    view._txtName = &nameText;
    view._txtEmail = &emailText;
    view._drawer = &drawer;
    view._avatar = &avatar;
    view.SetRoot(&root);
    view.SetActive(false);
    return root;
}

}  // namespace Kelvo3D::UI
