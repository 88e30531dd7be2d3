/*
 * Works on plain index data without touching a mesh: a triangle list is broken into directed
 * edges, edges that meet their own reverse cancel out, and the remaining ones are chained end to
 * start, each step returning a new list.
 */
#include "figures/EdgeUtility.h"

#include <utility>

namespace Kelvo3D::Figures {

std::vector<Edge> EdgeUtility::GetEdges(const std::vector<int>& triangles) {
    std::vector<Edge> edges;
    edges.reserve(triangles.size());
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        edges.emplace_back(triangles[t], triangles[t + 1]);
        edges.emplace_back(triangles[t + 1], triangles[t + 2]);
        edges.emplace_back(triangles[t + 2], triangles[t]);
    }
    return edges;
}

std::vector<Edge> EdgeUtility::FindBoundaryEdges(const std::vector<Edge>& edges) {
    std::vector<Edge> result = edges;
    // After a pair is removed the scan goes on with the edge that now precedes the removed one,
    // two places down from where it stood.
    for (long i = static_cast<long>(result.size()) - 1; i > 0; --i) {
        for (long n = i - 1; n >= 0; --n) {
            if (result[n].V1() == result[i].V2() && result[n].V2() == result[i].V1()) {
                // The later index is erased first, so that n still points at the twin. For
                // triangles (0,1,2) and (0,2,3) the diagonal goes at i = 3, n = 2, leaving 0-1,
                // 1-2, 2-3, 3-0.
                result.erase(result.begin() + i);
                result.erase(result.begin() + n);
                --i;
                break;
            }
        }
    }
    return result;
}

std::vector<Edge> EdgeUtility::SortEdges(const std::vector<Edge>& edges) {
    std::vector<Edge> result = edges;
    const long count = static_cast<long>(result.size());
    // The last place needs no search, as one edge is left for it. Without a match the edge at i +
    // 1 stays and starts a new chain.
    for (long i = 0; i < count - 2; ++i) {
        for (long j = i + 1; j < count; ++j) {
            if (result[j].V1() != result[i].V2()) continue;
            if (j != i + 1) std::swap(result[i + 1], result[j]);
            break;
        }
    }
    return result;
}

}  // namespace Kelvo3D::Figures
