#pragma once
// Event<Args...>: a multicast callback. Listeners subscribe a handler and get a Subscription id
// back (or a ScopedSubscription that unsubscribes when it goes away); Raise() calls the handlers
// in the order they subscribed.
//
// Raising is safe against what handlers do meanwhile:
// - a handler unsubscribed during a raise (itself or another) is not called from then on;
// - a handler subscribed during a raise is first called by the next raise;
// - a handler may raise the same event again (re-entrant raises each see the handlers that were
//   subscribed when they started);
// - a handler may destroy the event itself: the raise stops after that handler returns.
// A handler's exception leaves Raise() at once; the event stays usable.
//
// Raising with no listener does nothing; HasListeners() lets a caller skip building arguments.
// Not thread-safe: events belong to the frame thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Kelvo3D::Platform {

// Identifies one subscription of one event. The default value is no subscription.
struct Subscription {
    uint64_t Id = 0;

    explicit operator bool() const { return Id != 0; }
    friend bool operator==(Subscription, Subscription) = default;
};

namespace Detail {

// What a ScopedSubscription needs of an event, without knowing its arguments.
class EventStateBase {
public:
    virtual ~EventStateBase() = default;
    virtual bool Unsubscribe(Subscription subscription) = 0;
};

}  // namespace Detail

// Unsubscribes on destruction, also when the event went first (it only holds a weak reference).
class ScopedSubscription {
public:
    ScopedSubscription() = default;
    ScopedSubscription(std::weak_ptr<Detail::EventStateBase> event, Subscription subscription)
        : _event(std::move(event)), _subscription(subscription) {}
    ScopedSubscription(ScopedSubscription&& other) noexcept
        : _event(std::move(other._event)), _subscription(std::exchange(other._subscription, {})) {}
    ScopedSubscription& operator=(ScopedSubscription&& other) noexcept {
        if (this != &other) {
            Reset();
            _event = std::move(other._event);
            _subscription = std::exchange(other._subscription, {});
        }
        return *this;
    }
    ScopedSubscription(const ScopedSubscription&) = delete;
    ScopedSubscription& operator=(const ScopedSubscription&) = delete;
    ~ScopedSubscription() { Reset(); }

    // Unsubscribes now.
    void Reset() {
        if (auto event = _event.lock(); event && _subscription) event->Unsubscribe(_subscription);
        _event.reset();
        _subscription = {};
    }
    // Keeps the handler subscribed for the event's lifetime and hands back its id.
    Subscription Release() {
        _event.reset();
        return std::exchange(_subscription, {});
    }
    Subscription Get() const { return _subscription; }
    explicit operator bool() const { return static_cast<bool>(_subscription); }

private:
    std::weak_ptr<Detail::EventStateBase> _event;
    Subscription _subscription;
};

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() : _state(std::make_shared<State>()) {}
    ~Event() {
        if (_state) _state->Alive = false;
    }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    // Subscriptions (and scoped ones) move with the event.
    Event(Event&& other) noexcept : _state(std::exchange(other._state, std::make_shared<State>())) {}
    Event& operator=(Event&& other) noexcept {
        if (this != &other) {
            _state->Alive = false;
            _state = std::exchange(other._state, std::make_shared<State>());
        }
        return *this;
    }

    // An empty handler is not subscribed and yields the empty Subscription.
    Subscription Subscribe(Handler handler) {
        if (!handler) return {};
        Subscription subscription{++_state->LastId};
        _state->Entries.push_back({subscription, std::make_shared<Handler>(std::move(handler))});
        ++_state->Listeners;
        return subscription;
    }
    [[nodiscard]] ScopedSubscription SubscribeScoped(Handler handler) {
        Subscription subscription = Subscribe(std::move(handler));
        return ScopedSubscription(std::weak_ptr<Detail::EventStateBase>(_state), subscription);
    }

    // False when the subscription is not (or no longer) subscribed to this event.
    bool Unsubscribe(Subscription subscription) { return _state->Unsubscribe(subscription); }
    void RemoveAllListeners() { _state->RemoveAll(); }

    bool HasListeners() const { return _state->Listeners != 0; }
    std::size_t ListenerCount() const { return _state->Listeners; }

    void Raise(const Args&... args) {
        if (_state->Listeners == 0) return;
        // Held so that a handler may destroy this event while we walk its handlers.
        std::shared_ptr<State> state = _state;
        RaiseScope scope(*state);
        const std::size_t count = state->Entries.size();
        for (std::size_t i = 0; i < count && state->Alive; ++i) {
            if (!state->Entries[i].Callback) continue;
            // A copy: the handler may subscribe others, moving the entries, or unsubscribe itself.
            std::shared_ptr<Handler> handler = state->Entries[i].Callback;
            (*handler)(args...);
        }
    }

private:
    struct Entry {
        Subscription Id;
        std::shared_ptr<Handler> Callback;  // null once unsubscribed during a raise
    };

    struct State final : Detail::EventStateBase {
        std::vector<Entry> Entries;
        std::size_t Listeners = 0;
        uint64_t LastId = 0;
        int Raising = 0;
        bool Alive = true;

        bool Unsubscribe(Subscription subscription) override {
            if (!subscription) return false;
            for (auto it = Entries.begin(); it != Entries.end(); ++it) {
                if (it->Id != subscription || !it->Callback) continue;
                --Listeners;
                // While raising, entries keep their places so that the raise's indices stay right.
                if (Raising > 0) {
                    it->Callback.reset();
                } else {
                    Entries.erase(it);
                }
                return true;
            }
            return false;
        }
        void RemoveAll() {
            Listeners = 0;
            if (Raising > 0) {
                for (auto& entry : Entries) entry.Callback.reset();
            } else {
                Entries.clear();
            }
        }
        void Compact() {
            std::erase_if(Entries, [](const Entry& entry) { return !entry.Callback; });
        }
    };

    class RaiseScope {
    public:
        explicit RaiseScope(State& state) : _state(state) { ++_state.Raising; }
        ~RaiseScope() {
            if (--_state.Raising == 0) _state.Compact();
        }
        RaiseScope(const RaiseScope&) = delete;
        RaiseScope& operator=(const RaiseScope&) = delete;

    private:
        State& _state;
    };

    std::shared_ptr<State> _state;
};

}  // namespace Kelvo3D::Platform
