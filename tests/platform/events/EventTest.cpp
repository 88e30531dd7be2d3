/*
 * Pins down how Event behaves when its list of handlers changes while a raise is running: handlers
 * unsubscribe, subscribe, raise again, throw or destroy the event itself. Handlers write to a
 * local list or counter, which the test compares with the expected calls after the raises. Plain
 * subscriptions last until they are removed, while a ScopedSubscription removes its handler when
 * it is destroyed.
 */
#include "platform/events/Event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kelvo3D::Platform {
namespace {

using ::testing::ElementsAre;

TEST(EventTest, RaiseCallsHandlersInSubscriptionOrderAndNothingWithoutListeners) {
    Event<int, const std::string&> onAction;
    onAction.Raise(1, "nobody listens");
    EXPECT_FALSE(onAction.HasListeners());

    std::vector<std::string> calls;
    // The returned Subscription is dropped on purpose: the handler stays subscribed, as "a3y"
    // shows at the end.
    onAction.Subscribe([&](int n, const std::string& s) { calls.push_back("a" + std::to_string(n) + s); });
    Subscription b = onAction.Subscribe(
        [&](int n, const std::string& s) { calls.push_back("b" + std::to_string(n) + s); });
    EXPECT_EQ(onAction.ListenerCount(), 2u);
    onAction.Raise(2, "x");
    EXPECT_TRUE(onAction.Unsubscribe(b));
    // The result tells whether something was removed, so a repeated removal and a default
    // Subscription both give false.
    EXPECT_FALSE(onAction.Unsubscribe(b));
    EXPECT_FALSE(onAction.Unsubscribe(Subscription{}));
    onAction.Raise(3, "y");
    EXPECT_THAT(calls, ElementsAre("a2x", "b2x", "a3y"));
}

TEST(EventTest, HandlerMayUnsubscribeItselfOrAnotherDuringTheRaise) {
    Event<> onTick;
    std::vector<std::string> calls;
    // Declared before the lambdas that capture them by reference; they get their values once
    // Subscribe returns, ahead of the first raise.
    Subscription self, later;
    onTick.Subscribe([&] { calls.push_back("first"); });
    self = onTick.Subscribe([&] {
        calls.push_back("self");
        // The running handler removes itself and then still reads its captures, so its closure has
        // to outlive the removal until the call returns.
        onTick.Unsubscribe(self);
        onTick.Unsubscribe(later);
        // Four were subscribed and two removed; the count drops at once, not after the raise.
        EXPECT_EQ(onTick.ListenerCount(), 2u);
    });
    later = onTick.Subscribe([&] { calls.push_back("later"); });
    onTick.Subscribe([&] { calls.push_back("last"); });

    onTick.Raise();
    onTick.Raise();
    EXPECT_THAT(calls, ElementsAre("first", "self", "last", "first", "last"));
}

TEST(EventTest, HandlerSubscribedDuringTheRaiseIsCalledFromTheNextRaiseOn) {
    Event<> onTick;
    std::vector<std::string> calls;
    bool added = false;
    onTick.Subscribe([&] {
        calls.push_back("adder");
        // Without this guard the second raise would add another 16 handlers.
        if (added) return;
        added = true;
        // Enough new handlers to make the handler list reallocate under the running raise.
        for (int i = 0; i < 16; ++i) onTick.Subscribe([&, i] { calls.push_back("new" + std::to_string(i)); });
    });
    onTick.Raise();
    EXPECT_THAT(calls, ElementsAre("adder"));
    onTick.Raise();
    // One call from the first raise, then the adder and 16 new handlers in the second: 1 + 1 + 16
    // = 18. Index 1 is the adder again, so the new ones start at index 2.
    EXPECT_EQ(calls.size(), 18u);
    EXPECT_EQ(calls[2], "new0");
}

TEST(EventTest, ReentrantRaiseCallsEachHandlerOnceMorePerInnerRaise) {
    Event<int> onDepth;
    std::vector<std::string> calls;
    onDepth.Subscribe([&](int depth) {
        calls.push_back("a" + std::to_string(depth));
        // Only depth 0 raises again, which ends the recursion after one level.
        if (depth == 0) onDepth.Raise(1);
    });
    Subscription b = onDepth.Subscribe([&](int depth) { calls.push_back("b" + std::to_string(depth)); });
    onDepth.Subscribe([&](int depth) {
        calls.push_back("c" + std::to_string(depth));
        // Removed in the inner raise: the outer one must not call it afterwards either.
        if (depth == 1) onDepth.Unsubscribe(b);
    });
    onDepth.Raise(0);
    // The inner raise runs whole (a1, b1, c1) inside a's outer call. c1 removes b, so the outer
    // raise goes from a0 straight to c0.
    EXPECT_THAT(calls, ElementsAre("a0", "a1", "b1", "c1", "c0"));
    EXPECT_EQ(onDepth.ListenerCount(), 2u);
}

TEST(EventTest, RemoveAllListenersDuringTheRaiseStopsTheRest) {
    Event<> onTick;
    int calls = 0;
    onTick.Subscribe([&] {
        ++calls;
        // This clears the list while its first handler is still running; the second must not run
        // in this raise or the next.
        onTick.RemoveAllListeners();
    });
    onTick.Subscribe([&] { ++calls; });
    onTick.Raise();
    onTick.Raise();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(onTick.HasListeners());
}

TEST(EventTest, HandlerMayDestroyTheEventItIsCalledFrom) {
    auto owner = std::make_unique<Event<>>();
    int calls = 0;
    owner->Subscribe([&] {
        ++calls;
        // Destroys the event, and with it the handler list, while Raise is still on the stack.
        // Raise must then stop without touching the event's members, so the second handler stays
        // uncalled.
        owner.reset();
    });
    owner->Subscribe([&] { ++calls; });
    owner->Raise();
    EXPECT_EQ(calls, 1);
}

TEST(EventTest, HandlerFailureLeavesTheRaiseAndTheEventUsable) {
    Event<> onTick;
    std::vector<std::string> calls;
    Subscription thrower;
    thrower = onTick.Subscribe([&] {
        // Unsubscribing before the throw lets the second raise get past this handler.
        onTick.Unsubscribe(thrower);
        throw std::runtime_error("handler failed");
    });
    onTick.Subscribe([&] { calls.push_back("second"); });
    EXPECT_THROW(onTick.Raise(), std::runtime_error);
    onTick.Raise();
    // One entry from two raises: the exception cut the first raise short before "second", and the
    // next one reached it.
    EXPECT_THAT(calls, ElementsAre("second"));
}

TEST(EventTest, ScopedSubscriptionUnsubscribesOnDestructionAndMovesWithItsOwner) {
    Event<> onTick;
    int calls = 0;
    {
        ScopedSubscription scoped = onTick.SubscribeScoped([&] { ++calls; });
        ScopedSubscription moved = std::move(scoped);
        scoped.Reset();  // NOLINT(bugprone-use-after-move): a moved-from subscription holds nothing
        onTick.Raise();
        // Resetting the moved-from object left the handler in place, since `moved` owns it now.
        EXPECT_EQ(onTick.ListenerCount(), 1u);
    }
    onTick.Raise();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(onTick.HasListeners());

    ScopedSubscription kept = onTick.SubscribeScoped([&] { ++calls; });
    // Release hands the handler back as a plain Subscription, so the Reset that follows removes
    // nothing and the next raise still counts.
    Subscription released = kept.Release();
    kept.Reset();
    onTick.Raise();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(onTick.Unsubscribe(released));
}

TEST(EventTest, ScopedSubscriptionOutlivingItsEventIsHarmless) {
    ScopedSubscription scoped;
    {
        Event<int> onValue;
        scoped = onValue.SubscribeScoped([](int) {});
        EXPECT_TRUE(scoped);
    }
    // The event is already gone, so Reset has to notice that rather than reach into it.
    scoped.Reset();
    EXPECT_FALSE(scoped);
}

TEST(EventTest, ScopedSubscriptionDestroyedDuringTheRaiseStopsItsHandler) {
    Event<> onTick;
    std::vector<std::string> calls;
    // Held by pointer so that the first handler can destroy it in the middle of a raise. It starts
    // empty and gets its subscription after the owner's, which puts "scoped" later in the call
    // order.
    auto scoped = std::make_unique<ScopedSubscription>();
    onTick.Subscribe([&] {
        calls.push_back("owner");
        scoped.reset();
    });
    *scoped = onTick.SubscribeScoped([&] { calls.push_back("scoped"); });
    onTick.Raise();
    EXPECT_THAT(calls, ElementsAre("owner"));
}

}  // namespace
}  // namespace Kelvo3D::Platform
