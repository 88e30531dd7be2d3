/*
 * Takes the user from the start step through the name step to creating or joining a Team, and
 * reports the outcome through events. The first button pressed sets _teamState, which decides what
 * follows the name step. Handlers live only while the panel is enabled: OnEnable resets the steps
 * and subscribes, OnDisable drops the subscriptions and the room entries. Room names come in
 * through UpdateRoomsNames, whose entries call back on a click, and HandleJoin later chooses
 * between the selected entry and the typed name. Parts that are not wired are skipped.
 */
#include "ui/collaboration/CollaborationPanel.h"

#include <algorithm>
#include <cmath>

#include "appservices/PrefStorage.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/SystemKeyboard.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Tween.h"
#include "platform/ui/Utf8.h"
#include "platform/ui/WidgetBuilder.h"
#include "ui/windows/KeyboardFit.h"

namespace Kelvo3D::UI {
namespace {

using AppServices::PrefStorage;

// Serves both the background and the caption of an enabled button; the two disabled colours come
// from Parts.
constexpr Platform::Vector4 ENABLED_COLOR{1.0f, 1.0f, 1.0f, 1.0f};

// Adds the group on first use, so the layout need not give each step one.
Platform::CanvasGroup& FadeGroup(Platform::SceneObject& step) {
    if (auto* group = step.GetComponent<Platform::CanvasGroup>()) return *group;
    return step.AddComponent<Platform::CanvasGroup>();
}

// The subscription lasts as long as its place in the vector: clearing the vector detaches the
// handler. A missing button adds nothing.
void Subscribe(std::vector<Platform::ScopedSubscription>& into, Platform::Button* button, std::function<void()> handler) {
    if (button) into.push_back(button->OnClick.SubscribeScoped(std::move(handler)));
}

void Subscribe(std::vector<Platform::ScopedSubscription>& into, Platform::InputField* field,
               std::function<void(const std::string&)> handler) {
    if (field) into.push_back(field->OnValueChanged.SubscribeScoped(std::move(handler)));
}

// A missing field reads as an empty string, the same as a field left blank.
std::string TextOf(const Platform::Ref<Platform::InputField>& field) {
    const auto* f = field.Get();
    return f ? f->GetText() : std::string();
}

}  // namespace

void CollaborationPanel::OnEnable() {
    for (auto* step : {_parts.PlayerNameContainer.Get(), _parts.NewTeamContainer.Get(), _parts.JoinCreationContainer.Get()})
        if (step) {
            // A fade left over from the last showing would otherwise go on changing a step that
            // has just been reset.
            Platform::Tween::Kill(*step);
            step->SetActive(false);
        }
    ShowStep(_parts.CollaborateContainer.Get());

    // Cleared before subscribing, so that one press can't run a handler twice after the panel is
    // enabled again.
    _listeners.clear();
    Subscribe(_listeners, _parts.BtnNewTeam.Get(), [this] { HandleNewTeam(); });
    Subscribe(_listeners, _parts.BtnJoinTeam.Get(), [this] { HandleJoinTeam(); });
    for (auto* close : {_parts.BtnPlayerNameCancel.Get(), _parts.BtnNewTeamCancel.Get(), _parts.BtnJoinCreationBack.Get()})
        Subscribe(_listeners, close, [this] { HandleClose(); });
    for (const auto& close : _parts.BtnsClose) Subscribe(_listeners, close.Get(), [this] { HandleClose(); });
    Subscribe(_listeners, _parts.BtnPlayerNameCreate.Get(), [this] { HandleNameConfirmed(); });
    Subscribe(_listeners, _parts.BtnNewTeamCreate.Get(), [this] { HandleCreate(); });
    Subscribe(_listeners, _parts.BtnJoinCreationJoin.Get(), [this] { HandleJoin(); });
    Subscribe(_listeners, _parts.BtnJoinCreationPrivateTeam.Get(), [this] { HandlePrivateTeam(); });
    Subscribe(_listeners, _parts.InptfldPlayerName.Get(),
              [this](const std::string& text) { SetButtonInteractable(_parts.BtnPlayerNameCreate.Get(), !text.empty()); });
    Subscribe(_listeners, _parts.InptfldNewTeam.Get(),
              [this](const std::string& text) { SetButtonInteractable(_parts.BtnNewTeamCreate.Get(), !text.empty()); });
    Subscribe(_listeners, _parts.InptfldJoinCreationPrivateTeam.Get(),
              [this](const std::string& text) { SetButtonInteractable(_parts.BtnJoinCreationJoin.Get(), !text.empty()); });

    // Through SetText, so the enabling rules see the saved names as if typed.
    if (auto* name = _parts.InptfldPlayerName.Get()) {
        name->SetText(PrefStorage::PlayerNameInRoom());
        // Set directly as well, so the button's state is right even if SetText reports no change.
        SetButtonInteractable(_parts.BtnPlayerNameCreate.Get(), !name->GetText().empty());
    }
    if (auto* team = _parts.InptfldNewTeam.Get()) {
        team->SetText(PrefStorage::RoomName());
        SetButtonInteractable(_parts.BtnNewTeamCreate.Get(), !team->GetText().empty());
    }
}

void CollaborationPanel::OnDisable() {
    _listeners.clear();
    _privateFieldFocusPending = false;
    // With an empty list no entry counts as listed, so each one is destroyed along with its click
    // subscription.
    UpdateRoomsNames({});
}

void CollaborationPanel::OnUpdate() {
    Restack();
    // Reads and clears the flag in one go, so the caret is moved once per request and the user can
    // then place it freely.
    if (!std::exchange(_privateFieldFocusPending, false)) return;
    // A frame after the focus, when the field has taken it: the caret goes after what is there.
    if (auto* field = _parts.InptfldJoinCreationPrivateTeam.Get()) {
        // The caret counts code points, not bytes: "Zoé" takes four bytes in UTF-8, but its end is
        // position 3.
        field->SetCaretPosition(Platform::CountCodePoints(field->GetText()));
        SetButtonInteractable(_parts.BtnJoinCreationJoin.Get(), !field->GetText().empty());
    }
}

void CollaborationPanel::OnLateUpdate() {
    Platform::SceneObject* card = _parts.Card.Get();
    if (card) FitAboveKeyboard(*card);
}

void CollaborationPanel::HandleNewTeam() {
    _teamState = TeamState::New;
    HideStep(_parts.CollaborateContainer.Get());
    ShowStep(_parts.PlayerNameContainer.Get());
}

void CollaborationPanel::HandleJoinTeam() {
    _teamState = TeamState::Join;
    HideStep(_parts.CollaborateContainer.Get());
    ShowStep(_parts.PlayerNameContainer.Get());
}

void CollaborationPanel::HandleNameConfirmed() {
    PrefStorage::SetPlayerNameInRoom(TextOf(_parts.InptfldPlayerName));
    if (_teamState == TeamState::Join) {
        // The join step opens on the list with nothing chosen yet, so Join stays disabled until an
        // entry is selected or a private name is typed.
        SetPrivateFieldShown(false);
        SetButtonInteractable(_parts.BtnJoinCreationJoin.Get(), false);
        ShowStep(_parts.JoinCreationContainer.Get());
    } else {
        ShowStep(_parts.NewTeamContainer.Get());
    }
    HideStep(_parts.PlayerNameContainer.Get());
}

void CollaborationPanel::HandleCreate() {
    // The event carries only the private flag, so the name is saved first, where a listener can
    // read it from the preferences.
    PrefStorage::SetRoomName(TextOf(_parts.InptfldNewTeam));
    const auto* toggle = _parts.TglPrivateTeam.Get();
    OnCreateAndJoinTeam.Raise(toggle && toggle->IsOn());
}

void CollaborationPanel::HandlePrivateTeam() {
    SetPrivateFieldShown(true);
    // HandleJoin looks at selected entries before the typed name, so a selection left standing
    // here would win over what the user types.
    for (const auto& item : _roomItems)
        if (RoomItem* entry = item.Get()) entry->Deselect(false);
    if (auto* field = _parts.InptfldJoinCreationPrivateTeam.Get()) field->ActivateInputField();
    _privateFieldFocusPending = true;
}

void CollaborationPanel::HandleRoomItemClick() {
    const bool anySelected = std::any_of(_roomItems.begin(), _roomItems.end(), [](const Platform::Ref<RoomItem>& item) {
        return item && item->IsSelected();
    });
    // Asks the entries rather than assuming a selection, because a click may also leave none
    // selected; Join is then disabled.
    SetButtonInteractable(_parts.BtnJoinCreationJoin.Get(), anySelected);
    SetPrivateFieldShown(false);
}

void CollaborationPanel::HandleJoin() {
    for (const auto& item : _roomItems) {
        const RoomItem* entry = item.Get();
        if (!entry || !entry->IsSelected()) continue;
        if (!entry->RoomName().empty()) {
            OnJoinTeam.Raise({entry->RoomName(), true});
            // Leaves at once: a listener that hides the panel empties _roomItems, which this loop
            // is still walking.
            return;
        }
        break;  // the first selected entry decides, even when it has no name
    }
    OnJoinTeam.Raise({TextOf(_parts.InptfldJoinCreationPrivateTeam), false});
}

// Cancel, Back and the close buttons all end here, so leaving any step closes the whole panel
// instead of going back one step.
void CollaborationPanel::HandleClose() {
    SetActive(false);
    OnCloseClicked.Raise();
}

// Removes first, then appends. With entries A, B, C and the names C, D, the entries A and B are
// destroyed, C is kept as the same object, and D is added after it.
void CollaborationPanel::UpdateRoomsNames(const std::vector<std::string>& names) {
    auto listed = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    // One pass that keeps what stays, so adjacent entries that go are all seen.
    std::vector<Platform::Ref<RoomItem>> kept;
    for (const auto& item : _roomItems) {
        RoomItem* entry = item.Get();
        if (!entry) continue;
        if (listed(entry->RoomName())) {
            kept.push_back(item);
            continue;
        }
        // The subscription is found by its entry's pointer, so it has to go while that entry can
        // still be looked up.
        std::erase_if(_roomItemListeners, [&](const auto& pair) { return pair.first.Get() == entry; });
        Platform::SceneObject::Destroy(entry->Object());
    }
    _roomItems = std::move(kept);

    Platform::ScrollRect* scroll = _parts.ScrlrctJoinCreation.Get();
    Platform::RectTransform* content = scroll ? scroll->Content.Get() : nullptr;
    // Checked only after the removal above, so the list can still be emptied when there is nowhere
    // to put new entries.
    if (!content || !_parts.RoomItemTemplate) return;
    for (const std::string& name : names) {
        // Entries added earlier in this loop are searched too, so a name that appears twice in the
        // list does not get a second row.
        const bool known = std::any_of(_roomItems.begin(), _roomItems.end(),
                                       [&](const Platform::Ref<RoomItem>& item) { return item && item->RoomName() == name; });
        if (known) continue;
        RoomItem& entry = _parts.RoomItemTemplate(content->Object());
        entry.Initialize(name, _parts.RoomItemsToggleGroup.Get());
        _roomItemListeners.emplace_back(&entry, entry.OnClick.SubscribeScoped([this] { HandleRoomItemClick(); }));
        _roomItems.emplace_back(&entry);
    }
    Restack();
}

void CollaborationPanel::Restack() {
    Platform::ScrollRect* scroll = _parts.ScrlrctJoinCreation.Get();
    Platform::RectTransform* content = scroll ? scroll->Content.Get() : nullptr;
    if (!content) return;
    float top = 0.0f;
    for (const auto& item : _roomItems) {
        if (!item) continue;
        if (auto* rect = item->GetComponent<Platform::RectTransform>()) rect->AnchoredPosition.y = -top;
        top += _parts.RoomItemHeight;
    }
    // The content grows with the rows so that the scroll area covers them: three rows of height
    // 100 sit at 0, -100 and -200 and make it 300 high.
    content->SizeDelta.y = top;
}

void CollaborationPanel::ShowStep(Platform::SceneObject* step) {
    if (!step) return;
    Platform::CanvasGroup& group = FadeGroup(*step);
    // Stops a running HideStep fade, whose completion would switch this step off again after it
    // has been shown.
    Platform::Tween::Kill(*step);
    group.Alpha = 0.0f;
    step->SetActive(true);
    Platform::Tween::Fade(group, 1.0f, FADE_SECONDS);
}

void CollaborationPanel::HideStep(Platform::SceneObject* step) {
    if (!step) return;
    Platform::CanvasGroup& group = FadeGroup(*step);
    Platform::Tween::Kill(*step);
    group.Alpha = 1.0f;
    // The fade ends half a second later, when the step may be gone, so the callback holds a Ref
    // and checks it instead of keeping the raw pointer.
    Platform::Ref<Platform::SceneObject> target = step;
    Platform::Tween::Fade(group, 0.0f, FADE_SECONDS).OnComplete([target] {
        if (auto* object = target.Get()) object->SetActive(false);
    });
}

void CollaborationPanel::SetButtonInteractable(Platform::Button* button, bool interactable) {
    if (!button) return;
    button->Interactable = interactable;
    // Background and caption are recoloured separately, and a button lacking either still gets its
    // Interactable flag.
    if (Platform::Graphic* background = button->TargetGraphic.Get())
        background->Color = interactable ? ENABLED_COLOR : _parts.NoInteractableButtonColor;
    if (Platform::SceneObject* caption = button->Object().Find(Platform::WidgetBuilder::CAPTION_CHILD))
        if (auto* label = caption->GetComponent<Platform::Text>())
            label->Color = interactable ? ENABLED_COLOR : _parts.NoInteractableButtonTextColor;
}

void CollaborationPanel::SetPrivateFieldShown(bool shown) {
    // The button and the field take turns: showing one hides the other. The field's parent is
    // switched rather than the field itself, so whatever shares that parent appears and disappears
    // with it.
    if (auto* button = _parts.BtnJoinCreationPrivateTeam.Get()) button->Object().SetActive(!shown);
    if (auto* field = _parts.InptfldJoinCreationPrivateTeam.Get())
        if (Platform::SceneObject* parent = field->Object().Parent()) parent->SetActive(shown);
}

}  // namespace Kelvo3D::UI
