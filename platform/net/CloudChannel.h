#pragma once
// How the app reaches its cloud backend: one call (method, path, session token, a JSON body
// and/or raw bytes) answered by one reply (status, JSON or bytes), and change subscriptions
// (a database path, or a device's push messages) fed over one long-lived connection.
//
// Transport-neutral on purpose: the same requests go to the in-process core (the embedded
// backend, services/cloud) or over HTTP to kelvo-cloud (HttpCloudChannel), so the cloud client
// is written once. Routes, bodies, errors and access rules are in docs/cloud-api.md.
//
// Threads: completions and change handlers run on a background thread of the channel, never on
// the frame thread; a client hands them over to the frame thread itself. A completion is called
// exactly once for every Call, also when the backend is unreachable (status 0) or the channel
// is destroyed first (status 0, error "cancelled"). A change handler is never called after
// Unsubscribe has returned.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Kelvo3D::Platform {

struct CloudRequest {
    std::string Method;        // "GET", "PUT", "POST" or "DELETE"
    std::string Path;          // a route of docs/cloud-api.md, e.g. "/v1/db/scenes/<uid>/<sceneId>"
    std::string SessionToken;  // empty for the routes that need no user
    std::string Json;          // a JSON body, or empty
    std::string Bytes;         // raw bytes (a file's content), or empty; may go with Json
    // Who asked, for throttling: filled in by the serving face (the peer's address over HTTP,
    // "local" in process). A client leaves it empty; anything it sets is overwritten.
    std::string ClientAddress;
};

struct CloudReply {
    // An HTTP status; 0 when no answer came (unreachable, timed out, cancelled).
    int Status = 0;
    // JSON text of the answer; on every failure {"error": "<code>", "message": "<text>"}.
    std::string Json;
    // Raw bytes (a downloaded file); Json is empty then.
    std::string Bytes;

    bool Ok() const { return Status >= 200 && Status < 300; }
    // The "error" code of a failed reply ("unreachable" when Status is 0), empty on success.
    std::string ErrorCode() const;
    // The "message" of a failed reply, meant for logs and dialogs; empty on success.
    std::string ErrorMessage() const;

    static CloudReply Failure(int status, std::string_view code, std::string_view message);
};

// What a change subscription delivers.
struct CloudChange {
    enum class Kind {
        Value,    // Json holds the new value at Path (an object, string, number or bool)
        Deleted,  // nothing is stored at Path any more
        Message,  // Json holds one push message (docs/cloud-api.md, "Push messages")
        Ended,    // the subscription was ended by the backend (signed out, token expired); no more calls
    };
    Kind What = Kind::Value;
    std::string Path;
    std::string Json;
};

class CloudChannel {
public:
    using Completion = std::function<void(CloudReply)>;
    using ChangeHandler = std::function<void(const CloudChange&)>;
    using SubscriptionId = std::uint64_t;

    virtual ~CloudChannel() = default;

    // Starts the request and returns at once; `done` runs once on a background thread.
    virtual void Call(CloudRequest request, Completion done) = 0;

    // Watches `path` ("users/<uid>/…", "scenes/<uid>/…", or "messages/<deviceId>" for push
    // messages of a registered device) as the user of `sessionToken`. The current value (or
    // Deleted) arrives first, then one call per change. A refused subscription (no right, bad
    // path) is answered by a single Ended change whose Json is the error body. Returns an id
    // for Unsubscribe; never 0.
    virtual SubscriptionId Subscribe(std::string path, std::string sessionToken, ChangeHandler handler) = 0;
    virtual void Unsubscribe(SubscriptionId id) = 0;
};

// The channel to a kelvo-cloud at `address` ("http://127.0.0.1:8470" or "https://host:port"):
// keep-alive connections, TLS with peer verification for https (`caFile` names a CA bundle to
// trust instead of the system's, for a private certificate). Throws std::invalid_argument on an
// address it cannot use.
struct HttpCloudChannelOptions {
    std::string Address;
    std::string CaFile;
    int ConnectTimeoutMs = 3000;
    int ReadTimeoutMs = 15000;
    // Threads that carry calls; each holds one keep-alive connection.
    int Workers = 4;
};
std::unique_ptr<CloudChannel> MakeHttpCloudChannel(const HttpCloudChannelOptions& options);

}  // namespace Kelvo3D::Platform
