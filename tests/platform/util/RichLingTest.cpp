/*
 * Runs the collection helpers on small fixed inputs and compares whole results, including order,
 * repeated elements and the answers for empty input. The queries leave their source alone and
 * return new values, while Shuffle rearranges the list it is given. The random helpers are judged
 * by counting many draws from a seeded generator, so that a biased choice shows up as a skewed
 * count.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/util/RichLing.h"

namespace Kelvo3D::Platform {
namespace {

using ::testing::HasSubstr;

TEST(RichLingTest, QueriesRunInIndexOrder) {
    // Unsorted and with repeats, so a helper that sorts its input or drops duplicates is caught.
    const std::vector<int> source{5, 2, 8, 2, 9, 5};
    std::vector<int> seen;
    RichLing::ForEach(source, [&](int value) { seen.push_back(value); });
    EXPECT_EQ(seen, source);
    EXPECT_EQ(RichLing::Where(source, [](int v) { return v > 4; }), (std::vector<int>{5, 8, 9, 5}));
    EXPECT_EQ(RichLing::Select(source, [](int v) { return std::to_string(v); }),
              (std::vector<std::string>{"5", "2", "8", "2", "9", "5"}));
    // The text grows from the seed on the left, so a fold in another order would give different
    // digits.
    EXPECT_EQ(RichLing::Aggregate(source, std::string(">"),
                                  [](std::string acc, int v) { return acc + std::to_string(v); }),
              ">528295");
    EXPECT_TRUE(RichLing::All(source, [](int v) { return v > 1; }));
    EXPECT_FALSE(RichLing::All(source, [](int v) { return v > 2; }));
    EXPECT_TRUE(RichLing::Any(source, [](int v) { return v == 9; }));
    EXPECT_FALSE(RichLing::Any(std::vector<int>{}));
    EXPECT_EQ(RichLing::Count(source, [](int v) { return v == 2; }), 2);
    // Distinct keeps the first occurrence of each value, in source order.
    EXPECT_EQ(RichLing::Distinct(source), (std::vector<int>{5, 2, 8, 9}));
    // Except removes the listed values but keeps repeats of the rest: 5 appears twice in the
    // result.
    EXPECT_EQ(RichLing::Except(source, std::vector<int>{2, 9}), (std::vector<int>{5, 8, 5}));
}

TEST(RichLingTest, FirstMatchOrNone) {
    const std::vector<int> source{3, 10, 12};
    const auto even = [](int v) { return v % 2 == 0; };
    const auto big = [](int v) { return v > 100; };
    EXPECT_EQ(RichLing::FirstOrDefault(source), 3);
    EXPECT_EQ(RichLing::FirstOrDefault(std::vector<int>{}), 0);
    EXPECT_EQ(RichLing::FirstOrDefault(source, even), 10);
    // No match gives the element type's default, which looks the same as a matching element 0.
    // FindIndex tells the two apart, as it returns -1.
    EXPECT_EQ(RichLing::Find(source, big), 0);
    EXPECT_EQ(RichLing::FindIndex(source, even), 1);
    EXPECT_EQ(RichLing::FindIndex(source, big), -1);
    EXPECT_EQ(RichLing::FirstOrDefault(std::vector<std::string>{"a"},
                                       [](const std::string& s) { return s == "b"; }),
              "");
}

TEST(RichLingTest, CopiesAreIndependentAndDictionaryRefusesRepeatedKeys) {
    std::vector<std::string> source{"ab", "c", "ab"};
    auto list = RichLing::ToList(source);
    // Changing the source after the copy shows whether the list shares its strings.
    source[0] = "changed";
    EXPECT_EQ(list, (std::vector<std::string>{"ab", "c", "ab"}));
    // The list holds "ab" twice: a set folds the two into one, while ToDictionary must throw and
    // not drop one silently.
    EXPECT_EQ(RichLing::ToHashSet(list).size(), 2u);
    EXPECT_THROW(RichLing::ToDictionary(list, [](const std::string& s) { return s; }), std::invalid_argument);
    const auto bySize = RichLing::ToDictionary(std::vector<std::string>{"ab", "c"},
                                               [](const std::string& s) { return s.size(); });
    EXPECT_EQ(bySize.at(2), "ab");
    EXPECT_EQ(bySize.at(1), "c");
    EXPECT_EQ(RichLing::Repeat(std::string("x"), 3), (std::vector<std::string>{"x", "x", "x"}));
    EXPECT_TRUE(RichLing::Repeat(7, 0).empty());
}

TEST(RichLingTest, NullOrEmpty) {
    const std::vector<int> empty;
    const std::vector<int> one{1};
    // The element type is spelled out because it cannot be deduced from nullptr.
    EXPECT_TRUE(RichLing::IsNullOrEmpty<int>(nullptr));
    EXPECT_TRUE(RichLing::IsNullOrEmpty(&empty));
    EXPECT_TRUE(RichLing::IsNullOrEmpty(empty));
    EXPECT_FALSE(RichLing::IsNullOrEmpty(&one));
    EXPECT_FALSE(RichLing::IsNullOrEmpty(one));
}

TEST(RichLingTest, MissingCallbacksAreErrorsNamingTheArgument) {
    const std::vector<int> source{1, 2};
    const std::function<bool(int)> none;
    bool (*nullPointer)(int) = nullptr;
    // Returns the text of the std::invalid_argument that was thrown. A call that throws nothing
    // yields "no error", which fails the substring check, and any other exception escapes and
    // fails the test. That matters for an empty std::function, which throws std::bad_function_call
    // when it is called unchecked.
    const auto message = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const std::invalid_argument& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    EXPECT_THAT(message([&] { RichLing::Where(source, none); }), HasSubstr("'predicate'"));
    EXPECT_THAT(message([&] { RichLing::Count(source, nullPointer); }), HasSubstr("'predicate'"));
    EXPECT_THAT(message([&] { RichLing::ForEach(source, std::function<void(int)>{}); }),
                HasSubstr("'action'"));
    EXPECT_THAT(message([&] { EnumerableExtension::ForEach(std::set<int>{1}, std::function<void(int)>{}); }),
                HasSubstr("'action'"));
}

TEST(RichLingTest, EnumerableForEachWalksAnySequence) {
    // A std::map iterates in key order, so "a" comes first although "b" was listed first.
    const std::map<std::string, int> scores{{"b", 2}, {"a", 1}};
    std::string visited;
    EnumerableExtension::ForEach(scores, [&](const auto& entry) { visited += entry.first; });
    EXPECT_EQ(visited, "ab");
}

TEST(RichLingTest, RandomItemIsDefaultForEmptyAndReachesEveryElement) {
    RichLing::SeedRandom(7);
    EXPECT_EQ(RichLing::RandomItem(std::vector<int>{}), 0);
    EXPECT_EQ(RichLing::RandomItem(std::vector<std::string>{}), "");
    std::map<int, int> counts;
    // 3000 draws over three values should give about 1000 each, with a standard deviation of about
    // 26, so the margin of 150 leaves room for chance but not for a clear bias.
    for (int i = 0; i < 3000; ++i) ++counts[RichLing::RandomItem(std::vector<int>{4, 5, 6})];
    ASSERT_EQ(counts.size(), 3u);
    for (const auto& [value, count] : counts) EXPECT_NEAR(count, 1000, 150) << value;
}

TEST(RichLingTest, ShuffleReachesEveryOrderEquallyOften) {
    RichLing::SeedRandom(12345);
    constexpr int RUNS = 60000;
    std::map<std::vector<int>, int> orders;
    for (int i = 0; i < RUNS; ++i) {
        std::vector<int> list{0, 1, 2};
        RichLing::Shuffle(list);
        ++orders[list];
    }
    // Three elements have 3! = 6 orders, and each must turn up at least once before the counts are
    // compared.
    ASSERT_EQ(orders.size(), 6u);
    // Expected 10000 each with a standard deviation of about 91. Swapping element 0 with a random
    // index on each pass never gives 0-2-1 or 2-0-1 and doubles 0-1-2 and 1-0-2.
    for (const auto& [order, count] : orders)
        EXPECT_NEAR(count, RUNS / 6, 500) << order[0] << order[1] << order[2];
}

TEST(RichLingTest, ShuffleKeepsTheElements) {
    std::vector<std::string> list{"a", "b", "c", "d", "a"};
    RichLing::Shuffle(list);
    // A multiset ignores order but counts repeats, so losing one of the two "a" strings would
    // show.
    std::multiset<std::string> after(list.begin(), list.end());
    EXPECT_EQ(after, (std::multiset<std::string>{"a", "a", "b", "c", "d"}));
    std::vector<int> empty;
    RichLing::Shuffle(empty);
    EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace Kelvo3D::Platform
