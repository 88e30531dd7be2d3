/*
 * Builds the feedback form as a widget tree, re-arranges it around the on-screen keyboard, and
 * drives the elements that report how the last mail fared. BuildFeedbackView makes the card's
 * parts and hands references to the view; Arrange then finds the parts by name to place them, so
 * the names must agree in both. Button presses reach the view between EnableRoot and DisableRoot,
 * and a press of Send goes out through OnSend. Separately, SetSendState stores a state on the
 * current host and raises an event, which the status elements follow while enabled and read afresh
 * when enabled again.
 */
#include "ui/feedback/FeedbackView.h"

#include <algorithm>
#include <cmath>

#include "appservices/FeedbackApi.h"
#include "platform/host/Host.h"
#include "platform/host/Resources.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SystemKeyboard.h"
#include "platform/ui/Text.h"
#include "platform/ui/WidgetBuilder.h"
#include "ui/Theme.h"
#include "ui/icons/CloseButton.h"
#include "ui/icons/IconCanvas.h"
#include "ui/windows/KeyboardFit.h"

namespace Kelvo3D::UI {
namespace {

using Platform::SceneObject;
using Platform::Vector2;
using Platform::Vector4;
using Platform::WidgetBuilder;

using Theme::FIELD_COLOR;
using Theme::TEXT_DARK;
constexpr Vector4 PLACEHOLDER{0.6f, 0.62f, 0.66f, 1.0f};
constexpr float CARD_WIDTH = 900.0f;
constexpr float CARD_HEIGHT = 1080.0f;
// The wide arrangement: a left column of the fields, a right column of the buttons.
constexpr float WIDE_WIDTH = 1560.0f;
constexpr float WIDE_HEIGHT = 600.0f;
constexpr float WIDE_FIELDS_X = -200.0f;  // the fields' column centre, from the card's
// With its centre at -200 this column runs from -730 to 330; the card's left edge is at -780,
// which leaves a margin of 50.
constexpr float WIDE_FIELDS_WIDTH = 1060.0f;
// The 370-wide buttons span 370 to 740, so 40 units separate them from the fields and from the
// card's right edge at 780.
constexpr float WIDE_BUTTONS_X = 555.0f;
constexpr float FIELDS_WIDTH = CARD_WIDTH - 100.0f;
// BuildFeedbackView draws the button sprites at 370 by 130 pixels to match; change the numbers
// together, or the corners stretch.
constexpr Vector2 BUTTON{370.0f, 130.0f};
// Of the screen's height left free, kept clear above and below the card.
constexpr float EDGE_MARGIN = 0.03f;
// Above the user menu, below the dialog (1000) that thanks for the mail.
constexpr int SORT_ORDER = 950;

SceneObject& Placed(std::string name, SceneObject& parent, Vector2 anchor, Vector2 position, Vector2 size) {
    SceneObject& object = WidgetBuilder::Create(std::move(name), parent);
    WidgetBuilder::Place(object, anchor, {0.5f, 0.5f}, position, size);
    return object;
}

Platform::InputField& Field(std::string name, SceneObject& card, std::string placeholder) {
    SceneObject& object = WidgetBuilder::Create(std::move(name), card);
    // Its rounded fill comes with the arrangement (FeedbackView::Arrange).
    WidgetBuilder::AddImage(object, nullptr, FIELD_COLOR, true);
    // A subject longer than the field is cut at its edge rather than drawn over the card.
    object.AddComponent<Platform::RectMask>();
    auto& field = object.AddComponent<Platform::InputField>();
    for (const char* part : {"Text", "Placeholder"}) {
        SceneObject& line = WidgetBuilder::Create(part, object);
        WidgetBuilder::Stretch(line, {.Left = 28.0f, .Right = 28.0f});
    }
    field.TextComponent = &WidgetBuilder::AddText(*object.Find("Text"), 40.0f, TEXT_DARK, Platform::HorizontalAlignment::Left);
    field.Placeholder = &WidgetBuilder::AddText(*object.Find("Placeholder"), 40.0f, PLACEHOLDER, Platform::HorizontalAlignment::Left);
    field.Placeholder->Content = std::move(placeholder);
    return field;
}

SceneObject& BuildFeedbackView() {
    SceneObject& root = SceneObject::Create("FeedbackView");
    WidgetBuilder::Stretch(root);
    root.AddComponent<Platform::Canvas>().SortOrder = SORT_ORDER;
    root.AddComponent<Platform::CanvasScaler>();

    SceneObject& backdrop = WidgetBuilder::Create("BtnCancel2", root);
    WidgetBuilder::Stretch(backdrop);
    WidgetBuilder::AddImage(backdrop, nullptr, Theme::BACKDROP_COLOR, true);
    backdrop.AddComponent<Platform::Button>();

    constexpr Vector2 CARD{CARD_WIDTH, CARD_HEIGHT};
    SceneObject& card = Placed("Card", root, {0.5f, 0.5f}, {0.0f, 0.0f}, CARD);
    auto& cardImage = WidgetBuilder::AddImage(card, nullptr, Theme::SOLID_DIALOG_COLOR, true);

    // Header, fields and buttons get no place here; Arrange sets it, looking each one up under the
    // name given here.
    SceneObject& header = WidgetBuilder::Create("TxtHeader", card);
    WidgetBuilder::AddText(header, 56.0f, Theme::WHITE, Platform::HorizontalAlignment::Center).Content = "Feedback";

    auto& title = Field("InptfldTitle", card, "Subject");
    title.TextComponent->Wrap = false;
    title.Placeholder->Wrap = false;
    auto& form = Field("InptfldForm", card, "Tell us what you think");
    form.TextComponent->Wrap = true;
    // A text area reads from its top left, as typed.
    for (const char* part : {"Text", "Placeholder"}) {
        SceneObject& line = *form.Object().Find(part);
        // Field set insets at the sides only; text aligned to the top also needs one above, or its
        // first line would sit on the field's edge.
        WidgetBuilder::Stretch(line, {.Left = 28.0f, .Right = 28.0f, .Bottom = 24.0f, .Top = 24.0f});
        line.GetComponent<Platform::Text>()->VerticalAlign = Platform::VerticalAlignment::Top;
    }

    WidgetBuilder::AddTextButton(
        "BtnApply", card, "Send",
        {.Background = IconCanvas::CardSprite(370, 130, 24.0f, "feedback-button"), .Color = Theme::ACCENT, .Size = BUTTON});
    WidgetBuilder::AddTextButton(
        "BtnCancel1", card, "Cancel",
        {.Background = IconCanvas::CardSprite(370, 130, 24.0f, "feedback-button"), .Color = Theme::OVERLAY_BUTTON_COLOR, .Size = BUTTON});
    AddCloseButton("BtnCancel0", card, 100.0f, "feedback");

    auto& view = root.AddComponent<FeedbackView>();
    view._inptfldTitle = &title;
    view._inptfldForm = &form;
    view._card = &card;
    view._cardImage = &cardImage;
    view.SetRoot(&root);
    root.SetActive(false);
    return root;
}

// Null when the path leads nowhere or the object has no Button, so EnableRoot can pass over a
// control the layout lacks.
Platform::Button* ButtonAt(SceneObject& root, std::string_view path) {
    SceneObject* object = root.Find(path);
    return object ? object->GetComponent<Platform::Button>() : nullptr;
}

// A subject is one header line: whatever line breaks reach the field are taken out here, so the
// mail layer, which refuses them, never sees them from the form.
std::string OneLine(std::string text) {
    // Each break becomes a space, one for one, so the words around it stay apart: a CR LF pair
    // leaves two spaces. The length of the text does not change.
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
    return text;
}

}  // namespace

void FeedbackView::OnCreate() {
    PanelBase::OnCreate();
    // Called directly because OnLateUpdate arranges only on a change, and the stored arrangement
    // already starts out as Tall.
    Arrange(Arrangement::Tall);
}

void FeedbackView::Arrange(Arrangement arrangement) {
    SceneObject* card = _card.Get();
    if (!card) return;
    _arrangement = arrangement;
    const bool wide = arrangement == Arrangement::Wide;
    const Vector2 size = wide ? Vector2{WIDE_WIDTH, WIDE_HEIGHT} : Vector2{CARD_WIDTH, CARD_HEIGHT};
    auto& sprites = _sprites[wide ? 1 : 0];
    // Rounded fills drawn at the size they are shown, so their corners are not stretched.
    auto rounded = [&](int slot, Vector2 of, float radius) {
        // The cache is keyed by arrangement and slot, not by size, so within one arrangement a
        // slot must be asked for the same size on each call.
        if (!sprites[slot])
            sprites[slot] = IconCanvas::CardSprite(static_cast<int>(of.x), static_cast<int>(of.y), radius,
                                                   std::string(wide ? "feedback-wide-" : "feedback-") + std::to_string(slot));
        return sprites[slot];
    };
    WidgetBuilder::Rect(*card).SizeDelta = size;
    if (auto* image = _cardImage.Get()) image->Sprite = rounded(0, size, 40.0f);
    // Slot 0 is the card's fill; the input fields take 1 and 2 in the order they are placed. The
    // array holds three, so another field needs a larger one.
    int fieldSlot = 1;
    auto place = [&](const char* name, Vector2 anchor, Vector2 position, Vector2 partSize) {
        SceneObject* part = card->Find(name);
        if (!part) return;
        WidgetBuilder::Place(*part, anchor, {0.5f, 0.5f}, position, partSize);
        if (part->GetComponent<Platform::InputField>())
            if (auto* fill = part->GetComponent<Platform::Image>()) fill->Sprite = rounded(fieldSlot++, partSize, 20.0f);
    };
    const Vector2 top{0.5f, 1.0f};
    if (wide) {
        place("TxtHeader", top, {WIDE_FIELDS_X, -70.0f}, {660.0f, 80.0f});
        place("InptfldTitle", top, {WIDE_FIELDS_X, -195.0f}, {WIDE_FIELDS_WIDTH, 110.0f});
        // Measured down from the card's top, the subject covers 140 to 250 and this text 280 to
        // 550, leaving 50 of the card's 600.
        place("InptfldForm", top, {WIDE_FIELDS_X, -415.0f}, {WIDE_FIELDS_WIDTH, 270.0f});
        place("BtnApply", top, {WIDE_BUTTONS_X, -300.0f}, BUTTON);
        place("BtnCancel1", top, {WIDE_BUTTONS_X, -460.0f}, BUTTON);
        place("BtnCancel0", {1.0f, 1.0f}, {-70.0f, -70.0f}, {90.0f, 90.0f});
    } else {
        place("TxtHeader", top, {0.0f, -90.0f}, {CARD_WIDTH - 300.0f, 90.0f});  // clear of the cross
        place("InptfldTitle", top, {0.0f, -240.0f}, {FIELDS_WIDTH, 120.0f});
        // The text covers 330 to 830 from the top; the buttons begin 185 above the bottom, which
        // is 895 of 1080.
        place("InptfldForm", top, {0.0f, -580.0f}, {FIELDS_WIDTH, 500.0f});
        place("BtnApply", {0.5f, 0.0f}, {210.0f, 120.0f}, BUTTON);
        place("BtnCancel1", {0.5f, 0.0f}, {-210.0f, 120.0f}, BUTTON);
        place("BtnCancel0", {1.0f, 1.0f}, {-80.0f, -80.0f}, {100.0f, 100.0f});
    }
}

void FeedbackView::OnLateUpdate() {
    SceneObject* card = _card.Get();
    if (!card || !card->ActiveInHierarchy()) return;
    const float scale = CanvasScaleAbove(*card);
    // The scale is a divisor below, so the frame is skipped when it is zero or less.
    if (scale <= 0.0f) return;
    // Screen pixels: the height the keyboard leaves, and the screen's width, in canvas units.
    const Vector2 screen{static_cast<float>(Platform::Canvas::ScreenSize().x), static_cast<float>(Platform::Canvas::ScreenSize().y)};
    // With a scale of 1, a screen 1080 high and a keyboard of 500, this is 580 × 0.94, about 545
    // units.
    const float freeUnits = (screen.y - Platform::SystemKeyboard::VisibleHeight()) * (1.0f - 2.0f * EDGE_MARGIN) / scale;
    const float widthUnits = screen.x / scale;
    // Wide needs a visible keyboard, too little height for the tall card, and 1638 units of width,
    // 5 percent more than the wide card takes. The test uses the tall height whichever arrangement
    // is showing, so a switch does not change its result and the card does not flip back and
    // forth.
    const bool wide = Platform::SystemKeyboard::IsVisible() && freeUnits < CARD_HEIGHT && widthUnits >= WIDE_WIDTH * 1.05f;
    const Arrangement wanted = wide ? Arrangement::Wide : Arrangement::Tall;
    // Re-arranging resets the card's size, so it comes before the fit, which must work on the new
    // size.
    if (wanted != _arrangement) Arrange(wanted);
    // The card keeps a margin from the edges and shrinks to what the keyboard leaves, so Send
    // stays on screen to be pressed while the user types.
    FitAboveKeyboard(*card, EDGE_MARGIN);
}

// Each call adds subscriptions, so calls must alternate with DisableRoot; two in a row would leave
// every button with two handlers.
void FeedbackView::EnableRoot() {
    SceneObject* root = Root();
    if (!root) return;
    if (auto* apply = ButtonAt(*root, "Card/BtnApply")) _subscriptions.push_back(apply->OnClick.SubscribeScoped([this] { Send(); }));
    // The three ways out share one handler. It hides the form without touching the fields;
    // emptying them is left to Send.
    for (const char* path : {"Card/BtnCancel0", "Card/BtnCancel1", "BtnCancel2"})
        if (auto* cancel = ButtonAt(*root, path))
            _subscriptions.push_back(cancel->OnClick.SubscribeScoped([this] { SetActive(false); }));
}

// Destroying the scoped subscriptions is what detaches the handlers, which hold a pointer to this
// view.
void FeedbackView::DisableRoot() { _subscriptions.clear(); }

void FeedbackView::Send() {
    Platform::InputField* title = _inptfldTitle.Get();
    Platform::InputField* form = _inptfldForm.Get();
    if (!title || !form || title->GetText().empty() || form->GetText().empty()) return;
    // Subject and text are copied before the event is raised, so a handler that changes the fields
    // cannot alter what later handlers receive. The text keeps its line breaks.
    const std::string subject = OneLine(title->GetText());
    const std::string text = form->GetText();
    OnSend.Raise(subject, text);
    SetActive(false);
    title->SetText("");
    form->SetText("");
}

namespace {

// Lives on the host rather than in an element, so an element made or enabled after a send can
// still read its state.
struct SendStateHolder {
    FeedbackSendState State = FeedbackSendState::None;
    Platform::Event<FeedbackSendState> Changed;
};
SendStateHolder& SendStateOfHost() { return Platform::Host::Current().State<SendStateHolder>(); }

}  // namespace

void FeedbackStatusElement::SetSendState(FeedbackSendState state) {
    SendStateHolder& holder = SendStateOfHost();
    // Stored before the event is raised, so a handler that calls SendState() already sees the new
    // value.
    holder.State = state;
    holder.Changed.Raise(state);
}

FeedbackSendState FeedbackStatusElement::SendState() { return SendStateOfHost().State; }

const char* FeedbackStatusElement::SendStateText(FeedbackSendState state) {
    switch (state) {
        case FeedbackSendState::Sending: return "Sending\u2026";
        case FeedbackSendState::Sent: return "Sent";
        case FeedbackSendState::Failed: return "Not sent";
        // None shows as an empty text, which blanks the status line before the first send.
        default: return "";
    }
}

// Sets the same two things from the same sources as OnEnable, so the order in which the two run
// does not matter.
void FeedbackStatusElement::OnStart() {
    if (SceneObject* target = _target.Get()) target->SetActive(!AppServices::FeedbackApi::HasFeedbackSend());
    ShowSendState(SendState());
}

void FeedbackStatusElement::OnEnable() {
    // Both subscriptions are made before the current values are read below, so a change in between
    // still arrives.
    _subscription = AppServices::FeedbackApi::OnFeedbackStatusChanged().SubscribeScoped(
        [this](bool sent) { HandleOnFeedbackStatusChanged(sent); });
    _sendState = SendStateOfHost().Changed.SubscribeScoped([this](FeedbackSendState state) { ShowSendState(state); });
    // A change while it was hidden (a menu closed as the mail went) must not leave it stale.
    HandleOnFeedbackStatusChanged(AppServices::FeedbackApi::HasFeedbackSend());
    ShowSendState(SendState());
}

void FeedbackStatusElement::OnDisable() {
    // Assigning an empty subscription ends the one held, so a disabled element gets no more calls
    // until OnEnable subscribes again.
    _subscription = {};
    _sendState = {};
}

void FeedbackStatusElement::ShowSendState(FeedbackSendState state) {
    // The status text is optional; an element without one only shows and hides its target.
    if (auto* text = _txtStatus.Get()) text->Content = SendStateText(state);
}

void FeedbackStatusElement::HandleOnFeedbackStatusChanged(bool hasFeedbackSend) {
    // The flag is inverted: once feedback has been sent the target is hidden.
    if (SceneObject* target = _target.Get()) target->SetActive(!hasFeedbackSend);
}

void RegisterFeedbackViewResource() { Platform::Resources::Register("FeedbackView", BuildFeedbackView); }

}  // namespace Kelvo3D::UI
