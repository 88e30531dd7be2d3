/*
 * Checks the triangle hierarchy's raycast in two ways: random triangles against an exhaustive test
 * of the same list, and degenerate, malformed or one-sided geometry against answers worked out by
 * hand. Each test hands a vertex list and an index list to a Bvh and compares the optional hit
 * that comes back. A hit names its triangle by place in the index list, so the tests also pin down
 * that numbering.
 */
#include "platform/physics/Bvh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "platform/mesh/PrimitiveMeshes.h"

namespace Kelvo3D::Platform {
namespace {

struct Soup {
    std::vector<Vector3> Vertices;
    std::vector<int> Indices;
};

// Small random triangles scattered through a box, each facing a random way.
Soup RandomSoup(int triangles, std::uint32_t seed) {
    // The standard fixes the engine's sequence but neither how a distribution turns it into floats
    // nor the order in which the arguments below draw from it. A seed therefore repeats its
    // triangles only under the same compiler and standard library.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> place(-5.0f, 5.0f), jitter(-0.4f, 0.4f);
    Soup soup;
    for (int t = 0; t < triangles; ++t) {
        const Vector3 center(place(random), place(random), place(random));
        for (int c = 0; c < 3; ++c) {
            // Taken before the push, so it names the corner about to be added. Corners are not
            // shared: triangle t owns vertices 3t to 3t + 2.
            soup.Indices.push_back(static_cast<int>(soup.Vertices.size()));
            soup.Vertices.push_back(center + Vector3(jitter(random), jitter(random), jitter(random)));
        }
    }
    return soup;
}

// The hierarchy must find exactly what testing every triangle finds.
void ExpectAgreesWithBruteForce(const Bvh& bvh, std::uint32_t seed, int rays) {
    std::mt19937 random(seed);
    // Origins span ±8 while RandomSoup keeps its corners within ±5.4, so rays start both among the
    // triangles and outside them.
    std::uniform_real_distribution<float> place(-8.0f, 8.0f), direction(-1.0f, 1.0f);
    int hits = 0;
    for (int r = 0; r < rays; ++r) {
        const Vector3 origin(place(random), place(random), place(random));
        const Vector3 d = glm::normalize(Vector3(direction(random), direction(random), direction(random)));
        const auto fast = bvh.Raycast(origin, d, 20.0f);
        const auto slow = bvh.RaycastBruteForce(origin, d, 20.0f);
        // A mismatch leaves this helper here, so slow is not dereferenced below when only fast has
        // a hit.
        ASSERT_EQ(fast.has_value(), slow.has_value()) << "ray " << r;
        if (!fast) continue;
        ++hits;
        EXPECT_FLOAT_EQ(fast->Distance, slow->Distance) << "ray " << r;
        EXPECT_EQ(fast->Triangle, slow->Triangle) << "ray " << r;
    }
    EXPECT_GT(hits, rays / 10);  // the rays really test something
}

TEST(BvhTest, AgreesWithBruteForceOnRandomTriangles) {
    const Soup soup = RandomSoup(3000, 7);
    const Bvh bvh(soup.Vertices, soup.Indices);
    EXPECT_EQ(bvh.TriangleCount(), 3000u);
    EXPECT_GT(bvh.NodeCount(), 3000u / 4);  // a real hierarchy, not one leaf
    ExpectAgreesWithBruteForce(bvh, 11, 3000);
}

// Inputs that break naive builders: every triangle in one place (no split plane exists), and
// exponentially spaced triangles (the area heuristic would peel one off per level).
TEST(BvhTest, DegenerateDistributionsStillBuildAndAnswer) {
    Soup stacked;
    for (int t = 0; t < 500; ++t) {
        for (const Vector3& p : {Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0)}) {
            stacked.Indices.push_back(static_cast<int>(stacked.Vertices.size()));
            stacked.Vertices.push_back(p);
        }
    }
    const Bvh same(stacked.Vertices, stacked.Indices);
    // (0.25, 0.25) lies inside the triangle, whose plane z = 0 is 1 ahead of the origin. All 500
    // copies tie at that distance, so the triangle number is not checked.
    const auto hit = same.Raycast(Vector3(0.25f, 0.25f, -1.0f), Vector3(0, 0, 1), 5.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_FLOAT_EQ(hit->Distance, 1.0f);

    Soup spread;
    for (int t = 0; t < 120; ++t) {
        // x runs from 2^-60 to 2^59. Triangle t covers x to 1.5x and the next begins at 2x, so no
        // two overlap and a ray can single one out.
        const float x = std::ldexp(1.0f, t - 60);
        for (const Vector3& p : {Vector3(x, 0, 0), Vector3(x, 1, 0), Vector3(x + x * 0.5f, 0, 0)}) {
            spread.Indices.push_back(static_cast<int>(spread.Vertices.size()));
            spread.Vertices.push_back(p);
        }
    }
    const Bvh deep(spread.Vertices, spread.Indices);
    for (int t = 0; t < 120; t += 7) {
        const float x = std::ldexp(1.0f, t - 60);
        // At 1.1x the slanted edge is still 0.8 high, so y = 0.01 falls well inside triangle t.
        const auto h = deep.Raycast(Vector3(x * 1.1f, 0.01f, -1.0f), Vector3(0, 0, 1), 5.0f);
        ASSERT_TRUE(h.has_value()) << "triangle " << t;
        EXPECT_EQ(h->Triangle, t);
    }
}

// Broken triangles are never hit, and the good ones keep their position in the index list.
TEST(BvhTest, UnusableTrianglesAreLeftOutWithoutRenumbering) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Vector3> vertices = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {2, 0, 0}, {nan, 0, 0}};
    const std::vector<int> indices = {
        0, 0, 1,   // no area
        0, 1, 9,   // no vertex 9
        4, 1, 2,   // a NaN corner
        0, 1, 2,   // the one good triangle, number 3
        0, 1,      // a partial triangle
    };
    const Bvh bvh(vertices, indices);
    // The count covers kept triangles only, while a hit counts places in the index list: the good
    // triangle starts at index 9, and 9 / 3 = 3.
    EXPECT_EQ(bvh.TriangleCount(), 1u);
    const auto hit = bvh.Raycast(Vector3(0.2f, 0.2f, -1.0f), Vector3(0, 0, 1), 2.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->Triangle, 3);
    EXPECT_EQ(hit->Normal, Vector3(0, 0, -1));
    // Weights reproduce the point: 0.6 · (0,0) + 0.2 · (0,1) + 0.2 · (1,0) = (0.2, 0.2).
    EXPECT_NEAR(hit->Barycentric.x, 0.6f, 1e-6f);
    EXPECT_NEAR(hit->Barycentric.y, 0.2f, 1e-6f);
    EXPECT_NEAR(hit->Barycentric.z, 0.2f, 1e-6f);

    EXPECT_TRUE(Bvh({}, {}).Empty());
    EXPECT_FALSE(Bvh({}, {}).Raycast(Vector3(0), Vector3(0, 0, 1), 1.0f).has_value());
}

TEST(BvhTest, OnlyFrontFacesAreHit) {
    const auto cube = PrimitiveMeshes::Cube(1.0f);
    const Bvh bvh(cube->Vertices(), cube->AllTriangles());
    struct Case {
        const char* Name;
        Vector3 Origin, Direction;
        std::optional<float> Distance;
    };
    // The cube spans -0.5 to 0.5, so from z = -2 its near face is 1.5 away, which a direction of
    // length 2 covers in 0.75. The ray from y = -3 would need 2.5, past the limit of 2 used below.
    const Case cases[] = {
        {"from outside", {0, 0, -2}, {0, 0, 1}, 1.5f},
        {"from inside", {0, 0, 0}, {0, 0, 1}, std::nullopt},
        {"from behind the far face", {0, 0, 2}, {0, 0, 1}, std::nullopt},
        {"beside the cube", {0.6f, 0, -2}, {0, 0, 1}, std::nullopt},
        {"on an outer edge", {0.5f, 0, -2}, {0, 0, 1}, 1.5f},
        {"on the diagonal two triangles share", {0.1f, -0.1f, -2}, {0, 0, 1}, 1.5f},
        {"beyond the limit", {0, -3, 0}, {0, 1, 0}, std::nullopt},
        {"unnormalised direction", {0, 0, -2}, {0, 0, 2}, 0.75f},  // in units of the direction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto hit = bvh.Raycast(c.Origin, c.Direction, 2.0f);
        ASSERT_EQ(hit.has_value(), c.Distance.has_value());
        if (hit) { EXPECT_FLOAT_EQ(hit->Distance, *c.Distance); }
    }
}

}  // namespace
}  // namespace Kelvo3D::Platform
