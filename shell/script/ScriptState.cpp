/*
 * Writes the running application out as one JSON object and compares single values of such a text
 * with an expected value. Capture picks a pretty or compact writer, and WriteState sends it
 * scenes, Designer, figures, window, dialogs, menus, team, script values and log in that order.
 * The writer is wrapped in CheckedWriter, which keeps the first value RapidJSON refused, so
 * Capture throws instead of returning broken text. Check needs no application: it parses the JSON
 * it is given, walks a dotted path and returns an empty string on a match, else a message.
 * Renaming a key here therefore breaks the scripts whose paths name it.
 */
#include "shell/script/ScriptState.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cstdint>
#include <cmath>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "appservices/AppConfig.h"
#include "appservices/FeedbackApi.h"
#include "designer/FiguresManager.h"
#include "designer/GizmoHandle.h"
#include "designer/Raycaster.h"
#include "designer/RotationGizmo.h"
#include "designer/TouchJoystick.h"
#include "figures/ModelActor.h"
#include "figures/PrimitiveActor.h"
#include "figures/SketchActor.h"
#include "platform/ar/ARPlane.h"
#include "platform/ar/ARPlaneManager.h"
#include "platform/host/Host.h"
#include "platform/host/SceneObject.h"
#include "platform/mesh/MeshFilter.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/InputField.h"
#include "platform/ui/SystemKeyboard.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDriver.h"
#include "platform/video/VideoPlayer.h"
#include "shell/script/TeamState.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/designer_window/HeaderPanel.h"
#include "ui/dialog/ModalWindow.h"
#include "ui/emoji/EmojiPanel.h"
#include "ui/designer_menu/DesignerMenuView.h"
#include "ui/feedback/FeedbackView.h"
#include "ui/navigation_drawer/AvatarButton.h"
#include "ui/navigation_drawer/NavigationDrawer.h"
#include "ui/user_menu/UserMenuView.h"
#include "ui/joystick/JoystickDeleteButton.h"
#include "ui/joystick/TouchJoystickPanel.h"
#include "ui/joystick/TouchJoystickType.h"
#include "ui/onboarding/OnBoardingPanel.h"
#include "ui/touch_effects/TouchEffect.h"
#include "ui/tutorial/TutorialPanel.h"
#include "ui/auth/AuthWindow.h"
#include "ui/dashboard/DashboardView.h"
#include "cloud/KelvoAuth.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "ui/tutorial/TutorialType.h"
#include "ui/video/VideoController.h"
#include "ui/webview/WebViewPanel.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::Shell {
namespace {

using Platform::Vector3;

template <typename W>
void String(W& w, std::string_view text) {
    // The length is passed on, so a view into a longer text needs no terminator and a zero byte
    // inside the text is kept.
    w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

template <typename W>
void Key(W& w, std::string_view key) {
    w.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
}

// One component that is not finite is refused by the writer. CheckedWriter then reports it under
// this key, for example "the number nan under "position" cannot be written as JSON".
template <typename W>
void Vec3(W& w, std::string_view key, const Vector3& v) {
    Key(w, key);
    w.StartArray();
    for (int i = 0; i < 3; ++i) w.Double(static_cast<double>(v[i]));
    w.EndArray();
}

// The role is written as UI::ToString's text, so scripts compare names and not enum numbers.
template <typename W>
void WriteJoystickButton(W& w, std::string_view key, const UI::TouchJoystickButton& button) {
    Key(w, key);
    w.StartObject();
    Key(w, "role");
    String(w, UI::ToString(button.JoystickType()));
    Key(w, "shown");
    w.Bool(button.Object().ActiveInHierarchy());
    Key(w, "rotateOn");
    w.Bool(button.RotateState());
    w.EndObject();
}

// The Designer window as a user sees it: the joystick's roles and flags, the tutorial's step,
// the video and the web view. Absent parts write nothing, so the keys exist only with a window.
template <typename W>
void WriteWindow(W& w, Platform::Host& host) {
    Key(w, "joystick");
    w.StartObject();
    auto* window = host.FindObjectOfType<UI::DesignerWindow>();
    // Without a window or a joystick panel the three buttons are left out. A check of
    // joystick.left.role then fails with "no key 'left' in joystick" instead of comparing with a
    // made-up value.
    if (auto* joystick = window ? window->FindPanel<UI::TouchJoystickPanel>() : nullptr) {
        WriteJoystickButton(w, "left", joystick->LeftButton());
        WriteJoystickButton(w, "right", joystick->RightButton());
        WriteJoystickButton(w, "trash", joystick->DeleteButton());
    }
    // These four flags are static state of TouchJoystick, not of the panel, so they are written
    // whether or not a window exists.
    Key(w, "leftButtonDown");
    w.Bool(Designer::TouchJoystick::LeftButtonDown());
    Key(w, "leftButtonLongHold");
    w.Bool(Designer::TouchJoystick::LeftButtonLongHold());
    Key(w, "rightButtonDown");
    w.Bool(Designer::TouchJoystick::RightButtonDown());
    Key(w, "trashButtonEnter");
    w.Bool(Designer::TouchJoystick::TrashButtonEnter());
    w.EndObject();

    Key(w, "header");
    w.StartObject();
    if (auto* header = window ? window->FindPanel<UI::HeaderPanel>() : nullptr) {
        const auto& parts = header->GetParts();
        Key(w, "continueVideoShown");
        w.Bool(parts.BtnContinueVideo && parts.BtnContinueVideo->Object().ActiveInHierarchy());
        Key(w, "angle");
        // A missing label gives an empty text. The temporary string lives until String returns,
        // and by then the writer has put its characters in the buffer.
        String(w, parts.TxtAngle ? parts.TxtAngle->Content : std::string());
        Key(w, "pulsing");
        w.Bool(header->IsPulsing());
    }
    w.EndObject();

    namespace Tutorial = UI::DesignerWindowComponent;
    Key(w, "tutorial");
    w.StartObject();
    if (auto* tutorial = window ? window->FindPanel<Tutorial::TutorialPanel>() : nullptr) {
        Key(w, "active");
        w.Bool(tutorial->IsTutorialActive());
        Key(w, "index");
        w.Int(tutorial->Index());
        Key(w, "label");
        // The index is range-checked before the cast, so TutorialLabel is asked only about steps 0
        // to TUTORIAL_STEP_COUNT - 1. The raw number is under "index" in either case.
        const int index = tutorial->Index();
        String(w, index >= 0 && index < Tutorial::TUTORIAL_STEP_COUNT
                      ? Tutorial::TutorialLabel(static_cast<Tutorial::TutorialType>(index))
                      : std::string_view());
        Key(w, "isAppearance");
        w.Bool(tutorial->IsAppearance);
        Key(w, "isExtrude");
        w.Bool(tutorial->IsExtrude);
    }
    w.EndObject();

    Key(w, "video");
    w.StartObject();
    // These three come from VideoController's static state and are written without a player. The
    // keys after them need a VideoPlayer object in the host.
    Key(w, "minimized");
    w.Bool(Controller::VideoController::IsMinimized());
    Key(w, "savedTime");
    w.Double(Controller::VideoController::CurrentTime());
    Key(w, "address");
    String(w, Controller::VideoController::VideoAddress());
    if (auto* player = host.FindObjectOfType<Platform::VideoPlayer>(true)) {
        Key(w, "shown");
        w.Bool(player->Object().ActiveInHierarchy());
        Key(w, "playing");
        w.Bool(player->IsPlaying());
        Key(w, "time");
        w.Double(player->Time());
        Key(w, "startSecond");
        w.Double(player->StartSecond);
    }
    w.EndObject();

    Key(w, "webView");
    w.StartObject();
    // Found through the panel's own Find and not through the Designer window, so this section does
    // not depend on that window being there.
    if (auto* web = UI::WebViewPanel::Find()) {
        Key(w, "shown");
        w.Bool(web->RootEnabled());
        Key(w, "title");
        String(w, web->Title());
        Key(w, "address");
        String(w, web->Address());
    }
    w.EndObject();

    Key(w, "emoji");
    w.StartObject();
    if (auto* emoji = window ? window->FindPanel<UI::EmojiPanel>() : nullptr) {
        Key(w, "shown");
        w.Bool(emoji->IsOpened());
        Key(w, "stage");
        // The stage goes out as the enum's number, so reordering the enum changes what existing
        // scripts have to expect.
        w.Int(static_cast<int>(emoji->CurrentStage()));
        // Looked up by widget path. If the widget is renamed or moved, the header silently becomes
        // an empty text, so the path here has to follow the layout.
        auto* header = Platform::FindWidget("MainWindow/EmojiPanel/TxtHeader");
        auto* headerText = header ? header->GetComponent<Platform::Text>() : nullptr;
        Key(w, "header");
        String(w, headerText ? headerText->Content : std::string());
    }
    w.EndObject();

    namespace Intro = Scenes::Intro::Ui;
    Key(w, "onboarding");
    w.StartObject();
    if (auto* onboarding = host.FindObjectOfType<Intro::OnBoardingPanel>(true)) {
        Key(w, "ready");
        w.Bool(onboarding->IsReady());
        Key(w, "page");
        w.Int(onboarding->CurrentFrameIndex());
        // As with the emoji header, a path that matches nothing gives an empty label here, and
        // false for skipShown below, not an error.
        auto* next = Platform::FindWidget("OnboardingCanvas/OnBoardingPanel/Info/BtnNext/Label");
        auto* nextText = next ? next->GetComponent<Platform::Text>() : nullptr;
        Key(w, "next");
        String(w, nextText ? nextText->Content : std::string());
        auto* skip = Platform::FindWidget("OnboardingCanvas/OnBoardingPanel/Info/BtnSkip");
        Key(w, "skipShown");
        w.Bool(skip && skip->ActiveInHierarchy());
    }
    w.EndObject();

    // The account as the app holds it: never a password or a token.
    Key(w, "user");
    w.StartObject();
    const auto& user = Cloud::KelvoAuth::User();
    Key(w, "signedIn");
    w.Bool(Cloud::KelvoAuth::CanSignIn());
    if (user) {
        Key(w, "uid");
        String(w, user->Uid);
        Key(w, "provider");
        // One word for the account: "guest" for an anonymous user whatever its providers, else the
        // first provider in the list, else an empty text when the list is empty. Further linked
        // providers are not shown.
        String(w, user->IsAnonymous ? "guest" : (user->Providers.empty() ? "" : user->Providers.front()));
        Key(w, "verified");
        w.Bool(user->EmailVerified);
        Key(w, "displayName");
        String(w, user->DisplayName);
    }
    w.EndObject();

    // The on-screen keyboard: whether it is up and which field the typed text goes to.
    Key(w, "keyboard");
    w.StartObject();
    Key(w, "shown");
    w.Bool(Platform::SystemKeyboard::IsVisible());
    Key(w, "field");
    const Platform::InputField* focused = Platform::SystemKeyboard::FocusedField();
    // The field is named by its widget path, with an empty text when no field has the focus.
    String(w, focused ? Platform::WidgetPath(focused->Object()) : std::string());
    w.EndObject();

    Key(w, "signIn");
    w.StartObject();
    Key(w, "view");
    namespace Auth = UI::AuthWindowComponent;
    auto* authWindow = host.FindObjectOfType<Auth::AuthWindow>(true);
    // No window counts as the None view, so "view" is written in every case.
    const Cloud::AuthViewType view = authWindow ? authWindow->OpenedView() : Cloud::AuthViewType::None;
    // Indexed by the number of the AuthViewType value, so the names must stand in the enum's
    // order. A new view needs its name added at the same position, or the lookup below gives a
    // wrong name or reads past the seven entries.
    constexpr std::string_view VIEW_NAMES[] = {"None",     "Intro",         "SignUp", "SignIn",
                                               "Password", "UserAgreement", "GuestUserAgreement"};
    String(w, VIEW_NAMES[static_cast<int>(view)]);
    w.EndObject();

    Key(w, "dashboard");
    w.StartObject();
    auto* dashboard = host.FindObjectOfType<UI::DashboardView>(true);
    Key(w, "shown");
    w.Bool(dashboard && dashboard->RootEnabled());
    // The remaining keys depend on the dashboard existing, not on it being shown: a hidden
    // dashboard still lists its tiles.
    if (dashboard) {
        Key(w, "firstSceneShown");
        w.Bool(dashboard->_btnFirstScene && dashboard->_btnFirstScene->Object().ActiveInHierarchy());
        Key(w, "previewLoads");
        w.Uint64(dashboard->RunningPreviewLoads());
        Key(w, "tiles");
        w.StartArray();
        // Tiles keep the order of Elements(), so dashboard.tiles.0.name is the title of the first
        // one.
        for (const UI::Dashboard::DashboardElement* tile : dashboard->Elements()) {
            w.StartObject();
            Key(w, "id");
            String(w, tile->Id());
            Key(w, "name");
            String(w, tile->Title());
            Key(w, "preview");
            // True takes three things: the image widget exists, it has a sprite, and its own
            // object is switched on. A tile still waiting for its picture reads false.
            w.Bool(tile->_imgPreview && tile->_imgPreview->Sprite && tile->_imgPreview->Object().ActiveSelf());
            Key(w, "edit");
            w.Bool(tile->IsEditMode());
            w.EndObject();
        }
        w.EndArray();
    }
    w.EndObject();

    Key(w, "touchEffects");
    w.StartObject();
    Key(w, "enabled");
    w.Bool(AppServices::AppConfig::TouchesEffect);
    Key(w, "markers");
    w.Uint64(host.FindObjectsOfType<UI::TouchEffect>().size());
    w.EndObject();
}

// The one dialog as the user sees it: shown or not, its texts and what is typed in its field.
template <typename W>
void WriteDialog(W& w) {
    Key(w, "dialog");
    w.StartObject();
    auto* modal = Platform::Host::Current().FindObjectOfType<UI::ModalWindow>(true);
    Key(w, "shown");
    w.Bool(modal && modal->RootEnabled());
    // A hidden dialog writes nothing but "shown", so texts left over from its last use cannot
    // satisfy a check. dialog.header then fails with "no key 'header' in dialog".
    if (modal && modal->RootEnabled()) {
        const UI::ModalWindowParts& parts = modal->Parts();
        Key(w, "header");
        String(w, parts.Header ? parts.Header->Content : std::string());
        Key(w, "body");
        // A body that is switched off reads as empty even if it still holds text; the input field
        // below is treated the same way.
        String(w, parts.Body && parts.Body->Object().ActiveSelf() ? parts.Body->Content : std::string());
        Key(w, "input");
        String(w, parts.InputField && parts.InputField->Object().ActiveSelf() ? parts.InputField->GetText()
                                                                                : std::string());
        // Apply is button1 and Cancel is button2. The text stays empty unless the button exists,
        // is switched on and has a label, so an empty text can mean a dialog with one button.
        for (auto [key, button] : {std::pair{"button1", parts.Apply.Get()}, std::pair{"button2", parts.Cancel.Get()}}) {
            Key(w, key);
            String(w, button && button->Object().ActiveSelf() && button->Label() ? button->Label()->Content
                                                                                 : std::string());
        }
    }
    w.EndObject();
}

// Decided by the dynamic type, first match first. Whatever is neither a sketch nor a model is
// called "primitive", so a new kind of figure needs its own line here to be told apart.
const char* KindOf(const Figures::FigureActor& figure) {
    if (dynamic_cast<const Figures::SketchActor*>(&figure)) return "sketch";
    if (dynamic_cast<const Figures::ModelActor*>(&figure)) return "model";
    return "primitive";
}

// Something drawn on the gizmo's layer counts as the gizmo being shown.
bool GizmoShown(const Platform::Host& host) {
    // This looks at what is drawn and not at the gizmo's own flag, so one enabled renderer on the
    // layer is enough.
    for (auto* renderer : host.FindObjectsOfType<Platform::MeshRenderer>())
        if (renderer->Enabled() && renderer->Object().Layer() == Designer::Raycaster::GIZMO_LAYER) return true;
    return false;
}

// Points where a finger can grab the ring: the centre of the middle triangle of each shown part,
// as [x, y] fractions, one after another.
// The feedback form as the user sees it, and whether feedback was ever sent from this device.
template <typename W>
void WriteFeedback(W& w) {
    Key(w, "feedback");
    w.StartObject();
    auto* view = Platform::Host::Current().FindObjectOfType<UI::FeedbackView>(true);
    Key(w, "shown");
    w.Bool(view && view->RootEnabled());
    Key(w, "sent");
    // Asked of FeedbackApi, and the status below of FeedbackStatusElement, so both are written
    // even when there is no form.
    w.Bool(AppServices::FeedbackApi::HasFeedbackSend());
    Key(w, "status");  // the last send of this run: none, sending, sent, failed
    // Indexed by the number of the send state: the words must keep the enum's order, and a new
    // state needs a word here.
    constexpr std::string_view SEND_STATES[] = {"none", "sending", "sent", "failed"};
    String(w, SEND_STATES[static_cast<int>(UI::FeedbackStatusElement::SendState())]);
    w.EndObject();
}

// A side menu as the user sees it: shown, where its drawer is, its entries and the avatar.
template <typename W>
void WriteMenu(W& w, std::string_view key, const UI::NavigationDrawerView* menu) {
    Key(w, key);
    w.StartObject();
    Key(w, "shown");
    w.Bool(menu && menu->RootEnabled());
    const UI::NavigationDrawer* drawer = menu ? menu->Drawer() : nullptr;
    Key(w, "drawer");  // closed, opening, open, closing, dragging
    // The order of the tests decides the word. A missing drawer or hidden menu comes first, which
    // also guards the calls on the pointers. Dragging comes before open, so an open drawer under a
    // finger reads "dragging". The animation state is asked last.
    String(w, !drawer || !menu->RootEnabled()              ? "closed"
              : drawer->IsDragging()                       ? "dragging"
              : drawer->IsOpen()                           ? "open"
              : drawer->State() == UI::NavigationDrawer::AnimationState::Opening ? "opening"
              : drawer->State() == UI::NavigationDrawer::AnimationState::Closing ? "closing"
                                                           : "closed");
    Key(w, "entries");
    w.StartArray();
    // Without a menu the array is still written, empty, so entries.length can be checked and is 0.
    // The entries of a hidden menu are listed too.
    if (menu)
        for (const auto& entry : menu->Entries()) {
            w.StartObject();
            Key(w, "title");
            String(w, entry.Title);
            Key(w, "active");
            w.Bool(entry.Active);
            w.EndObject();
        }
    w.EndArray();
    Key(w, "avatar");
    w.Bool(menu && menu->Avatar() && menu->Avatar()->GetAvatar().has_value());
    w.EndObject();
}

// Writes one flat array for one ring: x0, y0, x1, y1 and so on. Parts that are hidden or have no
// usable mesh are skipped without a gap, so two shown parts give four numbers and a position in
// the array does not tell which part it belongs to. Without a main camera the array is empty.
template <typename W>
void WriteRingGrab(W& w, const Designer::GizmoHandle& handle) {
    w.StartArray();
    Platform::Camera* camera = Platform::Camera::Main();
    for (int k = 0; k < Designer::GizmoHandle::PART_COUNT && camera; ++k) {
        Platform::SceneObject* part = handle.Part(k);
        if (!part || !part->ActiveInHierarchy()) continue;
        auto* filter = part->GetComponent<Platform::MeshFilter>();
        if (!filter || !filter->SharedMesh() || filter->SharedMesh()->Vertices().empty()) continue;
        const auto& vertices = filter->SharedMesh()->Vertices();
        const auto triangles = filter->SharedMesh()->AllTriangles();
        if (triangles.size() < 3) continue;
        // Index of the first corner of the middle triangle. The divisions are whole-number ones
        // and the final multiplication keeps the result a multiple of 3: 30 indices are 10
        // triangles, 10 / 2 = 5, so t = 15 and the corners are 15, 16 and 17. A single triangle
        // gives 0.
        const std::size_t t = (triangles.size() / 3 / 2) * 3;
        // The mean of the three corners lies inside the triangle, so the point is on the part
        // itself. The centre of a curved part's box could lie in the empty space beside it.
        const Platform::Vector3 local = (vertices[triangles[t]] + vertices[triangles[t + 1]] + vertices[triangles[t + 2]]) / 3.0f;
        const Platform::Vector3 world = part->GetTransform().TransformPoint(local);
        const Platform::Vector3 screen = camera->WorldToScreenPoint(world);
        w.Double(screen.x / static_cast<double>(camera->PixelWidth()));
        // Screen y grows upwards while script fractions grow downwards, hence the flip: at a
        // height of 1920, y = 480 becomes 1 - 0.25 = 0.75. Nothing is clamped, so a point off the
        // screen gives a fraction outside [0, 1].
        w.Double(1.0 - screen.y / static_cast<double>(camera->PixelHeight()));
    }
    w.EndArray();
}

template <typename W>
void WriteFigure(W& w, Figures::FigureActor& figure) {
    w.StartObject();
    Key(w, "id");
    String(w, figure.Id);
    Key(w, "kind");
    String(w, KindOf(figure));
    Key(w, "primitiveType");
    // This and the material type go out as enum numbers, so scripts depend on the enums keeping
    // their values.
    w.Int(static_cast<int>(figure.PrimitiveType));
    Key(w, "materialType");
    w.Int(static_cast<int>(figure.MaterialType));
    Key(w, "selected");
    w.Bool(figure.Selected());
    Key(w, "selectedByPlayerId");
    w.Int(figure.SelectedByPlayerId);
    Key(w, "groupId");
    String(w, figure.GroupId);
    const auto& transform = figure.GetTransform();
    Vec3(w, "position", transform.Position());
    Vec3(w, "euler", transform.EulerAngles());
    Vec3(w, "scale", transform.LossyScale());
    Key(w, "layer");
    w.Int(figure.Object().Layer());
    Key(w, "active");
    w.Bool(figure.Object().ActiveInHierarchy());
    const auto& mesh = figure.GetMesh();
    Key(w, "vertexCount");
    // A figure without a mesh counts 0 vertices and 0 indices, so both keys are there for each
    // figure.
    w.Uint64(mesh ? mesh->Vertices().size() : 0);
    Key(w, "indexCount");
    w.Uint64(mesh ? mesh->IndexCount() : 0);
    // The bounds go through Vec3 like the position, so a corner that is not finite fails the whole
    // capture and the message names boundsMin or boundsMax.
    const Platform::Bounds bounds = Figures::FiguresStorage::WorldBounds(figure);
    Vec3(w, "boundsMin", bounds.Min());
    Vec3(w, "boundsMax", bounds.Max());
    w.EndObject();
}

// Templated on the writer so that pretty and compact output share one list of keys. Sections whose
// objects are missing are written as empty texts, zeros or empty containers, which lets a script
// check them outside the Designer too.
template <typename W>
void WriteState(W& w, const std::vector<std::string>& log, const ScriptState::ScriptValues& script) {
    Platform::Host& host = Platform::Host::Current();
    w.StartObject();

    Key(w, "scenes");
    w.StartArray();
    for (auto* scene : host.LoadedScenes()) String(w, scene->Name());
    w.EndArray();
    Key(w, "activeScene");
    String(w, host.ActiveScene() ? host.ActiveScene()->Name() : std::string());
    Key(w, "frame");
    w.Uint64(host.FrameCount());
    Key(w, "time");
    w.Double(host.Time());

    // Looked up, never made: the manager's own instance accessor would create one outside the designer.
        auto* manager = Platform::Host::Current().FindObjectOfType<Designer::FiguresManager>();
    // Null when there is no manager. The sections on selection, figures and containers test this
    // pointer and stay empty arrays without it.
    Figures::FiguresStorage* storage = manager ? manager->FiguresStorage() : nullptr;
    Key(w, "designerLoaded");
    w.Bool(storage != nullptr);
    Key(w, "mode");
    // A mode other than Edit reads "Transform", and no manager gives an empty text.
    String(w, !manager ? "" : manager->Mode() == Designer::FigureBehaviourMode::Edit ? "Edit" : "Transform");
    // The interaction state of the manager, one word: idle, loading, dragging, box, relocating.
    Key(w, "managerState");
    // The first state that holds wins: while a scene loads the word is "loading", whatever the
    // drag and box flags say.
    String(w, !manager                               ? ""
              : manager->IsLoadingScene()            ? "loading"
              : manager->IsDraggingAllFigures()      ? "relocating"
              : manager->IsDraggingSelectedFigures() ? "dragging"
              : manager->IsSelectionBox()            ? "box"
                                                     : "idle");
    const int player = manager ? manager->LocalPlayerId() : 0;
    Key(w, "localPlayerId");
    w.Int(player);
    Key(w, "currentFigure");
    String(w, manager && manager->CurrentFigure() ? manager->CurrentFigure()->Id : std::string());
    // Only the local player's selection. What other players hold is seen in selectedByPlayerId of
    // the figures.
    Key(w, "selection");
    w.StartArray();
    if (storage)
        for (const auto& id : storage->GetSelectedIds(player)) String(w, id);
    w.EndArray();
    Key(w, "gizmo");
    w.StartObject();
    Key(w, "shown");
    w.Bool(GizmoShown(host));
    // Where a finger can grab each ring (x, y, z axis), as script fractions from the top-left.
    Key(w, "rings");
    w.StartArray();
    // Empty unless the gizmo says it is shown, else three arrays in the order X, Y, Z.
    // gizmo.rings.1.0 and gizmo.rings.1.1 are then the x and y of the first grab point on the Y
    // ring.
    if (auto* gizmo = host.FindObjectOfType<Designer::RotationGizmo>(); gizmo && gizmo->IsShow())
        for (auto axis : {Designer::Axis::X, Designer::Axis::Y, Designer::Axis::Z}) WriteRingGrab(w, gizmo->Handle(axis));
    w.EndArray();
    w.EndObject();
    Key(w, "undoCount");
    // The count is 0 when there is no manager or it has no history.
    w.Int(manager && manager->History() ? manager->History()->UndoCount() : 0);
    Key(w, "redoCount");
    w.Int(manager && manager->History() ? manager->History()->RedoCount() : 0);

    Key(w, "figures");
    w.StartArray();
    if (storage)
        for (auto* figure : storage->GetFigures()) WriteFigure(w, *figure);
    w.EndArray();

    Key(w, "containers");
    w.StartArray();
    if (storage)
        for (const auto& [playerId, container] : storage->Containers()) {
            w.StartObject();
            Key(w, "playerId");
            w.Int(playerId);
            Vec3(w, "position", container->Position());
            Key(w, "childCount");
            // A container without a root object counts 0 children.
            w.Uint64(container->RootObject() ? container->RootObject()->ChildCount() : 0);
            w.EndObject();
        }
    w.EndArray();

    Key(w, "planes");
    w.StartArray();
    if (auto* planes = host.FindObjectOfType<Platform::ARPlaneManager>())
        for (auto* plane : planes->Planes()) {
            w.StartObject();
            Key(w, "trackableId");
            w.Uint64(plane->TrackableId());
            Key(w, "id");
            String(w, plane->PlaneId());
            Key(w, "alignment");
            String(w, Platform::ToString(plane->Alignment()));
            Vec3(w, "center", plane->Center());
            Vec3(w, "normal", plane->Normal());
            w.EndObject();
        }
    w.EndArray();

    WriteWindow(w, host);

    Key(w, "panels");
    w.StartArray();
    // A panel is listed under its object's name when its root is enabled, exists and is active in
    // the hierarchy; failing one of the three leaves it out.
    for (auto* panel : host.FindObjectsOfType<UI::PanelBase>(true))
        if (panel->RootEnabled() && panel->Root() && panel->Root()->ActiveInHierarchy())
            String(w, panel->Object().Name());
    w.EndArray();

    WriteDialog(w);
    WriteFeedback(w);
    WriteMenu(w, "userMenu", host.FindObjectOfType<UI::UserMenuView>(true));
    WriteMenu(w, "designerMenu", host.FindObjectOfType<UI::DesignerMenuView>(true));
    Key(w, "team");
    const std::string team = TeamStateJson();
    // The text is copied in as it stands, without being parsed or indented anew, so TeamStateJson
    // must return one complete JSON object. CheckedWriter does not wrap this call, so a fault in
    // that text shows up only when Check parses the state.
    w.RawValue(team.data(), team.size(), rapidjson::kObjectType);
    Key(w, "script");
    w.StartObject();
    // Values are written as JSON strings even when they look like numbers, so Check compares them
    // as text: a stored "5" does not match an expected "5.0". A key with a dot in it cannot be
    // reached, because Check splits paths at dots.
    for (const auto& [key, value] : script) {
        Key(w, key);
        String(w, value);
    }
    w.EndObject();

    Key(w, "log");
    w.StartArray();
    for (const auto& line : log) String(w, line);
    w.EndArray();

    w.EndObject();
}

// The value as compact JSON for a message, strings in their quotes. Longer than 80 bytes, it is
// cut to 77 plus "...", again 80: a string of 100 letters is 102 bytes with its quotes and loses
// its last 25.
std::string Describe(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    std::string text = buffer.GetString();
    if (text.size() > 80) text = text.substr(0, 77) + "...";
    return text;
}

// The number must take up the whole text: "1e3" gives 1000, while "12px", an empty text, a leading
// blank or a leading "+" give nothing. from_chars does not depend on the locale, so the decimal
// sign is a point everywhere.
std::optional<double> ParseNumber(std::string_view text) {
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// Digits only, to the end of the text. "-1" is refused because the type is unsigned, and a number
// too large for size_t is refused instead of wrapping round.
std::optional<std::size_t> ParseIndex(std::string_view text) {
    std::size_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// A writer that remembers its first refusal. RapidJSON's writers refuse a value they cannot
// write (a number that is not finite) by returning false after the separator is already out, so
// ignoring the result leaves text like "[ , , ]" that no reader accepts.
template <typename Base>
class CheckedWriter : public Base {
public:
    using Base::Base;

    // These methods hide the base's and do not override them, since RapidJSON's writers have no
    // virtual functions. The check works because the Write functions are templates that get this
    // exact type; passed as a Base&, the writer would lose it.
    bool Null() { return Note(Base::Null(), "null"); }
    bool Bool(bool b) { return Note(Base::Bool(b), "a boolean"); }
    bool Int(int i) { return Note(Base::Int(i), "an integer"); }
    bool Uint(unsigned u) { return Note(Base::Uint(u), "an integer"); }
    bool Int64(std::int64_t i) { return Note(Base::Int64(i), "an integer"); }
    bool Uint64(std::uint64_t u) { return Note(Base::Uint64(u), "an integer"); }
    bool Double(double d) {
        // A finite number needs no text of its own. For others the value is put into the message,
        // as in "the number inf".
        return Note(Base::Double(d), std::isfinite(d) ? "a number" : "the number " + std::to_string(d));
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy = false) {
        return Note(Base::String(text, length, copy), "a string");
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy = false) {
        // Noted before the base is called, so a refused key is named itself. The elements of an
        // array of numbers are reported under the array's key, as no other key comes between.
        if (_fault.empty()) _lastKey.assign(text, length);
        return Note(Base::Key(text, length, copy), "a key");
    }
    bool StartObject() { return Note(Base::StartObject(), "an object"); }
    bool EndObject(rapidjson::SizeType count = 0) { return Note(Base::EndObject(count), "an object's end"); }
    bool StartArray() { return Note(Base::StartArray(), "an array"); }
    bool EndArray(rapidjson::SizeType count = 0) { return Note(Base::EndArray(count), "an array's end"); }

    // Empty when every value was written, else the first one refused and the key it stood under.
    const std::string& Fault() const { return _fault; }

private:
    // Keeps the first refusal, the one nearest the cause, and hands the result back unchanged, so
    // callers see what the base writer returned.
    bool Note(bool written, const std::string& what) {
        if (!written && _fault.empty()) {
            _fault = what + " under \"" + _lastKey + "\" cannot be written as JSON";
        }
        return written;
    }

    std::string _lastKey;
    std::string _fault;
};

}  // namespace

// Both branches do the same with different writer types. The fault is copied out because the
// writer ends with its branch, while the buffer outlives both.
std::string ScriptState::Capture(const std::vector<std::string>& log, bool pretty, const ScriptValues& script) {
    rapidjson::StringBuffer buffer;
    std::string fault;
    if (pretty) {
        CheckedWriter<rapidjson::PrettyWriter<rapidjson::StringBuffer>> writer(buffer);
        writer.SetIndent(' ', 2);
        WriteState(writer, log, script);
        fault = writer.Fault();
    } else {
        CheckedWriter<rapidjson::Writer<rapidjson::StringBuffer>> writer(buffer);
        WriteState(writer, log, script);
        fault = writer.Fault();
    }
    // Called from a command's handler, this exception reaches ScriptRunner::Execute, which adds
    // the script line and the command's name to the message.
    if (!fault.empty()) throw std::runtime_error("the state cannot be captured: " + fault);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// First walks the path to one value, then compares by the type that value has in the JSON: numbers
// within a tolerance, strings, booleans and null exactly. An empty result means the value matches;
// otherwise the text says where the walk stopped or what was found.
std::string ScriptState::Check(std::string_view json, std::string_view path, std::string_view expected) {
    rapidjson::Document document;
    document.Parse(json.data(), json.size());
    if (document.HasParseError()) return "the state is not valid JSON";

    const rapidjson::Value* node = &document;
    // The length is not a node of the document, so it is kept apart from node, and the comparison
    // below asks for it first.
    std::optional<double> length;  // set by a final ".length"
    std::string walked;
    std::size_t start = 0;
    // The <= lets an empty path, or one ending in a dot, take one more round with an empty
    // segment, which is refused. For "figures." start becomes 8, the size of the path, and the
    // answer is "empty segment in figures.".
    while (start <= path.size()) {
        // find gives npos for the last segment, and min turns that into the end of the path.
        const std::size_t end = std::min(path.find('.', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        const std::string here = walked.empty() ? "the state" : walked;
        if (segment.empty()) return "empty segment in " + std::string(path);
        // Something follows a length: "figures.length.x" is answered with "figures.length is a
        // number".
        if (length) return here + " is a number";
        if (node->IsArray()) {
            // Special for arrays only; in an object "length" is looked up like any other key.
            if (segment == "length") {
                length = static_cast<double>(node->Size());
            } else if (auto index = ParseIndex(segment)) {
                // Counting starts at 0, so with two figures "figures.2" gives "no element 2 in
                // figures (it has 2)".
                if (*index >= node->Size())
                    return "no element " + std::string(segment) + " in " + here + " (it has " +
                           std::to_string(node->Size()) + ")";
                node = &(*node)[static_cast<rapidjson::SizeType>(*index)];
            } else {
                return here + " is an array: use an index or length, not '" + std::string(segment) + "'";
            }
        } else if (node->IsObject()) {
            // StringRef borrows the characters of the path without copying them, which is enough
            // because the name is used for this one lookup.
            auto member = node->FindMember(rapidjson::Value(rapidjson::StringRef(segment.data(),
                                                                                  static_cast<rapidjson::SizeType>(segment.size()))));
            if (member == node->MemberEnd()) return "no key '" + std::string(segment) + "' in " + here;
            node = &member->value;
        } else {
            return here + " is " + Describe(*node) + ", it has no '" + std::string(segment) + "'";
        }
        walked += (walked.empty() ? "" : ".") + std::string(segment);
        if (end == path.size()) break;
        start = end + 1;
    }

    const std::string want(expected);
    if (length || node->IsNumber()) {
        const double actual = length ? *length : node->GetDouble();
        const std::optional<double> value = ParseNumber(expected);
        // An expected text that is not a number gets its own message, so a typing mistake in the
        // script is not mistaken for a wrong value.
        if (!value) return "got " + (length ? std::to_string(static_cast<long long>(*length)) : Describe(*node)) +
                           ", a number, but expected '" + want + "' is not one";
        // The tolerance is an absolute difference, not a share of the value, and a difference
        // equal to it still passes.
        if (std::fabs(actual - *value) <= NUMBER_TOLERANCE) return {};
        std::ostringstream out;
        // With the stream's default of 6 digits 1234.5678 would print as 1234.57 and could look
        // equal to the expected text; 10 digits keep such differences visible.
        out.precision(10);
        out << "got " << actual << ", expected " << want;
        return out.str();
    }
    if (node->IsString()) {
        // Compared byte for byte, so case and blanks count, and a string holding digits gets no
        // numeric tolerance.
        if (std::string_view(node->GetString(), node->GetStringLength()) == expected) return {};
        return "got " + Describe(*node) + ", expected \"" + want + "\"";
    }
    if (node->IsBool()) {
        // Only the exact words are taken: "1" or "True" is reported as a mistake in the script
        // instead of counting as false in the comparison below.
        if (expected != "true" && expected != "false")
            return "got " + Describe(*node) + ", a boolean, but expected '" + want + "' is neither true nor false";
        if (node->GetBool() == (expected == "true")) return {};
        return "got " + Describe(*node) + ", expected " + want;
    }
    if (node->IsNull()) return expected == "null" ? std::string() : "got null, expected " + want;
    // Only arrays and objects get this far. They are not compared as a whole, so the message
    // points to a path that goes one step deeper.
    return walked + " is " + (node->IsArray() ? "an array" : "an object") +
           ": compare one of its values (or .length of an array)";
}

}  // namespace Kelvo3D::Shell
