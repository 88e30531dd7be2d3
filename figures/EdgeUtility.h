#pragma once
// Edges of a triangle list, the outline of a flat mesh found from them and chained in order:
// what sketch extrusion builds its side walls from. Not a half-edge structure: edges are plain
// index pairs and the operations work on copies.

#include <vector>

namespace Kelvo3D::Figures {

// A directed edge between two vertex indices, from V1 to V2.
class Edge {
public:
    Edge(int v1, int v2) : _v1(v1), _v2(v2) {}
    int V1() const { return _v1; }
    int V2() const { return _v2; }
    bool operator==(const Edge&) const = default;

private:
    int _v1;
    int _v2;
};

class EdgeUtility {
public:
    // For each triangle (t0, t1, t2): (t0, t1), (t1, t2), (t2, t0), in that order.
    static std::vector<Edge> GetEdges(const std::vector<int>& triangles);
    // Drops every edge that has an earlier reverse twin, together with that twin (the nearest
    // one before it), scanning from the last edge backward; what stays keeps its input order.
    // For a consistently wound mesh the rest is its outline.
    static std::vector<Edge> FindBoundaryEdges(const std::vector<Edge>& edges);
    // Moves after each edge the first later edge that starts where it ends, so that chains of
    // edges follow one another.
    static std::vector<Edge> SortEdges(const std::vector<Edge>& edges);
};

}  // namespace Kelvo3D::Figures
