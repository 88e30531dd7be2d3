// The undo history's face-edit commands on large meshes, each against a baseline measured in the
// same run:
//   Record:   UndoRedoStack::RecordMeshEdit of one figure   vs  two plain Mesh::Clone deep copies
//   UndoRedo: one Undo and one Redo of that command         vs  the same two deep copies
// Two copies is the least any history must do per step: a record keeps the mesh before and after,
// and a replay writes one of them back (twice for an undo and a redo). The ratios printed at the
// end are what the commands add on top (collider rebake, normals, selection, sync). The bytes a
// command holds are reported as counters. See bench/README.md.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "designer/FiguresManager.h"
#include "figures/FigureCreator.h"
#include "figures/FiguresStorage.h"
#include "history/MeshCommand.h"
#include "history/UndoRedoStack.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"

namespace {

using namespace Kelvo3D;
using Platform::Vector3;

// A wavy (side + 1)² grid with normals and uvs, two triangles per cell.
std::shared_ptr<Platform::Mesh> Grid(int side, float lift) {
    std::vector<Vector3> vertices;
    std::vector<Platform::Vector2> uvs;
    vertices.reserve(static_cast<std::size_t>((side + 1) * (side + 1)));
    for (int z = 0; z <= side; ++z)
        for (int x = 0; x <= side; ++x) {
            const float u = static_cast<float>(x) / side, v = static_cast<float>(z) / side;
            vertices.emplace_back(u, lift * std::sin(6.0f * u) * std::cos(6.0f * v), v);
            uvs.emplace_back(u, v);
        }
    std::vector<int> triangles;
    triangles.reserve(static_cast<std::size_t>(side * side * 6));
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) {
            const int i = z * (side + 1) + x;
            triangles.insert(triangles.end(), {i, i + side + 1, i + 1, i + 1, i + side + 1, i + side + 2});
        }
    auto mesh = std::make_shared<Platform::Mesh>();
    mesh->SetVertices(std::move(vertices));
    mesh->SetUv0(std::move(uvs));
    mesh->SetTriangles(std::move(triangles));
    mesh->RecalculateNormals();
    mesh->RecalculateTangents();
    return mesh;
}

std::size_t BytesOf(const Platform::Mesh& mesh) {
    return mesh.Vertices().size() * sizeof(Vector3) + mesh.Normals().size() * sizeof(Vector3) +
           mesh.Tangents().size() * sizeof(Platform::Vector4) + mesh.Uv0().size() * sizeof(Platform::Vector2) +
           mesh.Uv3().size() * sizeof(Platform::Vector2) + mesh.IndexCount() * sizeof(int);
}

// One Designer-like scene: a figures manager, storage, creator and history, and one figure per
// grid size whose face edit went from a flat grid to a wavy one.
struct Scene {
    Scene() {
        Platform::Log::SetConsoleEnabled(false);
        Manager = &Platform::SceneObject::Create("Figures Manager").AddComponent<Designer::FiguresManager>();
        Stack = std::make_unique<History::UndoRedoStack>(Manager, nullptr, true);
        Creator = std::make_unique<Figures::FigureCreator>(Storage, Figures::FigureContext{nullptr, nullptr, Stack.get()});
        Manager->Construct(&Storage, Creator.get(), Stack.get());
    }
    ~Scene() { HostInstance.Quit(); }

    Figures::FigureActor& Edited(int side) {
        auto found = Figures.find(side);
        if (found != Figures.end()) return *found->second;
        auto& figure = Creator->CreateDefaultPrimitive(0, Document::KelvoPrimitiveType::Cube, {0, 0, 0});
        Storage.DeselectAll(0);
        figure.PreviousMesh = Grid(side, 0.0f);
        figure.MeshContainer()->SetSharedMesh(Grid(side, 0.1f));
        figure.Collider()->SetSharedMesh(figure.GetMesh());
        Figures[side] = &figure;
        return figure;
    }

    Platform::Host HostInstance;
    Figures::FiguresStorage Storage;
    Designer::FiguresManager* Manager = nullptr;
    std::unique_ptr<History::UndoRedoStack> Stack;
    std::unique_ptr<Figures::FigureCreator> Creator;
    std::map<int, Figures::FigureActor*> Figures;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void CountVertices(benchmark::State& state, const Platform::Mesh& mesh) {
    state.counters["vertices"] = static_cast<double>(mesh.Vertices().size());
    state.counters["mesh_bytes"] = static_cast<double>(BytesOf(mesh));
}

void TwoCopiesBaseline(benchmark::State& state) {
    auto& figure = TheScene().Edited(static_cast<int>(state.range(0)));
    const Platform::Mesh& before = *figure.PreviousMesh;
    const Platform::Mesh& after = *figure.GetMesh();
    for (auto _ : state) {
        auto a = before.Clone();
        auto b = after.Clone();
        benchmark::DoNotOptimize(a.get());
        benchmark::DoNotOptimize(b.get());
    }
    CountVertices(state, after);
}

void Record(benchmark::State& state) {
    Scene& scene = TheScene();
    auto& figure = scene.Edited(static_cast<int>(state.range(0)));
    scene.Stack->Clear();
    // Past 50 commands every record also lets go of the oldest one, as a long session does.
    for (auto _ : state) scene.Stack->RecordMeshEdit({&figure});
    const auto* command = dynamic_cast<const History::MeshCommand*>(scene.Stack->UndoStack().Peek().get());
    state.counters["held_bytes"] = command ? static_cast<double>(command->HeldBytes()) : 0.0;
    CountVertices(state, *figure.GetMesh());
    scene.Stack->Clear();
}

void UndoRedo(benchmark::State& state) {
    Scene& scene = TheScene();
    auto& figure = scene.Edited(static_cast<int>(state.range(0)));
    scene.Stack->Clear();
    scene.Stack->RecordMeshEdit({&figure});
    for (auto _ : state) {
        scene.Stack->Undo();
        scene.Stack->Redo();
    }
    CountVertices(state, *figure.GetMesh());
    scene.Stack->Clear();
}

// Keeps the median CPU time of each benchmark so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration || run.aggregate_name == "median"))
                _times[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedCPUTime();
    }

    void PrintRatios(const std::vector<int>& sides) const {
        std::printf("\nratio (ours / two deep copies, median CPU time)\n");
        for (int side : sides) {
            const std::string arg = std::to_string(side);
            const auto baseline = _times.find("TwoCopiesBaseline/" + arg);
            if (baseline == _times.end()) continue;
            for (const char* name : {"Record", "UndoRedo"}) {
                const auto ours = _times.find(std::string(name) + "/" + arg);
                if (ours != _times.end())
                    std::printf("  %-9s %6d vertices  %.2f\n", name, (side + 1) * (side + 1),
                                ours->second / baseline->second);
            }
        }
    }

private:
    std::map<std::string, double> _times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // 10 201 and 100 489 vertices.
    const std::vector<int> sides{100, 316};
    for (const auto& [name, function] : {std::pair{"TwoCopiesBaseline", &TwoCopiesBaseline},
                                         std::pair{"Record", &Record}, std::pair{"UndoRedo", &UndoRedo}}) {
        auto* benchmark = benchmark::RegisterBenchmark(name, function)->Unit(benchmark::kMillisecond);
        for (int side : sides) benchmark->Arg(side);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(sides);
    TheScene().Stack->Clear();
    benchmark::Shutdown();
}
