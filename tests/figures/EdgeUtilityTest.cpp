/*
 * Checks three steps that turn triangle indices into an ordered outline. GetEdges lists the
 * directed edges of each triangle, FindBoundaryEdges cancels those that also occur in the opposite
 * direction, and SortEdges rearranges what is left so that an edge starts where the previous one
 * ended. Order counts throughout, so results are compared as sequences.
 */
#include "figures/EdgeUtility.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

namespace Kelvo3D::Figures {

// Stands outside the unnamed namespace so that GoogleTest finds it through the namespace of Edge.
void PrintTo(const Edge& edge, std::ostream* out) { *out << "(" << edge.V1() << ", " << edge.V2() << ")"; }

namespace {

using ::testing::ElementsAre;

std::vector<Edge> Edges(std::initializer_list<std::pair<int, int>> pairs) {
    std::vector<Edge> edges;
    for (const auto& [a, b] : pairs) edges.emplace_back(a, b);
    return edges;
}

TEST(EdgeUtilityTest, GetEdgesWalksEachTriangleInItsOwnOrder) {
    EXPECT_EQ(EdgeUtility::GetEdges({0, 1, 2, 2, 1, 3}), Edges({{0, 1}, {1, 2}, {2, 0}, {2, 1}, {1, 3}, {3, 2}}));
    EXPECT_TRUE(EdgeUtility::GetEdges({}).empty());
}

TEST(EdgeUtilityTest, TwoTrianglesSharingAnEdgeLeaveTheirFourOuterEdgesInInputOrder) {
    // The shared edge occurs as (1, 2) and as (2, 1), and both go. This works because the two
    // triangles are wound the same way.
    const auto edges = EdgeUtility::GetEdges({0, 1, 2, 2, 1, 3});
    EXPECT_EQ(EdgeUtility::FindBoundaryEdges(edges), Edges({{0, 1}, {2, 0}, {1, 3}, {3, 2}}));
}

TEST(EdgeUtilityTest, BoundarySearchPairsWithTheNearestEarlierTwin) {
    // The last edge (1, 0) has two earlier twins; the nearer one goes, the first stays first.
    const auto edges = Edges({{0, 1}, {5, 6}, {0, 1}, {1, 0}});
    EXPECT_EQ(EdgeUtility::FindBoundaryEdges(edges), Edges({{0, 1}, {5, 6}}));
    // Same-direction duplicates are not twins.
    EXPECT_EQ(EdgeUtility::FindBoundaryEdges(Edges({{0, 1}, {0, 1}})), Edges({{0, 1}, {0, 1}}));
}

TEST(EdgeUtilityTest, AFanAroundACentreLeavesItsRimWhichSortingChainsIntoALoop) {
    // Square 0-1-2-3 around centre 4, wound one way throughout.
    const auto boundary = EdgeUtility::FindBoundaryEdges(EdgeUtility::GetEdges({0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4}));
    // Each spoke is walked once in each direction, for example (1, 4) and (4, 1), so the spokes
    // cancel and the rim stays.
    EXPECT_EQ(boundary, Edges({{0, 1}, {1, 2}, {2, 3}, {3, 0}}));
    const auto shuffled = Edges({{2, 3}, {0, 1}, {3, 0}, {1, 2}});
    const auto sorted = EdgeUtility::SortEdges(shuffled);
    // The modulo compares the last edge with the first, so the chain must close.
    for (std::size_t i = 0; i < sorted.size(); ++i)
        EXPECT_EQ(sorted[i].V2(), sorted[(i + 1) % sorted.size()].V1()) << "edge " << i;
}

struct SortCase {
    const char* Name;
    std::vector<Edge> Input;
    std::vector<Edge> Expected;
};

class SortEdgesTest : public ::testing::TestWithParam<SortCase> {};

// The first edge keeps its place. For each following place, the first later edge that starts at
// the current end is swapped in; if there is none, the order stays.
TEST_P(SortEdgesTest, ChainsEachEdgeToTheFirstLaterOneThatContinuesIt) {
    EXPECT_EQ(EdgeUtility::SortEdges(GetParam().Input), GetParam().Expected);
}

// In FirstMatchWins, place 1 needs an edge starting at 1: (1, 5) comes before (1, 7) and trades
// places with (9, 9). Nothing starts at 5, so the rest stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, SortEdgesTest,
    ::testing::Values(SortCase{"AlreadyChained", Edges({{0, 1}, {1, 2}, {2, 3}}), Edges({{0, 1}, {1, 2}, {2, 3}})},
                      SortCase{"OneSwap", Edges({{0, 1}, {2, 3}, {1, 2}}), Edges({{0, 1}, {1, 2}, {2, 3}})},
                      SortCase{"SwapsFurtherDown", Edges({{0, 1}, {1, 2}, {3, 4}, {2, 3}}),
                               Edges({{0, 1}, {1, 2}, {2, 3}, {3, 4}})},
                      SortCase{"FirstMatchWins", Edges({{0, 1}, {9, 9}, {1, 5}, {1, 7}}),
                               Edges({{0, 1}, {1, 5}, {9, 9}, {1, 7}})},
                      SortCase{"TooShortToSort", Edges({{3, 4}, {1, 3}}), Edges({{3, 4}, {1, 3}})}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace Kelvo3D::Figures
