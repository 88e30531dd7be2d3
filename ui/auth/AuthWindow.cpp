/*
 * Builds the sign-in window in code and switches between its views. The builder creates the
 * backdrop first, then one card per view, and finally adds the window component and hands it
 * references to them. After that OpenView decides what is visible: the backdrop and at most one
 * view. While a view is shown, its card is fitted above the on-screen keyboard late in each frame.
 * The button and field names given here are the ones the views search for, so both sides have to
 * change together.
 */
#include "ui/auth/AuthWindow.h"

#include <algorithm>
#include <cmath>

#include "platform/host/Resources.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SystemKeyboard.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/WidgetBuilder.h"
#include "ui/Theme.h"
#include "ui/icons/CloseButton.h"
#include "ui/icons/IconCanvas.h"
#include "ui/windows/KeyboardFit.h"

namespace Kelvo3D::UI::AuthWindowComponent {

// _angle is a step in degrees per update, not per second. The other two angles are passed through
// unchanged.
void BackgroundRotator::OnUpdate() {
    Platform::Transform& transform = Object().GetTransform();
    const Platform::Vector3 angles = transform.LocalEulerAngles();
    transform.SetLocalEulerAngles({angles.x, angles.y, angles.z + _angle});
}

// The map is filled on first use from the references the builder has set. It is not refilled
// afterwards, so a call before those are assigned would keep empty entries for good.
const std::map<AuthViewType, Platform::Ref<AuthViewBase>>& AuthWindow::Views() {
    if (_views.empty())
        _views = {{AuthViewType::Intro, _intro.Get()},
              {AuthViewType::SignUp, _signUp.Get()},
              {AuthViewType::SignIn, _signIn.Get()},
              {AuthViewType::Password, _password.Get()},
              {AuthViewType::UserAgreement, _userAgreement.Get()},
              {AuthViewType::GuestUserAgreement, _guestUserAgreement.Get()}};
    return _views;
}

// Opens one view and closes the rest; None hides the backdrop and the views but leaves the
// window's root active.
void AuthWindow::OpenView(AuthViewType type) {
    // The window's own root stays up; what shows is the backdrop and at most one view.
    if (type != AuthViewType::None && !RootEnabled()) SetActive(true);
    if (Platform::SceneObject* background = _background.Get()) background->SetActive(type != AuthViewType::None);
    const auto& views = Views();
    // The other views close before the requested one opens, so two are not shown together. A view
    // that is already open is skipped here and keeps its button subscriptions.
    for (auto& [viewType, view] : views)
        if (AuthViewBase* live = view.Get(); live && viewType != type) live->SetActive(false);
    // None has no entry in the map, so the search fails and nothing is opened.
    if (auto it = views.find(type); it != views.end())
        if (AuthViewBase* live = it->second.Get()) live->SetActive(true);
}

void AuthWindow::OnLateUpdate() {
    // The card of the shown form stays whole above the on-screen keyboard, so that a typed form
    // can still be sent; it shrinks when the space left is too small for it.
    for (const auto& [viewType, view] : Views()) {
        AuthViewBase* live = view.Get();
        // Hidden views are passed over, and so is a view without a card.
        Platform::SceneObject* card = live && live->RootEnabled() ? live->Object().Find("Card") : nullptr;
        // Called without a keyboard as well, because this same call brings the card back to full
        // size after the keyboard has closed.
        if (card) FitAboveKeyboard(*card);
    }
}

// Asks the panels themselves instead of remembering the last OpenView, so a view that has hidden
// itself is no longer reported.
AuthViewType AuthWindow::OpenedView() {
    for (const auto& [viewType, view] : Views())
        if (const AuthViewBase* live = view.Get(); live && live->RootEnabled()) return viewType;
    return AuthViewType::None;
}

namespace {

using Platform::SceneObject;
using Platform::Vector2;
using Platform::Vector4;
using Platform::WidgetBuilder;

using Theme::FIELD_COLOR;
using Theme::TEXT_DARK;
constexpr Vector4 LABEL_COLOR{0.78f, 0.81f, 0.88f, 1.0f};
constexpr Vector4 ATTENTION_COLOR{1.0f, 0.45f, 0.42f, 1.0f};
constexpr Vector4 LINK_COLOR{0.55f, 0.76f, 1.0f, 1.0f};
constexpr Vector4 BACKGROUND_COLOR{0.05f, 0.07f, 0.12f, 1.0f};
// A card that fits the short side of either orientation (1080 reference units).
constexpr float CARD_WIDTH = 940.0f;
// Leaves 40 units above and below on a 1080-unit short side.
constexpr float CARD_HEIGHT = 1000.0f;
// 940 - 120 = 820, which leaves 60 units on either side of the card.
constexpr float FIELD_WIDTH = CARD_WIDTH - 120.0f;
constexpr float FIELD_STEP = 200.0f;
// Below the dialog (1000), which answers the forms, and the loading overlay.
constexpr int SORT_ORDER = 800;

// The pivot is the centre, so the position gives the widget's middle measured from the anchor, not
// one of its edges.
SceneObject& Placed(std::string name, SceneObject& parent, Vector2 anchor, Vector2 position, Vector2 size) {
    SceneObject& object = WidgetBuilder::Create(std::move(name), parent);
    WidgetBuilder::Place(object, anchor, {0.5f, 0.5f}, position, size);
    return object;
}

Platform::Text& Label(std::string name, SceneObject& parent, Vector2 position, Vector2 size, float fontSize,
                      Vector4 colour, std::string text,
                      Platform::HorizontalAlignment alignment = Platform::HorizontalAlignment::Center) {
    // Anchored to the middle of the parent's top edge, so a negative y moves the label down.
    SceneObject& object = Placed(std::move(name), parent, {0.5f, 1.0f}, position, size);
    auto& label = WidgetBuilder::AddText(object, fontSize, colour, alignment);
    label.Content = std::move(text);
    return label;
}

Platform::Button& TextButton(std::string name, SceneObject& parent, std::string caption, Vector2 position, Vector2 size,
                             Vector4 colour) {
    // The face is drawn for the button's own size, so its rounded corners need no stretching.
    auto& button = WidgetBuilder::AddTextButton(
        std::move(name), parent, std::move(caption),
        {.Background = IconCanvas::CardSprite(static_cast<int>(size.x), static_cast<int>(size.y), 30.0f, "auth-button"),
         .Color = colour,
         .Size = size,
         .FontSize = 44.0f});
    // Anchors the button to the parent's top edge, as Label does, so offsets on a card can be
    // compared directly.
    WidgetBuilder::Place(button.Object(), {0.5f, 1.0f}, {0.5f, 0.5f}, position, size);
    return button;
}

// A link: a caption with no face.
Platform::Button& LinkButton(std::string name, SceneObject& parent, std::string caption, Vector2 position, Vector2 size) {
    // The invisible face still receives touches over the whole size, so a tap beside the letters
    // counts too.
    auto& button = WidgetBuilder::AddTextButton(std::move(name), parent, std::move(caption),
                                                {.Color = Theme::INVISIBLE, .Size = size, .FontSize = 36.0f, .TextColor = LINK_COLOR});
    WidgetBuilder::Place(button.Object(), {0.5f, 1.0f}, {0.5f, 0.5f}, position, size);
    return button;
}

void CloseCross(SceneObject& card) {
    auto& close = AddCloseButton("BtnClose", card, 90.0f, "auth");
    // The centre is 70 units in from both edges and half the cross is 45, which leaves a gap of 25
    // to the card's corner.
    WidgetBuilder::Place(close.Object(), {1.0f, 1.0f}, {0.5f, 0.5f}, {-70.0f, -70.0f}, {90.0f, 90.0f});
}

// The view's card, centred; the view component goes on `view`, whose root it is.
template <typename V>
V& MakeView(std::string name, SceneObject& window, std::string title, bool closable, SceneObject*& card,
            bool tapOutsideCloses = false) {
    // The view's object fills the window and later serves as the panel's root, so hiding the view
    // hides everything created below it.
    SceneObject& view = WidgetBuilder::Create(std::move(name), window);
    WidgetBuilder::Stretch(view);
    if (tapOutsideCloses) {
        // Below the card: a tap beside it closes the view.
        SceneObject& outside = WidgetBuilder::Create("BtnClose3", view);
        WidgetBuilder::Stretch(outside);
        // No picture and no visible colour: the image exists to give the button an area that can
        // be hit.
        WidgetBuilder::AddImage(outside, nullptr, Theme::INVISIBLE, true);
        outside.AddComponent<Platform::Button>();
    }
    card = &Placed("Card", view, {0.5f, 0.5f}, {0.0f, 0.0f}, {CARD_WIDTH, CARD_HEIGHT});
    // The card takes touches itself, so a tap on its empty parts does not fall through to the
    // closing area behind it.
    WidgetBuilder::AddImage(*card,
                            IconCanvas::CardSprite(static_cast<int>(CARD_WIDTH), static_cast<int>(CARD_HEIGHT), 44.0f,
                                                   "auth-card"),
                            Theme::DIALOG_COLOR, true);
    Label("TxtTitle", *card, {0.0f, -90.0f}, {CARD_WIDTH - 240.0f, 100.0f}, 60.0f, Theme::WHITE, std::move(title));
    if (closable) CloseCross(*card);
    // The fields hang from this strip's upper edge, 175 units below the card's top (180 less half
    // of 10). They extend far below it, so its own height does not limit them.
    SceneObject& container = Placed("Container", *card, {0.5f, 1.0f}, {0.0f, -180.0f}, {FIELD_WIDTH, 10.0f});
    (void)container;
    auto& component = view.AddComponent<V>();
    // The root has to be set before SetActive below, which switches that root off.
    component.SetRoot(&view);
    // Through the panel, so that it counts itself hidden and listens once shown.
    component.SetActive(false);
    return component;
}

// Creates one labelled field in row `index` of the card and registers it with the view. The card
// must come from MakeView, since its Container is used without a check.
void AddField(AuthViewBase& view, SceneObject& card, AuthTextAreaType area, std::string name, std::string label,
              Platform::InputContentType contentType, int index) {
    SceneObject& container = *card.Find("Container");
    // Rows 0, 1 and 2 start at 0, -200 and -400. The pivot is at the top, so this is the row's
    // upper edge.
    const float top = -FIELD_STEP * static_cast<float>(index);
    SceneObject& root = WidgetBuilder::Create(std::move(name), container);
    WidgetBuilder::Place(root, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, top}, {FIELD_WIDTH, FIELD_STEP});
    auto& header = Label("TxtHeader", root, {0.0f, -25.0f}, {FIELD_WIDTH, 50.0f}, 36.0f, LABEL_COLOR, std::move(label),
                         Platform::HorizontalAlignment::Left);
    SceneObject& fieldObject = Placed("InputField", root, {0.5f, 1.0f}, {0.0f, -105.0f}, {FIELD_WIDTH, 100.0f});
    WidgetBuilder::AddImage(fieldObject, IconCanvas::CardSprite(static_cast<int>(FIELD_WIDTH), 100, 20.0f, "auth-field"),
                            FIELD_COLOR, true);
    auto& field = fieldObject.AddComponent<Platform::InputField>();
    field.ContentType = contentType;
    // The two children lie on top of each other, inset by 28 units on the left and right, and are
    // found again by these names just below.
    for (const char* part : {"Text", "Placeholder"}) {
        SceneObject& line = WidgetBuilder::Create(part, fieldObject);
        WidgetBuilder::Stretch(line, {.Left = 28.0f, .Right = 28.0f});
    }
    field.TextComponent = &WidgetBuilder::AddText(*fieldObject.Find("Text"), 40.0f, TEXT_DARK, Platform::HorizontalAlignment::Left);
    // Keeps the typed text on a single line, as the input is 100 units high.
    field.TextComponent->Wrap = false;
    field.Placeholder = &WidgetBuilder::AddText(*fieldObject.Find("Placeholder"), 40.0f, TEXT_DARK,
                                                Platform::HorizontalAlignment::Left);
    auto& attention = Label("TxtAttention", root, {0.0f, -178.0f}, {FIELD_WIDTH, 40.0f}, 30.0f, ATTENTION_COLOR, "",
                            Platform::HorizontalAlignment::Left);
    auto& textArea = root.AddComponent<AuthTextArea>();
    // Bind connects the input to the area and hides the error line; AddArea then lets the view
    // look the field up and clear errors on an edit.
    textArea.Bind(header, field, attention);
    view.AddArea(area, textArea);
}

constexpr Vector2 WIDE_BUTTON{FIELD_WIDTH, 130.0f};
constexpr Vector2 LINK{FIELD_WIDTH, 70.0f};

// Assembles the complete window, hidden, and returns its root. Siblings created later lie above
// earlier ones, so the backdrop comes before the views.
SceneObject& BuildAuthWindow() {
    SceneObject& root = SceneObject::Create("AuthWindow");
    WidgetBuilder::Stretch(root);
    root.AddComponent<Platform::Canvas>().SortOrder = SORT_ORDER;
    root.AddComponent<Platform::CanvasScaler>();

    // The backdrop covers whatever is behind the window and takes the touches meant for it.
    SceneObject& background = WidgetBuilder::Create("Background", root);
    WidgetBuilder::Stretch(background);
    WidgetBuilder::AddImage(background, nullptr, BACKGROUND_COLOR, true);
    IconCanvas rings(512, 512);
    // Ring i has its centre at 256 + 18i, a radius of 120 + 26i and an opacity of 0.35 - 0.05i, so
    // the last one has 328, 224 and 0.15. The shifted centres are what make the turning visible;
    // concentric circles would look still.
    for (int i = 0; i < 5; ++i)
        rings.StrokeCircle({256.0f + 18.0f * static_cast<float>(i), 256.0f}, 120.0f + 26.0f * static_cast<float>(i), 3.0f,
                           {0.24f, 0.58f, 1.0f, 0.35f - 0.05f * static_cast<float>(i)});
    // Half the side is 1300, more than the roughly 1102 units from the centre to a corner of a
    // 1080 × 1920 screen, so the square covers the corners at every angle.
    SceneObject& decoration = Placed("Rotator", background, {0.5f, 0.5f}, {0.0f, 0.0f}, {2600.0f, 2600.0f});
    WidgetBuilder::AddImage(decoration, rings.ToTexture("auth-rings"), Theme::WHITE, false, true);
    decoration.AddComponent<BackgroundRotator>();
    // Stays off until OpenView is asked for a view.
    background.SetActive(false);

    // MakeView points this at the card it has just made. A view's widgets therefore have to be
    // added before the next MakeView call.
    SceneObject* card = nullptr;
    // The intro gets no cross: it is the view the others lead back to, and it lists no close
    // button.
    auto& intro = MakeView<IntroView>("IntroView", root, "Welcome to Kelvo3D", false, card);
    Label("TxtBody", *card, {0.0f, -300.0f}, {FIELD_WIDTH, 220.0f}, 40.0f, LABEL_COLOR,
          "Design in 3D with your fingers, save your scenes in your cloud space and build them together in a Team.");
    TextButton("BtnSignUp", *card, "Sign up", {0.0f, -560.0f}, WIDE_BUTTON, Theme::ACCENT);
    TextButton("BtnSignIn", *card, "Sign in", {0.0f, -720.0f}, WIDE_BUTTON, Theme::OVERLAY_BUTTON_COLOR);
    LinkButton("BtnGuest", *card, "Continue as a guest", {0.0f, -860.0f}, LINK);

    auto& signUp = MakeView<SignUpView>("SignUpView", root, "Create an account", true, card);
    AddField(signUp, *card, AuthTextAreaType::NickName, "NickName", "Name", Platform::InputContentType::Standard, 0);
    AddField(signUp, *card, AuthTextAreaType::Email, "Email", "Email", Platform::InputContentType::Email, 1);
    AddField(signUp, *card, AuthTextAreaType::Password, "Password", "Password", Platform::InputContentType::Password, 2);
    // The same name as on the intro card does not clash, because a view searches below its own
    // root.
    TextButton("BtnSignUp", *card, "Sign up", {0.0f, -830.0f}, WIDE_BUTTON, Theme::ACCENT);
    // The two links share the card's last line, each in one half of the button above them.
    const Vector2 halfLine{FIELD_WIDTH / 2.0f, 60.0f};
    // The link is first created at the top with an empty position, then anchored to the bottom
    // edge. Each half is 410 wide, so the centres lie 205 units left and right of the middle and
    // 55 above the edge.
    WidgetBuilder::Place(LinkButton("BtnPrivacyPolicy", *card, "User agreement and Privacy Policy", {}, halfLine).Object(),
                         {0.5f, 0.0f}, {0.5f, 0.5f}, {-FIELD_WIDTH / 4.0f, 55.0f}, halfLine);
    WidgetBuilder::Place(LinkButton("BtnTermsAndConditions", *card, "Terms and Conditions", {}, halfLine).Object(),
                         {0.5f, 0.0f}, {0.5f, 0.5f}, {FIELD_WIDTH / 4.0f, 55.0f}, halfLine);

    auto& signIn = MakeView<SignInView>("SignInView", root, "Sign in", true, card);
    AddField(signIn, *card, AuthTextAreaType::Email, "Email", "Email", Platform::InputContentType::Email, 0);
    AddField(signIn, *card, AuthTextAreaType::Password, "Password", "Password", Platform::InputContentType::Password, 1);
    // The second field ends 575 units below the card's top and this button starts at 615 (680 less
    // half of 130).
    TextButton("BtnSignIn", *card, "Sign in", {0.0f, -680.0f}, WIDE_BUTTON, Theme::ACCENT);
    LinkButton("BtnPassword", *card, "Forgot password?", {0.0f, -820.0f}, LINK);

    auto& password = MakeView<PasswordView>("PasswordView", root, "New password", true, card);
    Label("TxtBody", *card, {0.0f, -220.0f}, {FIELD_WIDTH, 120.0f}, 38.0f, LABEL_COLOR,
          "Type the email of your account and we will send you a link to set a new password.");
    // Moves the field area down by 150 units to make room for the text above, which ends at 280;
    // the field then starts at 325.
    Platform::WidgetBuilder::Place(*card->Find("Container"), {0.5f, 1.0f}, {0.5f, 0.5f}, {0.0f, -330.0f}, {FIELD_WIDTH, 10.0f});
    AddField(password, *card, AuthTextAreaType::Email, "Email", "Email", Platform::InputContentType::Email, 0);
    // This button submits the form, while the one of the same name on the sign-in card just raises
    // the event that asks for this view.
    TextButton("BtnPassword", *card, "Send", {0.0f, -680.0f}, WIDE_BUTTON, Theme::ACCENT);

    const char* agreement =
        "Kelvo3D keeps your name, your email address and the scenes you save in your own cloud space, to show "
        "them to you on every device you sign in on. Nothing is shared with other users unless you build a scene "
        "together in a Team. You can delete your scenes at any time.";
    // The last argument adds the area beside the card as BtnClose3. With the cross and the Back
    // button, that makes the three close buttons the view looks for.
    auto& userAgreement = MakeView<UserAgreementView>("UserAgreementView", root, "User agreement", true, card, true);
    Label("TxtBody", *card, {0.0f, -420.0f}, {FIELD_WIDTH, 520.0f}, 38.0f, LABEL_COLOR, agreement);
    LinkButton("BtnPrivacyPolicy", *card, "Privacy Policy", {0.0f, -730.0f}, LINK);
    TextButton("BtnClose2", *card, "Back", {0.0f, -860.0f}, WIDE_BUTTON, Theme::OVERLAY_BUTTON_COLOR);
    (void)userAgreement;

    // Has the same three ways to close as the user agreement, plus a Continue button that raises
    // its event without hiding the view.
    auto& guest = MakeView<GuestUserAgreementView>("GuestUserAgreementView", root, "Continue as a guest", true, card, true);
    Label("TxtBody", *card, {0.0f, -330.0f}, {FIELD_WIDTH, 340.0f}, 38.0f, LABEL_COLOR,
          "As a guest you can design and join Teams, but you cannot save or export your scenes. By continuing you "
          "accept the Terms and Conditions and the Privacy Policy.");
    LinkButton("BtnTermsAndConditions", *card, "Terms and Conditions", {0.0f, -540.0f}, LINK);
    LinkButton("BtnPrivacyPolicy", *card, "Privacy Policy", {0.0f, -610.0f}, LINK);
    TextButton("BtnContinue", *card, "Continue", {0.0f, -740.0f}, WIDE_BUTTON, Theme::ACCENT);
    TextButton("BtnClose2", *card, "Back", {0.0f, -890.0f}, WIDE_BUTTON, Theme::OVERLAY_BUTTON_COLOR);

    // Added once the views exist, so the references below can all be set before the window looks
    // at them for the first time.
    auto& window = root.AddComponent<AuthWindow>();
    window._background = &background;
    window._intro = &intro;
    window._signUp = &signUp;
    window._signIn = &signIn;
    window._password = &password;
    window._userAgreement = &userAgreement;
    window._guestUserAgreement = &guest;
    // Set before SetActive(false), which needs a root to switch off. The first OpenView with a
    // view turns it on again.
    window.SetRoot(&root);
    window.SetActive(false);
    return root;
}

}  // namespace

// Passes the builder and not a window: nothing is created here. This has to run before the window
// is first requested, since a window without a resource cannot be made.
void RegisterAuthWindowResource() { Platform::Resources::Register("AuthWindow", BuildAuthWindow); }

}  // namespace Kelvo3D::UI::AuthWindowComponent
