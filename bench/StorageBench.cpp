// Placing, opening and box-selecting figures in a headless Designer-like scene (figures manager,
// storage, creator, the history wired in), each at two scene sizes. What matters is the ratio of
// the larger size to the smaller: twice the figures should cost about twice the time.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "designer/FiguresManager.h"
#include "designer/Raycaster.h"
#include "document/KelvoSceneParser.h"
#include "figures/FigureCreator.h"
#include "bench/HeadlessDesigner.h"
#include "history/UndoRedoStack.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/Screen.h"
#include "platform/render/Camera.h"

namespace {

using namespace Kelvo3D;
using Platform::Vector3;

struct StorageScene : Bench::HeadlessDesigner {
    // What a tap on the palette does, then the apply that goes back to Transform mode: the new
    // figure is the only one held, edited alone, then every figure is active again.
    void Place(int i) {
        Storage.DeselectAll(0);
        Figures::PrimitiveActor& cube = Creator->CreateDefaultPrimitive(
            0, Document::KelvoPrimitiveType::Cube, Vector3(0.05f * (i % 100), 0.0f, 0.05f * (i / 100)));
        Storage.SetActive(false);
        cube.SetEditMode();
        benchmark::DoNotOptimize(Document::KelvoSceneParser::Serialize(cube.Id, cube.GetData({}, {}, false)));
        Storage.SetActive(true);
    }

    // What the scene loader does with an opened document before placing it.
    void Open(const Document::KelvoScene& scene) {
        Creator->SyncScene(scene, false);
        Storage.SetRootForSelected(0, false);
        Storage.RecalculateMesh();
    }

    // What a box over the whole scene ends in: everything taken, then the pivot set for it.
    void SelectAll() {
        Storage.DeselectAll(0);
        for (Figures::FigureActor* figure : Storage.GetFigures()) figure->SetSelection(true, 0);
        Storage.SetRootForSelected(0, false);
    }
};

// A document of `count` default cubes, each with its own id, none held.
Document::KelvoScene CubesDocument(int count) {
    Document::KelvoPrimitiveObject cube;
    {
        StorageScene one;
        one.Place(0);
        cube = one.Storage.GetKelvoScene("bench", "bench").KelvoPrimitives.at(0);
    }
    cube.Selected = false;
    cube.SelectedByPlayerId = Figures::NO_PLAYER;
    Document::KelvoScene scene;
    scene.Schema = Document::KelvoScene::CURRENT_SCHEMA;
    scene.Id = "bench";
    scene.KelvoPrimitives.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        cube.Id = "cube-" + std::to_string(i);
        scene.KelvoPrimitives.push_back(cube);
    }
    return scene;
}

void Placing(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::size_t held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<StorageScene>();
        state.ResumeTiming();
        for (int i = 0; i < count; ++i) scene->Place(i);
        state.PauseTiming();
        held = scene->Storage.Count();
        scene.reset();
        state.ResumeTiming();
    }
    if (held != static_cast<std::size_t>(count)) state.SkipWithError("not every figure was stored");
    state.counters["figures"] = static_cast<double>(held);
}

void Opening(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const Document::KelvoScene document = CubesDocument(count);
    std::size_t made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<StorageScene>();
        state.ResumeTiming();
        scene->Open(document);
        state.PauseTiming();
        made = scene->Storage.Count();
        scene.reset();
        state.ResumeTiming();
    }
    if (made != static_cast<std::size_t>(count)) state.SkipWithError("not every figure was opened");
    state.counters["figures"] = static_cast<double>(made);
}

void BoxSelecting(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    StorageScene scene;
    scene.Open(CubesDocument(count));
    for (auto _ : state) scene.SelectAll();
    const std::size_t held = scene.Storage.GetSelected(0).size();
    if (held != static_cast<std::size_t>(count)) state.SkipWithError("the box did not take every figure");
    state.counters["held"] = static_cast<double>(held);
}

}  // namespace

BENCHMARK(Placing)->Arg(800)->Arg(1600)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Opening)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BoxSelecting)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
