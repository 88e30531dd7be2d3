#pragma once
// The user menu's actions: the privacy-policy page, the help page ("Message Us"), the feedback
// form and its mail, sign-out, and the avatar. One for the whole run, made with the main
// controllers; the user menu view it fills lives as long.
//
// Feedback is thanked only once the relay has taken it; a mail that did not go is told, and the
// form gets its subject and text back so nothing typed is lost.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/events/Event.h"
#include "platform/tasks/Task.h"
#include "ui/navigation_drawer/NavigationDrawerView.h"

namespace Kelvo3D::UI {

class UserMenuController {
public:
    static constexpr const char* PRIVACY_POLICY_LINK = "PRIVACY_POLICY_LINK";

    // `onAvatar` (may be null): the signed-in user's stored avatar file, when sign-in found one.
    explicit UserMenuController(Platform::Event<std::vector<std::uint8_t>>* onAvatar = nullptr);
    ~UserMenuController();
    UserMenuController(const UserMenuController&) = delete;
    UserMenuController& operator=(const UserMenuController&) = delete;

    static std::vector<NavigationDrawerSettings> MenuEntries();

    // Awaitable for tests; the menu's taps start them without waiting.
    Platform::Task<void> HandleActionClick(NavigationDrawerActionType actionType);
    Platform::Task<void> SignOut();
    Platform::Task<void> SendFeedback(std::string subject, std::string text);
    // Accounts only: the desktop's own file dialog where there is one, else (or when it fails
    // to start) the picture list of the picture folder; a pick goes to ChooseAvatar, no pick
    // leaves the menu on the default figure and uploads nothing. A tap while the desktop's
    // dialog is up is ignored.
    void OpenAvatarPicker();
    // Checks, rescales, uploads and shows the picture; a refusal or a failed upload is told and
    // leaves the avatar as it was. True when the new avatar is stored and shown.
    Platform::Task<bool> ChooseAvatar(std::filesystem::path path);

private:
    Platform::Task<void> ChooseWithDesktopDialog();
    void OpenPictureList();

    std::vector<Platform::ScopedSubscription> _subscriptions;
    std::vector<Platform::ScopedSubscription> _pickerSubscriptions;
    std::string _avatarOwner;  // the uid whose avatar the menu shows
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace Kelvo3D::UI
