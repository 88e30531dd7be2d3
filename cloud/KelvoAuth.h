#pragma once
// Accounts: e-mail sign-up (verified by a mail), e-mail sign-in, guest sign-in, sign-out, password
// reset, and the current user that everything else reads. A sign-in also registers the device
// with the account through the "signIn" function; a refusal there signs the user out again, so a
// refused user is neither signed in now nor after a restart.
//
// The session survives restarts in a file only its owner may read, under the user's data folder;
// the token is never logged. Backend failures never throw: they become a failed result and a
// line starting "[AUTH] ". Frame thread only; state belongs to the current host.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/events/Event.h"
#include "platform/render/RgbaImage.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::Cloud {

enum class AuthType : int { None = 0, Email = 1, Google = 2, Facebook = 3 };

struct CloudUser {
    std::string Uid;
    std::string Email;
    std::string DisplayName;
    std::string PhotoUrl;
    bool EmailVerified = false;
    bool IsAnonymous = false;
    std::vector<std::string> Providers;

    bool operator==(const CloudUser&) const = default;
};

// (failed, message): message is the backend's or the server's text, or empty.
struct AuthResult {
    bool Failed = false;
    std::string Message;
};

class KelvoAuth {
public:
    static constexpr const char* SIGN_IN_FUNCTION = "signIn";
    static constexpr const char* SIGN_OUT_FUNCTION = "signOut";
    static constexpr const char* AUTH_TYPE_KEY = "auth_type";
    static constexpr const char* LOG_PREFIX = "[AUTH] ";
    static constexpr const char* SESSION_FILE = "cloud-session";
    // How long sign-out waits for "signOut" before it goes on without its message.
    static constexpr double SIGN_OUT_WAIT_SECONDS = 0.5;

    // Restores the stored session, if any, in the background (see IsRestoring).
    static void Initialize();
    static void RemoveAllListeners();
    // The stored session is still being checked with the backend.
    static bool IsRestoring();

    static const std::optional<CloudUser>& User();
    static bool CanSignIn();
    static std::string GetUserID();
    static bool IsPasswordProvider();
    static AuthType CurrentAuthType();
    // The signed-in user's session, for requests made as that user; empty when signed out.
    static const std::string& SessionToken();

    static Platform::Task<AuthResult> SignUpByEmailProvider(std::string email, std::string password);
    static Platform::Task<AuthResult> SignIn(AuthType authType);
    // Failures are logged; afterwards User() tells whether it worked.
    static Platform::Task<void> SignInAnonymous();
    // The server's message, or empty when "signOut" did not answer in time.
    static Platform::Task<std::string> SignOut();
    // False only when the request could not be handed to the backend (the backend answers alike
    // whether or not the account exists).
    static Platform::Task<bool> SendPasswordResetEmail(std::string email);
    // The picture at the user's photo address, rescaled to AVATAR_HEIGHT pixels high (nearest
    // neighbour, the width in proportion); none without an address, or when it cannot be
    // fetched or decoded (logged).
    static Platform::Task<std::optional<Platform::RgbaImage>> LoadAvatar();
    static constexpr int AVATAR_HEIGHT = 400;
    static constexpr int AVATAR_MAX_WIDTH = 1600;
    // The rescale LoadAvatar applies (the width at most AVATAR_MAX_WIDTH).
    static Platform::RgbaImage ScaleAvatar(const Platform::RgbaImage& source);
    // Asks for another verification mail when the known user is unverified; the flag as known.
    static bool IsEmailVerificationDone();
    // Reads the user's flags again (after the mail link was followed elsewhere).
    static Platform::Task<void> RefreshUser();

    // Raised when User() changes (signed in, signed out, another user).
    static Platform::Event<>& OnUserChanged();
    // Raised when the backend has let this device in ("signIn" answered, or a session restored).
    static Platform::Event<>& OnDeviceSignedIn();
};

}  // namespace Kelvo3D::Cloud
