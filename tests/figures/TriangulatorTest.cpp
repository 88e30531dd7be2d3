/*
 * Checks polygon triangulation on outlines that must be filled and on outlines that must be
 * refused. The fill test judges the triangles by their geometry and not against a fixed list, so a
 * different but correct split still passes. The failure test wants an error text and an empty
 * triangle list. Both are parameterised, so a new outline is one more entry in a table.
 */
#include "figures/Triangulator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/figures/SketchTestImages.h"

namespace Kelvo3D::Figures {
namespace {

using Platform::Vector2;

// Twice the signed area of triangle abc, positive when the points run counter-clockwise: (0,0),
// (1,0), (0,1) gives 1 * 1 - 0 * 0 = 1, an area of 0.5. Casting first makes the subtractions run
// in double.
double Cross(const Vector2& a, const Vector2& b, const Vector2& c) {
    return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
           (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
}

std::vector<Vector2> Star(int spikes, float outer, float inner) {
    return Testing::RegularPolygon({0.0f, 0.0f}, outer, spikes, inner);
}

// Takes the points by value, so the caller's list keeps its order. Reversing an outline keeps its
// shape and flips its winding.
std::vector<Vector2> Reversed(std::vector<Vector2> points) {
    std::reverse(points.begin(), points.end());
    return points;
}

struct FillCase {
    // Becomes the test name's suffix, so it must be unique in its table and hold only letters,
    // digits or underscores.
    const char* Name;
    std::vector<Vector2> Outline;
};

class TriangulateTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(TriangulateTest, FillsExactlyTheInsideWithTheOutlinesOwnPoints) {
    const auto& outline = GetParam().Outline;
    const auto result = Triangulator::Triangulate(outline);
    ASSERT_TRUE(result.Ok()) << result.Error;
    // A simple polygon of n points splits into n - 2 triangles: the six-point LShape gives 4.
    ASSERT_EQ(result.Triangles.size(), outline.size() - 2);

    double area = 0.0;
    std::set<std::pair<int, int>> sides;
    for (const auto& triangle : result.Triangles) {
        // Must come before the subscripts below, which would read outside the outline on a bad
        // index.
        for (int index : triangle) ASSERT_TRUE(index >= 0 && index < static_cast<int>(outline.size()));
        const auto& a = outline[triangle[0]];
        const auto& b = outline[triangle[1]];
        const auto& c = outline[triangle[2]];
        const double twice = Cross(a, b, c);
        // Holds for clockwise outlines too: the triangles' winding must not follow the input's.
        EXPECT_GT(twice, 0.0) << "counter-clockwise and not degenerate";
        area += twice * 0.5;
        EXPECT_TRUE(Testing::Inside(outline, (a + b + c) / 3.0f)) << "no triangle outside the outline";
        for (int k = 0; k < 3; ++k) {
            const int u = triangle[k];
            const int v = triangle[(k + 1) % 3];
            // Smaller index first, so a side matches whichever way a triangle walks it: 2 to 0 is
            // stored as {0, 2}.
            sides.emplace(std::min(u, v), std::max(u, v));
        }
    }
    // With all triangles counted positive, a gap makes the sum too small and an overlap too large.
    // The tolerance scales with the outline's size.
    EXPECT_NEAR(area, Testing::PolygonArea(outline), 1e-4 * Testing::PolygonArea(outline));
    const int n = static_cast<int>(outline.size());
    for (int i = 0; i < n; ++i) {
        // Wraps round, so the closing side from the last point to point 0 is checked as well.
        const int j = (i + 1) % n;
        EXPECT_TRUE(sides.count({std::min(i, j), std::max(i, j)})) << "outline side " << i << " is a triangle side";
    }
}

std::vector<Vector2> Circle(int count, float radius) {
    std::vector<Vector2> points;
    for (int i = 0; i < count; ++i) {
        // The angle stops one step short of a full turn, so the first point is not repeated at the
        // end.
        const float angle = 2.0f * glm::pi<float>() * static_cast<float>(i) / static_cast<float>(count);
        points.emplace_back(radius * std::cos(angle), radius * std::sin(angle));
    }
    return points;
}

// The Chevron has area 4 but its convex hull has 6, so a hull fill fails the area check.
INSTANTIATE_TEST_SUITE_P(
    Outlines, TriangulateTest,
    ::testing::Values(FillCase{"Triangle", {{0, 0}, {1, 0}, {0, 1}}},
                      FillCase{"ConvexSquare", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
                      FillCase{"ClockwiseSquare", {{0, 0}, {0, 2}, {2, 2}, {2, 0}}},
                      FillCase{"LShape", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}},
                      // The concave notch is where a convex-hull fill would wrongly put triangles.
                      FillCase{"Chevron", {{0, 0}, {2, 1}, {4, 0}, {2, 3}}},
                      FillCase{"Star", Star(5, 1.0f, 0.35f)},
                      FillCase{"ClockwiseStar", Reversed(Star(7, 2.0f, 0.5f))},
                      FillCase{"FineCircle", Circle(500, 0.3f)}),
    [](const auto& info) { return std::string(info.param.Name); });

struct FailCase {
    const char* Name;
    std::vector<Vector2> Outline;
    // A fragment the error must contain, so the wording around it may change.
    const char* Reason;
};

class TriangulateFailureTest : public ::testing::TestWithParam<FailCase> {};

TEST_P(TriangulateFailureTest, ReportsWhyAndGivesNoTriangles) {
    const auto result = Triangulator::Triangulate(GetParam().Outline);
    EXPECT_FALSE(result.Ok());
    EXPECT_TRUE(result.Triangles.empty());
    EXPECT_THAT(result.Error, ::testing::HasSubstr(GetParam().Reason));
}

// Point numbers count from 0: in RepeatedPoint, points 1 and 3 are both (2, 0). The Bowtie's sides
// 0-1 and 2-3 cross at (1, 1).
INSTANTIATE_TEST_SUITE_P(
    Outlines, TriangulateFailureTest,
    ::testing::Values(FailCase{"Bowtie", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, "crosses itself"},
                      FailCase{"TwoPoints", {{0, 0}, {1, 0}}, "at least three"},
                      FailCase{"Empty", {}, "at least three"},
                      FailCase{"RepeatedPoint", {{0, 0}, {2, 0}, {2, 2}, {2, 0}, {0, 2}}, "point 3 repeats point 1"},
                      FailCase{"OnOneLine", {{0, 0}, {1, 1}, {2, 2}}, "no area"},
                      // Point 4 sits on the side from point 0 to point 1.
                      FailCase{"TouchesItself", {{0, 0}, {4, 0}, {4, 2}, {3, 2}, {2, 0}, {1, 2}, {0, 2}}, "touches"},
                      FailCase{"NotANumber", {{0, 0}, {1, 0}, {std::nanf(""), 1}}, "finite"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace Kelvo3D::Figures
