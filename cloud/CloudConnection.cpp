#include "cloud/CloudConnection.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#include "platform/host/Host.h"
#include "platform/tasks/Awaitables.h"

namespace Kelvo3D::Cloud {
namespace {

using Platform::CloudReply;
using Platform::CloudRequest;

// The way from the channel's threads into the frame. Closed before the host's scheduler goes, so
// a late completion finds a closed door instead of a destroyed scheduler.
class FrameDoor {
public:
    // `holding`: answers wait for Release, so that they reach the frame after their call however
    // fast the backend's thread was: a run on a stepped clock then takes the same frames each time.
    FrameDoor(Platform::FrameScheduler* scheduler, bool holding) : _scheduler(scheduler), _holding(holding) {}
    void Post(std::function<void()> work) {
        std::lock_guard lock(_mutex);
        if (!_scheduler) return;
        if (_holding) _held.push_back(std::move(work));
        else _scheduler->Post(std::move(work));
    }
    void Release() {
        std::lock_guard lock(_mutex);
        if (_scheduler)
            for (auto& work : _held) _scheduler->Post(std::move(work));
        _held.clear();
    }
    void Close() {
        std::lock_guard lock(_mutex);
        _scheduler = nullptr;
        _held.clear();
    }

private:
    std::mutex _mutex;
    Platform::FrameScheduler* _scheduler;
    const bool _holding;
    std::vector<std::function<void()>> _held;
};

// Handlers of live subscriptions, looked up on the frame thread when a change arrives, so that a
// change posted just before Unsubscribe is dropped rather than delivered late.
struct Subscriptions {
    std::map<Platform::CloudChannel::SubscriptionId, std::shared_ptr<CloudConnection::ChangeHandler>> Handlers;
};

// Calls whose answer has not been handed to the frame yet.
class InFlight {
public:
    void Begin() {
        std::lock_guard lock(_mutex);
        ++_count;
    }
    void End() {
        {
            std::lock_guard lock(_mutex);
            --_count;
        }
        _idle.notify_all();
    }
    void WaitIdle(double seconds) {
        std::unique_lock lock(_mutex);
        _idle.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return _count == 0; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _idle;
    int _count = 0;
};

struct ConnectionState {
    std::shared_ptr<Platform::CloudChannel> Channel;
    std::shared_ptr<InFlight> Flight = std::make_shared<InFlight>();
    bool Lockstep = false;
    bool HookAdded = false;
    std::shared_ptr<FrameDoor> Door;
    std::shared_ptr<Subscriptions> Live = std::make_shared<Subscriptions>();

    ~ConnectionState() { Close(); }
    void Close() {
        if (Door) Door->Close();
        if (Channel)
            for (const auto& [id, handler] : Live->Handlers) Channel->Unsubscribe(id);
        Live->Handlers.clear();
        // The channel answers its pending calls with "cancelled"; the door drops them.
        Channel.reset();
        Door.reset();
    }
};

ConnectionState& State() { return Platform::Host::Current().State<ConnectionState>(); }

struct PendingReply {
    bool Done = false;
    CloudReply Reply;
};

}  // namespace

void CloudConnection::Connect(std::shared_ptr<Platform::CloudChannel> channel, bool lockstep) {
    ConnectionState& state = State();
    state.Close();
    state.Lockstep = false;
    if (!channel) return;
    state.Channel = std::move(channel);
    state.Lockstep = lockstep;
    if (lockstep && !state.HookAdded) {
        state.HookAdded = true;
        Platform::Host* host = &Platform::Host::Current();
        // Input hooks run before the frame's continuations, which then take the answers.
        host->AddInputHook([host] {
            ConnectionState& current = host->State<ConnectionState>();
            if (!current.Lockstep) return;
            current.Flight->WaitIdle(LOCKSTEP_WAIT_SECONDS);
            if (current.Door) current.Door->Release();
        });
    }
    state.Door = std::make_shared<FrameDoor>(&Platform::Host::Current().Scheduler(), lockstep);
}

bool CloudConnection::IsConnected() {
    Platform::Host* host = Platform::Host::TryCurrent();
    return host && host->State<ConnectionState>().Channel != nullptr;
}

Platform::Task<CloudReply> CloudConnection::Call(CloudRequest request, Platform::CancellationToken cancellation) {
    ConnectionState& state = State();
    if (!state.Channel)
        co_return CloudReply::Failure(0, "not-initialized", "The cloud backend is not initialised.");
    auto pending = std::make_shared<PendingReply>();
    std::shared_ptr<FrameDoor> door = state.Door;
    std::shared_ptr<InFlight> flight = state.Flight;
    flight->Begin();
    state.Channel->Call(std::move(request), [pending, door, flight](CloudReply reply) {
        door->Post([pending, reply = std::move(reply)]() mutable {
            pending->Reply = std::move(reply);
            pending->Done = true;
        });
        flight->End();
    });
    auto answered = Platform::WaitUntil([pending] { return pending->Done; }, cancellation);
    co_await answered;
    co_return std::move(pending->Reply);
}

void CloudConnection::Send(CloudRequest request) {
    ConnectionState& state = State();
    if (state.Channel) state.Channel->Call(std::move(request), [](CloudReply) {});
}

Platform::CloudChannel::SubscriptionId CloudConnection::Subscribe(std::string path, std::string sessionToken,
                                                                  ChangeHandler handler) {
    ConnectionState& state = State();
    if (!state.Channel) return 0;
    auto shared = std::make_shared<ChangeHandler>(std::move(handler));
    std::weak_ptr<Subscriptions> live = state.Live;
    std::shared_ptr<FrameDoor> door = state.Door;
    // The id is known only once Subscribe returns, and the first change may come before that.
    auto id = std::make_shared<std::atomic<Platform::CloudChannel::SubscriptionId>>(0);
    const auto subscribed = state.Channel->Subscribe(
        std::move(path), std::move(sessionToken), [door, live, id, shared](const Platform::CloudChange& change) {
            door->Post([live, id, shared, change] {
                auto subscriptions = live.lock();
                if (!subscriptions || !subscriptions->Handlers.contains(id->load())) return;
                (*shared)(change);
            });
        });
    id->store(subscribed);
    state.Live->Handlers[subscribed] = shared;
    return subscribed;
}

void CloudConnection::Unsubscribe(Platform::CloudChannel::SubscriptionId id) {
    Platform::Host* host = Platform::Host::TryCurrent();
    if (!host || id == 0) return;
    ConnectionState& state = host->State<ConnectionState>();
    if (state.Live->Handlers.erase(id) && state.Channel) state.Channel->Unsubscribe(id);
}

CloudRequest CloudConnection::Request(std::string method, std::string path, std::string token, std::string json,
                                      std::string bytes) {
    CloudRequest request;
    request.Method = std::move(method);
    request.Path = std::move(path);
    request.SessionToken = std::move(token);
    request.Json = std::move(json);
    request.Bytes = std::move(bytes);
    return request;
}

std::string CloudConnection::Describe(std::string_view operation, const CloudReply& reply) {
    std::string message = reply.ErrorMessage();
    if (message.empty()) message = "status " + std::to_string(reply.Status);
    return std::string(operation) + " failed: " + message + " (" + reply.ErrorCode() + ")";
}

}  // namespace Kelvo3D::Cloud
