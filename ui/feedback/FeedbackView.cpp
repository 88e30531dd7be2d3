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
#include "platform/ui/RectTransform.h"
#include "platform/ui/SystemKeyboard.h"
#include "platform/ui/Text.h"
#include "platform/ui/WidgetBuilder.h"
#include "ui/Theme.h"
#include "ui/icons/CloseButton.h"
#include "ui/icons/IconCanvas.h"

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
// Of the screen's height left free, kept clear above and below the card.
constexpr float EDGE_MARGIN = 0.03f;
// Above the user menu, below the dialog (1000) that thanks for the mail.
constexpr int SORT_ORDER = 950;

SceneObject& Placed(std::string name, SceneObject& parent, Vector2 anchor, Vector2 position, Vector2 size) {
    SceneObject& object = WidgetBuilder::Create(std::move(name), parent);
    WidgetBuilder::Place(object, anchor, {0.5f, 0.5f}, position, size);
    return object;
}

Platform::InputField& Field(std::string name, SceneObject& card, float top, float height, std::string placeholder) {
    SceneObject& object = Placed(std::move(name), card, {0.5f, 1.0f}, {0.0f, top - height / 2.0f}, {CARD_WIDTH - 100.0f, height});
    WidgetBuilder::AddImage(object, IconCanvas::CardSprite(static_cast<int>(CARD_WIDTH - 100.0f), static_cast<int>(height), 20.0f, "feedback-field"),
                            FIELD_COLOR, true);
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
    WidgetBuilder::AddImage(card, IconCanvas::CardSprite(static_cast<int>(CARD_WIDTH), static_cast<int>(CARD_HEIGHT), 40.0f, "feedback-card"),
                            Theme::SOLID_DIALOG_COLOR, true);

    SceneObject& header = Placed("TxtHeader", card, {0.5f, 1.0f}, {0.0f, -90.0f}, {CARD_WIDTH - 240.0f, 90.0f});
    WidgetBuilder::AddText(header, 56.0f, Theme::WHITE, Platform::HorizontalAlignment::Center).Content = "Feedback";

    auto& title = Field("InptfldTitle", card, -180.0f, 120.0f, "Subject");
    title.TextComponent->Wrap = false;
    title.Placeholder->Wrap = false;
    auto& form = Field("InptfldForm", card, -330.0f, 500.0f, "Tell us what you think");
    form.TextComponent->Wrap = true;
    // A text area reads from its top left, as typed.
    for (const char* part : {"Text", "Placeholder"}) {
        SceneObject& line = *form.Object().Find(part);
        WidgetBuilder::Stretch(line, {.Left = 28.0f, .Right = 28.0f, .Bottom = 24.0f, .Top = 24.0f});
        line.GetComponent<Platform::Text>()->VerticalAlign = Platform::VerticalAlignment::Top;
    }

    constexpr Vector2 BUTTON{370.0f, 130.0f};
    auto& apply = WidgetBuilder::AddTextButton(
        "BtnApply", card, "Send",
        {.Background = IconCanvas::CardSprite(370, 130, 24.0f, "feedback-button"), .Color = Theme::ACCENT, .Size = BUTTON});
    WidgetBuilder::Place(apply.Object(), {0.5f, 0.0f}, {0.5f, 0.5f}, {210.0f, 120.0f}, BUTTON);
    auto& cancel = WidgetBuilder::AddTextButton(
        "BtnCancel1", card, "Cancel",
        {.Background = IconCanvas::CardSprite(370, 130, 24.0f, "feedback-button"), .Color = Theme::OVERLAY_BUTTON_COLOR, .Size = BUTTON});
    WidgetBuilder::Place(cancel.Object(), {0.5f, 0.0f}, {0.5f, 0.5f}, {-210.0f, 120.0f}, BUTTON);

    auto& close = AddCloseButton("BtnCancel0", card, 100.0f, "feedback");
    WidgetBuilder::Place(close.Object(), {1.0f, 1.0f}, {0.5f, 0.5f}, {-80.0f, -80.0f}, {100.0f, 100.0f});

    auto& view = root.AddComponent<FeedbackView>();
    view._inptfldTitle = &title;
    view._inptfldForm = &form;
    view.SetRoot(&root);
    root.SetActive(false);
    return root;
}

Platform::Button* ButtonAt(SceneObject& root, std::string_view path) {
    SceneObject* object = root.Find(path);
    return object ? object->GetComponent<Platform::Button>() : nullptr;
}

// A subject is one header line: whatever line breaks reach the field are taken out here, so the
// mail layer, which refuses them, never sees them from the form.
std::string OneLine(std::string text) {
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
    return text;
}

}  // namespace

void FeedbackView::OnCreate() { PanelBase::OnCreate(); }

void FeedbackView::FitAboveKeyboard() {
    SceneObject* root = Root();
    SceneObject* card = root ? root->Find("Card") : nullptr;
    if (!card || !card->ActiveInHierarchy()) return;
    Platform::RectTransform& rect = WidgetBuilder::Rect(*card);
    const float scale = std::abs(Platform::RectTransform::PlacementOf(*card).Scale.y / card->GetTransform().LocalScale().y);
    if (scale <= 0.0f) return;
    // Screen pixels up from the bottom edge, where the keyboard sits. The card keeps a margin
    // from the edges and shrinks to what the keyboard leaves, so Send stays on screen to be
    // pressed while the user types.
    const float screen = static_cast<float>(Platform::Canvas::ScreenSize().y);
    const float keyboard = Platform::SystemKeyboard::VisibleHeight();
    const float free = std::max(1.0f, (screen - keyboard) * (1.0f - 2.0f * EDGE_MARGIN));
    const float fit = std::min(1.0f, free / std::max(1.0f, rect.SizeDelta.y * scale));
    card->GetTransform().SetLocalScale({fit, fit, 1.0f});
    rect.AnchoredPosition = {0.0f, keyboard / 2.0f / scale};
}

void FeedbackView::EnableRoot() {
    SceneObject* root = Root();
    if (!root) return;
    if (auto* apply = ButtonAt(*root, "Card/BtnApply")) _subscriptions.push_back(apply->OnClick.SubscribeScoped([this] { Send(); }));
    for (const char* path : {"Card/BtnCancel0", "Card/BtnCancel1", "BtnCancel2"})
        if (auto* cancel = ButtonAt(*root, path))
            _subscriptions.push_back(cancel->OnClick.SubscribeScoped([this] { SetActive(false); }));
}

void FeedbackView::DisableRoot() { _subscriptions.clear(); }

void FeedbackView::Send() {
    Platform::InputField* title = _inptfldTitle.Get();
    Platform::InputField* form = _inptfldForm.Get();
    if (!title || !form || title->GetText().empty() || form->GetText().empty()) return;
    const std::string subject = OneLine(title->GetText());
    const std::string text = form->GetText();
    OnSend.Raise(subject, text);
    SetActive(false);
    title->SetText("");
    form->SetText("");
}

namespace {

struct SendStateHolder {
    FeedbackSendState State = FeedbackSendState::None;
    Platform::Event<FeedbackSendState> Changed;
};
SendStateHolder& SendStateOfHost() { return Platform::Host::Current().State<SendStateHolder>(); }

}  // namespace

void FeedbackStatusElement::SetSendState(FeedbackSendState state) {
    SendStateHolder& holder = SendStateOfHost();
    holder.State = state;
    holder.Changed.Raise(state);
}

FeedbackSendState FeedbackStatusElement::SendState() { return SendStateOfHost().State; }

const char* FeedbackStatusElement::SendStateText(FeedbackSendState state) {
    switch (state) {
        case FeedbackSendState::Sending: return "Sending\u2026";
        case FeedbackSendState::Sent: return "Sent";
        case FeedbackSendState::Failed: return "Not sent";
        default: return "";
    }
}

void FeedbackStatusElement::OnStart() {
    if (SceneObject* target = _target.Get()) target->SetActive(!AppServices::FeedbackApi::HasFeedbackSend());
    ShowSendState(SendState());
}

void FeedbackStatusElement::OnEnable() {
    _subscription = AppServices::FeedbackApi::OnFeedbackStatusChanged().SubscribeScoped(
        [this](bool sent) { HandleOnFeedbackStatusChanged(sent); });
    _sendState = SendStateOfHost().Changed.SubscribeScoped([this](FeedbackSendState state) { ShowSendState(state); });
    // A change while it was hidden (a menu closed as the mail went) must not leave it stale.
    HandleOnFeedbackStatusChanged(AppServices::FeedbackApi::HasFeedbackSend());
    ShowSendState(SendState());
}

void FeedbackStatusElement::OnDisable() {
    _subscription = {};
    _sendState = {};
}

void FeedbackStatusElement::ShowSendState(FeedbackSendState state) {
    if (auto* text = _txtStatus.Get()) text->Content = SendStateText(state);
}

void FeedbackStatusElement::HandleOnFeedbackStatusChanged(bool hasFeedbackSend) {
    if (SceneObject* target = _target.Get()) target->SetActive(!hasFeedbackSend);
}

void RegisterFeedbackViewResource() { Platform::Resources::Register("FeedbackView", BuildFeedbackView); }

}  // namespace Kelvo3D::UI
