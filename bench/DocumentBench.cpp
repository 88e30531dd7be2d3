// Saving and loading a large scene document, each against a baseline measured in the same run:
//   Save: KelvoSceneParser::Serialize      vs  libdeflate level 5 of the same JSON bytes
//   Load: KelvoSceneParser::Deserialize    vs  libdeflate inflate + simdjson DOM parse of that JSON
// The baselines do the least any implementation must (deflate the text, inflate and tokenise it);
// the ratios printed at the end are what the document layer adds on top. See bench/README.md.

#include "document/DocumentJson.h"
#include "document/KelvoSceneParser.h"
#include "bench/LargeScene.h"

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

using Kelvo3D::Bench::FIGURE_COUNT;
using Kelvo3D::Bench::MakeLargeScene;
constexpr int DEFLATE_LEVEL = 5;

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

// Keeps the median time of each benchmark so the ratios can be printed after the table. Load is
// single-threaded and compared on CPU time, which other processes on a shared machine disturb
// less than the wall clock. A save formats on worker threads, so the pair is compared on the
// wall clock the user waits (their CPU columns are the whole process's, all threads summed).
bool ComparedOnWallClock(const std::string& name) { return name.starts_with("Save"); }

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")) {
                const std::string& name = run.run_name.function_name;
                _times[name] = ComparedOnWallClock(name) ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
            }
        }
    }

    void PrintRatios() const {
        std::printf("\nratio (ours / baseline; Save on median wall-clock time, Load on median CPU time)\n");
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
        auto* registered = benchmark::RegisterBenchmark(name, function)
                               ->Unit(benchmark::kMillisecond)
                               ->Repetitions(7)
                               ->ReportAggregatesOnly(true);
        if (ComparedOnWallClock(name)) registered->UseRealTime()->MeasureProcessCPUTime();
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
