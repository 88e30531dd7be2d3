#include "figures/Triangulator.h"

// The only file that sees CGAL: its headers are heavy and its templates slow to build.
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>

namespace Kelvo3D::Figures {

namespace {

// Exact predicates with inexact constructions suffice because nothing is ever constructed: an
// outline that would need an intersection point is refused instead (No_constraint_intersection_tag).
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<int, Kernel>;
using FaceInfoBase = CGAL::Triangulation_face_base_with_info_2<int, Kernel>;  // nesting level
using FaceBase = CGAL::Constrained_triangulation_face_base_2<Kernel, FaceInfoBase>;
using DataStructure = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, DataStructure, CGAL::No_constraint_intersection_tag>;

constexpr int UNVISITED = -1;

// Floods the faces reachable from `seed` without crossing a constraint with `level`; the
// constrained edges met on the way are where the next level starts.
void FloodLevel(Cdt::Face_handle seed, int level, std::deque<Cdt::Edge>& borders) {
    if (seed->info() != UNVISITED) return;
    std::deque<Cdt::Face_handle> queue{seed};
    while (!queue.empty()) {
        const auto face = queue.front();
        queue.pop_front();
        if (face->info() != UNVISITED) continue;
        face->info() = level;
        for (int i = 0; i < 3; ++i) {
            const auto neighbour = face->neighbor(i);
            if (neighbour->info() != UNVISITED) continue;
            if (face->is_constrained(i)) {
                borders.emplace_back(face, i);
            } else {
                queue.push_back(neighbour);
            }
        }
    }
}

// Nesting level of every face: 0 outside, one more each time a constrained edge is crossed going
// inward. For one outline the inside is level 1; odd levels keep it right for any nesting.
void MarkNestingLevels(Cdt& cdt) {
    for (auto face = cdt.all_faces_begin(); face != cdt.all_faces_end(); ++face) face->info() = UNVISITED;
    std::deque<Cdt::Edge> borders;
    FloodLevel(cdt.infinite_face(), 0, borders);
    while (!borders.empty()) {
        const auto [face, index] = borders.front();
        borders.pop_front();
        FloodLevel(face->neighbor(index), face->info() + 1, borders);
    }
}

std::string Describe(const Platform::Vector2& p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

}  // namespace

Triangulation Triangulator::Triangulate(std::span<const Platform::Vector2> outline) {
    Triangulation result;
    const int count = static_cast<int>(outline.size());
    if (count < 3) {
        result.Error = "an outline needs at least three points, this one has " + std::to_string(count);
        return result;
    }
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(outline[i].x) || !std::isfinite(outline[i].y)) {
            result.Error = "point " + std::to_string(i) + " is not a finite number";
            return result;
        }
    }
    // A repeated point would collapse two vertices into one and leave an index behind.
    std::vector<int> order(outline.size());
    std::iota(order.begin(), order.end(), 0);
    const auto less = [&](int a, int b) {
        return outline[a].x < outline[b].x || (outline[a].x == outline[b].x && outline[a].y < outline[b].y);
    };
    std::sort(order.begin(), order.end(), less);
    for (int i = 1; i < count; ++i) {
        if (outline[order[i]] == outline[order[i - 1]]) {
            const int first = std::min(order[i], order[i - 1]);
            const int second = std::max(order[i], order[i - 1]);
            result.Error = "point " + std::to_string(second) + " repeats point " + std::to_string(first) + " " +
                           Describe(outline[first]);
            return result;
        }
    }

    Cdt cdt;
    std::vector<Cdt::Vertex_handle> vertices(outline.size());
    Cdt::Face_handle hint;
    for (int i = 0; i < count; ++i) {
        vertices[i] = cdt.insert(Kernel::Point_2(outline[i].x, outline[i].y), hint);
        vertices[i]->info() = i;
        hint = vertices[i]->face();
    }
    if (cdt.dimension() < 2) {
        result.Error = "the outline has no area (all its points lie on one line)";
        return result;
    }
    try {
        for (int i = 0; i < count; ++i) cdt.insert_constraint(vertices[i], vertices[(i + 1) % count]);
    } catch (const Cdt::Intersection_of_constraints_exception&) {
        result.Error = "the outline crosses itself";
        return result;
    }
    for (int i = 0; i < count; ++i) {
        // A side that was split runs through another point of the outline.
        if (!cdt.is_edge(vertices[i], vertices[(i + 1) % count])) {
            result.Error = "the outline touches itself: a point lies on the side from point " + std::to_string(i);
            return result;
        }
    }

    MarkNestingLevels(cdt);
    for (auto face = cdt.finite_faces_begin(); face != cdt.finite_faces_end(); ++face) {
        if (face->info() % 2 != 1) continue;
        result.Triangles.push_back({face->vertex(0)->info(), face->vertex(1)->info(), face->vertex(2)->info()});
    }
    if (static_cast<int>(result.Triangles.size()) != count - 2) {
        result.Triangles.clear();
        result.Error = "the outline is not a simple polygon";
    }
    return result;
}

}  // namespace Kelvo3D::Figures
