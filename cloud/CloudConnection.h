#pragma once
// The app's one way to its cloud backend once start-up has connected it: requests as awaitable
// tasks on the frame thread, and change subscriptions whose handlers run on the frame thread.
//
// The channel's completions arrive on its own threads; they are handed to the frame through
// FrameScheduler::Post and waited for with a completion flag polled once per frame, so nothing of
// the cloud client ever runs off the frame thread. Without a connected channel (the dependency
// check failed, or start-up never ran) every call answers at once with a failed reply whose
// error is "not-initialized": callers take their ordinary failure path, never a null handle.
//
// State belongs to the current host; a new host starts disconnected.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/CloudChannel.h"
#include "platform/tasks/Cancellation.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::Cloud {

class CloudConnection {
public:
    using ChangeHandler = std::function<void(const Platform::CloudChange&)>;

    // Makes `channel` the connection of the current host (null disconnects). Frame thread only.
    // `lockstep` (a backend in this process, answering in milliseconds): each frame begins only
    // once every call in flight has been answered (at most LOCKSTEP_WAIT_SECONDS), so a run
    // takes the same frames whatever the threads do: scripted runs repeat exactly.
    static constexpr double LOCKSTEP_WAIT_SECONDS = 5.0;
    static void Connect(std::shared_ptr<Platform::CloudChannel> channel, bool lockstep = false);
    static void Disconnect() { Connect(nullptr); }
    static bool IsConnected();

    // Never throws for a backend failure: a failed reply (status 0 when no answer came).
    // A cancelled `cancellation` ends the wait with OperationCanceledError; the request itself
    // runs on and its answer is dropped.
    static Platform::Task<Platform::CloudReply> Call(Platform::CloudRequest request,
                                                     Platform::CancellationToken cancellation = {});
    // Starts the request and lets its answer go (analytics); nothing waits for it.
    static void Send(Platform::CloudRequest request);

    // 0 when not connected. `handler` runs on the frame thread, never after Unsubscribe.
    static Platform::CloudChannel::SubscriptionId Subscribe(std::string path, std::string sessionToken,
                                                            ChangeHandler handler);
    static void Unsubscribe(Platform::CloudChannel::SubscriptionId id);

    // A request in the form the channel takes.
    static Platform::CloudRequest Request(std::string method, std::string path, std::string token = {},
                                          std::string json = {}, std::string bytes = {});
    // "operation failed: message (code)" for a log line.
    static std::string Describe(std::string_view operation, const Platform::CloudReply& reply);
};

}  // namespace Kelvo3D::Cloud
