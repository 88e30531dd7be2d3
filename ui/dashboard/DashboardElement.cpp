/*
 * Turns presses on one dashboard tile into a selection, a rename or a delete request. A press
 * starts a cancellable hold timer; a release in time cancels it, and running out switches the tile
 * to edit mode. The click handler then reads the flag left by the press to decide whether the tap
 * selects. Edit mode ends through a touch elsewhere, the rename keyboard closing, or a call from
 * outside.
 */
#include "ui/dashboard/DashboardElement.h"

#include "platform/input/Input.h"
#include "platform/host/SceneObject.h"
#include "platform/tasks/Awaitables.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/TouchScreenKeyboardWrapper.h"

namespace Kelvo3D::UI::Dashboard {
namespace {

constexpr Platform::Vector4 SCENE_TILE_COLOR{1.0f, 1.0f, 1.0f, 1.0f};

void Show(Platform::SceneObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

template <typename T>
void Show(const Platform::Ref<T>& component, bool shown) {
    if (T* live = component.Get()) live->Object().SetActive(shown);
}

// Climbs the parents, so a touch on a child of a marked widget counts as one on the widget itself.
// A touch that hits nothing gives false.
bool IsIgnored(Platform::SceneObject* hit) {
    for (Platform::SceneObject* o = hit; o; o = o->Parent())
        if (o->GetComponent<DashboardElementRaycastIgnore>()) return true;
    return false;
}

}  // namespace

void DashboardElement::Construct(std::string id, std::string title, bool isMainElement) {
    _id = std::move(id);
    _isMainElement = isMainElement;
    // Must follow the assignment of _isMainElement, which decides whether the title is shown.
    SetPreviewMode();
    Show(_plus.Get(), isMainElement);
    if (isMainElement) return;
    if (auto* background = _imgBackground.Get()) background->Color = SCENE_TILE_COLOR;
    if (auto* text = _txtTitle.Get()) text->Content = std::move(title);
    Show(_txtTitle, true);
}

void DashboardElement::SetPreview(const std::optional<Platform::Sprite>& preview) {
    Platform::Image* image = _imgPreview.Get();
    if (!image) return;
    image->Sprite = preview ? preview->Texture : nullptr;
    // Without a picture the tile keeps its plain face rather than a grey block.
    image->Object().SetActive(image->Sprite != nullptr);
}

void DashboardElement::SetPreviewMode() {
    _isEditMode = false;
    Show(_btnEdit, false);
    Show(_btnDelete, false);
    Show(_txtTitle, !_isMainElement);
}

// OnEdit is raised last, when the tile is already in edit mode, so a listener can put the other
// tiles back to preview.
void DashboardElement::SetEditMode() {
    if (_isMainElement) return;
    _isEditMode = true;
    Show(_btnEdit, true);
    Show(_btnDelete, true);
    Show(_txtTitle, false);
    OnEdit.Raise(_id);
}

std::string DashboardElement::Title() const {
    const Platform::Text* text = _txtTitle.Get();
    return text ? text->Content : std::string();
}

void DashboardElement::OnEnable() {
    if (auto* button = _button.Get()) _subscriptions.push_back(button->OnClick.SubscribeScoped([this] { HandleClick(); }));
    if (auto* edit = _btnEdit.Get()) _subscriptions.push_back(edit->OnClick.SubscribeScoped([this] { HandleRename(); }));
    if (auto* remove = _btnDelete.Get())
        _subscriptions.push_back(remove->OnClick.SubscribeScoped([this] { OnDelete.Raise(_id); }));
}

void DashboardElement::OnDisable() {
    // Dropping the subscriptions here keeps a later OnEnable from connecting each button twice.
    _subscriptions.clear();
    _cancellationTokenSource.Cancel();
}

void DashboardElement::OnPointerDown(const Platform::PointerEventData&) {
    _pressBeganInEditMode = _isEditMode;
    if (_isMainElement || _isEditMode) return;
    // The running wait is cancelled before its source is replaced, so an earlier press cannot open
    // edit mode during this one.
    _cancellationTokenSource.Cancel();
    _cancellationTokenSource = Platform::CancellationSource();
    Platform::Forget(WaitForHold(this, _cancellationTokenSource.Token()), "dashboard tile hold");
}

void DashboardElement::OnPointerUp(const Platform::PointerEventData&) {
    if (!_isEditMode) _cancellationTokenSource.Cancel();
}

// Static and given a Ref, because the tile may be destroyed during the wait; Get() then yields
// null and nothing happens.
Platform::Task<void> DashboardElement::WaitForHold(Platform::Ref<DashboardElement> self, Platform::CancellationToken token) {
    try {
        // The division by 1000.0 keeps the fraction: 500 becomes 0.5 seconds, where an integer
        // division would give 0.
        auto hold = Platform::Delay(HOLDING_INTERVAL / 1000.0, token);
        co_await hold;
    } catch (const Platform::OperationCanceledError&) {
        co_return;  // released in time: a tap
    }
    if (DashboardElement* tile = self.Get()) {
        // The press began in preview mode and left this flag false. Setting it keeps the release
        // of the same press from selecting the tile.
        tile->_pressBeganInEditMode = true;
        tile->SetEditMode();
    }
}

void DashboardElement::HandleClick() {
    const bool fromEditMode = _pressBeganInEditMode;
    // Cleared on reading, so one press swallows at most one click.
    _pressBeganInEditMode = false;
    if (!_isMainElement && (_isEditMode || fromEditMode)) return;
    OnSelect.Raise(_id, Title());
}

void DashboardElement::HandleRename() {
    Platform::TouchScreenKeyboardWrapper* keyboard = _keyboard.Get();
    if (!keyboard) return;
    // The keyboard is shared and may outlive the tile, so its callbacks hold a Ref and check it
    // instead of capturing this.
    Platform::Ref<DashboardElement> self(this);
    keyboard->Open(
        Title(),
        [self](const std::string& text) {
            DashboardElement* tile = self.Get();
            if (!tile) return;
            if (auto* title = tile->_txtTitle.Get()) title->Content = text;
            tile->SetPreviewMode();
            tile->OnEditTitle.Raise(tile->_id, text);
        },
        [self] {
            if (DashboardElement* tile = self.Get()) tile->SetPreviewMode();
        });
}

void DashboardElement::OnUpdate() {
    if (!_isEditMode) return;
    // While the rename keyboard is up, its own touches decide.
    if (auto* keyboard = _keyboard.Get(); keyboard && keyboard->IsOpen()) return;
    for (const Platform::Touch& touch : Platform::Input::Touches()) {
        // The finger that opened edit mode by holding is past its Began phase, so it does not
        // close the mode again.
        if (touch.Phase != Platform::TouchPhase::Began) continue;
        if (IsIgnored(Platform::EventSystem::Raycast(touch.Position))) continue;
        SetPreviewMode();
        return;
    }
}

}  // namespace Kelvo3D::UI::Dashboard
