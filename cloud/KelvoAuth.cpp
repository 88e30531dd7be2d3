/*
 * Holds the signed-in user and session token of the current host and keeps both in step with the
 * backend. Sign-up, sign-in and guest replies pass through TakeSession, which stores the token in
 * memory and on disk and then reports the user to AuthStateChanged; a restart takes the saved
 * token through RestoreSession instead. EndLocalSession undoes all of it. Initialize must run
 * first, because user reports are ignored until then. Waiting is done in tasks on the frame
 * thread; only the avatar download uses another thread.
 */
#include "cloud/KelvoAuth.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <thread>

#include "appservices/KelvoAnalytics.h"
#include "appservices/RichDevice.h"
#include "cloud/ClientJson.h"
#include "cloud/CloudConnection.h"
#include "cloud/EmailProvider.h"
#include "cloud/KelvoFunctions.h"
#include "platform/device/DeviceIdentity.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/Resources.h"
#include "platform/io/AtomicFile.h"
#include "platform/net/HttpFetch.h"
#include "platform/tasks/Awaitables.h"

namespace Kelvo3D::Cloud {
namespace {

using Platform::CloudReply;

// One per host. Token is set before User on the way in and cleared before it on the way out, so
// handlers of OnUserChanged see a token that fits the user.
struct AuthState {
    std::optional<CloudUser> User;
    std::string Token;
    // While false, AuthStateChanged ignores what it is told.
    bool Listening = false;
    // True from the start of RestoreSession until its answer comes, whether or not that brings a
    // user.
    bool Restoring = false;
    Platform::Event<> OnUserChanged;
    // Raised once the backend's sign-in function has accepted the device, or a session that is not
    // a guest's was restored; OnUserChanged comes earlier in both cases.
    Platform::Event<> OnDeviceSignedIn;
};

AuthState& State() { return Platform::Host::Current().State<AuthState>(); }
Platform::Preferences& Store() { return Platform::Host::Current().GetPreferences(); }

std::filesystem::path SessionPath() {
    return Platform::Resources::PersistentDataPath() / KelvoAuth::SESSION_FILE;
}

// Reads the first line only. A missing file leaves the token empty, which fails the length test,
// so the caller gets an empty string for "nothing to restore".
std::string StoredToken() {
    std::ifstream in(SessionPath(), std::ios::binary);
    std::string token;
    if (in) std::getline(in, token);
    // A session token is 64 hex digits; anything else in the file is not one of ours.
    if (token.size() != 64 || token.find_first_not_of("0123456789abcdef") != std::string::npos) return {};
    return token;
}

// A directory that cannot be created is not reported here, since Replace then fails and gives the
// reason. Failure costs only the restore at the next start: the session in memory goes on.
void StoreToken(const std::string& token) {
    std::error_code ignored;
    std::filesystem::create_directories(SessionPath().parent_path(), ignored);
    const std::string error = Platform::AtomicFile::Replace(SessionPath(), token, Platform::AtomicFile::PRIVATE);
    if (!error.empty()) Platform::Log::Warning(std::string(KelvoAuth::LOG_PREFIX) + "the session is not kept: " + error);
}

void ForgetToken() {
    std::error_code ignored;
    std::filesystem::remove(SessionPath(), ignored);
}

// The uid is the one field a user cannot do without; the others fall back to empty or false, so an
// incomplete reply still gives a user. Entries of "providers" that are not strings are skipped.
std::optional<CloudUser> UserFrom(const rapidjson::Value& value) {
    if (!value.IsObject()) return std::nullopt;
    CloudUser user;
    user.Uid = TextField(value, "uid").value_or("");
    if (user.Uid.empty()) return std::nullopt;
    user.Email = TextField(value, "email").value_or("");
    user.DisplayName = TextField(value, "displayName").value_or("");
    user.PhotoUrl = TextField(value, "photoUrl").value_or("");
    user.EmailVerified = FlagField(value, "emailVerified").value_or(false);
    user.IsAnonymous = FlagField(value, "isAnonymous").value_or(false);
    const auto providers = value.FindMember("providers");
    if (providers != value.MemberEnd() && providers->value.IsArray())
        for (const auto& provider : providers->value.GetArray())
            if (provider.IsString()) user.Providers.emplace_back(provider.GetString());
    return user;
}

// The backend's state-change report: the one place User changes.
void AuthStateChanged(std::optional<CloudUser> user) {
    AuthState& state = State();
    // A report equal to the present user ends here, so repeated refreshes raise no event.
    if (!state.Listening || state.User == user) return;
    const bool signedIn = user.has_value();
    if (!signedIn && state.User) Platform::Log::Info("Signed out " + state.User->Uid);
    // Worked out before User is replaced below. If the same uid comes back with other details,
    // handlers are still told, but the analytics properties and the sign-in line are not repeated.
    const bool sameUser = signedIn && state.User && state.User->Uid == user->Uid;
    state.User = std::move(user);
    if (signedIn && !sameUser) {
        AppServices::KelvoAnalytics::Property("kelvo_user_name", state.User->DisplayName);
        AppServices::KelvoAnalytics::Property("kelvo_user_id", state.User->Uid);
        Platform::Log::Info("Signed in " + state.User->Uid);
    }
    state.OnUserChanged.Raise();
}

// A session reply: {"token", "user"}. False when it is not one.
bool TakeSession(const CloudReply& reply) {
    const auto session = ParseReplyObject(reply.Json);
    if (!session) return false;
    const auto token = TextField(*session, "token");
    // HasMember comes first because rapidjson's operator[] asserts on a missing name.
    const auto user = session->HasMember("user") ? UserFrom((*session)["user"]) : std::nullopt;
    // Nothing has been changed up to here, so a reply lacking either part leaves the present
    // session as it was.
    if (!token || token->empty() || !user) return false;
    State().Token = *token;
    StoreToken(*token);
    AuthStateChanged(user);
    return true;
}

// Token and file go before the report, so a handler of OnUserChanged cannot pick up the ended
// session.
void EndLocalSession() {
    State().Token.clear();
    ForgetToken();
    AuthStateChanged(std::nullopt);
}

std::string BackendMessage(const CloudReply& reply) {
    std::string message = reply.ErrorMessage();
    return message.empty() ? "The cloud backend did not answer." : message;
}

// Describes this device to the sign-in function. SignOut sends the same deviceUniqueIdentifier
// again.
std::string SignInRequest() {
    return JsonFields()
        .Text("deviceName", Platform::DeviceName())
        .Text("deviceModel", Platform::DeviceModel())
        .Text("graphicsDeviceName", Platform::GraphicsDeviceName())
        .Text("deviceUniqueIdentifier", AppServices::RichDevice::UniqueId())
        .Finish();
}

// Takes two steps: the credential buys a session, then the sign-in function decides whether this
// device may use it. OnUserChanged is therefore raised before the decision, and once more with no
// user if the device is refused; code that needs an accepted device waits for OnDeviceSignedIn.
Platform::Task<AuthResult> SignInWithCredential(EmailCredential credential) {
    const CloudReply reply = co_await CloudConnection::Call(CloudConnection::Request(
        "POST", "/v1/auth/signin", {},
        JsonFields().Text("email", credential.Email).Text("password", credential.Password).Finish()));
    if (!reply.Ok() || !TakeSession(reply)) {
        const std::string message = BackendMessage(reply);
        Platform::Log::Info(KelvoAuth::LOG_PREFIX + message);
        co_return AuthResult{true, message};
    }
    const CloudReply answer = co_await KelvoFunctions::Call(KelvoAuth::SIGN_IN_FUNCTION, SignInRequest());
    const auto response = ParseReplyObject(answer.Json);
    if (!answer.Ok() || !response) {
        const std::string message = BackendMessage(answer);
        Platform::Log::Info(KelvoAuth::LOG_PREFIX + message);
        // The device is not registered: a session kept now would come back, unregistered, after
        // a restart.
        EndLocalSession();
        co_return AuthResult{true, message};
    }
    // A reply without a boolean canSignIn counts as a refusal.
    const bool canSignIn = FlagField(*response, "canSignIn").value_or(false);
    std::string message = TextField(*response, "message").value_or("");
    if (!canSignIn) {
        // The backend ended the refused session; dropping it here too keeps a refused user from
        // coming back signed in at the next start.
        Platform::Log::Info(KelvoAuth::LOG_PREFIX + message);
        EndLocalSession();
        co_return AuthResult{true, std::move(message)};
    }
    State().OnDeviceSignedIn.Raise();
    co_return AuthResult{false, std::move(message)};
}

Platform::Task<void> RestoreSession(std::string token) {
    // The token is copied into the request because it is needed again after the wait. It enters
    // the state only once the backend has confirmed its user.
    const CloudReply reply = co_await CloudConnection::Call(CloudConnection::Request("GET", "/v1/auth/user", token));
    AuthState& state = State();
    // Cleared before the outcome is handled, so handlers raised below no longer see a restore in
    // progress.
    state.Restoring = false;
    const auto body = ParseReplyObject(reply.Json);
    const auto user = reply.Ok() && body && body->HasMember("user") ? UserFrom((*body)["user"]) : std::nullopt;
    if (!user) {
        // Only an answer that the session is gone ends it; a backend that is down keeps it for the
        // next start.
        if (reply.Status == 401) ForgetToken();
        Platform::Log::Info(std::string(KelvoAuth::LOG_PREFIX) + "the previous session was not restored: " +
                            BackendMessage(reply));
        co_return;
    }
    state.Token = std::move(token);
    AuthStateChanged(user);
    if (!user->IsAnonymous) state.OnDeviceSignedIn.Raise();
}

}  // namespace

void KelvoAuth::Initialize() {
    AuthState& state = State();
    state.Listening = true;
    std::string token = StoredToken();
    // Without a saved token no request is made and Restoring is not set.
    if (token.empty()) return;
    state.Restoring = true;
    Platform::Forget(RestoreSession(std::move(token)), "restoring the cloud session");
}

// Stops user reports from taking effect until Initialize runs again; those subscribed to the
// events stay subscribed. Can be called without a host, when it does nothing.
void KelvoAuth::RemoveAllListeners() {
    if (Platform::Host::TryCurrent()) State().Listening = false;
}

bool KelvoAuth::IsRestoring() { return State().Restoring; }

// Refers to live state that the next report replaces. A task copies what it needs before it waits,
// as LoadAvatar does with the address.
const std::optional<CloudUser>& KelvoAuth::User() { return State().User; }

// A guest has no address to verify and passes without it.
bool KelvoAuth::CanSignIn() {
    const auto& user = User();
    return user && (user->EmailVerified || user->IsAnonymous);
}

std::string KelvoAuth::GetUserID() { return User() ? User()->Uid : std::string(); }

bool KelvoAuth::IsPasswordProvider() {
    const auto& user = User();
    return user && std::find(user->Providers.begin(), user->Providers.end(), "password") != user->Providers.end();
}

AuthType KelvoAuth::CurrentAuthType() { return static_cast<AuthType>(Store().GetInt(AUTH_TYPE_KEY, 0)); }

const std::string& KelvoAuth::SessionToken() { return State().Token; }

// Failure leaves the present session alone. Success raises OnUserChanged through TakeSession, but
// neither calls the sign-in function nor records an AuthType.
Platform::Task<AuthResult> KelvoAuth::SignUpByEmailProvider(std::string email, std::string password) {
    // The backend signs the new user in and sends the verification mail itself.
    const CloudReply reply = co_await CloudConnection::Call(CloudConnection::Request(
        "POST", "/v1/auth/signup", {},
        JsonFields()
            .Text("email", email)
            .Text("password", password)
            .Text("displayName", EmailProvider::DisplayName())
            .Finish()));
    if (!reply.Ok() || !TakeSession(reply)) {
        const std::string message = BackendMessage(reply);
        Platform::Log::Error(LOG_PREFIX + message);
        co_return AuthResult{true, message};
    }
    co_return AuthResult{};
}

Platform::Task<AuthResult> KelvoAuth::SignIn(AuthType authType) {
    // Only AuthType::Email yields a credential; any other type ends below without a request.
    std::optional<EmailCredential> credential =
        authType == AuthType::Email ? EmailProvider::GetCredential() : std::nullopt;
    if (!credential) co_return AuthResult{true, "Credential is null"};
    AuthResult result = co_await SignInWithCredential(std::move(*credential));
    // Recorded only after success, because SignOut later reads it to decide whether to clear the
    // e-mail form.
    if (!result.Failed) Store().SetInt(AUTH_TYPE_KEY, static_cast<int>(authType));
    co_return result;
}

// The caller gets no result: failure shows only in the log and in User, and the AuthType
// preference is left as it was.
Platform::Task<void> KelvoAuth::SignInAnonymous() {
    const CloudReply reply = co_await CloudConnection::Call(CloudConnection::Request("POST", "/v1/auth/guest"));
    if (!reply.Ok() || !TakeSession(reply)) Platform::Log::Error(LOG_PREFIX + BackendMessage(reply));
}

// Tells the sign-out function, waiting for a limited time, then revokes the session, then clears
// everything local. The local part happens even when both requests get failed replies, so the user
// ends up signed out on this device. The result is the function's message, or empty if its answer
// came too late.
Platform::Task<std::string> KelvoAuth::SignOut() {
    const std::string deviceId = AppServices::RichDevice::UniqueId();
    // Copied now, since the state's token may change during the waits below.
    const std::string token = SessionToken();
    struct Answer {
        bool Done = false;
        std::string Message;
    };
    // Shared with the task below, which may finish after this one has stopped waiting and still
    // writes its answer.
    auto answer = std::make_shared<Answer>();
    // Both values are passed as parameters, not captured: a coroutine's frame keeps its
    // parameters, while the lambda object is gone after this statement.
    Platform::Forget(
        [](std::shared_ptr<Answer> answer, std::string deviceId) -> Platform::Task<void> {
            const CloudReply reply = co_await KelvoFunctions::Call(
                SIGN_OUT_FUNCTION, JsonFields().Text("deviceUniqueIdentifier", deviceId).Finish());
            const auto body = ParseReplyObject(reply.Json);
            if (!reply.Ok() || !body) {
                answer->Message = BackendMessage(reply);
                Platform::Log::Error(LOG_PREFIX + answer->Message);
            } else {
                answer->Message = TextField(*body, "message").value_or("");
            }
            answer->Done = true;
        }(answer, deviceId),
        "signOut");
    auto& scheduler = Platform::Host::Current().Scheduler();
    const double until = scheduler.Time().RealTime + SIGN_OUT_WAIT_SECONDS;
    auto waited = Platform::WaitUntil([answer, &scheduler, until] {
        // A clock within DELAY_EPSILON of the deadline counts as having reached it, so a tiny
        // shortfall does not cost another frame.
        return answer->Done || scheduler.Time().RealTime + Platform::FrameScheduler::DELAY_EPSILON >= until;
    });
    co_await waited;
    std::string message = answer->Message;
    // Ending the session frees the device as "signOut" does, so a "signOut" cut short by the wait
    // does not leave the device counting against the account.
    if (!token.empty()) {
        const CloudReply revoked = co_await CloudConnection::Call(CloudConnection::Request(
            "POST", "/v1/auth/signout", token, JsonFields().Text("deviceUniqueIdentifier", deviceId).Finish()));
        if (!revoked.Ok()) Platform::Log::Error(LOG_PREFIX + BackendMessage(revoked));
    }
    // Must be read before the next line overwrites the type.
    if (CurrentAuthType() == AuthType::Email) EmailProvider::Reset();
    Store().SetInt(AUTH_TYPE_KEY, static_cast<int>(AuthType::None));
    // Comes last, so handlers of OnUserChanged find the form and the AuthType already reset.
    EndLocalSession();
    co_return message;
}

Platform::Task<bool> KelvoAuth::SendPasswordResetEmail(std::string email) {
    const CloudReply reply = co_await CloudConnection::Call(CloudConnection::Request(
        "POST", "/v1/auth/password-reset", {}, JsonFields().Text("email", email).Finish()));
    // Tested apart from other failures only for its own log line; the caller gets false either
    // way.
    if (reply.ErrorCode() == "cancelled") {
        Platform::Log::Error(std::string(LOG_PREFIX) + "the password reset request was cancelled");
        co_return false;
    }
    if (!reply.Ok()) {
        Platform::Log::Error(std::string(LOG_PREFIX) + "the password reset request failed: " + BackendMessage(reply));
        co_return false;
    }
    Platform::Log::Info("Password reset email sent successfully.");
    co_return true;
}

// Answers from the user already held and does not wait. For an unverified user who is not a guest,
// each call also posts a verification request, so this is not a query to repeat every frame. A
// verification made elsewhere shows here only after RefreshUser.
bool KelvoAuth::IsEmailVerificationDone() {
    const auto& user = User();
    if (!user) return false;
    if (!user->EmailVerified && !user->IsAnonymous) {
        Platform::Forget(
            [](std::string token) -> Platform::Task<void> {
                const CloudReply reply =
                    co_await CloudConnection::Call(CloudConnection::Request("POST", "/v1/auth/verify-email", token));
                if (!reply.Ok()) Platform::Log::Info(LOG_PREFIX + BackendMessage(reply));
            }(SessionToken()),
            "verification mail");
    }
    return user->EmailVerified;
}

Platform::Task<void> KelvoAuth::RefreshUser() {
    if (SessionToken().empty()) co_return;
    const CloudReply reply =
        co_await CloudConnection::Call(CloudConnection::Request("GET", "/v1/auth/user", SessionToken()));
    const auto body = ParseReplyObject(reply.Json);
    // As in RestoreSession, the member is looked for before it is indexed.
    const auto user = reply.Ok() && body && body->HasMember("user") ? UserFrom((*body)["user"]) : std::nullopt;
    if (user) {
        AuthStateChanged(user);
    } else {
        Platform::Log::Info(LOG_PREFIX + BackendMessage(reply));
        // Only a 401 ends the session; after any other failure the user and token stay as they
        // are.
        if (reply.Status == 401) EndLocalSession();
    }
}

Platform::Event<>& KelvoAuth::OnUserChanged() { return State().OnUserChanged; }
Platform::Event<>& KelvoAuth::OnDeviceSignedIn() { return State().OnDeviceSignedIn; }

// Picks the nearest source pixel for each target pixel, without blending, and fixes the height at
// AVATAR_HEIGHT.
Platform::RgbaImage KelvoAuth::ScaleAvatar(const Platform::RgbaImage& source) {
    if (source.Empty()) return {};
    // In proportion, but never wider than AVATAR_MAX_WIDTH: a picture a few pixels high and
    // thousands wide would otherwise grow to gigabytes here.
    const int width = static_cast<int>(
        std::min(static_cast<double>(source.Width) / source.Height * AVATAR_HEIGHT, static_cast<double>(AVATAR_MAX_WIDTH)));
    // A very tall, narrow picture can round down to width 0, hence the minimum of 1.
    Platform::RgbaImage scaled(std::max(width, 1), AVATAR_HEIGHT);
    for (int y = 0; y < scaled.Height; ++y) {
        // Multiplies before dividing, in 64 bits so that the product does not overflow. With 50
        // source rows and 100 target rows, row 99 takes 99 * 50 / 100 = 49, the last one.
        const int sy = std::min(source.Height - 1, static_cast<int>(static_cast<long long>(y) * source.Height / scaled.Height));
        for (int x = 0; x < scaled.Width; ++x) {
            const int sx = std::min(source.Width - 1, static_cast<int>(static_cast<long long>(x) * source.Width / scaled.Width));
            std::copy_n(source.Pixel(sx, sy), 4, scaled.Pixel(x, y));
        }
    }
    return scaled;
}

Platform::Task<std::optional<Platform::RgbaImage>> KelvoAuth::LoadAvatar() {
    const auto& user = User();
    const std::string address = user ? user->PhotoUrl : std::string();
    const auto hostStart = address.find("://");
    if (hostStart == std::string::npos || hostStart + 3 >= address.size() || address[hostStart + 3] == '/')
        co_return std::nullopt;
    // The download must not hold the frame: it runs on a thread of its own and the frame polls.
    struct Pending {
        // Set after Result is complete. The atomic store and load order the two threads, so a
        // frame that reads true may read Result without a lock.
        std::atomic<bool> Done{false};
        Platform::HttpFetchResult Result;
    };
    // Owned jointly by the thread and this task, so a download still running when the task is
    // dropped has somewhere to write.
    auto pending = std::make_shared<Pending>();
    std::thread([pending, address] {
        pending->Result = Platform::HttpGet(address);
        pending->Done = true;
    }).detach();
    auto fetched = Platform::WaitUntil([pending] { return pending->Done.load(); });
    co_await fetched;
    if (!pending->Result.Ok) {
        Platform::Log::Warning(std::string(LOG_PREFIX) + "the avatar could not be loaded: " + pending->Result.Error);
        co_return std::nullopt;
    }
    const auto& body = pending->Result.Body;
    std::string error;
    // The span views the downloaded bytes without copying them; pending keeps them alive while
    // they are decoded.
    auto image = Platform::DecodeImage(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()), &error);
    if (!image) {
        Platform::Log::Warning(std::string(LOG_PREFIX) + "the avatar is not a picture: " + error);
        co_return std::nullopt;
    }
    co_return ScaleAvatar(*image);
}

}  // namespace Kelvo3D::Cloud
