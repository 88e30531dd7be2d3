/*
 * Finds the first difference between two scenes that should show the same figures, and describes
 * it in a sentence for a test to print. FirstDifference indexes both scenes by figure id, settles
 * missing and extra figures, then compares the pairs field by field within the given tolerances.
 * The helpers return no value for a match, so the first one that returns text ends the comparison.
 */
#include "tests/e2e/compare/DocumentComparison.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>

namespace Kelvo3D::Tests {
namespace {

using Document::KelvoAssetObject;

// Record points into the scene and owns nothing, so the scene has to outlive the Figure.
// PrimitiveType also carries a model's ModelType, and stays -1 for sketches.
struct Figure {
    std::string Kind;
    int PrimitiveType = -1;
    const KelvoAssetObject* Record = nullptr;
};

// The three lists share one set of keys, so the order of figures within a scene does not matter.
// If an id occurs twice, the later figure replaces the earlier one.
std::map<std::string, Figure> FiguresById(const Document::KelvoScene& scene) {
    std::map<std::string, Figure> figures;
    for (const auto& p : scene.KelvoPrimitives) figures[p.Id] = {"primitive", static_cast<int>(p.KelvoPrimitiveType), &p};
    for (const auto& s : scene.KelvoSketches) figures[s.Id] = {"sketch", -1, &s};
    for (const auto& m : scene.KelvoModels) figures[m.Id] = {"model", m.ModelType, &m};
    return figures;
}

std::string Number(double value) {
    std::ostringstream text;
    text.precision(7);
    text << value;
    return text.str();
}

// Gives the shorter way round the circle, from 0 to 180 degrees: 359.5 and 0.5 are 359 apart
// directly, hence 1. Whole turns drop out, so 725 equals 5.
double AngleGap(double a, double b) {
    const double gap = std::fmod(std::fabs(a - b), 360.0);
    return std::min(gap, 360.0 - gap);
}

std::optional<std::string> CompareNumbers(const std::string& what, const float* a, const float* b, std::size_t count,
                                          float tolerance, bool angles = false) {
    for (std::size_t i = 0; i < count; ++i) {
        const double gap = angles ? AngleGap(a[i], b[i]) : std::fabs(static_cast<double>(a[i]) - b[i]);
        // Written as a negated <= so that a NaN on either side counts as a difference; gap >
        // tolerance would let it pass.
        if (!(gap <= tolerance))
            return what + "[" + std::to_string(i) + "] " + Number(a[i]) + " vs " + Number(b[i]);
    }
    return std::nullopt;
}

std::optional<std::string> CompareArrays(const std::string& what, const std::vector<float>& a,
                                         const std::vector<float>& b, float tolerance) {
    // The lengths must agree before the call below, which reads the same count from both arrays.
    if (a.size() != b.size())
        return what + " holds " + std::to_string(a.size()) + " numbers vs " + std::to_string(b.size());
    return CompareNumbers(what, a.data(), b.data(), a.size(), tolerance);
}

// A sub-mesh as the set of its triangles: an edit may reorder them on the player who made it while
// the others keep their order, and the surface is the same. Each keeps its winding.
std::vector<std::array<std::int32_t, 3>> TriangleSet(const std::vector<std::int32_t>& indices) {
    std::vector<std::array<std::int32_t, 3>> triangles;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        std::array<std::int32_t, 3> t{indices[i], indices[i + 1], indices[i + 2]};
        // Turns the triangle until its smallest index leads, without changing its cyclic order. 5
        // 2 9 becomes 2 9 5, while the opposite winding 5 9 2 becomes 2 5 9 and stays different.
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        triangles.push_back(t);
    }
    // Sorting removes the order but keeps repeats, so a doubled triangle still counts twice.
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

std::optional<std::string> CompareTriangles(const std::vector<Document::KelvoTriangle>& a,
                                            const std::vector<Document::KelvoTriangle>& b) {
    if (a.size() != b.size())
        return "sub-meshes " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        // TriangleSet passes over one or two indices left after the last full triangle, so the
        // counts are compared first.
        if (a[i].Triangles.size() != b[i].Triangles.size())
            return "sub-mesh " + std::to_string(i) + " holds " + std::to_string(a[i].Triangles.size()) + " indices vs " +
                   std::to_string(b[i].Triangles.size());
        if (TriangleSet(a[i].Triangles) != TriangleSet(b[i].Triangles))
            return "sub-mesh " + std::to_string(i) + " has other triangles";
    }
    return std::nullopt;
}

std::optional<std::string> CompareFigure(const Figure& a, const Figure& b, const ComparisonTolerance& t) {
    if (a.Kind != b.Kind) return "kind " + a.Kind + " vs " + b.Kind;
    if (a.PrimitiveType != b.PrimitiveType)
        return "type " + std::to_string(a.PrimitiveType) + " vs " + std::to_string(b.PrimitiveType);
    // Record must be set on both sides, as it is for figures that come from FiguresById.
    const auto& x = *a.Record;
    const auto& y = *b.Record;
    if (x.MaterialType != y.MaterialType)
        return "material " + std::to_string(static_cast<int>(x.MaterialType)) + " vs " +
               std::to_string(static_cast<int>(y.MaterialType));
    if (x.GroupId != y.GroupId) return "group '" + x.GroupId + "' vs '" + y.GroupId + "'";
    if (auto d = CompareNumbers("position", x.Transform.LocalPosition.data(), y.Transform.LocalPosition.data(), 3, t.Length))
        return d;
    if (auto d = CompareNumbers("rotation", x.Transform.LocalRotation.data(), y.Transform.LocalRotation.data(), 3,
                                t.Degrees, true))
        return d;
    if (auto d = CompareNumbers("scale", x.Transform.LocalScale.data(), y.Transform.LocalScale.data(), 3, t.Length)) return d;
    const auto& m = x.Renderer.Mesh;
    const auto& n = y.Renderer.Mesh;
    // Vertices are compared in their stored order, so equal indices in the triangles below stand
    // for the same points. Scale and uvs share the tolerance for lengths, while normals have their
    // own.
    if (auto d = CompareArrays("vertices", m.Vertices, n.Vertices, t.Length)) return d;
    if (auto d = CompareTriangles(m.Triangles, n.Triangles)) return d;
    if (auto d = CompareArrays("uvs", m.Uvs, n.Uvs, t.Length)) return d;
    if (auto d = CompareArrays("normals", m.Normals, n.Normals, t.Normal)) return d;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> FirstDifference(const Document::KelvoScene& reference, const Document::KelvoScene& other,
                                           const ComparisonTolerance& tolerance) {
    const auto a = FiguresById(reference);
    const auto b = FiguresById(other);
    // Ids are checked in both directions before any figure is compared, so b.at(id) below cannot
    // throw. The maps are sorted, so the smallest differing id is reported first on each run.
    for (const auto& [id, figure] : a)
        if (!b.contains(id)) return "figure " + id + " (" + figure.Kind + ") is missing";
    for (const auto& [id, figure] : b)
        if (!a.contains(id)) return "figure " + id + " (" + figure.Kind + ") is extra";
    for (const auto& [id, figure] : a)
        if (auto difference = CompareFigure(figure, b.at(id), tolerance)) return "figure " + id + ": " + *difference;
    return std::nullopt;
}

}  // namespace Kelvo3D::Tests
