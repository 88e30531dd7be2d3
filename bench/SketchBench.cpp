// Making a sketch from a drawing of a 500-point outline: recognition of the outline in a
// 1024 × 768 screen picture, filling it, and extruding the slab, against filling the same
// outline alone (CGAL's constrained triangulation, the part a faster library could replace).
// The outline is checked once before timing: it must come back whole and fill without error.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "figures/ShapeRecognition.h"
#include "figures/SketchActor.h"
#include "figures/Triangulator.h"
#include "platform/host/Log.h"

namespace {

using namespace Kelvo3D;
using Platform::Vector2;
using Platform::Vector3;

// Times the steps from picture to slab, both singly and in one chain, on one shared drawing.
// TheDrawing paints a star, lets recognition find its outline and keeps picture and outline for
// the whole run. The benchmarks that start from the outline take the stored one, while those that
// include recognition search the same picture again with the same arguments, so their work
// matches. main builds the drawing before the benchmarks run, which keeps its cost out of the
// timings.
constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
constexpr int SPIKES = 147;  // with the pixel steps simplification keeps, about 500 outline points
constexpr float QUALITY = 1.5f;

struct Drawing {
    std::vector<std::uint8_t> Rgb;
    std::vector<Vector2> Outline;  // what recognition finds, in pixels
};

// Counts the edges crossed by a ray going right from p; an odd count means inside. An edge counts
// only if its ends lie on different sides of p.y, which skips level edges and so keeps the
// division from meeting zero. A corner exactly at p.y is treated as below by both of its edges, so
// it is not counted twice.
bool Inside(const std::vector<Vector2>& polygon, const Vector2& p) {
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const auto& a = polygon[i];
        const auto& b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

// Built on the first call and shared afterwards, so references into it stay good for the whole
// run. A failed check ends the program, as timings of another outline would mean nothing.
const Drawing& TheDrawing() {
    static const Drawing drawing = [] {
        Drawing d;
        std::vector<Vector2> star;
        for (int i = 0; i < SPIKES * 2; ++i) {
            const float angle = 2.0f * glm::pi<float>() * static_cast<float>(i) / (SPIKES * 2.0f);
            // Tips and notches alternate, giving 294 corners. The tips reach 360 pixels from the
            // centre, so the star spans rows 24 to 744 of 768 and stays clear of the picture's
            // edge.
            const float radius = i % 2 == 0 ? 360.0f : 330.0f;
            star.push_back(Vector2(WIDTH / 2.0f, HEIGHT / 2.0f) + Vector2(std::cos(angle), std::sin(angle)) * radius);
        }
        // White paper, three bytes per pixel, row by row.
        d.Rgb.assign(static_cast<std::size_t>(WIDTH) * HEIGHT * 3, 255);
        // Dark where the pixel's centre lies in the star, hence the added half. Pixel (10, 2)
        // starts at byte (2 × 1024 + 10) × 3 = 6174. Testing every pixel against every edge is
        // slow, but happens once.
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
                if (Inside(star, {x + 0.5f, y + 0.5f}))
                    for (int k = 0; k < 3; ++k) d.Rgb[(static_cast<std::size_t>(y) * WIDTH + x) * 3 + k] = 30;
        // The search starts from the picture's middle, which lies inside the star.
        d.Outline = Figures::ShapeRecognition::Shared().FindContour(WIDTH, HEIGHT, d.Rgb,
                                                                    {WIDTH / 2.0f, HEIGHT / 2.0f}, QUALITY);
        const auto filled = Figures::Triangulator::Triangulate(d.Outline);
        if (d.Outline.size() < 400 || d.Outline.size() > 600 || !filled.Ok()) {
            std::fprintf(stderr, "the drawing did not give a fillable outline of about 500 points (%zu: %s)\n",
                         d.Outline.size(), filled.Error.c_str());
            std::exit(1);
        }
        return d;
    }();
    return drawing;
}

// Screen pixels to a floor a metre below, as the projection would put them.
std::vector<Vector3> OnFloor(const std::vector<Vector2>& outline) {
    std::vector<Vector3> points;
    points.reserve(outline.size());
    // A thousandth of a unit per pixel, with the picture's y becoming z: pixel (512, 384) lands at
    // (0.512, 0, 0.384).
    for (const auto& p : outline) points.emplace_back(p.x * 0.001f, 0.0f, p.y * 0.001f);
    return points;
}

// Fills the outline in pixel coordinates, without the move to the floor that the mesh benchmarks
// need.
void BM_TriangulationAlone(benchmark::State& state) {
    const auto& outline = TheDrawing().Outline;
    for (auto _ : state) {
        auto result = Figures::Triangulator::Triangulate(outline);
        // The result is otherwise unused, so this keeps the compiler from dropping the work.
        benchmark::DoNotOptimize(result.Triangles.data());
    }
    state.counters["points"] = static_cast<double>(outline.size());
}
BENCHMARK(BM_TriangulationAlone)->Unit(benchmark::kMicrosecond);

void BM_RecognitionAlone(benchmark::State& state) {
    const auto& drawing = TheDrawing();
    for (auto _ : state) {
        auto outline = Figures::ShapeRecognition::Shared().FindContour(WIDTH, HEIGHT, drawing.Rgb,
                                                                       {WIDTH / 2.0f, HEIGHT / 2.0f}, QUALITY);
        benchmark::DoNotOptimize(outline.data());
    }
}
BENCHMARK(BM_RecognitionAlone)->Unit(benchmark::kMicrosecond);

void BM_FillAndExtrude(benchmark::State& state) {
    // Converted before the loop, so this time holds the fill and the extrusion but not the move to
    // the floor.
    const auto points = OnFloor(TheDrawing().Outline);
    for (auto _ : state) {
        Platform::Quaternion rotation;
        Vector3 center;
        std::string error;
        auto flat = Figures::SketchActorCreator::BuildFlatMesh(points, Platform::VECTOR_UP, rotation, center, error);
        // Works on the flat mesh just built. Both meshes are released at the end of the pass, so
        // freeing them is part of the time.
        auto slab = Figures::SketchActorCreator::Extrude(*flat);
        benchmark::DoNotOptimize(slab.get());
    }
}
BENCHMARK(BM_FillAndExtrude)->Unit(benchmark::kMicrosecond);

// The whole chain in one pass, with the move to the floor inside the timed loop, so it can exceed
// the sum of the separate benchmarks slightly.
void BM_RecognitionFillAndExtrude(benchmark::State& state) {
    const auto& drawing = TheDrawing();
    for (auto _ : state) {
        const auto outline = Figures::ShapeRecognition::Shared().FindContour(WIDTH, HEIGHT, drawing.Rgb,
                                                                             {WIDTH / 2.0f, HEIGHT / 2.0f}, QUALITY);
        Platform::Quaternion rotation;
        Vector3 center;
        std::string error;
        auto flat =
            Figures::SketchActorCreator::BuildFlatMesh(OnFloor(outline), Platform::VECTOR_UP, rotation, center, error);
        auto slab = Figures::SketchActorCreator::Extrude(*flat);
        benchmark::DoNotOptimize(slab.get());
    }
    // The size of the stored outline, not of the one found in the loop.
    state.counters["points"] = static_cast<double>(drawing.Outline.size());
}
BENCHMARK(BM_RecognitionFillAndExtrude)->Unit(benchmark::kMicrosecond);

}  // namespace

// The library takes its own flags out of the arguments first; anything left over ends the run
// before the costly drawing is made.
int main(int argc, char** argv) {
    Kelvo3D::Platform::Log::SetConsoleEnabled(true);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TheDrawing();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
