/*
 * Reads and writes four preference keys through the current host's store, fetched anew on each
 * call, so nothing is cached here. Setters go through WriteInt or WriteString, which also save.
 * The two tutorial flags are integers whose first read writes a missing default; the two names
 * fall back to a default without storing it.
 */
#include "appservices/PrefStorage.h"

#include "platform/host/Host.h"

namespace Kelvo3D::AppServices {
namespace {

Platform::Preferences& Store() {
    return Platform::Host::Current().GetPreferences();
}

// Writes are saved at once: the store itself only saves on pause and quit, and a run that is
// killed in between must not forget that the tutorial was already seen.
void WriteInt(std::string_view key, int value) {
    Platform::Preferences& store = Store();
    store.SetInt(key, value);
    store.Save();
}

void WriteString(std::string_view key, std::string_view value) {
    Platform::Preferences& store = Store();
    store.SetString(key, value);
    store.Save();
}

}  // namespace

bool PrefStorage::CheckTutorialOpened() {
    Platform::Preferences& store = Store();
    if (store.HasKey(TUTORIAL_OPENED_KEY)) return store.GetInt(TUTORIAL_OPENED_KEY, 0) != 0;
    WriteInt(TUTORIAL_OPENED_KEY, 0);
    return false;
}

bool PrefStorage::IsShowDefaultTutorial() {
    Platform::Preferences& store = Store();
    if (!store.HasKey(SHOW_DEFAULT_TUTORIAL_KEY)) WriteInt(SHOW_DEFAULT_TUTORIAL_KEY, 1);
    // Exactly 1 means show: a stored 2 reads as false here, while CheckTutorialOpened takes any
    // nonzero value as opened.
    return store.GetInt(SHOW_DEFAULT_TUTORIAL_KEY, 1) == 1;
}

void PrefStorage::SetShowDefaultTutorial(bool value) {
    WriteInt(SHOW_DEFAULT_TUTORIAL_KEY, value ? 0 : 1);
}

void PrefStorage::SetPrefValue(PrefKeys keys, int value) {
    switch (keys) {
        // Stored as given, without the inversion of SetShowDefaultTutorial: 1 here keeps the
        // prompt, true there ends it.
        case PrefKeys::ShowPrompt:
            WriteInt(SHOW_DEFAULT_TUTORIAL_KEY, value);
            return;
        case PrefKeys::TutorialOpened:
            WriteInt(TUTORIAL_OPENED_KEY, value);
            return;
    }
}

std::string PrefStorage::PlayerNameInRoom() {
    return Store().GetString(PLAYER_NAME_IN_ROOM_KEY, "");
}

void PrefStorage::SetPlayerNameInRoom(std::string_view name) {
    WriteString(PLAYER_NAME_IN_ROOM_KEY, name);
}

std::string PrefStorage::RoomName() {
    return Store().GetString(ROOM_NAME_KEY, DEFAULT_ROOM_NAME);
}

void PrefStorage::SetRoomName(std::string_view name) {
    WriteString(ROOM_NAME_KEY, name);
}

}  // namespace Kelvo3D::AppServices
