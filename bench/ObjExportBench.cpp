// OBJ export of a 200-figure scene against writing the same numbers with printf("%g"), and the
// streamed writer against the least a writer of this text must do: to_chars into a fixed buffer.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <string_view>
#include <string>
#include <vector>

#include "export/ObjectExporter.h"
#include "figures/FigureCreator.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"

namespace {

using namespace Kelvo3D;

// Host is declared first, so it is built before the other members and destroyed after them, and
// Creator follows the Storage it is built from. Filters only borrows the figures' mesh filters, in
// the order the benchmarks write them.
struct Scene {
    Platform::Host Host;
    Figures::FiguresStorage Storage;
    Figures::FigureCreator Creator{Storage, {}};
    std::vector<Platform::MeshFilter*> Filters;

    Scene() {
        Platform::Log::SetConsoleEnabled(false);
        const Document::KelvoPrimitiveType kinds[] = {
            Document::KelvoPrimitiveType::Sphere, Document::KelvoPrimitiveType::Torus,
            Document::KelvoPrimitiveType::Cylinder, Document::KelvoPrimitiveType::Cube,
            Document::KelvoPrimitiveType::Cone};
        for (int i = 0; i < 200; ++i) {
            // Twenty columns by ten rows, with 40 figures of each kind: i = 45 is a sphere at x =
            // 0.65 and z = 0.34, turned 315 degrees.
            auto& figure = Creator.CreateDefaultPrimitive(0, kinds[i % 5],
                                                          {0.13f * (i % 20), -1.2f, 0.17f * (i / 20)});
            figure.GetTransform().SetEulerAngles({0.0f, 7.0f * i, 0.0f});
        }
        Storage.DeselectAll(0);
        for (auto* figure : Storage.GetFigures()) Filters.push_back(figure->MeshContainer());
    }
};

// Built on the first call and then shared. Each benchmark calls it before its timing loop, so
// creating the figures isn't timed. None may change the scene, or later results would not compare.
Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_ObjectExporter(benchmark::State& state) {
    Scene& scene = TheScene();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A fresh object for each pass, handed through all the calls: OBJ numbers vertices over
        // the whole file, so each mesh has to continue from the ones before it.
        Export::ObjectExporter::FileOffsets offsets;
        std::string text;
        for (auto* filter : scene.Filters) text += Export::ObjectExporter::MeshToString(filter, offsets);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// The same lines written with snprintf("%g"): the numbers a naive exporter would print.
void BM_PrintfBaseline(benchmark::State& state) {
    Scene& scene = TheScene();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text;
        // Long enough for the longest line here: a face's nine ints, of at most 11 characters
        // each, make 110 with their separators. snprintf returns the length it wanted, so a line
        // cut short would make append read past the array.
        char line[128];
        int vertexOffset = 0, uvOffset = 0, normalOffset = 0;
        for (auto* filter : scene.Filters) {
            const auto& mesh = *filter->SharedMesh();
            const Platform::Matrix4 world = filter->GetTransform().LocalToWorldMatrix();
            text += "o " + filter->Object().Name() + "\n";
            for (const auto& p : mesh.Vertices()) {
                // w = 1 lets the matrix's translation apply. The scale by 1000 and the negated z
                // come after it, so a world z of 0.34 is written as -340.
                const Platform::Vector3 w = Platform::Vector3(world * Platform::Vector4(p, 1.0f)) * 1000.0f;
                text.append(line, static_cast<std::size_t>(std::snprintf(line, sizeof line, "v %g %g %g\n", w.x, w.y, -w.z)));
            }
            text += '\n';
            for (const auto& uv : mesh.Uv0())
                text.append(line, static_cast<std::size_t>(std::snprintf(line, sizeof line, "vt %g %g\n", uv.x, uv.y)));
            text += '\n';
            for (const auto& n : mesh.Normals())
                text.append(line, static_cast<std::size_t>(std::snprintf(line, sizeof line, "vn %g %g %g\n", n.x, n.y, -n.z)));
            text += "\nusemtl default\nusemap default\ns off\n";
            const auto& t = mesh.Triangles(0);
            // Testing i + 2 skips an incomplete last triangle and handles an empty list without
            // unsigned wrap-around.
            for (std::size_t i = 0; i + 2 < t.size(); i += 3)
                text.append(line, static_cast<std::size_t>(std::snprintf(
                                      line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", t[i] + vertexOffset + 1,
                                      t[i] + uvOffset + 1, t[i] + normalOffset + 1, t[i + 1] + vertexOffset + 1,
                                      t[i + 1] + uvOffset + 1, t[i + 1] + normalOffset + 1, t[i + 2] + vertexOffset + 1,
                                      t[i + 2] + uvOffset + 1, t[i + 2] + normalOffset + 1)));
            text += '\n';
            // The offsets move on only after the mesh's faces are written. If the first mesh had
            // 24 vertices, corner 0 of the second would be written as 25.
            vertexOffset += static_cast<int>(mesh.Vertices().size());
            uvOffset += static_cast<int>(mesh.Uv0().size());
            normalOffset += static_cast<int>(mesh.Normals().size());
        }
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// The text handed to a sink that only counts it, as a file would take it a piece at a time.
void BM_ObjectExporterStreamed(benchmark::State& state) {
    Scene& scene = TheScene();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Reset in each pass, so the counter reports one export rather than the sum of all passes.
        bytes = 0;
        Export::ObjectExporter::WriteMeshes(scene.Filters, [&bytes](std::string_view piece) {
            benchmark::DoNotOptimize(piece.data());
            bytes += piece.size();
        });
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// The same numbers (positions in the file's frame, uvs, unit normals through the inverse
// transpose, 1-based corners) written with to_chars at seven digits straight into a fixed buffer
// of the exporter's piece size, emptied when the next line might not fit: no special cases for
// zero, NaN or the exponent's letter, no missing-normal fallback.
void BM_ToCharsBaseline(benchmark::State& state) {
    Scene& scene = TheScene();
    static char buffer[Export::ObjectExporter::TEXT_PIECE_BYTES];
    char* const end = buffer + sizeof buffer;
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        char* p = buffer;
        // Plays the part of a flush: the bytes are counted and p goes back to the start. n must
        // not exceed the buffer's size, since nothing checks again after emptying.
        auto room = [&](std::size_t n) {
            if (static_cast<std::size_t>(end - p) < n) {
                benchmark::DoNotOptimize(buffer);
                bytes += static_cast<std::size_t>(p - buffer);
                p = buffer;
            }
        };
        auto put = [&](std::string_view text) {
            room(text.size());
            p = std::copy(text.begin(), text.end(), p);
        };
        // Checks no space itself, so the caller must call room first. At seven digits the longest
        // value, such as -1.234567e-05, takes 13 characters, so three of them stay far below the
        // 128 asked for.
        auto number = [&](float v) {
            *p++ = ' ';
            p = std::to_chars(p, p + 32, v, std::chars_format::general, 7).ptr;
        };
        auto index = [&](int v) { p = std::to_chars(p, p + 12, v).ptr; };
        int vertexOffset = 0, uvOffset = 0, normalOffset = 0;
        for (auto* filter : scene.Filters) {
            const auto& mesh = *filter->SharedMesh();
            const Platform::Matrix4 world = filter->GetTransform().LocalToWorldMatrix();
            // The inverse transpose keeps normals perpendicular to the surface under uneven scale:
            // stretching x by 2 halves a normal's x. The 3x3 part leaves out translation, and one
            // matrix serves the whole mesh.
            const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(world)));
            put("o ");
            put(filter->Object().Name());
            put("\n");
            for (const auto& v : mesh.Vertices()) {
                const Platform::Vector3 w = Platform::Vector3(world * Platform::Vector4(v, 1.0f)) * 1000.0f;
                room(128);
                *p++ = 'v';
                // The comma operator runs these left to right, which keeps x, y and z in order.
                number(w.x), number(w.y), number(-w.z);
                *p++ = '\n';
            }
            put("\n");
            for (const auto& uv : mesh.Uv0()) {
                room(128);
                *p++ = 'v', *p++ = 't';
                number(uv.x), number(uv.y);
                *p++ = '\n';
            }
            put("\n");
            for (const auto& n : mesh.Normals()) {
                const Platform::Vector3 w = glm::normalize(normalMatrix * n);
                room(128);
                *p++ = 'v', *p++ = 'n';
                number(w.x), number(w.y), number(-w.z);
                *p++ = '\n';
            }
            put("\nusemtl default\nusemap default\ns off\n");
            const auto& t = mesh.Triangles(0);
            for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
                // One check covers the whole face, at most 110 characters, so index can write
                // unchecked.
                room(128);
                *p++ = 'f';
                for (int c = 0; c < 3; ++c) {
                    *p++ = ' ';
                    index(t[i + c] + vertexOffset + 1);
                    *p++ = '/';
                    index(t[i + c] + uvOffset + 1);
                    *p++ = '/';
                    index(t[i + c] + normalOffset + 1);
                }
                *p++ = '\n';
            }
            put("\n");
            vertexOffset += static_cast<int>(mesh.Vertices().size());
            uvOffset += static_cast<int>(mesh.Uv0().size());
            normalOffset += static_cast<int>(mesh.Normals().size());
        }
        // What is left in the buffer after the last mesh has not been counted by room yet.
        bytes += static_cast<std::size_t>(p - buffer);
        benchmark::DoNotOptimize(buffer);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// Benchmarks run in the order registered, so each baseline is reported just above the exporter
// variant it is compared with.
BENCHMARK(BM_PrintfBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectExporter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToCharsBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectExporterStreamed)->Unit(benchmark::kMillisecond);

}  // namespace

// Expands to main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
