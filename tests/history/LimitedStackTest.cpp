/*
 * Tests a stack of fixed capacity that drops its oldest item when pushed while full. Items are
 * shared pointers, which makes two things visible: a null handle shows an empty slot, and the use
 * count shows whether the stack still holds an item. Indices count from the oldest item, while
 * iteration runs from the newest.
 */
#include "history/LimitedStack.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Kelvo3D::History {
namespace {

using ::testing::ElementsAre;

using Item = std::shared_ptr<std::string>;

Item Make(const char* text) { return std::make_shared<std::string>(text); }

// Null handles are printed as a marker and not skipped, so a wrongly visited empty slot shows up
// in the comparison.
std::vector<std::string> Enumerate(const LimitedStack<Item>& stack) {
    std::vector<std::string> items;
    for (const Item& item : stack) items.push_back(item ? *item : "<empty>");
    return items;
}

TEST(LimitedStackTest, PushingIntoAFullStackForgetsTheOldest) {
    LimitedStack<Item> stack(3);
    Item a = Make("a"), b = Make("b"), c = Make("c"), d = Make("d");
    // Capacity 3: a, b and c fill it, then d pushes out a, so index 0 moves on to b and index 2 is
    // d.
    for (const Item& item : {a, b, c, d}) stack.Push(item);

    EXPECT_EQ(stack.Count(), 3);
    EXPECT_FALSE(stack.Contains(a));
    EXPECT_TRUE(stack.Contains(b));
    EXPECT_EQ(stack[0], b);
    EXPECT_EQ(stack[2], d);
    EXPECT_EQ(stack.Peek(), d);
    EXPECT_THAT(Enumerate(stack), ElementsAre("d", "c", "b"));

    EXPECT_EQ(stack.Pop(), d);
    EXPECT_EQ(stack.Pop(), c);
    EXPECT_EQ(stack.Pop(), b);
    EXPECT_EQ(stack.Count(), 0);
    EXPECT_THAT(Enumerate(stack), ElementsAre());
}

TEST(LimitedStackTest, PopEmptiesItsSlotAndPushRefillsIt) {
    LimitedStack<Item> stack(2);
    Item a = Make("a"), b = Make("b");
    stack.Push(a);
    stack.Push(b);
    stack.Pop();
    EXPECT_EQ(stack[1], nullptr) << "a popped slot holds nothing any more";
    // Only the local b is left: the handle returned by Pop was dropped at the end of that
    // statement.
    EXPECT_EQ(b.use_count(), 1) << "the stack let go of the popped item";
    stack.Push(Make("c"));
    EXPECT_THAT(Enumerate(stack), ElementsAre("c", "a"));
}

TEST(LimitedStackTest, IndexerReadsEmptySlotsAndRefusesIndicesOutsideTheCapacity) {
    LimitedStack<Item> stack(50);
    stack.Push(Make("a"));
    stack.Push(Make("b"));
    // Only two items are held, but any index below the capacity may be read; the unused slots give
    // null.
    EXPECT_EQ(stack[10], nullptr);
    EXPECT_EQ(*stack[1], "b");

    struct Case {
        int Index;
        const char* Message;
    };
    // The message names the highest valid index, capacity minus one: 50 gives 49.
    for (const Case& c : {Case{50, "Index 50 is out of range 49"}, Case{-1, "Index -1 is out of range 49"}}) {
        try {
            (void)stack[c.Index];
            // Reached only if nothing was thrown. Catching by hand allows the exact message to be
            // compared.
            ADD_FAILURE() << "index " << c.Index << " was accepted";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
}

TEST(LimitedStackTest, NonPositiveSizeIsRefused) {
    for (int size : {0, -3}) {
        try {
            LimitedStack<Item> stack(size);
            ADD_FAILURE() << "size " << size << " was accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "The MaxSize argument must be greater than 0");
        }
    }
}

TEST(LimitedStackTest, ContainsLooksOnlyAtHeldItemsAndMatchesEmptyWithAnEmptySlot) {
    LimitedStack<Item> stack(4);
    // All four slots are empty, yet null isn't found, because the search covers only pushed items.
    EXPECT_FALSE(stack.Contains(nullptr)) << "no held slot yet, empty or not";
    Item a = Make("a");
    stack.Push(a);
    // A pushed null counts as an item, so Contains(nullptr) now finds it.
    stack.Push(nullptr);
    EXPECT_TRUE(stack.Contains(nullptr));
    EXPECT_TRUE(stack.Contains(a));
    EXPECT_FALSE(stack.Contains(Make("a"))) << "equality of handles, not of what they point to";
    stack.Clear();
    EXPECT_EQ(stack.Count(), 0);
    EXPECT_FALSE(stack.Contains(a));
    EXPECT_EQ(a.use_count(), 1) << "Clear let go of every item";
}

TEST(LimitedStackTest, PopAndPeekOnAnEmptyStackAreFaults) {
    LimitedStack<Item> stack(1);
    // The standard out_of_range and invalid_argument derive from logic_error, so they would pass
    // here too.
    EXPECT_THROW(stack.Pop(), std::logic_error);
    EXPECT_THROW((void)stack.Peek(), std::logic_error);
}

}  // namespace
}  // namespace Kelvo3D::History
