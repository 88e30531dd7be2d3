/*
 * Answers cloud requests and pushes changes to subscribers, on top of a transactional store and a
 * blob folder. Handle applies the rate limit, Route picks a handler by path prefix, and the
 * handler works in store transactions; exceptions become replies back in Handle. A handler
 * announces the path it changed inside its transaction, and the callback registered with the store
 * runs Changed, which reads the new value for each related subscriber. Subscribe registers a
 * handler without calling it; Prime must follow to deliver the first value or the refusal. Session
 * and mail tokens reach the store as hashes.
 */
#include "services/cloud/CloudCore.h"

// Sections: helpers (tokens, hashes, replies) · limits (rates, wrong passwords) · the database
// tree · subscriptions · routes: auth, db, files, scenes, functions, messaging, analytics.

#include <argon2.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <system_error>
#include <unordered_map>

#include "platform/host/Log.h"
#include "services/cloud/BlobFolder.h"
#include "services/cloud/CloudJson.h"
#include "services/cloud/CloudPaths.h"
#include "services/cloud/CloudSecrets.h"

namespace Kelvo3D::Cloud {

using Platform::CloudChange;
using Platform::CloudReply;
using Platform::CloudRequest;
using Json = rapidjson::Document;
using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

namespace {

// ---- helpers ------------------------------------------------------------------------------

constexpr std::uint32_t MIN_ARGON2_KIB = 19 * 1024;
// A floor, like the memory size above: HashPassword raises smaller settings to it, so a configured
// single pass still hashes with two.
constexpr std::uint32_t MIN_ARGON2_PASSES = 2;
// Counted in code points, while the maximum below is in bytes: six two-byte letters make 12 bytes
// and just meet the minimum.
constexpr std::size_t MIN_PASSWORD_CHARS = 6;
constexpr std::size_t MAX_PASSWORD_BYTES = 1024;
constexpr std::size_t MAX_EMAIL_BYTES = 254;
constexpr std::size_t MAX_NAME_BYTES = 128;
constexpr std::size_t MAX_SCENE_NAME_BYTES = 256;
constexpr std::size_t MAX_URL_BYTES = 2048;
constexpr std::size_t MAX_DEVICE_FIELD_BYTES = 256;
constexpr std::size_t MAX_ANALYTICS_BYTES = 256;

// Passed both when a mail token is stored and when it is taken, so that a verification link does
// not serve to reset a password. Tokens already stored carry these strings, so changing one voids
// the links sent before.
const char* const VERIFY_KIND = "verify";
const char* const RESET_KIND = "reset";

// 256 bits from the OS, as 64 hex digits.
std::string NewToken() { return RandomHex(32); }

// 28 hex digits. The uid becomes a segment of paths such as "users/<uid>/scenes/", so it must not
// hold a slash.
std::string NewUid() { return RandomHex(14); }

std::string Sha256(std::string_view text) { return Sha256Hex(text); }

// Changes ASCII letters and leaves UTF-8 bytes as they are. Signup, sign-in and password reset
// must all pass the address through here, or one typed in another case would miss its account.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A plausible address: one '@' with text on both sides and a dot after it, no spaces or controls.
bool LooksLikeEmail(const std::string& email) {
    if (email.empty() || email.size() > MAX_EMAIL_BYTES) return false;
    for (const char ch : email) {
        const auto c = static_cast<unsigned char>(ch);
        // The cast matters where char is signed: a byte such as 0xC3 would be negative there and
        // pass for a control character. Brackets, quotes and commas have a meaning of their own in
        // mail headers.
        if (c <= 0x20 || c == 0x7F || c == '<' || c == '>' || c == '"' || c == ',') return false;
    }
    const auto at = email.find('@');
    return at != std::string::npos && at > 0 && email.find('@', at + 1) == std::string::npos &&
           email.find('.', at + 2) != std::string::npos && email.back() != '.';
}

// Tabs and line breaks count as controls too. The cast keeps UTF-8 bytes from 0x80 up out of the
// first comparison.
bool HasControl(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7F;
    });
}

// Characters of a UTF-8 text (code points), for the password's minimum length.
std::size_t CodePoints(std::string_view s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) {
        // UTF-8 continuation bytes have the form 10xxxxxx, so the mask turns them into 0x80 and
        // they are skipped: the bytes C3 A9 of "é" count once.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

CloudReply Fail(int status, std::string_view code, std::string_view message) {
    return CloudReply::Failure(status, code, message);
}
CloudReply BadRequest(std::string_view message) { return Fail(400, "bad-request", message); }
CloudReply Unauthenticated() {
    return Fail(401, "unauthenticated", "The session is not valid. Please sign in again.");
}
CloudReply NotFound(std::string_view what) { return Fail(404, "not-found", what); }

CloudReply OkJson(std::string json) {
    CloudReply reply;
    reply.Status = 200;
    reply.Json = std::move(json);
    return reply;
}
CloudReply OkEmpty() { return OkJson("{}"); }

// Runs `build` between the braces of one object, so it must write complete pairs of key and value.
template <typename Build>
std::string MakeJson(Build&& build) {
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.StartObject();
    build(writer);
    writer.EndObject();
    return {buffer.GetString(), buffer.GetSize()};
}

// The length is passed along because a string_view need not end in a null byte.
void Put(Writer& w, const char* key, std::string_view value) {
    w.Key(key);
    w.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
}

void WriteUser(Writer& w, const UserRecord& u) {
    w.StartObject();
    Put(w, "uid", u.Uid);
    Put(w, "email", u.Email);
    Put(w, "displayName", u.DisplayName);
    Put(w, "photoUrl", u.PhotoUrl);
    w.Key("emailVerified");
    w.Bool(u.EmailVerified);
    w.Key("isAnonymous");
    w.Bool(u.Anonymous);
    w.Key("providers");
    w.StartArray();
    // A guest has no password hash and gets an empty list. The hash itself stays out of the reply.
    if (!u.PasswordHash.empty()) w.String("password");
    w.EndArray();
    w.EndObject();
}

// The invariant culture's general date and time, which every device can parse back.
std::string DateChanged(std::int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    // Gives UTC whatever the server's time zone. gmtime_r fills the caller's struct, where gmtime
    // would share one buffer between the threads.
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &tm);
    return text;
}

// Thrown inside StoreBlob's transaction to abandon it, and caught in the same method. It does not
// derive from std::exception, so Handle would not turn it into a reply.
struct QuotaExceeded {};

// ---- the database tree --------------------------------------------------------------------

struct TreeNode {
    // JSON text of a value that is not an object. While it is set, WriteNode ignores Children.
    std::optional<std::string> Leaf;
    std::map<std::string, TreeNode> Children;
};

void WriteNode(Writer& w, const TreeNode& node) {
    if (node.Leaf) {
        // The leaf is JSON text already, so it is copied without quoting or escaping. The type
        // argument only serves the writer's own checks; the leaf may just as well be a number or a
        // string.
        w.RawValue(node.Leaf->data(), node.Leaf->size(), rapidjson::kObjectType);
        return;
    }
    w.StartObject();
    for (const auto& [key, child] : node.Children) {
        w.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
        WriteNode(w, child);
    }
    w.EndObject();
}

// The value at `path` as JSON text, or nullopt when nothing is stored there.
std::optional<std::string> ValueAt(CloudTx& tx, const std::string& path) {
    const auto leaves = tx.ReadTree(path);
    // Objects have no record of their own, just their leaves, so a stored empty object cannot be
    // told from nothing.
    if (leaves.empty()) return std::nullopt;
    TreeNode root;
    for (const auto& [leafPath, value] : leaves) {
        TreeNode* node = &root;
        // Walks the part of the leaf's path below `path`. For path "a/b" and leaf "a/b/c/d", start
        // is 4: "c" is entered, start becomes 6, then "d" takes the value. A leaf stored at `path`
        // itself has the same length, skips the loop and lands on the root.
        std::size_t start = path.size() + 1;
        while (start <= leafPath.size() && leafPath.size() > path.size()) {
            const std::size_t slash = leafPath.find('/', start);
            node = &node->Children[leafPath.substr(start, slash == std::string::npos ? std::string::npos : slash - start)];
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        node->Leaf = value;
    }
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    WriteNode(writer, root);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Stores `value` at `path` leaf by leaf; false with `why` on a key that breaks the path rules.
bool FlattenInto(CloudTx& tx, const std::string& path, const rapidjson::Value& value, std::string& why) {
    // Null stores nothing, and neither does an empty object. After ClearTree, writing either one
    // therefore amounts to a deletion.
    if (value.IsNull()) return true;
    if (!value.IsObject()) {
        // Arrays come here as well: each is kept whole as one leaf, so its elements have no paths
        // of their own.
        tx.PutLeaf(path, ToJson(value));
        return true;
    }
    for (const auto& member : value.GetObject()) {
        const std::string key(member.name.GetString(), member.name.GetStringLength());
        if (!IsValidSegment(key, &why)) {
            why = "The key \"" + key.substr(0, 64) + "\" is not allowed: " + why + ".";
            return false;
        }
        const std::string child = path + "/" + key;
        // Checked on each level, since segments that are valid one by one can still add up to a
        // path that is too long.
        if (child.size() > MAX_PATH_BYTES) {
            why = "A key's path is longer than " + std::to_string(MAX_PATH_BYTES) + " bytes.";
            return false;
        }
        // The depth limit that Body gives the parser also bounds this recursion. After a failure
        // the leaves put so far are still in the transaction, so the caller must abandon it by
        // throwing.
        if (!FlattenInto(tx, child, member.value, why)) return false;
    }
    return true;
}

bool Related(const std::string& a, const std::string& b) {
    const auto below = [](const std::string& top, const std::string& p) {
        // The slash test keeps "a/bc" from counting as below "a/b".
        return p.size() > top.size() && p.compare(0, top.size(), top) == 0 && p[top.size()] == '/';
    };
    // Works in both directions: a subscriber at "a" hears of a change at "a/b/c", and one at
    // "a/b/c" hears when "a" is replaced or deleted.
    return a == b || below(a, b) || below(b, a);
}

// ---- limits -------------------------------------------------------------------------------

class RateLimiter {
public:
    // A token bucket per key. With perSecond 5 and burst 10, a new key may make ten calls at once
    // and then one more every 0.2 seconds; a refused call takes no token. A rate of 0 or less
    // switches the limit off.
    bool Allow(const std::string& key, double perSecond, double burst) {
        if (perSecond <= 0) return true;
        // The steady clock, not the core's: a step of the wall clock would otherwise hand out or
        // withhold tokens.
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        std::lock_guard lock(_mutex);
        // Keeps the map bounded. A forgotten key starts again with a full bucket.
        if (_buckets.size() > 100000) _buckets.clear();
        auto [it, fresh] = _buckets.try_emplace(key, Bucket{burst, now});
        Bucket& b = it->second;
        if (!fresh) {
            b.Tokens = std::min(burst, b.Tokens + (now - b.Last) * perSecond);
            b.Last = now;
        }
        if (b.Tokens < 1) return false;
        b.Tokens -= 1;
        return true;
    }

private:
    struct Bucket {
        double Tokens;
        double Last;
    };
    std::mutex _mutex;
    std::unordered_map<std::string, Bucket> _buckets;
};

// Counts failures per key in a window that starts with the first one. Times are seconds on the
// clock the caller passes, so a test clock governs them too. WaitFor only asks; the caller must
// report each outcome through Failed or Clear.
class FailureThrottle {
public:
    // Seconds to wait before `key` may try again, 0 when it may now.
    std::int64_t WaitFor(const std::string& key, int limit, std::int64_t window, std::int64_t now) {
        std::lock_guard lock(_mutex);
        const auto it = _failures.find(key);
        if (it == _failures.end()) return 0;
        if (now >= it->second.Start + window) {
            _failures.erase(it);
            return 0;
        }
        // With a limit of 5, a window of 300 and five failures since 1000, a call at 1100 gets
        // 1000 + 300 - 1100 = 200 seconds.
        return it->second.Count >= limit ? it->second.Start + window - now : 0;
    }
    void Failed(const std::string& key, std::int64_t window, std::int64_t now) {
        std::lock_guard lock(_mutex);
        if (_failures.size() > 100000) _failures.clear();
        auto& f = _failures[key];
        // A count of 0 marks an entry that operator[] has just made. Further failures leave Start
        // alone, so they raise the count without prolonging the wait.
        if (f.Count == 0 || now >= f.Start + window) f = {0, now};
        ++f.Count;
    }
    void Clear(const std::string& key) {
        std::lock_guard lock(_mutex);
        _failures.erase(key);
    }

private:
    struct Failures {
        int Count = 0;
        std::int64_t Start = 0;
    };
    std::mutex _mutex;
    std::unordered_map<std::string, Failures> _failures;
};

}  // namespace

// ---- the core's state ---------------------------------------------------------------------

struct CloudCore::Impl {
    // Gives access to _store and _settings, which the core's constructor fills before it makes
    // this object.
    CloudCore& Core;
    std::unique_ptr<AccountMailer> Mailer;
    Clock Now;
    BlobFolder Blobs;
    RateLimiter Rates;
    FailureThrottle Throttle;
    std::string DummyHash;  // verified for unknown accounts, so both answers take as long

    // Held by shared pointer, so a delivery under way keeps its subscriber alive while Unsubscribe
    // takes it out of the map.
    struct Subscriber {
        // Held while Handler runs, so calls to one subscriber do not overlap. Recursive because a
        // handler may write to the store and be notified again on the same thread, which would
        // deadlock a plain mutex.
        std::recursive_mutex Calling;
        bool Active = true;
        std::string Uid;
        std::string TokenHash;
        std::string Path;
        std::string Device;  // set for a push-message subscription
        Platform::CloudChannel::ChangeHandler Handler;
    };
    std::mutex SubscribersMutex;
    std::map<Platform::CloudChannel::SubscriptionId, std::shared_ptr<Subscriber>> Subscribers;
    // Starts at 1, so 0 stays free to mean no subscription.
    std::atomic<Platform::CloudChannel::SubscriptionId> NextId{1};

    Impl(CloudCore& core, std::unique_ptr<AccountMailer> mailer, Clock clock, std::filesystem::path blobs)
        : Core(core), Mailer(std::move(mailer)), Now(std::move(clock)), Blobs(std::move(blobs)) {}

    std::int64_t Time() const { return Now(); }

    std::string HashPassword(const std::string& password) const {
        // The 32 hex characters themselves serve as the salt bytes; they are not decoded to 16.
        // The encoded result carries salt and parameters, so nothing else has to be stored.
        const std::string saltHex = RandomHex(16);
        const auto* salt = reinterpret_cast<const unsigned char*>(saltHex.data());
        const auto& s = Core._settings;
        const std::uint32_t kib = std::max(s.Argon2MemoryKiB, MIN_ARGON2_KIB);
        const std::uint32_t passes = std::max(s.Argon2Passes, MIN_ARGON2_PASSES);
        const std::size_t length = argon2_encodedlen(passes, kib, 1, saltHex.size(), 32, Argon2_id);
        std::string encoded(length, '\0');
        const int rc = argon2id_hash_encoded(passes, kib, 1, password.data(), password.size(), salt, saltHex.size(), 32,
                                             encoded.data(), encoded.size());
        // During a request Handle turns this into a 500. From the core's constructor, which makes
        // DummyHash, it reaches whoever builds the core.
        if (rc != ARGON2_OK) throw std::runtime_error(std::string("argon2: ") + argon2_error_message(rc));
        // argon2_encodedlen counts the terminating null, which must not become part of the stored
        // text.
        encoded.resize(std::strlen(encoded.c_str()));
        return encoded;
    }
    static bool VerifyPassword(const std::string& hash, const std::string& password) {
        // Memory, passes and salt are read from the hash itself, so hashes made under earlier
        // settings still verify after a change.
        return argon2id_verify(hash.c_str(), password.data(), password.size()) == ARGON2_OK;
    }

    // The uid of the request's session, or nullopt.
    std::optional<std::string> UserOf(const std::string& token) {
        // NewToken makes 64 characters, so anything beyond 128 is refused before it is hashed or
        // looked up.
        if (token.empty() || token.size() > 128) return std::nullopt;
        std::optional<std::string> uid;
        const std::string hash = Sha256(token);
        Core._store->Read([&](CloudTx& tx) { uid = tx.FindSession(hash, Time()); });
        return uid;
    }

    // Runs inside the caller's write transaction, so a new account and its first session are
    // committed together. The store gets just the hash: the token is in the returned JSON and
    // cannot be recovered later.
    std::string NewSession(CloudTx& tx, const UserRecord& user) {
        const std::string token = NewToken();
        const std::int64_t expires = Time() + Core._settings.SessionLifetimeSeconds;
        tx.AddSession(Sha256(token), user.Uid, expires);
        return MakeJson([&](Writer& w) {
            Put(w, "token", token);
            w.Key("expiresAt");
            w.Int64(expires);
            w.Key("user");
            WriteUser(w, user);
        });
    }

    // The mail of a fresh one-time token; sent by the caller once the token is committed.
    AccountMail PrepareMail(CloudTx& tx, const UserRecord& user, AccountMail::Kind kind) {
        const std::string token = NewToken();
        const bool verify = kind == AccountMail::Kind::Verification;
        tx.AddMailToken(Sha256(token), user.Uid, verify ? VERIFY_KIND : RESET_KIND,
                        Time() + (verify ? Core._settings.VerificationLinkSeconds : Core._settings.ResetLinkSeconds));
        AccountMail mail;
        mail.What = kind;
        mail.To = user.Email;
        if (verify) {
            mail.Subject = "Verify your e-mail address for Kelvo3D";
            // Signup and profile refuse control characters in the display name, so it cannot add
            // lines of its own to the mail.
            mail.Body = "Hello " + user.DisplayName + ",\r\n\r\nplease confirm your e-mail address by opening this link:\r\n" +
                        Core._settings.PublicUrl + "/v1/auth/verify?token=" + token +
                        "\r\n\r\nIf you did not sign up for Kelvo3D, ignore this mail.\r\n";
        } else {
            mail.Subject = "Reset your Kelvo3D password";
            mail.Body = "Hello " + user.DisplayName + ",\r\n\r\nto choose a new password, open this link within an hour:\r\n" +
                        Core._settings.PublicUrl + "/v1/auth/reset?token=" + token +
                        "\r\n\r\nIf you did not ask for this, ignore this mail: your password stays as it is.\r\n";
        }
        return mail;
    }

    // ---- subscriptions ----------------------------------------------------------------------

    void Deliver(const std::shared_ptr<Subscriber>& s, const CloudChange& change) {
        // Active is read under the lock that Unsubscribe takes to clear it, so no call starts once
        // Unsubscribe has returned.
        std::lock_guard calling(s->Calling);
        if (!s->Active) return;
        // Cleared before the call, so Ended stays the last change even when the handler itself
        // sets off another one.
        if (change.What == CloudChange::Kind::Ended) s->Active = false;
        s->Handler(change);
    }

    // Asked at each refresh, because a session can expire without any sign-out that would end the
    // subscription.
    bool StillSignedIn(const Subscriber& s) {
        std::optional<std::string> uid;
        Core._store->Read([&](CloudTx& tx) { uid = tx.FindSession(s.TokenHash, Time()); });
        return uid && *uid == s.Uid;
    }

    // Reads the state as it is now instead of passing on what changed, so the handler gets the
    // whole value at its own path, even when the change was at a leaf below or a parent above. Two
    // quick changes may both deliver the later value.
    void Refresh(const std::shared_ptr<Subscriber>& s) {
        try {
            if (!StillSignedIn(*s)) {
                Deliver(s, {CloudChange::Kind::Ended, s->Path, Unauthenticated().Json});
                return;
            }
            if (!s->Device.empty()) {
                std::vector<std::string> messages;
                // Needs Write because taking the messages changes the store. The handler is called
                // after the transaction, so it may use the store itself.
                Core._store->Write([&](CloudTx& tx) { messages = tx.TakeMessages(s->Device); });
                for (auto& m : messages) Deliver(s, {CloudChange::Kind::Message, s->Path, std::move(m)});
                return;
            }
            std::optional<std::string> value;
            Core._store->Read([&](CloudTx& tx) { value = ValueAt(tx, s->Path); });
            if (value) Deliver(s, {CloudChange::Kind::Value, s->Path, std::move(*value)});
            else Deliver(s, {CloudChange::Kind::Deleted, s->Path, {}});
        } catch (const CloudStoreUnavailable& e) {
            // Logged and not thrown, since no request waits for this result. The subscription
            // stays open and reads again at the next change.
            Platform::Log::Warning(std::string("cloud: a change could not be read: ") + e.what());
        }
    }

    // Collects the subscribers under the lock and refreshes them after releasing it: a handler
    // that subscribes or unsubscribes takes the same mutex, which is not recursive.
    void Changed(const std::string& path) {
        std::vector<std::shared_ptr<Subscriber>> matching;
        {
            std::lock_guard lock(SubscribersMutex);
            for (const auto& [id, s] : Subscribers)
                if (Related(s->Path, path)) matching.push_back(s);
        }
        for (const auto& s : matching) Refresh(s);
    }

    // A token hash ends the subscriptions of that one session; an empty one ends all those of
    // `uid`, as a password reset needs. The ended entries stay in the map, inactive, until Prime
    // or Unsubscribe takes them out.
    void EndSessionSubscriptions(const std::string& tokenHash, const std::string& uid) {
        std::vector<std::shared_ptr<Subscriber>> ending;
        {
            std::lock_guard lock(SubscribersMutex);
            for (const auto& [id, s] : Subscribers)
                if (s->TokenHash == tokenHash || (tokenHash.empty() && s->Uid == uid)) ending.push_back(s);
        }
        for (const auto& s : ending) Deliver(s, {CloudChange::Kind::Ended, s->Path, Unauthenticated().Json});
    }

    // ---- routes -----------------------------------------------------------------------------

    CloudReply Route(const CloudRequest& r);
    CloudReply Auth(const CloudRequest& r, const std::string& action);
    CloudReply Database(const CloudRequest& r, const std::string& uid, const std::string& path);
    CloudReply Files(const CloudRequest& r, const std::string& uid, const std::string& path);
    CloudReply Scenes(const CloudRequest& r, const std::string& uid, const std::string& sceneId);
    CloudReply Functions(const CloudRequest& r, const std::string& uid, const std::string& name);
    CloudReply Messaging(const CloudRequest& r, const std::string& action);
    CloudReply Analytics(const CloudRequest& r, const std::string& action);
    CloudReply StoreBlob(const std::string& uid, const std::string& filePath, const std::string& bytes,
                         const std::function<void(CloudTx&)>& alsoInTransaction, std::string* entryJson);
};

namespace {

std::optional<Json> Body(const CloudRequest& r, const CloudSettings& s, CloudReply& error) {
    std::string why;
    // An empty body counts as {}, so a GET and routes without required fields get through. On
    // failure the reply is left in `error`: 413 when the text is over the size limit, 400 for
    // anything else.
    auto doc = ParseJsonObject(r.Json.empty() ? std::string_view("{}") : std::string_view(r.Json), s.MaxJsonBytes,
                               s.MaxJsonDepth, why);
    if (!doc) error = r.Json.size() > s.MaxJsonBytes ? Fail(413, "too-large", why) : BadRequest(why);
    return doc;
}

// A device's POST (functions, messaging): its body and its "deviceUniqueIdentifier", or false
// with the reply that refuses it.
bool DeviceRequest(const CloudRequest& r, const CloudSettings& s, std::optional<Json>& body,
                   std::optional<std::string>& device, CloudReply& error) {
    if (r.Method != "POST") {
        error = NotFound("This route is called with POST.");
        return false;
    }
    body = Body(r, s, error);
    if (!body) return false;
    device = StringField(*body, "deviceUniqueIdentifier", MAX_DEVICE_FIELD_BYTES);
    if (!device || device->empty() || HasControl(*device)) {
        error = BadRequest("The request needs a \"deviceUniqueIdentifier\".");
        return false;
    }
    return true;
}

// Call it for refused access alone: whatever is not BadPath, Allowed included, comes out as a 403.
CloudReply PathRefused(PathAccess access, const std::string& why) {
    if (access == PathAccess::BadPath) return Fail(400, "bad-path", "The path is not allowed: " + why + ".");
    return Fail(403, "permission-denied", "This path belongs to another user's space.");
}

}  // namespace

CloudReply CloudCore::Impl::Route(const CloudRequest& r) {
    const std::string& p = r.Path;
    auto after = [&](std::string_view prefix) -> std::optional<std::string> {
        // The path must be longer than the prefix, so "/v1/db/" with nothing behind it matches no
        // route and ends as a 404.
        if (p.size() <= prefix.size() || p.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
        return p.substr(prefix.size());
    };
    // These three come before the session check and look at the token themselves. Signup has no
    // session yet, analytics accepts requests without one, and "send" carries the operator's key
    // in its place.
    if (auto action = after("/v1/auth/")) return Auth(r, *action);
    if (auto action = after("/v1/messaging/")) return Messaging(r, *action);
    if (auto action = after("/v1/analytics/")) return Analytics(r, *action);

    const auto uid = UserOf(r.SessionToken);
    if (auto path = after("/v1/db/")) return uid ? Database(r, *uid, *path) : Unauthenticated();
    if (auto path = after("/v1/files/")) return uid ? Files(r, *uid, *path) : Unauthenticated();
    if (auto id = after("/v1/scenes/")) return uid ? Scenes(r, *uid, *id) : Unauthenticated();
    if (auto name = after("/v1/functions/")) return uid ? Functions(r, *uid, *name) : Unauthenticated();
    return NotFound("There is no route " + r.Method + " " + p.substr(0, 128) + ".");
}

// ---- auth ---------------------------------------------------------------------------------

CloudReply CloudCore::Impl::Auth(const CloudRequest& r, const std::string& action) {
    const auto& s = Core._settings;
    CloudReply error;
    auto body = Body(r, s, error);
    if (!body) return error;
    if (r.Method != "POST" && !(r.Method == "GET" && action == "user")) return NotFound("No such account route.");

    if (action == "signup") {
        auto email = StringField(*body, "email", MAX_EMAIL_BYTES);
        auto password = StringField(*body, "password", MAX_PASSWORD_BYTES);
        auto name = StringField(*body, "displayName", MAX_NAME_BYTES);
        if (!email || !LooksLikeEmail(*email)) return BadRequest("The email address is badly formatted.");
        if (!password || CodePoints(*password) < MIN_PASSWORD_CHARS)
            return BadRequest("The password must be 6 characters long or more.");
        if (!name || HasControl(*name)) return BadRequest("The display name is missing or not allowed.");
        UserRecord user;
        user.Uid = NewUid();
        user.Email = Lower(*email);
        user.DisplayName = *name;
        // Argon2 is slow and takes much memory by design, so the hash is made before the
        // transaction opens and does not hold it up.
        user.PasswordHash = HashPassword(*password);
        user.Created = Time();
        std::string session;
        bool taken = false;
        AccountMail mail;
        Core._store->Write([&](CloudTx& tx) {
            // The answer of AddUser decides, not an earlier lookup: two signups for the same
            // address could both pass such a lookup before either is stored.
            if (!tx.AddUser(user)) {
                taken = true;
                return;
            }
            session = NewSession(tx, user);
            mail = PrepareMail(tx, user, AccountMail::Kind::Verification);
        });
        if (taken) return Fail(409, "email-already-in-use", "The email address is already in use by another account.");
        // Sent after the transaction, so no mail carries a token that was rolled back. A failure
        // does not undo the account, as the user can ask for another mail through "verify-email".
        if (!Mailer->Send(mail)) Platform::Log::Warning("cloud: the verification mail of a new account could not be queued");
        return OkJson(session);
    }

    if (action == "signin") {
        auto email = StringField(*body, "email", MAX_EMAIL_BYTES);
        auto password = StringField(*body, "password", MAX_PASSWORD_BYTES);
        if (!email || !password) return BadRequest("The email and password are required.");
        // The prefixes keep accounts and addresses apart in the one throttle. Lower makes
        // spellings that differ in case share a count.
        const std::string account = "account:" + Lower(*email);
        const std::string address = "address:" + r.ClientAddress;
        const std::int64_t now = Time();
        // The longer of the two waits applies. It is checked before the password, so a throttled
        // attempt costs no Argon2 run.
        const std::int64_t wait = std::max(Throttle.WaitFor(account, s.FailuresPerAccount, s.FailureWindowSeconds, now),
                                           Throttle.WaitFor(address, s.FailuresPerAddress, s.FailureWindowSeconds, now));
        if (wait > 0) {
            auto reply = Fail(429, "too-many-attempts",
                              "Too many unsuccessful sign-in attempts. Please try again later.");
            // Inserts before the closing brace: {"a":1} becomes {"a":1,"retryAfter":30}. This
            // relies on the reply being a non-empty object with the brace as its last character.
            reply.Json.insert(reply.Json.size() - 1, ",\"retryAfter\":" + std::to_string(wait));
            return reply;
        }
        std::optional<UserRecord> user;
        Core._store->Read([&](CloudTx& tx) { user = tx.FindUserByEmail(Lower(*email)); });
        const bool known = user && !user->PasswordHash.empty();
        // VerifyPassword must stand left of the &&. The other way round, an unknown account would
        // skip the slow hash, and the quick answer would tell it from a wrong password.
        const bool good = VerifyPassword(known ? user->PasswordHash : DummyHash, *password) && known;
        if (!good) {
            Throttle.Failed(account, s.FailureWindowSeconds, now);
            Throttle.Failed(address, s.FailureWindowSeconds, now);
            return Fail(401, "invalid-credentials", "The email or password is incorrect.");
        }
        // Just the account's failures are forgotten. The address keeps its count, so signing in to
        // one account does not wipe out failed tries on others from the same place.
        Throttle.Clear(account);
        std::string session;
        Core._store->Write([&](CloudTx& tx) { session = NewSession(tx, *user); });
        return OkJson(session);
    }

    if (action == "guest") {
        // A guest gets neither e-mail nor password hash, so "signin" cannot lead back to it: the
        // session token is what holds the account.
        UserRecord user;
        user.Uid = NewUid();
        user.Anonymous = true;
        user.Created = Time();
        std::string session;
        Core._store->Write([&](CloudTx& tx) {
            tx.AddUser(user);
            session = NewSession(tx, user);
        });
        return OkJson(session);
    }

    if (action == "verify-email/confirm" || action == "password-reset/confirm") {
        const bool verify = action == "verify-email/confirm";
        auto token = StringField(*body, "token", 128);
        auto password = StringField(*body, "password", MAX_PASSWORD_BYTES);
        if (!token) return BadRequest("The token is required.");
        if (!verify && (!password || CodePoints(*password) < MIN_PASSWORD_CHARS))
            return BadRequest("The password must be 6 characters long or more.");
        // Hashed ahead of the transaction, as in signup, even though the token may yet prove
        // invalid.
        const std::string hash = verify ? std::string() : HashPassword(*password);
        bool used = false;
        std::string uid;
        Core._store->Write([&](CloudTx& tx) {
            // Taking the token and changing the account share one transaction, so neither happens
            // without the other. A token whose user no longer exists is answered like an invalid
            // one.
            auto owner = tx.TakeMailToken(Sha256(*token), verify ? VERIFY_KIND : RESET_KIND, Time());
            auto user = owner ? tx.FindUser(*owner) : std::nullopt;
            if (!user) return;
            used = true;
            uid = user->Uid;
            if (verify) {
                user->EmailVerified = true;
            } else {
                user->PasswordHash = hash;
                // A reset must also shut out whoever knew the old password.
                tx.RemoveSessionsOf(user->Uid);
            }
            tx.UpdateUser(*user);
        });
        if (!used) return Fail(400, "invalid-token", "This link is not valid any more. Please ask for a new one.");
        // Without this, open subscriptions of the removed sessions would learn of it only at their
        // next change.
        if (!verify) EndSessionSubscriptions({}, uid);
        return OkEmpty();
    }

    if (action == "password-reset") {
        auto email = StringField(*body, "email", MAX_EMAIL_BYTES);
        if (!email || !LooksLikeEmail(*email)) return BadRequest("The email address is badly formatted.");
        std::optional<AccountMail> mail;
        Core._store->Write([&](CloudTx& tx) {
            auto user = tx.FindUserByEmail(Lower(*email));
            // An unknown address or an account without a password gets no mail, and the reply is
            // then the same empty success as for a mail that was sent.
            if (user && !user->PasswordHash.empty()) mail = PrepareMail(tx, *user, AccountMail::Kind::PasswordReset);
        });
        if (mail && !Mailer->Send(*mail)) return Fail(503, "unavailable", "The mail could not be sent. Please try again later.");
        return OkEmpty();
    }

    // The routes below act for the signed-in user.
    const auto uid = UserOf(r.SessionToken);
    if (!uid) return Unauthenticated();

    if (action == "signout") {
        const std::string hash = Sha256(r.SessionToken);
        auto device = StringField(*body, "deviceUniqueIdentifier", MAX_DEVICE_FIELD_BYTES);
        Core._store->Write([&](CloudTx& tx) {
            tx.RemoveSession(hash);
            if (device) tx.RemoveDevice(*uid, *device);
        });
        // Selected by this session's hash, so the user's sessions on other devices keep their
        // subscriptions.
        EndSessionSubscriptions(hash, *uid);
        return OkEmpty();
    }

    std::optional<UserRecord> user;
    if (action == "user" && r.Method == "GET") {
        Core._store->Read([&](CloudTx& tx) { user = tx.FindUser(*uid); });
    } else if (action == "profile") {
        auto name = StringField(*body, "displayName", MAX_NAME_BYTES);
        auto photo = StringField(*body, "photoUrl", MAX_URL_BYTES);
        // StringField gives nullopt for a missing field as well as an unusable one; HasMember
        // tells them apart, so a missing field leaves the stored value alone and an unusable one
        // is refused. An empty photoUrl passes and clears the picture.
        if ((body->HasMember("displayName") && (!name || HasControl(*name))) ||
            (body->HasMember("photoUrl") &&
             (!photo || HasControl(*photo) ||
              (!photo->empty() && !photo->starts_with("https://") && !photo->starts_with("http://")))))
            return BadRequest("The display name or photo address is not allowed.");
        Core._store->Write([&](CloudTx& tx) {
            user = tx.FindUser(*uid);
            if (!user) return;
            if (name) user->DisplayName = *name;
            if (photo) user->PhotoUrl = *photo;
            tx.UpdateUser(*user);
        });
    } else if (action == "verify-email") {
        std::optional<AccountMail> mail;
        Core._store->Write([&](CloudTx& tx) {
            user = tx.FindUser(*uid);
            // A guest or an address verified already gets no mail, but still a success.
            if (user && !user->EmailVerified && !user->Anonymous)
                mail = PrepareMail(tx, *user, AccountMail::Kind::Verification);
        });
        if (mail && !Mailer->Send(*mail)) return Fail(503, "unavailable", "The mail could not be sent. Please try again later.");
        return user ? OkEmpty() : Unauthenticated();
    } else {
        return NotFound("No such account route.");
    }
    // The session was valid, but its user record was not found.
    if (!user) return Unauthenticated();
    return OkJson(MakeJson([&](Writer& w) {
        w.Key("user");
        WriteUser(w, *user);
    }));
}

// ---- database -----------------------------------------------------------------------------

CloudReply CloudCore::Impl::Database(const CloudRequest& r, const std::string& uid, const std::string& path) {
    std::string why;
    const auto access = CheckAccess(uid, path, true, &why);
    if (access != PathAccess::Allowed) return PathRefused(access, why);
    if (r.Method == "GET") {
        std::optional<std::string> value;
        Core._store->Read([&](CloudTx& tx) { value = ValueAt(tx, path); });
        // The value is JSON text already, so it goes in unquoted. A path with nothing stored
        // answers null, not 404.
        return OkJson("{\"value\":" + (value ? *value : std::string("null")) + "}");
    }
    if (r.Method == "DELETE") {
        Core._store->Write([&](CloudTx& tx) {
            tx.ClearTree(path);
            tx.AnnounceChange(path);
        });
        return OkEmpty();
    }
    if (r.Method != "PUT") return NotFound("No such database route.");
    CloudReply error;
    auto body = Body(r, Core._settings, error);
    if (!body) return error;
    const auto it = body->FindMember("value");
    if (!(it != body->MemberEnd())) return BadRequest("The body must hold a \"value\".");
    bool bad = false;
    Core._store->Write([&](CloudTx& tx) {
        // The old tree goes first, so a PUT replaces and does not merge: {"a":1} written over
        // {"b":2} leaves just "a".
        tx.ClearTree(path);
        if (!FlattenInto(tx, path, it->value, why)) {
            bad = true;
            // The old tree is cleared by now, so returning would commit the loss. Throwing
            // abandons the transaction, and Handle sends this text to the client as a 400.
            throw std::invalid_argument(why);
        }
        tx.AnnounceChange(path);
    });
    (void)bad;
    return OkEmpty();
}

// ---- files and scenes ---------------------------------------------------------------------

CloudReply CloudCore::Impl::StoreBlob(const std::string& uid, const std::string& filePath, const std::string& bytes,
                                      const std::function<void(CloudTx&)>& alsoInTransaction, std::string* entry) {
    const auto& s = Core._settings;
    if (static_cast<std::int64_t>(bytes.size()) > s.MaxFileBytes)
        return Fail(413, "too-large", "The file is larger than " + std::to_string(s.MaxFileBytes) + " bytes.");
    // The new version is whole on disk before any record names it: a crash before the switch
    // leaves the old record and its old file; after, the new ones.
    std::string blob;
    switch (Blobs.Write(bytes, blob)) {
        case BlobFolder::WriteResult::Written: break;
        case BlobFolder::WriteResult::DiskFull:
            return Fail(507, "storage-full", "The server's storage is full. Please try again later.");
        case BlobFolder::WriteResult::Failed:
            return Fail(500, "internal", "The file could not be stored.");
    }
    std::optional<FileRecord> old;
    try {
        // Durable because the old blob is deleted right after: if a power cut undid this commit,
        // the old record would come back without its file.
        Core._store->WriteDurably([&](CloudTx& tx) {
            old = tx.PutFile(filePath, uid, {blob, static_cast<std::int64_t>(bytes.size())});
            // Checked after PutFile, so the total has the new size in place of the old. With a
            // quota of 100 and 90 in use, 30 of them by this file, a new size of 35 makes 95 and
            // fits.
            if (tx.BytesOf(uid) > s.QuotaBytes) throw QuotaExceeded{};
            if (alsoInTransaction) alsoInTransaction(tx);
            tx.AnnounceChange(filePath);
        });
    } catch (const QuotaExceeded&) {
        // The abandoned record was the one thing naming this blob, so it would otherwise lie
        // unused until a Sweep.
        Blobs.Remove(blob);
        return Fail(507, "quota-exceeded", "The storage space of this account is full.");
    } catch (...) {
        Blobs.Remove(blob);
        throw;
    }
    if (old) Blobs.Remove(old->Blob);
    if (entry) return OkJson(*entry);
    return OkJson("{\"size\":" + std::to_string(bytes.size()) + "}");
}

CloudReply CloudCore::Impl::Files(const CloudRequest& r, const std::string& uid, const std::string& path) {
    std::string why;
    const auto access = CheckAccess(uid, path, false, &why);
    if (access != PathAccess::Allowed) return PathRefused(access, why);
    if (r.Method == "PUT") return StoreBlob(uid, path, r.Bytes, {}, nullptr);
    if (r.Method == "GET") {
        std::optional<FileRecord> file;
        Core._store->Read([&](CloudTx& tx) { file = tx.FindFile(path); });
        auto bytes = file ? Blobs.Read(file->Blob) : std::nullopt;
        // A record whose blob cannot be read gets the same answer as no record.
        if (!bytes) return NotFound("There is no file at this path.");
        CloudReply reply;
        reply.Status = 200;
        reply.Bytes = std::move(*bytes);
        return reply;
    }
    if (r.Method == "DELETE") {
        std::optional<FileRecord> old;
        // The record goes first, durably, and the blob after it. A crash in between leaves an
        // unnamed blob for Sweep to collect; the other order would leave a record without bytes.
        Core._store->WriteDurably([&](CloudTx& tx) {
            old = tx.RemoveFile(path);
            if (old) tx.AnnounceChange(path);
        });
        if (!old) return NotFound("There is no file at this path.");
        Blobs.Remove(old->Blob);
        return OkEmpty();
    }
    return NotFound("No such file route.");
}

CloudReply CloudCore::Impl::Scenes(const CloudRequest& r, const std::string& uid, const std::string& sceneId) {
    std::string why;
    if (!IsValidSegment(sceneId, &why)) return Fail(400, "bad-path", "The scene id is not allowed: " + why + ".");
    // A scene lives in two places: an index entry in the database tree, which clients can list,
    // and its files under the user's folder. PUT and DELETE must change both in one transaction.
    // The id is pasted into both paths, hence the segment check before.
    const std::string index = "scenes/" + uid + "/" + sceneId;
    const std::string folder = "users/" + uid + "/scenes/" + sceneId + "/";
    if (r.Method == "PUT") {
        CloudReply error;
        // The request carries two parts: the name in its JSON and the archive in its bytes.
        auto body = Body(r, Core._settings, error);
        if (!body) return error;
        auto name = StringField(*body, "name", MAX_SCENE_NAME_BYTES);
        if (!name) return BadRequest("The scene needs a \"name\" of at most 256 bytes.");
        const std::string date = DateChanged(Time());
        std::string entry = MakeJson([&](Writer& w) {
            w.Key("entry");
            w.StartObject();
            Put(w, "id", sceneId);
            Put(w, "name", *name);
            Put(w, "dateChanged", date);
            w.EndObject();
        });
        // The index is written inside StoreBlob's own transaction, so the list entry and the
        // file's record appear together or not at all. Capturing by reference works because
        // StoreBlob runs the function before it returns.
        return StoreBlob(uid, folder + "scene.zip", r.Bytes, [&](CloudTx& tx) {
            tx.ClearTree(index);
            // PutLeaf takes JSON text, so each string goes through ToJson for its quotes and
            // escapes.
            tx.PutLeaf(index + "/dateChanged", ToJson(rapidjson::Value(date.c_str(), static_cast<rapidjson::SizeType>(date.size()))));
            tx.PutLeaf(index + "/id", ToJson(rapidjson::Value(sceneId.c_str(), static_cast<rapidjson::SizeType>(sceneId.size()))));
            tx.PutLeaf(index + "/name", ToJson(rapidjson::Value(name->c_str(), static_cast<rapidjson::SizeType>(name->size()))));
            tx.AnnounceChange(index);
        }, &entry);
    }
    if (r.Method == "DELETE") {
        bool found = false;
        std::vector<FileRecord> removed;
        Core._store->WriteDurably([&](CloudTx& tx) {
            // Read before ClearTree empties it. The scene counts as found when either an index
            // entry or a file was there, so a half that is left alone can still be deleted.
            found = !tx.ReadTree(index).empty();
            for (const char* file : {"scene.zip", "preview.jpg"})
                if (auto old = tx.RemoveFile(folder + file)) {
                    removed.push_back(*old);
                    tx.AnnounceChange(folder + file);
                }
            tx.ClearTree(index);
            tx.AnnounceChange(index);
        });
        // After the commit, for the same reason as in Files: no record may name a blob that is
        // gone.
        for (const auto& f : removed) Blobs.Remove(f.Blob);
        if (!found && removed.empty()) return NotFound("There is no such scene.");
        return OkEmpty();
    }
    return NotFound("No such scene route.");
}

// ---- functions ----------------------------------------------------------------------------

CloudReply CloudCore::Impl::Functions(const CloudRequest& r, const std::string& uid, const std::string& name) {
    CloudReply error;
    std::optional<Json> body;
    std::optional<std::string> device;
    if (!DeviceRequest(r, Core._settings, body, device, error)) return error;

    if (name == "signIn") {
        std::string describedAs;
        for (const char* field : {"deviceName", "deviceModel", "graphicsDeviceName"}) {
            auto value = StringField(*body, field, MAX_DEVICE_FIELD_BYTES);
            if (body->HasMember(field) && !value) return BadRequest(std::string("The field ") + field + " is not allowed.");
            // A missing field still takes its place once something stands before it: "Tablet", no
            // model and "GPU" give "Tablet /  / GPU".
            if (!describedAs.empty()) describedAs += " / ";
            describedAs += value.value_or("");
        }
        const int limit = Core._settings.MaxDevices;
        bool allowed = false;
        const std::string hash = Sha256(r.SessionToken);
        Core._store->Write([&](CloudTx& tx) {
            // A device already on the list may sign in again at the limit. With a limit of 3 and
            // three devices stored, each of those passes and a fourth is refused.
            allowed = tx.HasDevice(uid, *device) || tx.CountDevices(uid) < limit;
            if (allowed) tx.AddDevice(uid, *device, describedAs, Time());
            // A refused device must not keep the session it asked with.
            else tx.RemoveSession(hash);
        });
        // The session is removed by now, so its subscriptions end too. The refusal itself is an
        // ordinary 200 reply with "canSignIn" false and a text to show.
        if (!allowed) EndSessionSubscriptions(hash, uid);
        const std::string message =
            allowed ? std::string()
                    : "This account is already signed in on " + std::to_string(limit) +
                          " devices. Sign out on one of them to sign in here.";
        return OkJson(MakeJson([&](Writer& w) {
            w.Key("canSignIn");
            w.Bool(allowed);
            Put(w, "message", message);
        }));
    }
    if (name == "signOut") {
        bool removed = false;
        // Frees the device's place in the limit and leaves the session alone; ending that is the
        // job of the "signout" account route.
        Core._store->Write([&](CloudTx& tx) { removed = tx.RemoveDevice(uid, *device); });
        return OkJson(MakeJson([&](Writer& w) {
            Put(w, "message", removed ? "The device has been signed out." : "The device was not signed in.");
        }));
    }
    return NotFound("There is no function \"" + name.substr(0, 64) + "\".");
}

// ---- messaging and analytics --------------------------------------------------------------

CloudReply CloudCore::Impl::Messaging(const CloudRequest& r, const std::string& action) {
    CloudReply error;
    std::optional<Json> body;
    std::optional<std::string> device;
    if (!DeviceRequest(r, Core._settings, body, device, error)) return error;
    if (action == "register") {
        const auto uid = UserOf(r.SessionToken);
        if (!uid) return Unauthenticated();
        // Computed from user and device, so registering again gives the same token and nothing has
        // to be stored.
        return OkJson(MakeJson([&](Writer& w) { Put(w, "registrationToken", Sha256("registration:" + *uid + ":" + *device)); }));
    }
    if (action == "send") {
        // The operator's key arrives in the field that holds a session token elsewhere. Without a
        // configured key the route is closed; an empty token would otherwise match an empty key.
        const std::string& key = Core._settings.AdminKey;
        // Compared by hash so the time taken says nothing about the key.
        if (key.empty() || Sha256(r.SessionToken) != Sha256(key))
            return Fail(403, "permission-denied", "Sending messages needs the operator's key.");
        const auto it = body->FindMember("message");
        if (!(it != body->MemberEnd()) || !it->value.IsObject()) return BadRequest("The body needs a \"message\" object.");
        const std::string message = ToJson(it->value);
        // Must have the form Subscribe recognises by its "messages/" prefix. The announcement
        // makes Refresh take the message for a listening device; with none listening it waits in
        // the store until a later Prime.
        const std::string path = "messages/" + *device;
        Core._store->Write([&](CloudTx& tx) {
            tx.AddMessage(*device, message, Time());
            tx.AnnounceChange(path);
        });
        return OkEmpty();
    }
    return NotFound("No such messaging route.");
}

CloudReply CloudCore::Impl::Analytics(const CloudRequest& r, const std::string& action) {
    if (r.Method != "POST") return NotFound("No such analytics route.");
    CloudReply error;
    auto body = Body(r, Core._settings, error);
    if (!body) return error;
    // The session is optional here: a missing or expired one leaves the uid empty, and the event
    // is recorded without a user instead of being refused.
    const std::string uid = r.SessionToken.empty() ? std::string() : UserOf(r.SessionToken).value_or("");
    const std::string installation = StringField(*body, "installation", 128).value_or("");
    if (action == "event") {
        auto name = StringField(*body, "name", 64);
        if (!name || name->empty() || HasControl(*name)) return BadRequest("The event needs a \"name\" of at most 64 bytes.");
        Core._store->Write([&](CloudTx& tx) { tx.AddAnalyticsEvent(uid, installation, *name, Time()); });
        return OkEmpty();
    }
    if (action == "property") {
        auto key = StringField(*body, "key", 64);
        auto value = StringField(*body, "value", MAX_ANALYTICS_BYTES);
        if (!key || key->empty() || !value || HasControl(*key))
            return BadRequest("The property needs a \"key\" and a string \"value\".");
        Core._store->Write([&](CloudTx& tx) { tx.SetAnalyticsProperty(uid, installation, *key, *value, Time()); });
        return OkEmpty();
    }
    return NotFound("No such analytics route.");
}

// ---- the core -----------------------------------------------------------------------------

CloudCore::CloudCore(std::unique_ptr<CloudStore> store, std::filesystem::path blobFolder, CloudSettings settings,
                     std::unique_ptr<AccountMailer> mailer, Clock clock)
    : _store(std::move(store)), _settings(std::move(settings)) {
    if (!clock)
        clock = [] {
            return static_cast<std::int64_t>(
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
        };
    // The mailer gets a copy of the clock, so this must come after the default is filled in and
    // before the next line moves the clock away.
    if (!mailer) mailer = MakeOutboxMailer(*_store, clock);
    _impl = std::make_unique<Impl>(*this, std::move(mailer), std::move(clock), std::move(blobFolder));
    // Made with the same settings as real hashes, so checking against it costs the same work. The
    // password behind it is random and dropped at once.
    _impl->DummyHash = _impl->HashPassword(NewToken());
    try {
        std::vector<std::string> named;
        // If this read fails, the sweep must be skipped: with an empty list, Sweep would take each
        // old blob for a leftover and delete it. The core starts without the sweep then.
        _store->Read([&](CloudTx& tx) { named = tx.AllBlobs(); });
        _impl->Blobs.Sweep(named);
    } catch (const CloudStoreUnavailable& e) {
        Platform::Log::Warning(std::string("cloud: blobs not swept: ") + e.what());
    }
    // Registered last, once the Impl is complete, because a change may call it right away.
    _store->OnChange([impl = _impl.get()](const std::string& path) { impl->Changed(path); });
}

// The callback holds a bare pointer to the Impl, so it is unhooked before the members are
// destroyed.
CloudCore::~CloudCore() { _store->OnChange({}); }

CloudReply CloudCore::Handle(const CloudRequest& request) {
    // Comes before any parsing or store access, so a refused request costs next to nothing.
    if (!_impl->Rates.Allow("address:" + request.ClientAddress, _settings.RequestsPerSecond, _settings.RequestBurst))
        return Fail(429, "rate-limited", "Too many requests. Please slow down.");
    try {
        return _impl->Route(request);
    } catch (const CloudStoreUnavailable& e) {
        Platform::Log::Error(std::string("cloud: ") + e.what());
        return Fail(503, "unavailable", "The cloud database cannot be reached. Please try again later.");
    } catch (const std::invalid_argument& e) {
        // The exception's text goes to the client, so inside a route throw invalid_argument only
        // with wording meant for the user.
        return BadRequest(e.what());
    } catch (const std::exception& e) {
        Platform::Log::Error(std::string("cloud: ") + request.Method + " failed: " + e.what());
        // The client gets a fixed text; the details went to the log.
        return Fail(500, "internal", "The request could not be completed.");
    }
}

CloudReply CloudCore::Health() {
    try {
        // Reading the schema version doubles as the test that the database answers.
        const int version = _store->SchemaVersion();
        return OkJson("{\"status\":\"ok\",\"schemaVersion\":" + std::to_string(version) + "}");
    } catch (const std::exception&) {
        return Fail(503, "unavailable", "The cloud database cannot be reached.");
    }
}

Platform::CloudChannel::SubscriptionId CloudCore::Subscribe(std::string path, const std::string& sessionToken,
                                                            Platform::CloudChannel::ChangeHandler handler) {
    // Returns an id even when the subscription is refused or the store is down: the caller learns
    // of it through the handler, at Prime.
    auto s = std::make_shared<Impl::Subscriber>();
    s->Path = std::move(path);
    s->TokenHash = Sha256(sessionToken);
    s->Handler = std::move(handler);
    CloudReply refusal;
    try {
        const auto uid = _impl->UserOf(sessionToken);
        std::string why;
        if (!uid) {
            refusal = Unauthenticated();
        } else if (s->Path.starts_with("messages/")) {
            // 9 is the length of "messages/"; the rest is the device.
            s->Device = s->Path.substr(9);
            std::vector<std::string> owners;
            // An invalid device name leaves `owners` empty and so ends in the same refusal as a
            // device of someone else. A device gets its owner through the "signIn" function.
            if (IsValidSegment(s->Device, &why)) _store->Read([&](CloudTx& tx) { owners = tx.OwnersOfDevice(s->Device); });
            if (std::find(owners.begin(), owners.end(), *uid) == owners.end())
                refusal = Fail(403, "permission-denied", "This device is not registered by this user.");
        } else if (const auto access = CheckAccess(*uid, s->Path, true, &why); access != PathAccess::Allowed) {
            refusal = PathRefused(access, why);
        }
        // Refresh compares this with the session's user at each change.
        if (uid) s->Uid = *uid;
    } catch (const CloudStoreUnavailable&) {
        refusal = Fail(503, "unavailable", "The cloud database cannot be reached.");
    }
    const auto id = _impl->NextId++;
    // An empty Json means that no check above set a refusal.
    if (!refusal.Json.empty()) {
        s->Active = false;
        // Delivered at Prime, on the caller's chosen thread, like any first call.
        s->Handler = [handler = std::move(s->Handler), change = CloudChange{CloudChange::Kind::Ended, s->Path, refusal.Json}](
                         const CloudChange&) { handler(change); };
    }
    std::lock_guard lock(_impl->SubscribersMutex);
    // From here on Changed can find the entry, so a change may reach the handler even before
    // Prime.
    _impl->Subscribers[id] = std::move(s);
    return id;
}

void CloudCore::Prime(Platform::CloudChannel::SubscriptionId id) {
    std::shared_ptr<Impl::Subscriber> s;
    {
        std::lock_guard lock(_impl->SubscribersMutex);
        const auto it = _impl->Subscribers.find(id);
        if (it == _impl->Subscribers.end()) return;
        s = it->second;
        // A refused subscription leaves the map at its first Prime, so a second call finds nothing
        // and the refusal is told once.
        if (!s->Active) _impl->Subscribers.erase(it);
    }
    if (!s->Active) {
        std::lock_guard calling(s->Calling);
        // For a refused subscription this is the wrapper made in Subscribe, which ignores the
        // argument and passes on the refusal it holds.
        if (s->Handler) s->Handler({});
        s->Handler = nullptr;
        return;
    }
    // The first value takes the same way as later changes, session check included. For a device,
    // this also fetches the messages that waited.
    _impl->Refresh(s);
}

void CloudCore::Unsubscribe(Platform::CloudChannel::SubscriptionId id) {
    std::shared_ptr<Impl::Subscriber> s;
    {
        std::lock_guard lock(_impl->SubscribersMutex);
        const auto it = _impl->Subscribers.find(id);
        if (it == _impl->Subscribers.end()) return;
        s = it->second;
        // Out of the map first, so Changed no longer picks it up. A Changed that has copied the
        // pointer already is stopped by Active below.
        _impl->Subscribers.erase(it);
    }
    // Waits for a handler running on another thread, so the caller must not hold a lock that the
    // handler needs. Afterwards the handler and whatever it captured can be let go.
    std::lock_guard calling(s->Calling);
    s->Active = false;
    s->Handler = nullptr;
}

}  // namespace Kelvo3D::Cloud
