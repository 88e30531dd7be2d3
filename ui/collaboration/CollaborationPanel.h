#pragma once
// The panel in which a user names themself and then creates a Team or joins one. It collects
// input and reports it; the flows it starts belong to the collaboration controllers
// (ui/controllers/CollaborationController.h and CollaborationConnectionController.h).
//
// Steps, each a container shown and hidden as a whole with a half-second fade:
//   start:     New Team, Join Team
//   name:      the display name, Cancel, Create (enabled for a non-empty name)
//   new Team:  the Team name, the private toggle, Cancel, Create (enabled for a non-empty name)
//   join:      the list of visible Teams (at most one selected), a typed private Team name
//              behind its own button, Back, Join
// The panel starts at the start step whenever it is shown and forgets the list when hidden; the
// typed names survive in the preferences.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "platform/host/SceneObject.h"
#include "platform/math/Math.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "ui/collaboration/RoomItem.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::UI {

enum class TeamState : std::int32_t { New = 0, Join = 1 };

class CollaborationPanel : public PanelBase {
public:
    static constexpr double FADE_SECONDS = 0.5;

    // Wired by the layout before the panel's object is first shown.
    struct Parts {
        // Kept above the on-screen keyboard while a name is typed, so the step's buttons stay reachable.
        Platform::Ref<Platform::SceneObject> Card;
        Platform::Ref<Platform::SceneObject> CollaborateContainer;
        Platform::Ref<Platform::Button> BtnNewTeam;
        Platform::Ref<Platform::Button> BtnJoinTeam;

        Platform::Ref<Platform::SceneObject> PlayerNameContainer;
        Platform::Ref<Platform::InputField> InptfldPlayerName;
        Platform::Ref<Platform::Button> BtnPlayerNameCancel;
        Platform::Ref<Platform::Button> BtnPlayerNameCreate;

        Platform::Ref<Platform::SceneObject> NewTeamContainer;
        Platform::Ref<Platform::InputField> InptfldNewTeam;
        Platform::Ref<Platform::Toggle> TglPrivateTeam;
        Platform::Ref<Platform::Button> BtnNewTeamCancel;
        Platform::Ref<Platform::Button> BtnNewTeamCreate;

        Platform::Ref<Platform::SceneObject> JoinCreationContainer;
        Platform::Ref<Platform::ScrollRect> ScrlrctJoinCreation;
        std::function<RoomItem&(Platform::SceneObject& content)> RoomItemTemplate;
        Platform::Ref<Platform::ToggleGroup> RoomItemsToggleGroup;
        Platform::Ref<Platform::InputField> InptfldJoinCreationPrivateTeam;
        Platform::Ref<Platform::Button> BtnJoinCreationBack;
        Platform::Ref<Platform::Button> BtnJoinCreationJoin;
        Platform::Ref<Platform::Button> BtnJoinCreationPrivateTeam;

        std::vector<Platform::Ref<Platform::Button>> BtnsClose;
        Platform::Vector4 NoInteractableButtonColor{0.55f, 0.57f, 0.6f, 1.0f};
        Platform::Vector4 NoInteractableButtonTextColor{0.8f, 0.8f, 0.82f, 1.0f};
        float RoomItemHeight = 100.0f;
    };

    Platform::Event<bool> OnCreateAndJoinTeam;                // isPrivateTeam
    Platform::Event<std::pair<std::string, bool>> OnJoinTeam;  // roomName, isFromList
    Platform::Event<> OnCloseClicked;

    void SetParts(Parts parts) { _parts = std::move(parts); }
    const Parts& GetParts() const { return _parts; }

    // The visible rooms the lobby reports: entries no longer listed go, new names are appended
    // in order, the rest keep their selection.
    void UpdateRoomsNames(const std::vector<std::string>& names);
    const std::vector<Platform::Ref<RoomItem>>& RoomItems() const { return _roomItems; }
    TeamState GetTeamState() const { return _teamState; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;
    void OnLateUpdate() override;

private:
    void HandleNewTeam();
    void HandleJoinTeam();
    void HandleNameConfirmed();
    void HandleCreate();
    void HandlePrivateTeam();
    void HandleRoomItemClick();
    void HandleJoin();
    void HandleClose();

    void ShowStep(Platform::SceneObject* step);
    void HideStep(Platform::SceneObject* step);
    void SetButtonInteractable(Platform::Button* button, bool interactable);
    void SetPrivateFieldShown(bool shown);
    void Restack();

    Parts _parts;
    std::vector<Platform::Ref<RoomItem>> _roomItems;
    std::vector<Platform::ScopedSubscription> _listeners;
    std::vector<std::pair<Platform::Ref<RoomItem>, Platform::ScopedSubscription>> _roomItemListeners;
    TeamState _teamState = TeamState::New;
    bool _privateFieldFocusPending = false;
};

}  // namespace Kelvo3D::UI
