/*
 * Builds a bounding volume hierarchy over a triangle mesh and finds the nearest front-facing hit
 * of a ray. The constructor filters the triangles and calls Build, which splits index ranges top
 * down and finally stores the triangles in leaf order. Nodes and triangles must therefore stay in
 * step: a leaf names a range of _triangles, an inner node the first of two adjacent children. Both
 * ray queries share Intersect and one shrinking distance limit, with the tree serving only to skip
 * triangles.
 */
#include "platform/physics/Bvh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/physics/SlabRay.h"

namespace Kelvo3D::Platform {
namespace {

// Twelve bins give eleven candidate splits per axis.
constexpr int BIN_COUNT = 12;
constexpr int MAX_LEAF_SIZE = 4;         // a leaf never needs splitting below this
constexpr float TRAVERSAL_COST = 1.0f;   // relative to one triangle test
// Beyond this depth splits fall back to the object median, which halves the count every
// level: a hostile distribution (exponentially spaced triangles) cannot make the tree deep.
constexpr int SAH_DEPTH_LIMIT = 40;
// A step of the traversal pops one node and adds at most two, so the stack grows by at most one
// per level; 40 + 31 levels stay well below 128.
constexpr int STACK_SIZE = 128;  // > SAH_DEPTH_LIMIT + log2(INT_MAX)

constexpr float INF = std::numeric_limits<float>::infinity();

// Starts inverted, with Min at +infinity and Max at -infinity, so the first Grow sets both corners
// and growing by an empty box changes nothing.
struct Box {
    Vector3 Min{INF};
    Vector3 Max{-INF};

    void Grow(const Vector3& p) {
        Min = glm::min(Min, p);
        Max = glm::max(Max, p);
    }
    void Grow(const Box& b) {
        Min = glm::min(Min, b.Min);
        Max = glm::max(Max, b.Max);
    }
    // Half the surface is enough because areas are only compared as ratios. A 2 by 3 by 4 box
    // gives 6 + 12 + 8 = 26, and an empty box gives 0 instead of infinity.
    float HalfArea() const {
        const Vector3 e = Max - Min;
        return e.x < 0.0f ? 0.0f : e.x * e.y + e.y * e.z + e.z * e.x;
    }
};

// Centroid is the centre of the box, not of the triangle.
struct Primitive {
    Box Bounds;
    Vector3 Centroid;
};

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

constexpr float FAR_MARGIN = 1.0f + 4.0f * std::numeric_limits<float>::epsilon();

bool HitsBox(const Vector3& min, const Vector3& max, const SlabRay& ray, float best, float& entry) {
    return ray.Enters(min, max, best, entry, FAR_MARGIN);
}

}  // namespace

// Unusable triangles are left out without an error, and one or two trailing indices are ignored.
Bvh::Bvh(const std::vector<Vector3>& vertices, const std::vector<int>& indices) {
    const auto vertexCount = static_cast<long long>(vertices.size());
    _triangles.reserve(indices.size() / 3);
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const int ia = indices[t], ib = indices[t + 1], ic = indices[t + 2];
        if (ia < 0 || ib < 0 || ic < 0 || ia >= vertexCount || ib >= vertexCount || ic >= vertexCount) continue;
        const Vector3& a = vertices[static_cast<std::size_t>(ia)];
        const Vector3 edgeB = vertices[static_cast<std::size_t>(ib)] - a;
        const Vector3 edgeC = vertices[static_cast<std::size_t>(ic)] - a;
        // Also catches edges that overflow although the vertices themselves are finite.
        if (!Finite(a) || !Finite(edgeB) || !Finite(edgeC)) continue;
        const Vector3 normal = glm::cross(edgeB, edgeC);
        // Drops triangles without area, whose normal could not be normalised later. The negated
        // comparison rejects NaN as well.
        if (!(glm::dot(normal, normal) > 0.0f) || !Finite(normal)) continue;
        // Index keeps the position in the input, whatever is skipped or reordered: the triangle at
        // indices 6 to 8 remains number 2.
        _triangles.push_back({a, edgeB, edgeC, static_cast<int>(t / 3)});
    }
    Build();
}

// Works from an explicit list instead of recursion. Each node starts as a leaf over a range of
// `order` and becomes an inner node only if a split succeeds, so a `continue` in the loop leaves a
// valid leaf.
void Bvh::Build() {
    _nodes.clear();
    _bounds = Bounds{};
    if (_triangles.empty()) return;

    std::vector<Primitive> primitives(_triangles.size());
    Box all;
    for (std::size_t i = 0; i < _triangles.size(); ++i) {
        const Triangle& t = _triangles[i];
        Box box;
        box.Grow(t.A);
        // The corners are rebuilt from A and the edges, the same values Intersect works with.
        box.Grow(t.A + t.EdgeB);
        box.Grow(t.A + t.EdgeC);
        primitives[i] = {box, (box.Min + box.Max) * 0.5f};
        all.Grow(box);
    }
    _bounds = Bounds::FromMinMax(all.Min, all.Max);

    // Sorting an index permutation keeps triangles and their boxes together.
    std::vector<std::int32_t> order(_triangles.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::int32_t>(i);

    // A binary tree with at most n leaves has at most 2n - 1 nodes.
    _nodes.reserve(2 * _triangles.size());
    _nodes.push_back({all.Min, 0, all.Max, static_cast<std::int32_t>(_triangles.size())});

    struct Pending {
        std::int32_t Node;
        int Depth;
    };
    std::vector<Pending> work{{0, 0}};
    while (!work.empty()) {
        const Pending current = work.back();
        work.pop_back();
        const std::int32_t first = _nodes[static_cast<std::size_t>(current.Node)].LeftOrFirst;
        const std::int32_t count = _nodes[static_cast<std::size_t>(current.Node)].Count;
        if (count <= MAX_LEAF_SIZE) continue;

        // The bins span the centroids rather than the full boxes, so large triangles do not leave
        // the outer bins empty.
        Box centroids;
        for (std::int32_t i = first; i < first + count; ++i) centroids.Grow(primitives[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])].Centroid);
        const Vector3 extent = centroids.Max - centroids.Min;

        int bestAxis = -1;
        int bestSplit = 0;
        float bestCost = INF;
        if (current.Depth < SAH_DEPTH_LIMIT) {
            for (int axis = 0; axis < 3; ++axis) {
                // An axis on which all centroids agree cannot separate them, and would divide by
                // zero in the scale.
                if (!(extent[axis] > 0.0f)) continue;
                std::array<Box, BIN_COUNT> bins{};
                std::array<int, BIN_COUNT> binCounts{};
                const float scale = static_cast<float>(BIN_COUNT) / extent[axis];
                for (std::int32_t i = first; i < first + count; ++i) {
                    const Primitive& p = primitives[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
                    // With centroids from 0 to 6 the scale is 2: 2.9 falls in bin 5, while 6 gives
                    // 12 and is clamped to bin 11.
                    const int bin = std::min(BIN_COUNT - 1, static_cast<int>((p.Centroid[axis] - centroids.Min[axis]) * scale));
                    bins[static_cast<std::size_t>(bin)].Grow(p.Bounds);
                    binCounts[static_cast<std::size_t>(bin)] += 1;
                }
                // Sweep from the right, then from the left, to cost every split in linear time.
                std::array<float, BIN_COUNT> rightArea{};
                std::array<int, BIN_COUNT> rightCount{};
                Box right;
                int rightSum = 0;
                // After this sweep entry b describes bins b to 11 together.
                for (int b = BIN_COUNT - 1; b > 0; --b) {
                    right.Grow(bins[static_cast<std::size_t>(b)]);
                    rightSum += binCounts[static_cast<std::size_t>(b)];
                    rightArea[static_cast<std::size_t>(b)] = right.HalfArea();
                    rightCount[static_cast<std::size_t>(b)] = rightSum;
                }
                Box left;
                int leftSum = 0;
                for (int b = 0; b < BIN_COUNT - 1; ++b) {
                    left.Grow(bins[static_cast<std::size_t>(b)]);
                    leftSum += binCounts[static_cast<std::size_t>(b)];
                    const int rightN = rightCount[static_cast<std::size_t>(b + 1)];
                    // A split with an empty side would hand the whole range to one child.
                    if (leftSum == 0 || rightN == 0) continue;
                    // Area stands for the chance that a ray enters the box, count for the tests it
                    // then costs. The division by the parent's area follows below.
                    const float cost = left.HalfArea() * static_cast<float>(leftSum) +
                                       rightArea[static_cast<std::size_t>(b + 1)] * static_cast<float>(rightN);
                    // Ties keep the earlier candidate, and a cost that overflowed to infinity is
                    // never chosen.
                    if (cost < bestCost) {
                        bestCost = cost;
                        bestAxis = axis;
                        bestSplit = b;
                    }
                }
            }
        }

        std::int32_t middle = first;
        const Node& node = _nodes[static_cast<std::size_t>(current.Node)];
        const float parentArea = Box{node.Min, node.Max}.HalfArea();
        // For 8 triangles and a parent area of 10, a best cost of 50 gives 1 + 5 = 6 and splits,
        // while 75 gives 8.5 and stays a leaf. A parent without area splits at once, which avoids
        // dividing by zero.
        const bool sahSplits = bestAxis >= 0 && (parentArea <= 0.0f ||
                                                 TRAVERSAL_COST + bestCost / parentArea < static_cast<float>(count));
        if (sahSplits) {
            const float scale = static_cast<float>(BIN_COUNT) / extent[bestAxis];
            const float lo = centroids.Min[bestAxis];
            auto* begin = order.data() + first;
            auto* split = std::partition(begin, begin + count, [&](std::int32_t index) {
                const float c = primitives[static_cast<std::size_t>(index)].Centroid[bestAxis];
                // Must be the same formula as in the binning, so that each triangle lands on the
                // side where its cost was counted.
                return std::min(BIN_COUNT - 1, static_cast<int>((c - lo) * scale)) <= bestSplit;
            });
            middle = static_cast<std::int32_t>(split - order.data());
        } else if (current.Depth >= SAH_DEPTH_LIMIT || bestAxis < 0) {
            // Too deep for SAH, or every centroid in one spot: halve by count along the widest axis.
            int axis = 0;
            if (extent.y > extent[axis]) axis = 1;
            if (extent.z > extent[axis]) axis = 2;
            auto* begin = order.data() + first;
            // Only the middle position has to be right, so a full sort is not needed. Equal
            // centroids are still divided by count: 100 become 50 and 50.
            std::nth_element(begin, begin + count / 2, begin + count, [&](std::int32_t l, std::int32_t r) {
                return primitives[static_cast<std::size_t>(l)].Centroid[axis] <
                       primitives[static_cast<std::size_t>(r)].Centroid[axis];
            });
            middle = first + count / 2;
        } else {
            continue;  // splitting costs more than testing the triangles: a leaf
        }
        if (middle == first || middle == first + count) continue;

        // The children are stored side by side, so the parent keeps only the left index and the
        // right one is that plus 1.
        const auto leftChild = static_cast<std::int32_t>(_nodes.size());
        for (const auto& [begin, end] : {std::pair{first, middle}, std::pair{middle, first + count}}) {
            Box box;
            for (std::int32_t i = begin; i < end; ++i) box.Grow(primitives[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])].Bounds);
            _nodes.push_back({box.Min, begin, box.Max, end - begin});
        }
        // Looked up after the two push_backs, since a vector that grows can move its nodes and
        // leave an older reference dangling.
        Node& parent = _nodes[static_cast<std::size_t>(current.Node)];
        parent.LeftOrFirst = leftChild;
        // Zero marks an inner node and changes the meaning of LeftOrFirst from first triangle to
        // left child.
        parent.Count = 0;
        work.push_back({leftChild, current.Depth + 1});
        work.push_back({leftChild + 1, current.Depth + 1});
    }

    // Puts the triangles in the order of the permutation, so that the leaf ranges now index
    // _triangles directly.
    std::vector<Triangle> ordered;
    ordered.reserve(_triangles.size());
    for (std::int32_t index : order) ordered.push_back(_triangles[static_cast<std::size_t>(index)]);
    _triangles = std::move(ordered);
    _nodes.shrink_to_fit();
}

// Changes best and hit only when it accepts a hit, so a caller can pass the same pair for triangle
// after triangle.
bool Bvh::Intersect(const Triangle& triangle, const Vector3& origin, const Vector3& direction, float& best, Hit& hit) {
    // Möller–Trumbore without division until a hit is certain. det = -dot(direction, normal),
    // so a positive det is a ray coming at the front.
    const Vector3 p = glm::cross(direction, triangle.EdgeC);
    const float det = glm::dot(triangle.EdgeB, p);
    // Rejects back faces, parallel rays and NaN together.
    if (!(det > 0.0f)) return false;
    const Vector3 s = origin - triangle.A;
    const float u = glm::dot(s, p);
    // u and v are still scaled by det, so they are compared with det instead of 1.
    if (u < 0.0f || u > det) return false;
    const Vector3 q = glm::cross(s, triangle.EdgeB);
    const float v = glm::dot(direction, q);
    if (v < 0.0f || u + v > det) return false;
    const float t = glm::dot(triangle.EdgeC, q) / det;
    // A hit exactly at the limit counts, and of equal distances the last one tested wins. t is
    // measured in lengths of direction, which need not be a unit vector.
    if (!(t >= 0.0f) || !(t <= best)) return false;
    best = t;
    const float inverse = 1.0f / det;
    hit.Distance = t;
    hit.Triangle = triangle.Index;
    // The weights of A, B and C, in that order, which add up to 1. With det 4, u 1 and v 1 they
    // are 0.5, 0.25 and 0.25.
    hit.Barycentric = Vector3(1.0f - (u + v) * inverse, u * inverse, v * inverse);
    hit.Normal = glm::normalize(glm::cross(triangle.EdgeB, triangle.EdgeC));
    return true;
}

std::optional<Bvh::Hit> Bvh::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance) const {
    // The negated test also turns away a NaN distance, while infinity is allowed.
    if (_nodes.empty() || !(maxDistance >= 0.0f) || !Finite(origin) || !Finite(direction)) return std::nullopt;
    // A grazing ray along a face must still find the triangles that lie in it at their edges, so
    // only an exactly zero component counts as parallel.
    const SlabRay ray(origin, direction, 0.0f);
    float best = maxDistance;
    Hit hit;
    bool found = false;

    std::array<std::int32_t, STACK_SIZE> stack{};
    int top = 0;
    float entry = 0.0f;
    if (!HitsBox(_nodes[0].Min, _nodes[0].Max, ray, best, entry)) return std::nullopt;
    stack[top++] = 0;
    while (top > 0) {
        const Node& node = _nodes[static_cast<std::size_t>(stack[--top])];
        if (node.Count > 0) {
            for (std::int32_t i = node.LeftOrFirst; i < node.LeftOrFirst + node.Count; ++i)
                found |= Intersect(_triangles[static_cast<std::size_t>(i)], origin, direction, best, hit);
            continue;
        }
        const std::int32_t leftIndex = node.LeftOrFirst;
        const Node& left = _nodes[static_cast<std::size_t>(leftIndex)];
        const Node& right = _nodes[static_cast<std::size_t>(leftIndex + 1)];
        float leftEntry = 0.0f, rightEntry = 0.0f;
        // Both boxes are tested against the current best, so each hit found narrows what is still
        // worth visiting.
        const bool hitsLeft = HitsBox(left.Min, left.Max, ray, best, leftEntry);
        const bool hitsRight = HitsBox(right.Min, right.Max, ray, best, rightEntry);
        PushNearerOnTop(stack.data(), top, leftIndex, hitsLeft, leftEntry, hitsRight, rightEntry);
    }
    // A child popped later may still hold a nearer hit than one found first: `best` only
    // shrinks, so the last accepted hit is the nearest.
    return found ? std::optional<Hit>(hit) : std::nullopt;
}

// Tests every stored triangle without the tree. It finds the same nearest distance as a correct
// traversal, but may name another triangle when several lie equally near.
std::optional<Bvh::Hit> Bvh::RaycastBruteForce(const Vector3& origin, const Vector3& direction,
                                               float maxDistance) const {
    if (!(maxDistance >= 0.0f) || !Finite(origin) || !Finite(direction)) return std::nullopt;
    float best = maxDistance;
    Hit hit;
    bool found = false;
    for (const Triangle& triangle : _triangles) found |= Intersect(triangle, origin, direction, best, hit);
    return found ? std::optional<Hit>(hit) : std::nullopt;
}

}  // namespace Kelvo3D::Platform
