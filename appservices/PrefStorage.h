#pragma once
// The few user values the application keeps between runs: the tutorial flags and the names used
// for Team rooms. They live in the host's preference store, which persists them in the user's
// data folder and survives a damaged file by starting empty (with a warning), so every read here
// falls back to its default instead of failing.
//
// Not a settings registry: other subsystems that keep their own keys use the store directly.
#include <cstdint>
#include <string>
#include <string_view>

namespace Kelvo3D::AppServices {

class PrefStorage {
public:
    enum class PrefKeys : std::int32_t { TutorialOpened = 0, ShowPrompt = 1 };

    static constexpr std::string_view TUTORIAL_OPENED_KEY = "kelvo_opened_tutorial_";
    static constexpr std::string_view SHOW_DEFAULT_TUTORIAL_KEY = "kelvo_show_default_tutorial_";
    static constexpr std::string_view PLAYER_NAME_IN_ROOM_KEY = "kelvo_player_name_in_room";
    static constexpr std::string_view ROOM_NAME_KEY = "kelvo_room_name";
    static constexpr std::string_view DEFAULT_ROOM_NAME = "kelvo-default";

    // False on a fresh install, which also records the flag as 0.
    static bool CheckTutorialOpened();

    // True until the prompt was dismissed; a missing key is recorded as 1 (show).
    static bool IsShowDefaultTutorial();
    // The setter speaks of the prompt having been used: true means "no longer show it" (stores
    // 0), so a read after SetShowDefaultTutorial(true) is false.
    static void SetShowDefaultTutorial(bool value);

    static void SetPrefValue(PrefKeys keys, int value);

    static std::string PlayerNameInRoom();
    static void SetPlayerNameInRoom(std::string_view name);
    static std::string RoomName();
    static void SetRoomName(std::string_view name);
};

}  // namespace Kelvo3D::AppServices
