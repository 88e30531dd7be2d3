// Saving and loading a large scene document, each against a baseline measured in the same run:
//   Save: KelvoSceneParser::Serialize      vs  libdeflate level 5 of the same JSON bytes
//   Load: KelvoSceneParser::Deserialize    vs  libdeflate inflate + simdjson DOM parse of that JSON
// The baselines do the least any implementation must (deflate the text, inflate and tokenise it);
// the ratios printed at the end are what the document layer adds on top. See bench/README.md.

#include "document/DocumentJson.h"
#include "document/KelvoSceneParser.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace Kelvo3D::Document;

constexpr int FIGURE_COUNT = 300;
constexpr int DEFLATE_LEVEL = 5;

struct Surface {
    Float3 Position;
    Float3 Normal;
};

// A closed parametric surface on a (rings + 1) x (segments + 1) grid, with normals, uvs and two
// triangles per cell, the way the primitive generators lay out their meshes.
template <typename Shape>
KelvoMesh Grid(int rings, int segments, Shape&& shape) {
    KelvoMesh mesh;
    KelvoTriangle triangles;
    const auto vertexCount = static_cast<std::size_t>((rings + 1) * (segments + 1));
    mesh.Vertices.reserve(vertexCount * 3);
    mesh.Normals.reserve(vertexCount * 3);
    mesh.Uvs.reserve(vertexCount * 2);
    for (int r = 0; r <= rings; ++r) {
        for (int s = 0; s <= segments; ++s) {
            const float u = static_cast<float>(s) / static_cast<float>(segments);
            const float v = static_cast<float>(r) / static_cast<float>(rings);
            const Surface point = shape(u, v);
            mesh.Vertices.insert(mesh.Vertices.end(), point.Position.begin(), point.Position.end());
            mesh.Normals.insert(mesh.Normals.end(), point.Normal.begin(), point.Normal.end());
            mesh.Uvs.push_back(u);
            mesh.Uvs.push_back(v);
        }
    }
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const int a = r * (segments + 1) + s;
            const int b = a + segments + 1;
            triangles.Triangles.insert(triangles.Triangles.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    }
    mesh.Triangles.push_back(std::move(triangles));
    return mesh;
}

KelvoMesh Sphere(float radius, int rings, int segments) {
    return Grid(rings, segments, [radius](float u, float v) {
        const float theta = u * 2.0f * std::numbers::pi_v<float>;
        const float phi = v * std::numbers::pi_v<float>;
        const Float3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
        return Surface{{n[0] * radius, n[1] * radius, n[2] * radius}, n};
    });
}

KelvoMesh Torus(float major, float minor, int rings, int segments) {
    return Grid(rings, segments, [major, minor](float u, float v) {
        const float theta = u * 2.0f * std::numbers::pi_v<float>;
        const float phi = v * 2.0f * std::numbers::pi_v<float>;
        const Float3 n{std::cos(phi) * std::cos(theta), std::sin(phi), std::cos(phi) * std::sin(theta)};
        const float ring = major + minor * std::cos(phi);
        return Surface{{ring * std::cos(theta), minor * std::sin(phi), ring * std::sin(theta)}, n};
    });
}

// About a million vertices over 300 figures of every kind, with poses and sizes that differ.
KelvoScene MakeLargeScene() {
    std::mt19937 random(20240501);
    std::uniform_real_distribution<float> position(-3.0f, 3.0f);
    std::uniform_real_distribution<float> angle(0.0f, 360.0f);
    std::uniform_real_distribution<float> size(0.05f, 0.6f);

    KelvoScene scene;
    scene.Schema = KelvoScene::CURRENT_SCHEMA;
    scene.Id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    scene.Title = "Benchmark";
    scene.PreviewImageId = scene.Id + "_preview";
    for (int i = 0; i < FIGURE_COUNT; ++i) {
        KelvoAssetObject figure;
        figure.Id = "figure-" + std::to_string(i);
        figure.MaterialType = i % 2 == 0 ? KelvoMaterialType::Wood : KelvoMaterialType::Color4;
        figure.Transform = {{position(random), position(random), position(random)},
                            {angle(random), angle(random), angle(random)},
                            {1.0f, 1.0f, 1.0f}};
        figure.Renderer.Mesh = i % 3 == 0 ? Torus(size(random), size(random) * 0.3f, 54, 60)
                                          : Sphere(size(random), 40, 80);
        figure.SelectedByPlayerId = -1;
        if (i % 10 == 9) {
            KelvoModelObject model;
            static_cast<KelvoAssetObject&>(model) = std::move(figure);
            model.ModelType = i % 4;
            scene.KelvoModels.push_back(std::move(model));
        } else if (i % 10 == 8) {
            KelvoSketchObject sketch;
            static_cast<KelvoAssetObject&>(sketch) = std::move(figure);
            scene.KelvoSketches.push_back(std::move(sketch));
        } else {
            KelvoPrimitiveObject primitive;
            static_cast<KelvoAssetObject&>(primitive) = std::move(figure);
            primitive.KelvoPrimitiveType = i % 3 == 0 ? KelvoPrimitiveType::Torus : KelvoPrimitiveType::Sphere;
            scene.KelvoPrimitives.push_back(std::move(primitive));
        }
    }
    return scene;
}

struct Fixture {
    KelvoScene Scene = MakeLargeScene();
    std::string Json = ToJson(Scene);
    std::vector<std::uint8_t> Container = KelvoSceneParser::Serialize(Scene);
    std::vector<std::uint8_t> Deflated = Compress(Json);

    // The least a save must do once the text exists: one libdeflate call at the same level into a
    // block of the bound's size, the stream then copied out at its own size.
    static std::vector<std::uint8_t> Compress(const std::string& json) {
        libdeflate_compressor* compressor = libdeflate_alloc_compressor(DEFLATE_LEVEL);
        const std::size_t bound = libdeflate_deflate_compress_bound(compressor, json.size());
        std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[bound]);
        const std::size_t size = libdeflate_deflate_compress(compressor, json.data(), json.size(), block.get(), bound);
        libdeflate_free_compressor(compressor);
        if (size == 0) {
            throw std::runtime_error("libdeflate_deflate_compress failed");
        }
        return std::vector<std::uint8_t>(block.get(), block.get() + size);
    }
};

const Fixture& Data() {
    static const Fixture fixture;
    return fixture;
}

void Save(benchmark::State& state) {
    const KelvoScene& scene = Data().Scene;
    for (auto _ : state) {
        benchmark::DoNotOptimize(KelvoSceneParser::Serialize(scene));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Data().Json.size()));
}

void SaveBaseline(benchmark::State& state) {
    const std::string& json = Data().Json;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Fixture::Compress(json));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}

void Load(benchmark::State& state) {
    const std::vector<std::uint8_t>& container = Data().Container;
    for (auto _ : state) {
        std::optional<KelvoScene> scene = KelvoSceneParser::Deserialize(container);
        if (!scene || scene->KelvoPrimitives.size() + scene->KelvoSketches.size() + scene->KelvoModels.size() !=
                          static_cast<std::size_t>(FIGURE_COUNT)) {
            state.SkipWithError("the scene did not read back");
        }
        benchmark::DoNotOptimize(scene);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Data().Json.size()));
}

// The size is known here, as an honest header gives it; simdjson wants its padding after the text.
void LoadBaseline(benchmark::State& state) {
    const std::vector<std::uint8_t>& deflated = Data().Deflated;
    const std::size_t jsonSize = Data().Json.size();
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        std::unique_ptr<char[]> json(new char[jsonSize + simdjson::SIMDJSON_PADDING]);
        std::size_t size = 0;
        if (libdeflate_deflate_decompress(decompressor, deflated.data(), deflated.size(), json.get(), jsonSize,
                                          &size) != LIBDEFLATE_SUCCESS) {
            state.SkipWithError("libdeflate_deflate_decompress failed");
        }
        simdjson::dom::parser parser;
        simdjson::dom::element document;
        if (parser.parse(json.get(), size, false).get(document) != simdjson::SUCCESS || !document.is_object()) {
            state.SkipWithError("the JSON did not parse");
        }
        benchmark::DoNotOptimize(document);
    }
    libdeflate_free_decompressor(decompressor);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * jsonSize));
}

// Keeps the median CPU time of each benchmark so the ratios can be printed after the table. CPU
// time, because the work is single-threaded and other processes on a shared machine then disturb
// it less than the wall clock.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")) {
                _times[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
    }

    void PrintRatios() const {
        std::printf("\nratio (ours / baseline, median CPU time)\n");
        for (const char* name : {"Save", "Load"}) {
            const auto ours = _times.find(name);
            const auto baseline = _times.find(std::string(name) + "Baseline");
            if (ours != _times.end() && baseline != _times.end()) {
                std::printf("  %-6s %.2f\n", name, ours->second / baseline->second);
            }
        }
    }

private:
    std::map<std::string, double> _times;
};

}  // namespace

int main(int argc, char** argv) {
    // Repetitions of the four benchmarks are interleaved so that a change in machine load while
    // the run goes on falls on ours and the baselines alike; a flag given on the command line wins.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(), [](const char* arg) {
            return std::string_view(arg).starts_with("--benchmark_enable_random_interleaving");
        })) {
        args.insert(args.begin() + 1, interleave.data());
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    const Fixture& data = Data();
    std::size_t vertices = 0;
    auto addVertices = [&](const auto& figures) {
        for (const auto& figure : figures) {
            vertices += figure.Renderer.Mesh.Vertices.size() / 3;
        }
    };
    addVertices(data.Scene.KelvoPrimitives);
    addVertices(data.Scene.KelvoSketches);
    addVertices(data.Scene.KelvoModels);
    std::printf("scene: %d figures, %zu vertices, JSON %.1f MiB, container %.1f MiB, libdeflate %.1f MiB\n", FIGURE_COUNT,
                vertices, static_cast<double>(data.Json.size()) / (1 << 20),
                static_cast<double>(data.Container.size()) / (1 << 20),
                static_cast<double>(data.Deflated.size()) / (1 << 20));

    for (const auto& [name, function] : {std::pair{"Save", &Save}, std::pair{"SaveBaseline", &SaveBaseline},
                                         std::pair{"Load", &Load}, std::pair{"LoadBaseline", &LoadBaseline}}) {
        benchmark::RegisterBenchmark(name, function)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(7)
            ->ReportAggregatesOnly(true);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
