/*
 * Builds and runs one reusable dialog window. Create waits a frame and then passes its settings to
 * Configure, which resets the parts, fills and shows the ones asked for, and has Relayout stack
 * them and size the card. A button runs its action and then hides the window. The count _closes
 * lets a close cancel a dialog still waiting for its frame. The widget wrappers at the top hide
 * the platform controls from the window, and BuildModalWindow at the end creates the object tree
 * and connects it all.
 */
#include "ui/dialog/ModalWindow.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/host/Log.h"
#include "platform/host/Resources.h"
#include "platform/host/SceneObject.h"
#include "platform/tasks/Awaitables.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SystemKeyboard.h"
#include "platform/ui/WidgetBuilder.h"
#include "ui/windows/KeyboardFit.h"
#include "ui/windows/VerticalScroll.h"

namespace Kelvo3D::UI {

using Platform::SceneObject;
using Platform::Vector2;
using Platform::Vector4;
using Platform::WidgetBuilder;

// ---------------------------------------------------------------------------------------------
// Parts

void GradientImage::Populate(Platform::UiDrawList& list, const Platform::UiPaint& paint) {
    // Nothing is drawn when the image's own colour is transparent or when both ends of the
    // gradient are, as in a style that shows only its label.
    const Vector4 color = DrawColor(paint.Alpha);
    if (color.w <= 0.0f || (Top.w <= 0.0f && Bottom.w <= 0.0f)) return;
    const Platform::UiRect rect = DrawnRect(paint.Placement.Screen());
    // Bands are cheaper than a per-vertex colour path through the renderer and look the same at
    // button sizes.
    const int bands = Top == Bottom ? 1 : BANDS;
    for (int band = 0; band < bands; ++band) {
        const float from = static_cast<float>(band) / static_cast<float>(bands);
        const float to = static_cast<float>(band + 1) / static_cast<float>(bands);
        // Each band takes one flat colour, that of its middle. With four bands the lowest runs
        // from 0 to 0.25 and is coloured at 0.125, an eighth of the way from Bottom to Top.
        const float middle = (from + to) * 0.5f;  // 0 at the bottom edge
        Platform::UiQuad quad;
        quad.Rect = {rect.X, rect.Y + rect.Height * from, rect.Width, rect.Height * (to - from)};
        quad.Color = color * (Bottom + (Top - Bottom) * middle);
        if (quad.Color.w <= 0.0f) continue;
        quad.Image = Sprite;
        // The band shows its own slice of the sprite's vertical range, so the stacked quads join
        // into one picture instead of repeating it.
        quad.Uv = {Uv.x, Uv.y + (Uv.w - Uv.y) * from, Uv.z, Uv.y + (Uv.w - Uv.y) * to};
        quad.Clip = paint.Clip;
        list.Quads.push_back(std::move(quad));
    }
}

void ModalWindowButton::Bind(GradientImage& background, Platform::Text& label) {
    _imgBackground = &background;
    _text = &label;
}

void ModalWindowButton::Initialize(std::shared_ptr<Platform::Texture> sprite, Vector4 spriteColorTop,
                                   Vector4 spriteColorBottom, std::string text, Vector4 textColor) {
    if (GradientImage* background = _imgBackground.Get()) {
        background->Sprite = std::move(sprite);
        background->Top = spriteColorTop;
        background->Bottom = spriteColorBottom;
    }
    if (Platform::Text* label = _text.Get()) {
        label->Content = std::move(text);
        label->Color = textColor;
    }
}

void ModalWindowButton::OnPointerDown(const Platform::PointerEventData& event) {
    // The latest press wins: if a second finger presses before the first lifts, only the second
    // one's release clicks.
    _pressedBy = event.PointerId;
}

void ModalWindowButton::OnPointerUp(const Platform::PointerEventData& event) {
    if (_pressedBy != event.PointerId) return;
    // Cleared before the event is raised, because the action may hide this button or set it up for
    // another dialog.
    _pressedBy = NO_POINTER;
    OnClick.Raise();
}

void ModalWindowToggle::Bind(Platform::Toggle& toggle, Platform::Text& label) {
    _toggle = &toggle;
    _text = &label;
}

void ModalWindowToggle::Initialize(const ToggleSettings& settings) {
    if (Platform::Text* label = _text.Get()) label->Content = settings.Text;
    // Configure calls this before it subscribes the dialog's action, so the starting value does
    // not reach the action as if the user had chosen it.
    if (Platform::Toggle* toggle = _toggle.Get()) toggle->SetIsOn(settings.IsOn);
}

// Passes the toggle's changes on through OnClick while enabled. The toggle must already be bound,
// or there is nothing to subscribe to.
void ModalWindowToggle::OnEnable() {
    if (Platform::Toggle* toggle = _toggle.Get())
        toggle->OnValueChanged.Subscribe([this](bool value) { OnClick.Raise(value); });
}

void ModalWindowToggle::OnDisable() {
    if (Platform::Toggle* toggle = _toggle.Get()) toggle->OnValueChanged.RemoveAllListeners();
}

void ModalWindowInputField::Bind(Platform::InputField& field) {
    _inputField = &field;
}

void ModalWindowInputField::Initialize(const InputFieldSettings& settings) {
    if (Platform::InputField* field = _inputField.Get())
        if (Platform::Text* placeholder = field->Placeholder.Get())
            placeholder->Content = settings.PlaceHolderText;
}

std::string ModalWindowInputField::GetText() const {
    const Platform::InputField* field = _inputField.Get();
    // A missing field reads the same as an empty one.
    return field ? field->GetText() : std::string();
}

void ModalWindowInputField::OnDisable() {
    // Hiding the field wipes what was typed, so the next dialog starts empty. Whoever needs the
    // text must read it before the window hides.
    if (Platform::InputField* field = _inputField.Get()) field->SetText("");
}

void ModalWindowScrollView::Bind(Platform::ScrollRect& scrollRect) {
    _scrollRect = &scrollRect;
}

// Gives null if the scroll rect or its content is missing, and the methods below then do nothing.
SceneObject* ModalWindowScrollView::Content() const {
    const Platform::ScrollRect* scroll = _scrollRect.Get();
    Platform::RectTransform* content = scroll ? scroll->Content.Get() : nullptr;
    return content ? &content->Object() : nullptr;
}

void ModalWindowScrollView::Initialize(const ScrollViewSettings& settings) {
    // The objects were handed over a frame ago; any of them may be gone by now.
    for (const auto& item : settings.ContentObjects)
        if (SceneObject* object = item.Get(); object && !object->IsDestroying()) AddItem(*object);
}

void ModalWindowScrollView::AddItem(SceneObject& object) {
    SceneObject* content = Content();
    // The content object cannot be made its own child.
    if (!content || &object == content) return;
    object.SetParent(content, false);
    StackItems();
}

// Destroys the items of the last dialog except those in `keep`, which the next dialog is about to
// show again.
void ModalWindowScrollView::Clear(const std::vector<Platform::Ref<SceneObject>>& keep) {
    SceneObject* content = Content();
    if (!content) return;
    // Collected first and destroyed afterwards, so the child list is not changed while it is being
    // walked by index.
    std::vector<SceneObject*> doomed;
    for (std::size_t i = 0; i < content->ChildCount(); ++i) {
        SceneObject& child = content->Child(i);
        const bool kept = std::any_of(keep.begin(), keep.end(),
                                      [&child](const auto& item) { return item.Get() == &child; });
        if (!kept && !child.IsDestroying()) doomed.push_back(&child);
    }
    for (SceneObject* child : doomed) SceneObject::Destroy(*child);
    StackItems();
}

// Lays the items out from the top down and makes the content as tall as their sum. Items 100 and
// 60 high land at 0 and -100, and the content becomes 160 high.
void ModalWindowScrollView::StackItems() {
    SceneObject* content = Content();
    if (!content) return;
    float height = 0.0f;
    for (std::size_t i = 0; i < content->ChildCount(); ++i) {
        SceneObject& child = content->Child(i);
        auto* rect = child.GetComponent<Platform::RectTransform>();
        // Hidden items take no room, and neither do those marked for destruction, which can still
        // be among the children.
        if (!rect || !child.ActiveSelf() || child.IsDestroying()) continue;
        rect->SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
        rect->Pivot = {0.5f, 1.0f};
        rect->AnchoredPosition = {0.0f, -height};
        // The anchors span the full width, so a zero delta makes the item exactly as wide as the
        // content. Its height is left as it came.
        rect->SizeDelta.x = 0.0f;
        // A negative height counts as zero; otherwise the next item would move up over this one.
        height += std::max(0.0f, rect->SizeDelta.y);
    }
    content->GetComponent<Platform::RectTransform>()->SizeDelta.y = height;
}

// ---------------------------------------------------------------------------------------------
// The window

void ModalWindow::OnCreate() {
    PanelBase::OnCreate();
    // Brings the parts into the hidden, unsubscribed state that each dialog starts from.
    CloseWindow();
}

// Shows nothing yet. The current close count goes along with the settings, so that ShowNextFrame
// can tell whether CloseWindow was called in the meantime.
void ModalWindow::Create(Settings settings) {
    Platform::Forget(ShowNextFrame(Platform::Ref<ModalWindow>(this), std::move(settings), _closes),
                     "ModalWindow.Create");
}

// Static, with the window held by a Ref and the settings by value: the window may be gone after
// the wait, and the caller's settings need not live that long.
Platform::Task<void> ModalWindow::ShowNextFrame(Platform::Ref<ModalWindow> window, Settings settings,
                                                std::uint64_t closesAtCreate) {
    auto nextFrame = Platform::NextFrame();
    co_await nextFrame;
    ModalWindow* self = window.Get();
    if (!self || self->Object().IsDestroying()) co_return;
    // Closed before it was shown: showing it now would bring back a dialog its caller already
    // dismissed (a "Reconnecting" notice closed by a reconnection in the same frame).
    if (self->_closes != closesAtCreate) co_return;
    self->Configure(settings);
}

// Switches on only what the settings ask for. Whatever they leave out stays hidden, as ResetParts
// left it.
void ModalWindow::Configure(const Settings& settings) {
    // A dialog replaces whatever the last one left: without this, a Create over an open dialog
    // would keep the old buttons' actions subscribed and one tap would answer both dialogs.
    ResetParts(settings.ScrollView ? settings.ScrollView->ContentObjects
                                   : std::vector<Platform::Ref<SceneObject>>{});
    SetActive(true);
    // The layout follows whatever got configured, also if configuration fails part way.
    struct RelayoutOnExit {
        ModalWindow& Window;
        // Runs on leaving Configure, after the parts have been switched on or off, because
        // Relayout reads those switches. The window is active by then too, without which
        // FitAboveKeyboard would return at once.
        ~RelayoutOnExit() { Window.Relayout(); }
    } relayout{*this};

    if (Platform::Text* header = _parts.Header.Get()) header->Content = settings.HeaderText;
    // An empty body stays hidden, so it takes neither height nor a gap in the card.
    if (Platform::Text* body = _parts.Body.Get(); body && !settings.BodyText.empty()) {
        body->Object().SetActive(true);
        body->Content = settings.BodyText;
    }
    if (ModalWindowButton* apply = _parts.Apply.Get(); apply && settings.ApplyBtn)
        ConfigureButton(*apply, *settings.ApplyBtn);
    if (ModalWindowButton* cancel = _parts.Cancel.Get(); cancel && settings.CancelBtn)
        ConfigureButton(*cancel, *settings.CancelBtn);
    if (ModalWindowToggle* memory = _parts.Memory.Get(); memory && settings.MemoryTgl) {
        memory->Initialize(*settings.MemoryTgl);
        memory->Object().SetActive(true);
        // The action is copied into the listener because the settings are gone once the dialog is
        // up. It may be empty, hence the test.
        memory->OnClick.Subscribe([action = settings.MemoryTgl->Action](bool value) {
            if (action) action(value);
        });
    }
    if (ModalWindowInputField* input = _parts.InputField.Get(); input && settings.InputField) {
        input->Initialize(*settings.InputField);
        input->Object().SetActive(true);
    }
    Platform::Button* close = _parts.Close.Get();
    if (settings.UseClose) {
        // Held by a Ref, so a tap that arrives after the window is destroyed does nothing.
        Platform::Ref<ModalWindow> self = this;
        auto closeWindow = [self] {
            if (ModalWindow* window = self.Get()) window->CloseWindow();
        };
        if (close) close->OnClick.Subscribe(closeWindow);
        // The backdrop is connected only here. With UseClose off, a tap outside the card does
        // nothing.
        if (Platform::Button* background = _parts.Background.Get())
            background->OnClick.Subscribe(closeWindow);
        if (close) close->Object().SetActive(true);
    } else if (close) {
        // Needed explicitly, since ResetParts removes the close button's listeners but leaves its
        // visibility as the last dialog set it.
        close->Object().SetActive(false);
    }
    if (ModalWindowScrollView* scroll = _parts.ScrollView.Get(); scroll && settings.ScrollView) {
        scroll->Initialize(*settings.ScrollView);
        scroll->Object().SetActive(true);
    }
}

const ButtonSprite& ModalWindow::StyleOrFallback(ButtonStyleType style) const {
    // Static because a reference to it is returned and must stay valid after the call.
    static const ButtonSprite PLAIN{};
    try {
        return GetButtonStyleData(style);
    } catch (const std::invalid_argument& failure) {
        // A missing row is the layout's fault, not the caller's: the button must still be there,
        // or a dialog without a close button could never be left.
        Platform::Log::Error(failure.what());
        // The first row of the table stands in for a missing style, and a plain default does so
        // when the table is empty.
        return _buttonSprites.empty() ? PLAIN : _buttonSprites.front();
    }
}

// Dresses and shows one button and gives it its single listener. ResetParts must have run before,
// or the last dialog's action would still be attached.
void ModalWindow::ConfigureButton(ModalWindowButton& button, const ButtonSettings& settings) {
    const ButtonSprite& style = StyleOrFallback(settings.Style);
    button.Initialize(style.Sprite, style.ColorSpriteTop, style.ColorSpriteBottom, settings.Text,
                      style.ColorText);
    button.Object().SetActive(true);
    Platform::Ref<ModalWindow> self = this;
    // The action first: it may still read the input field, which closing clears.
    // Hide, not CloseWindow: an action that closes and opens the next dialog keeps that dialog.
    button.OnClick.Subscribe([self, action = settings.Action] {
        if (action) action();
        // Looked up again after the action, which may have destroyed the window.
        if (ModalWindow* window = self.Get()) window->Hide();
    });
}

// The count is what sets this apart from Hide. Say it is 3 and a button's action closes the
// window, making it 4, then creates a new dialog that remembers 4. The Hide after the action
// leaves it at 4 and the new dialog appears; counting once more would give 5 and drop it.
void ModalWindow::CloseWindow() {
    ++_closes;
    Hide();
}

void ModalWindow::Hide() {
    ResetParts();
    SetActive(false);
}

// Returns the window to its blank state, apart from the header text and the close button's
// visibility, which Configure sets for each dialog. `keep` names scroll items that must survive
// because the coming dialog uses them.
void ModalWindow::ResetParts(const std::vector<Platform::Ref<SceneObject>>& keep) {
    for (ModalWindowButton* button : {_parts.Apply.Get(), _parts.Cancel.Get()})
        if (button) button->RemoveAllListeners();
    if (ModalWindowToggle* memory = _parts.Memory.Get()) memory->RemoveAllListeners();

    auto hide = [](Platform::Component* part) {
        if (part) part->Object().SetActive(false);
    };
    hide(_parts.Body.Get());
    hide(_parts.Apply.Get());
    hide(_parts.Cancel.Get());
    hide(_parts.Memory.Get());
    hide(_parts.InputField.Get());
    hide(_parts.ScrollView.Get());
    if (ModalWindowScrollView* scroll = _parts.ScrollView.Get()) scroll->Clear(keep);

    if (Platform::Button* close = _parts.Close.Get()) close->OnClick.RemoveAllListeners();
    if (Platform::Button* background = _parts.Background.Get()) background->OnClick.RemoveAllListeners();
}

// Useful only while the dialog is up, for example in a button's action, because hiding the field
// clears it.
std::string ModalWindow::GetInputFieldText() const {
    const ModalWindowInputField* input = _parts.InputField.Get();
    return input ? input->GetText() : std::string();
}

// Throws std::invalid_argument for a style without a row. The first match wins if a style is
// listed twice.
const ButtonSprite& ModalWindow::GetButtonStyleData(ButtonStyleType style) const {
    auto row = std::find_if(_buttonSprites.begin(), _buttonSprites.end(),
                            [style](const ButtonSprite& sprite) { return sprite.Style == style; });
    if (row == _buttonSprites.end())
        throw std::invalid_argument("ModalWindow: no button style " + std::string(ToString(style)));
    return *row;
}

// ---------------------------------------------------------------------------------------------
// Layout (canvas units of a 1080 x 1920 portrait reference)

namespace {

constexpr float DIALOG_WIDTH = 920.0f;
constexpr float PADDING = 48.0f;
constexpr float GAP = 32.0f;
// 920 less 48 on each side leaves 824 for the content.
constexpr float INNER_WIDTH = DIALOG_WIDTH - 2.0f * PADDING;
constexpr float HEADER_HEIGHT = 96.0f;
constexpr float HEADER_FONT = 48.0f;
constexpr float CLOSE_SIZE = 88.0f;
constexpr float BODY_FONT = 38.0f;
constexpr float BODY_MAX_HEIGHT = 760.0f;
constexpr float SCROLL_HEIGHT = 560.0f;
constexpr float TOGGLE_HEIGHT = 80.0f;
constexpr float INPUT_HEIGHT = 112.0f;
constexpr float BUTTON_HEIGHT = 128.0f;
constexpr float LINE_SPACING = 1.25f;

const Vector4 TEXT_DARK{0.13f, 0.15f, 0.19f, 1.0f};
const Vector4 TEXT_MUTED{0.35f, 0.38f, 0.44f, 1.0f};
const Vector4 ACCENT{0.10f, 0.42f, 0.94f, 1.0f};

// Places `rect` with its top edge `top` units below the card's top, centred `x` units right of
// the card's centre.
void PlaceTop(Platform::RectTransform& rect, float x, float top, float width, float height) {
    // Anchor and pivot both sit at the top centre, so the offset is measured from top edge to top
    // edge. It is negated because y grows upwards: a top of 176 becomes -176.
    rect.SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
    rect.Pivot = {0.5f, 1.0f};
    rect.AnchoredPosition = {x, -top};
    rect.SizeDelta = {width, height};
}

// A conservative height for wrapped text, so the card grows with its body without a font
// round-trip; a body taller than the cap is cut (long content belongs in the scroll view).
float EstimateTextHeight(const std::string& utf8, float fontSize, float width) {
    // Takes an average character as 0.55 of the font size. At size 38 and width 824 that is 824 /
    // 20.9, so 39 characters per line. The minimum of 1 prevents a division by zero for a very
    // narrow width.
    const auto perLine = std::max<std::size_t>(1, static_cast<std::size_t>(width / (fontSize * 0.55f)));
    std::size_t lines = 0;
    std::size_t run = 0;
    for (unsigned char byte : utf8) {
        if ((byte & 0xC0u) == 0x80u) continue;  // continuation byte of a code point
        if (byte == '\n') {
            // Rounds up to whole lines: 100 characters at 39 per line give 3. An empty line still
            // counts as one.
            lines += std::max<std::size_t>(1, (run + perLine - 1) / perLine);
            run = 0;
        } else {
            ++run;
        }
    }
    // The last line has no newline to close it, so it is counted here. Empty text therefore gives
    // one line.
    lines += std::max<std::size_t>(1, (run + perLine - 1) / perLine);
    return std::min(BODY_MAX_HEIGHT, static_cast<float>(lines) * fontSize * LINE_SPACING);
}

// The body's height in canvas units for its current width: measured with its font, else estimated.
float BodyHeight(Platform::Text& body) {
    const Platform::RectPlacement placement = Platform::RectTransform::PlacementOf(body.Object());
    const Platform::TextLayout layout = body.LayoutFor(placement);
    // The layout is measured at the placement's scale, so its height is divided by that scale to
    // get canvas units: 300 at scale 2 becomes 150, plus 1 of slack.
    const float scale = std::abs(placement.Scale.y);
    // A hair of slack so that rounding never costs the last line.
    const float height = layout.LineHeight > 0.0f && scale > 0.0f
                             ? layout.Height / scale + 1.0f
                             : EstimateTextHeight(body.Content, body.FontSize, INNER_WIDTH);
    return std::min(BODY_MAX_HEIGHT, height);
}

Platform::Text& StretchedLabel(std::string name, SceneObject& parent, float fontSize, Vector4 color,
                               Platform::HorizontalAlignment alignment) {
    SceneObject& object = WidgetBuilder::Create(std::move(name), parent);
    WidgetBuilder::Stretch(object);
    return WidgetBuilder::AddText(object, fontSize, color, alignment);
}

// A pill the size of a button at half resolution: white, so the style colours tint it.
std::shared_ptr<Platform::Texture> PillSprite() {
    constexpr int width = 206;
    constexpr int height = 64;
    constexpr float radius = height / 2.0f;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4), 255);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Nearest point on the pill's centre line, which runs from x = 32 to 174. Pixels
            // between those ends differ only vertically, which gives straight edges; those beyond
            // them are measured from an end point, which gives round caps.
            const float cx = std::clamp(x + 0.5f, radius, width - radius);
            const float distance = std::hypot(x + 0.5f - cx, y + 0.5f - radius);
            // Fades the edge over one pixel. The corner pixel is about 44.5 from its centre point,
            // so its coverage is 0; the top pixel of the straight part is 31.5 away and gets 1.
            const float coverage = std::clamp(radius - distance + 0.5f, 0.0f, 1.0f);
            // Only alpha is written. The colour stays white out to the edge, so a tinted button
            // gets no dark rim.
            rgba[static_cast<std::size_t>((y * width + x) * 4 + 3)] =
                static_cast<std::uint8_t>(coverage * 255.0f);
        }
    }
    return std::make_shared<Platform::Texture>(width, height, std::move(rgba), "ModalWindowButton");
}

// The order matters in one respect: the first row is the one StyleOrFallback uses when a style is
// missing. The filled styles share one pill texture and differ only in their colours.
std::vector<ButtonSprite> DefaultButtonStyles() {
    auto pill = PillSprite();
    const Vector4 white{1.0f, 1.0f, 1.0f, 1.0f};
    return {
        // Primary action.
        {ButtonStyleType::Type1, pill, {0.24f, 0.58f, 1.0f, 1.0f}, {0.10f, 0.40f, 0.92f, 1.0f}, white},
        // Secondary action.
        {ButtonStyleType::Type2, pill, {0.97f, 0.97f, 0.98f, 1.0f}, {0.87f, 0.88f, 0.91f, 1.0f}, TEXT_DARK},
        // Destructive action.
        {ButtonStyleType::Type3, pill, {1.0f, 0.38f, 0.35f, 1.0f}, {0.85f, 0.17f, 0.17f, 1.0f}, white},
        // Quiet action: the label alone.
        {ButtonStyleType::Type7, nullptr, {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, ACCENT},
    };
}

ModalWindowButton& MakeButton(std::string name, SceneObject& dialog) {
    SceneObject& object = WidgetBuilder::Create(std::move(name), dialog);
    auto& background = object.AddComponent<GradientImage>();
    auto& button = object.AddComponent<ModalWindowButton>();
    Platform::Text& label =
        StretchedLabel("Label", object, 40.0f, TEXT_DARK, Platform::HorizontalAlignment::Center);
    // Bound here because Initialize writes the style and text through these two references and
    // skips whichever is missing.
    button.Bind(background, label);
    return button;
}

// Creates the window's object tree and collects the references in `parts`. The ModalWindow
// component sits on the outer object and everything visible under Root, which is handed over by
// SetRoot.
SceneObject& BuildModalWindow() {
    SceneObject& window =
        SceneObject::Create(std::string(UiManager::Info(ModalWindow::WINDOW_ID).ResourcePath));
    // Above every other window: a dialog answers before anything behind it.
    window.AddComponent<Platform::Canvas>().SortOrder = 1000;
    window.AddComponent<Platform::CanvasScaler>();
    ModalWindowParts parts;

    SceneObject& root = WidgetBuilder::Create("Root", window);
    WidgetBuilder::Stretch(root);
    // Switched off before it has children, so the widgets are not enabled while half built.
    // ModalWindowToggle, for one, needs its toggle bound before its OnEnable runs.
    root.SetActive(false);

    SceneObject& backdrop = WidgetBuilder::Create("Backdrop", root);
    WidgetBuilder::Stretch(backdrop);
    WidgetBuilder::AddImage(backdrop, nullptr, {0.0f, 0.0f, 0.0f, 0.55f}, true);
    parts.Background = &backdrop.AddComponent<Platform::Button>();

    // The card takes touches itself, so a tap beside a button never reaches the backdrop.
    SceneObject& dialog = WidgetBuilder::Create("Dialog", root);
    WidgetBuilder::AddImage(dialog, nullptr, {1.0f, 1.0f, 1.0f, 1.0f}, true);
    parts.Dialog = &dialog;

    parts.Header = &WidgetBuilder::AddText(WidgetBuilder::Create("Header", dialog), HEADER_FONT, TEXT_DARK,
                                           Platform::HorizontalAlignment::Center);

    SceneObject& close = WidgetBuilder::Create("CloseButton", dialog);
    WidgetBuilder::AddImage(close, nullptr, {0.93f, 0.94f, 0.96f, 1.0f}, true);
    parts.Close = &close.AddComponent<Platform::Button>();
    StretchedLabel("Label", close, 44.0f, TEXT_MUTED, Platform::HorizontalAlignment::Center).Content = "X";

    Platform::Text& body = WidgetBuilder::AddText(WidgetBuilder::Create("Body", dialog), BODY_FONT,
                                                  TEXT_MUTED, Platform::HorizontalAlignment::Center);
    // The same spacing that EstimateTextHeight counts with, so an estimated height fits the drawn
    // lines.
    body.LineSpacing = LINE_SPACING;
    body.Truncate = true;
    parts.Body = &body;

    SceneObject& scroll = WidgetBuilder::Create("ScrollView", dialog);
    WidgetBuilder::AddImage(scroll, nullptr, {0.96f, 0.97f, 0.98f, 1.0f}, true);
    auto& scrollRect = AddVerticalScroll(scroll);
    auto& scrollView = scroll.AddComponent<ModalWindowScrollView>();
    scrollView.Bind(scrollRect);
    parts.ScrollView = &scrollView;

    SceneObject& toggleObject = WidgetBuilder::Create("Toggle", dialog);
    // Transparent, so the whole row (box and label) takes the tap.
    WidgetBuilder::AddImage(toggleObject, nullptr, {1.0f, 1.0f, 1.0f, 0.0f}, true);
    auto& toggle = toggleObject.AddComponent<Platform::Toggle>();
    SceneObject& box = WidgetBuilder::Create("Box", toggleObject);
    // The box covers the first 60 units of the row, which leaves 24 before the label at 84.
    WidgetBuilder::Place(box, {0.0f, 0.5f}, {0.0f, 0.5f}, {0.0f, 0.0f}, {60.0f, 60.0f});
    auto& boxImage = WidgetBuilder::AddImage(box, nullptr, {0.87f, 0.88f, 0.91f, 1.0f}, false);
    SceneObject& checkmark = WidgetBuilder::Create("Checkmark", box);
    WidgetBuilder::Rect(checkmark).SizeDelta = {36.0f, 36.0f};
    auto& checkImage = WidgetBuilder::AddImage(checkmark, nullptr, ACCENT, false);
    toggle.TargetGraphic = &boxImage;
    toggle.Checkmark = &checkImage;
    SceneObject& toggleLabelObject = WidgetBuilder::Create("Label", toggleObject);
    // Right of the box.
    WidgetBuilder::Stretch(toggleLabelObject, {.Left = 84.0f});
    Platform::Text& toggleLabel =
        WidgetBuilder::AddText(toggleLabelObject, 38.0f, TEXT_DARK, Platform::HorizontalAlignment::Left);
    auto& memory = toggleObject.AddComponent<ModalWindowToggle>();
    memory.Bind(toggle, toggleLabel);
    parts.Memory = &memory;

    SceneObject& inputObject = WidgetBuilder::Create("InputField", dialog);
    WidgetBuilder::AddImage(inputObject, nullptr, {0.95f, 0.96f, 0.97f, 1.0f}, true);
    auto& field = inputObject.AddComponent<Platform::InputField>();
    // Both lines get the same insets, so the placeholder stands where the typed text will appear.
    // The names are the ones looked up below.
    for (const char* name : {"Text", "Placeholder"}) {
        SceneObject& line = WidgetBuilder::Create(name, inputObject);
        WidgetBuilder::Stretch(line, {.Left = 24.0f, .Right = 24.0f});
    }
    field.TextComponent = &WidgetBuilder::AddText(*inputObject.Find("Text"), 40.0f, TEXT_DARK,
                                                  Platform::HorizontalAlignment::Left);
    field.Placeholder =
        &WidgetBuilder::AddText(*inputObject.Find("Placeholder"), 40.0f, {0.6f, 0.62f, 0.66f, 1.0f},
                                Platform::HorizontalAlignment::Left);
    // Keeps both texts on one line, as Relayout gives the field a fixed height.
    field.TextComponent->Wrap = false;
    field.Placeholder->Wrap = false;
    auto& input = inputObject.AddComponent<ModalWindowInputField>();
    input.Bind(field);
    parts.InputField = &input;

    parts.Apply = &MakeButton("Button1", dialog);
    parts.Cancel = &MakeButton("Button2", dialog);

    auto& modal = window.AddComponent<ModalWindow>();
    modal.SetRoot(&root);
    // The parts must be in place before OnCreate runs, because it resets whatever parts it finds.
    modal.SetParts(std::move(parts));
    modal.SetButtonSprites(DefaultButtonStyles());
    return window;
}

}  // namespace

// Stacks the visible parts below each other and sizes the card to fit. `top` is the distance from
// the card's top edge to the next free place: after the header it is 48 + 96 + 32 = 176.
void ModalWindow::Relayout() {
    SceneObject* dialog = _parts.Dialog.Get();
    if (!dialog) return;
    // Reads the part's own switch, so the answer does not depend on whether the window above it is
    // shown.
    auto visible = [](const Platform::Component* part) { return part && part->Object().ActiveSelf(); };
    auto rectOf = [](Platform::Component* part) -> Platform::RectTransform& {
        return WidgetBuilder::Rect(part->Object());
    };

    float top = PADDING;
    // Leaves 88 free on each side, a width of 648, so the centred title keeps clear of the close
    // button. That button is centred at x = 392 and ends 24 units from the card's right edge.
    if (Platform::Text* header = _parts.Header.Get())
        PlaceTop(rectOf(header), 0.0f, top, INNER_WIDTH - 2.0f * CLOSE_SIZE, HEADER_HEIGHT);
    if (Platform::Button* close = _parts.Close.Get())
        PlaceTop(rectOf(close), (DIALOG_WIDTH - CLOSE_SIZE) / 2.0f - 24.0f, 24.0f, CLOSE_SIZE, CLOSE_SIZE);
    // Advances even when there is no header, so the space around the close button stays free.
    top += HEADER_HEIGHT + GAP;

    // A hidden part adds neither its height nor a gap, so the parts after it move up.
    auto stack = [&](Platform::Component* part, float height) {
        if (!visible(part)) return;
        PlaceTop(rectOf(part), 0.0f, top, INNER_WIDTH, height);
        top += height + GAP;
    };
    if (Platform::Text* body = _parts.Body.Get(); visible(body)) {
        // Measured at its final width and full height, so the lines counted are the ones drawn.
        PlaceTop(rectOf(body), 0.0f, top, INNER_WIDTH, BODY_MAX_HEIGHT);
        // Places the body a second time, now with its measured height, and moves `top` past it.
        stack(body, BodyHeight(*body));
    }
    stack(_parts.ScrollView.Get(), SCROLL_HEIGHT);
    stack(_parts.Memory.Get(), TOGGLE_HEIGHT);
    stack(_parts.InputField.Get(), INPUT_HEIGHT);

    ModalWindowButton* apply = _parts.Apply.Get();
    ModalWindowButton* cancel = _parts.Cancel.Get();
    const bool both = visible(apply) && visible(cancel);
    if (both) {
        // Two buttons share the row: (824 - 32) / 2 = 396 each, centred at -214 and 214, which
        // leaves 32 between them.
        const float width = (INNER_WIDTH - GAP) / 2.0f;
        PlaceTop(rectOf(apply), -(width + GAP) / 2.0f, top, width, BUTTON_HEIGHT);
        PlaceTop(rectOf(cancel), (width + GAP) / 2.0f, top, width, BUTTON_HEIGHT);
        top += BUTTON_HEIGHT + GAP;
    } else {
        // At most one of the two is visible here. It takes the full width, and stack skips the
        // other.
        stack(apply, BUTTON_HEIGHT);
        stack(cancel, BUTTON_HEIGHT);
    }

    Platform::RectTransform& card = WidgetBuilder::Rect(*dialog);
    card.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    card.Pivot = {0.5f, 0.5f};
    card.AnchoredPosition = {0.0f, 0.0f};
    // Trades the gap after the last part for the bottom padding. With only a header and a row of
    // buttons, `top` ends at 176 + 128 + 32 = 336 and the card is 336 - 32 + 48 = 352 high.
    card.SizeDelta = {DIALOG_WIDTH, top - GAP + PADDING};
    // Comes last, when the card has its final size and is back at the centre.
    FitAboveKeyboard();
}

void ModalWindow::FitAboveKeyboard() {
    SceneObject* dialog = _parts.Dialog.Get();
    // Skipped while the dialog is not on screen; Configure activates the window before it lays it
    // out.
    if (!dialog || !dialog->ActiveInHierarchy()) return;
    // The qualifier is required: inside the class, the member of the same name hides the free
    // function.
    UI::FitAboveKeyboard(*dialog);
}

// Registers the builder under the window's resource name and builds nothing itself. It has to run
// before the window is first requested.
void RegisterModalWindowResource() {
    Platform::Resources::Register("ModalWindow", BuildModalWindow);
}

}  // namespace Kelvo3D::UI
