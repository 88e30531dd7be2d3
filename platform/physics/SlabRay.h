#pragma once
// One ray's constants for the slab tests of a box hierarchy, and the step both hierarchies
// (a mesh's triangles, the colliders of a host) take at an inner node. An axis the ray runs
// parallel to is a yes/no question (is the origin between the slabs, inclusive?): computing it
// through 1/0 would give 0 × ∞ = NaN for a ray on a box face.
//
// Not a ray type for callers: it exists only inside a traversal, built once per raycast.

#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/math/Math.h"

namespace Kelvo3D::Platform {

struct SlabRay {
    Vector3 Origin;
    Vector3 Inverse;
    bool Parallel[3];

    // A direction component at or below `parallelBelow` in size counts as parallel to its axis.
    SlabRay(const Vector3& origin, const Vector3& direction, float parallelBelow) : Origin(origin) {
        for (int axis = 0; axis < 3; ++axis) {
            Parallel[axis] = std::abs(direction[axis]) <= parallelBelow;
            Inverse[axis] = Parallel[axis] ? 0.0f : 1.0f / direction[axis];
        }
    }

    // Whether the ray meets [min, max] between 0 and `limit`, and where it enters. The far end of
    // each slab is grown by `farScale`, for callers whose exact test must never be culled by the
    // rounding of this one. Monotonic in the box: a box holding another is entered no later and
    // left no sooner, so a node never loses what lies inside it.
    bool Enters(const Vector3& min, const Vector3& max, float limit, float& entry, float farScale = 1.0f) const {
        float tNear = 0.0f, tFar = limit;
        for (int axis = 0; axis < 3; ++axis) {
            if (Parallel[axis]) {
                if (Origin[axis] < min[axis] || Origin[axis] > max[axis]) return false;
                continue;
            }
            float t0 = (min[axis] - Origin[axis]) * Inverse[axis];
            float t1 = (max[axis] - Origin[axis]) * Inverse[axis];
            if (t0 > t1) std::swap(t0, t1);
            tNear = std::max(tNear, t0);
            tFar = std::min(tFar, t1 * farScale);
        }
        // One test at the end rather than one an axis: fewer branches in the hottest loop.
        entry = tNear;
        return tNear <= tFar;
    }
};

// The children of an inner node that the ray meets go on the stack, the nearer on top, so that
// its hits shorten the ray before the other is opened. `left` is the first child; the second
// follows it.
inline void PushNearerOnTop(std::int32_t* stack, int& top, std::int32_t left, bool hitsLeft, float leftEntry,
                            bool hitsRight, float rightEntry) {
    if (hitsLeft && hitsRight) {
        const bool leftFirst = leftEntry <= rightEntry;
        stack[top++] = leftFirst ? left + 1 : left;
        stack[top++] = leftFirst ? left : left + 1;
    } else if (hitsLeft) {
        stack[top++] = left;
    } else if (hitsRight) {
        stack[top++] = left + 1;
    }
}

}  // namespace Kelvo3D::Platform
