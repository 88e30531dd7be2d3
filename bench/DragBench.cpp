// One drag step of the Designer's selection (a finger moving over the working plane while the
// selection hangs under the player's pivot), with 200 figures held against the same step with
// one figure held. The step's work should not grow with the selection.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/HeadlessDesigner.h"
#include "designer/FiguresManager.h"
#include "designer/Raycaster.h"
#include "figures/FigureCreator.h"
#include "history/UndoRedoStack.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/Screen.h"
#include "platform/render/Camera.h"

namespace {

using namespace Kelvo3D;
using Platform::Vector2;
using Platform::Vector3;

struct DragScene : Bench::HeadlessDesigner {
    Vector2 Centre;

    explicit DragScene(int figures) {
        // The first figure stands where the camera looks; the rest in a grid around it.
        std::vector<std::string> ids;
        for (int i = 0; i < figures; ++i) {
            const Vector3 at = i == 0 ? Vector3(0.0f, -0.45f, 1.2f)
                                      : Vector3(-0.7f + 0.1f * (i % 15), -0.45f, 0.8f + 0.1f * (i / 15));
            ids.push_back(Creator->CreateDefaultPrimitive(0, Document::KelvoPrimitiveType::Cube, at).Id);
        }
        Storage.DeselectAll(0);
        Storage.SetSelectedHard(0, ids);
        Designer::Raycaster::Initialize();
        Centre = Designer::Raycaster::ScreenCenter();
        Manager->HandleBeginDrag(Vector3(Centre, 0.0f));
    }
};

void DragStep(benchmark::State& state) {
    DragScene scene(static_cast<int>(state.range(0)));
    if (!scene.Manager->IsDraggingSelectedFigures()) {
        state.SkipWithError("the drag did not begin");
        return;
    }
    const Vector3 start = scene.Storage.GetContainer(0).Position();
    float offset = 0.0f;
    for (auto _ : state) {
        offset = offset > 40.0f ? 0.0f : offset + 1.0f;
        scene.Manager->HandleDragUpdated(Vector3(scene.Centre + Vector2(offset, offset * 0.5f), 0.0f));
        benchmark::DoNotOptimize(scene.Storage.GetContainer(0).Position());
    }
    state.counters["held"] = static_cast<double>(scene.Storage.GetSelected(0).size());
    // The pivot really travels: a step that did nothing would be cheap for the wrong reason.
    state.counters["moved_m"] = glm::distance(start, scene.Storage.GetContainer(0).Position());
}

BENCHMARK(DragStep)->Arg(1)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
