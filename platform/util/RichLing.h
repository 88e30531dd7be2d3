/*
 * Offers query-style helpers that loop over a vector and hand back a value or a new container;
 * Shuffle is the one that changes the caller's list. Methods taking a callback pass it through
 * Require before touching any element, so a missing one throws even when the list is empty. The
 * only state is the generator behind RandomEngine, which RandomItem and Shuffle reach through
 * UniformIndex. EnumerableExtension offers the same ForEach for other containers and borrows
 * IsMissing for its check.
 */
#pragma once
// List operations over indexable lists (std::vector), run at once in index order and returning
// new containers: nothing is evaluated lazily, so a result never sees later changes to its
// source. Callbacks that are missing (an empty std::function, a null function pointer) are
// programming faults and throw std::invalid_argument naming the argument.
//
// Random picks and shuffles draw from one generator per thread, seeded from the OS unless a test
// fixes the seed with SeedRandom().
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Kelvo3D::Platform {

class RichLing {
public:
    static std::mt19937_64& RandomEngine() {
        // thread_local gives each thread its own engine, so no lock is needed; it is seeded on the
        // thread's first use.
        thread_local std::mt19937_64 engine{std::random_device{}()};
        return engine;
    }
    // Reseeds the calling thread's engine only; a test that draws on other threads must seed there
    // too.
    static void SeedRandom(std::uint64_t seed) { RandomEngine().seed(seed); }

    template <typename T, typename Action>
    static void ForEach(const std::vector<T>& source, Action&& action) {
        Require(action, "action");
        // size() is read again on each pass, so elements the action appends to the list are
        // visited as well. An append that reallocates leaves the action's own item reference
        // dangling.
        for (std::size_t i = 0; i < source.size(); ++i) action(source[i]);
    }

    template <typename T, typename Predicate>
    static std::vector<T> Where(const std::vector<T>& source, Predicate&& predicate) {
        Require(predicate, "predicate");
        std::vector<T> result;
        for (const T& item : source)
            if (predicate(item)) result.push_back(item);
        return result;
    }

    template <typename T, typename Selector>
    static auto Select(const std::vector<T>& source, Selector&& predicate) {
        Require(predicate, "predicate");
        using R = std::decay_t<std::invoke_result_t<Selector&, const T&>>;
        // R is the decayed result type, so a selector that returns a reference still yields a list
        // of copies.
        std::vector<R> result;
        result.reserve(source.size());
        for (const T& item : source) result.push_back(predicate(item));
        return result;
    }

    template <typename T, typename A, typename Accumulator>
    static A Aggregate(const std::vector<T>& source, A seed, Accumulator&& accumulator) {
        Require(accumulator, "accumulator");
        // The running value is moved in and assigned back, which spares copying a string or
        // container when the accumulator takes it by value. Seed 10 with items 1 and 2 under
        // addition gives 11, then 13; an empty list returns the seed.
        for (const T& item : source) seed = accumulator(std::move(seed), item);
        return seed;
    }

    template <typename T, typename Predicate>
    static bool All(const std::vector<T>& source, Predicate&& predicate) {
        Require(predicate, "predicate");
        // True for an empty list. The algorithm works on its own copy of the predicate, so state a
        // functor gathers inside itself does not reach the caller's object.
        return std::all_of(source.begin(), source.end(), predicate);
    }

    template <typename T>
    static bool Any(const std::vector<T>& source) {
        return !source.empty();
    }

    template <typename T, typename Predicate>
    static bool Any(const std::vector<T>& source, Predicate&& predicate) {
        Require(predicate, "predicate");
        return std::any_of(source.begin(), source.end(), predicate);
    }

    template <typename T, typename Predicate>
    static int Count(const std::vector<T>& source, Predicate&& predicate) {
        Require(predicate, "predicate");
        return static_cast<int>(std::count_if(source.begin(), source.end(), predicate));
    }

    template <typename T>
    static std::vector<T> Distinct(const std::vector<T>& source) {
        // Searches the result so far for each item, so T needs only ==, at a cost that grows with
        // the square of the length. The first of equal items is kept, in source order: 3, 1, 3, 2
        // becomes 3, 1, 2.
        std::vector<T> result;
        for (const T& item : source)
            if (std::find(result.begin(), result.end(), item) == result.end()) result.push_back(item);
        return result;
    }

    template <typename T>
    static std::vector<T> Except(const std::vector<T>& source, const std::vector<T>& second) {
        // Duplicates that are not excluded stay: 1, 1, 2 except 2 gives 1, 1.
        std::vector<T> result;
        for (const T& item : source)
            if (std::find(second.begin(), second.end(), item) == second.end()) result.push_back(item);
        return result;
    }

    template <typename T>
    static T FirstOrDefault(const std::vector<T>& source) {
        // T must be default-constructible. A caller cannot tell an empty list from a first element
        // that equals T{}.
        return source.empty() ? T{} : source.front();
    }

    template <typename T, typename Predicate>
    static T FirstOrDefault(const std::vector<T>& source, Predicate&& predicate) {
        Require(predicate, "predicate");
        for (const T& item : source)
            if (predicate(item)) return item;
        return T{};
    }

    template <typename T, typename Predicate>
    static T Find(const std::vector<T>& source, Predicate&& predicate) {
        // No Require here, because FirstOrDefault makes the check and reports the same argument
        // name.
        return FirstOrDefault(source, std::forward<Predicate>(predicate));
    }

    template <typename T, typename Predicate>
    static int FindIndex(const std::vector<T>& source, Predicate&& predicate) {
        Require(predicate, "predicate");
        for (std::size_t i = 0; i < source.size(); ++i)
            if (predicate(source[i])) return static_cast<int>(i);
        return -1;
    }

    template <typename T>
    static std::vector<T> ToList(const std::vector<T>& source) {
        return source;
    }

    template <typename T>
    static std::vector<T> ToArray(const std::vector<T>& source) {
        return source;
    }

    template <typename T>
    static std::unordered_set<T> ToHashSet(const std::vector<T>& source) {
        // Equal elements collapse into one and the source order is lost; T needs a std::hash and
        // ==.
        return std::unordered_set<T>(source.begin(), source.end());
    }

    // Throws std::invalid_argument when two elements give the same key.
    template <typename T, typename KeySelector>
    static auto ToDictionary(const std::vector<T>& source, KeySelector&& keySelector) {
        Require(keySelector, "keySelector");
        using K = std::decay_t<std::invoke_result_t<KeySelector&, const T&>>;
        // The map holds copies of the items. emplace reports false for a key already present, and
        // the throw then discards the partly built map.
        std::unordered_map<K, T> result;
        for (const T& item : source)
            if (!result.emplace(keySelector(item), item).second)
                throw std::invalid_argument(
                    "RichLing::ToDictionary: an element with the same key was already added");
        return result;
    }

    template <typename T>
    static std::vector<T> Repeat(const T& value, int count) {
        // Must come before the cast: -1 as std::size_t would ask for an enormous vector.
        if (count < 0) throw std::invalid_argument("RichLing::Repeat: count must not be negative");
        return std::vector<T>(static_cast<std::size_t>(count), value);
    }

    template <typename T>
    static bool IsNullOrEmpty(const std::vector<T>* list) {
        return list == nullptr || list->empty();
    }
    template <typename T>
    static bool IsNullOrEmpty(const std::vector<T>& list) {
        return list.empty();
    }

    template <typename T>
    static T RandomItem(const std::vector<T>& source) {
        // Returns before UniformIndex, which cannot take a count of zero.
        if (source.empty()) return T{};
        return source[UniformIndex(source.size())];
    }

    // Fisher–Yates: every order is equally likely. Swapping element 0 with a random index on each
    // pass instead would make some orders unreachable (two of the six for three elements).
    template <typename T>
    static void Shuffle(std::vector<T>& list) {
        // Each pass settles the last open slot. With four elements the pick is from 0..3 and goes
        // to slot 3, then from 0..2 into slot 2, then from 0..1 into slot 1. A pick may be the
        // slot itself; leaving that out would lose the orders where an element stays put.
        for (std::size_t count = list.size(); count > 1; --count) {
            const std::size_t pick = UniformIndex(count);
            using std::swap;
            swap(list[count - 1], list[pick]);
        }
    }

private:
    static std::size_t UniformIndex(std::size_t count) {
        // Both bounds are inclusive, hence count - 1. `count` must be at least 1, since zero would
        // wrap to the largest std::size_t.
        std::uniform_int_distribution<std::size_t> pick(0, count - 1);
        return pick(RandomEngine());
    }

    template <typename F>
    static void Require(const F& callable, const char* name) {
        if (IsMissing(callable))
            throw std::invalid_argument(std::string("RichLing: missing argument '") + name + "'");
    }

public:
    // Only the callables that can be empty are looked at; a lambda is always there.
    template <typename F>
    static bool IsMissing(const F& callable) {
        // The branches must be `if constexpr`: comparing a capturing lambda with nullptr, or
        // applying ! to it, would not compile.
        if constexpr (std::is_pointer_v<F>) {
            return callable == nullptr;
        } else if constexpr (IsStdFunction<F>::value) {
            return !callable;
        } else {
            return false;
        }
    }

private:
    template <typename F>
    struct IsStdFunction : std::false_type {};
    // Matches std::function of any signature, so IsMissing tests those for emptiness.
    template <typename R, typename... Args>
    struct IsStdFunction<std::function<R(Args...)>> : std::true_type {};
};

// ForEach over any sequence that a range-for walks (sets, maps, spans).
class EnumerableExtension {
public:
    template <typename Collection, typename Action>
    static void ForEach(const Collection& col, Action&& action) {
        // Require is private to RichLing, so the check is made here through the public IsMissing.
        if (RichLing::IsMissing(action))
            throw std::invalid_argument("EnumerableExtension: missing argument 'action'");
        for (const auto& item : col) action(item);
    }
};

}  // namespace Kelvo3D::Platform
