// One headless frame (host update + render at 1280×720, waited for) of a room with 200 figures,
// against the same frame with the figures hidden as the baseline; the same frame with half the
// figures outlined (a large selection) against it unoutlined; and a PNG screenshot of that
// outlined frame against its render alone.
//
// KELVO_RENDER_BENCH_PICTURE=<file.png> also writes the outlined frame, with a mix of colours,
// widths and a translucent outline, so that a change to the outline passes can be compared by
// eye and pixel for pixel against the picture from before it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/mesh/MeshFilter.h"
#include "platform/mesh/PrimitiveMeshes.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Outline.h"
#include "platform/render/Renderer.h"
#include "platform/render/RgbaImage.h"

namespace {

using namespace Kelvo3D::Platform;

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;
constexpr int FIGURES = 200;
constexpr int OUTLINED = 100;

struct Scene {
    Host host;
    std::unique_ptr<Renderer> renderer;
    Camera* camera = nullptr;
    SceneObject* figures = nullptr;
    std::vector<Outline*> outlines;

    Scene() {
        Log::SetConsoleEnabled(false);
        renderer = Renderer::CreateOffscreen(WIDTH, HEIGHT);
        if (!renderer) {
            std::fprintf(stderr, "RenderBench: no off-screen OpenGL 3.3 context\n");
            std::exit(1);
        }
        auto& cameraObject = SceneObject::Create("camera");
        cameraObject.GetTransform().SetLocalPosition({0, 1.6f, -1});
        cameraObject.GetTransform().SetLocalEulerAngles({12, 0, 0});
        camera = &cameraObject.AddComponent<Camera>();
        camera->SetTargetSize(std::pair{WIDTH, HEIGHT});

        // The room: floor and three walls, textured, on the environment layer.
        std::vector<std::uint8_t> checker;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const std::uint8_t v = ((x / 8 + y / 8) % 2) ? 200 : 150;
                checker.insert(checker.end(), {v, static_cast<std::uint8_t>(v - 20), static_cast<std::uint8_t>(v - 40), 255});
            }
        auto wallMaterial = std::make_shared<Material>();
        wallMaterial->MainTexture = std::make_shared<Texture>(64, 64, checker, "room");
        wallMaterial->Tiling = {6, 6};
        auto slab = PrimitiveMeshes::Cube(1.0f);
        const Vector3 slabs[4][2] = {{{0, -0.05f, 8}, {16, 0.1f, 20}},
                                     {{0, 4, 18}, {16, 8, 0.1f}},
                                     {{-8, 4, 8}, {0.1f, 8, 20}},
                                     {{8, 4, 8}, {0.1f, 8, 20}}};
        for (const auto& [position, size] : slabs) {
            auto& wall = SceneObject::Create("wall");
            wall.SetLayer(9);
            wall.GetTransform().SetLocalPosition(position);
            wall.GetTransform().SetLocalScale(size);
            wall.AddComponent<MeshFilter>().SetSharedMesh(slab);
            wall.AddComponent<MeshRenderer>().SetMaterial(wallMaterial);
        }

        // Figures: cubes and spheres, each with its own copy of one of four materials, as
        // figures keep them.
        std::vector<std::shared_ptr<Material>> palette;
        for (const Vector4& colour : {Vector4(0.9f, 0.2f, 0.2f, 1), Vector4(0.2f, 0.7f, 0.3f, 1),
                                      Vector4(0.2f, 0.4f, 0.9f, 1), Vector4(0.9f, 0.8f, 0.2f, 0.6f)}) {
            auto material = std::make_shared<Material>();
            material->Color = colour;
            material->Mode = colour.w < 1.0f ? RenderingMode::Fade : RenderingMode::Opaque;
            material->Smoothness = 0.7f;
            palette.push_back(material);
        }
        auto cube = PrimitiveMeshes::Cube(0.4f);
        auto sphere = PrimitiveMeshes::Sphere(0.22f, 24, 16);
        figures = &SceneObject::Create("figures");
        for (int i = 0; i < FIGURES; ++i) {
            auto& figure = SceneObject::Create("figure" + std::to_string(i), figures);
            figure.SetLayer(11);
            figure.GetTransform().SetLocalPosition({-4.75f + 0.5f * static_cast<float>(i % 20), 0.3f + 0.45f * static_cast<float>((i / 20) % 2),
                                                    3.0f + 0.6f * static_cast<float>(i / 40 * 2 + (i / 20) % 2)});
            figure.GetTransform().SetLocalEulerAngles({0, 17.0f * static_cast<float>(i), 0});
            figure.AddComponent<MeshFilter>().SetSharedMesh(i % 2 == 0 ? cube : sphere);
            figure.AddComponent<MeshRenderer>().SetMaterial(palette[static_cast<std::size_t>(i) % palette.size()]->Clone());
            // Every other figure, so that the selection spreads over the whole room.
            if (i % 2 == 1 || static_cast<int>(outlines.size()) >= OUTLINED) continue;
            auto& outline = figure.AddComponent<Outline>();
            outline.SetEnabled(false);
            outlines.push_back(&outline);
        }
    }

    void SetOutlined(bool outlined) {
        for (Outline* outline : outlines) outline->SetEnabled(outlined);
    }

    void Frame() {
        host.Tick(1.0 / 60.0);
        renderer->Render(*camera);
        renderer->Finish();
    }
};

Scene& Shared() {
    static Scene scene;
    return scene;
}

void Run(benchmark::State& state, bool figuresShown) {
    Scene& scene = Shared();
    scene.figures->SetActive(figuresShown);
    scene.Frame();  // uploads happen outside the timing
    for (auto _ : state) scene.Frame();
    state.counters["draw_calls"] = scene.renderer->LastFrameStats().DrawCalls;
}

void BM_FrameFiguresHidden(benchmark::State& state) { Run(state, false); }
void BM_Frame200Figures(benchmark::State& state) { Run(state, true); }

// The same frame with the looks taken off one by one: what shadows and multisampling cost.
void RunWith(benchmark::State& state, int samples, bool shadows) {
    RenderSettings& settings = Shared().renderer->Settings();
    const RenderSettings kept = settings;
    settings.Samples = samples;
    settings.Shadows = shadows;
    Run(state, true);
    settings = kept;
}
void BM_Frame200FiguresPlain(benchmark::State& state) { RunWith(state, 1, false); }
void BM_Frame200FiguresShadowsOnly(benchmark::State& state) { RunWith(state, 1, true); }
void BM_Frame200FiguresMultisampledOnly(benchmark::State& state) { RunWith(state, 4, false); }
BENCHMARK(BM_Frame200FiguresPlain)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_Frame200FiguresShadowsOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_Frame200FiguresMultisampledOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

void BM_Frame200Figures100Outlined(benchmark::State& state) {
    Shared().SetOutlined(true);
    Run(state, true);
    Shared().SetOutlined(false);
}

// A screenshot of that frame as the app saves one: render, read back, PNG in memory.
void BM_Screenshot200Figures100Outlined(benchmark::State& state) {
    Scene& scene = Shared();
    scene.SetOutlined(true);
    scene.figures->SetActive(true);
    scene.Frame();
    std::size_t bytes = 0;
    for (auto _ : state) {
        scene.Frame();
        bytes = EncodePng(scene.renderer->ReadPixels()).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["png_kib"] = static_cast<double>(bytes) / 1024.0;
    scene.SetOutlined(false);
}

BENCHMARK(BM_FrameFiguresHidden)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_Frame200Figures)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_Frame200Figures100Outlined)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_Screenshot200Figures100Outlined)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// Overlapping outlines of three colours (one translucent) and two widths.
void WritePicture(const char* path) {
    Scene& scene = Shared();
    scene.figures->SetActive(true);
    for (std::size_t i = 0; i < scene.outlines.size(); ++i) {
        Outline& outline = *scene.outlines[i];
        outline.SetEnabled(true);
        outline.Color = i % 3 == 0 ? Vector4(1, 0.7f, 0, 1) : i % 3 == 1 ? Vector4(0, 0.8f, 1, 1) : Vector4(1, 0, 1, 0.5f);
        outline.Width = i % 7 == 0 ? 2.0f : 5.0f;
    }
    scene.Frame();
    const std::string error = WritePng(path, scene.renderer->ReadPixels());
    if (!error.empty()) std::fprintf(stderr, "RenderBench: %s\n", error.c_str());
    for (Outline* outline : scene.outlines) {
        outline->Color = Outline().Color;
        outline->Width = Outline().Width;
    }
    scene.SetOutlined(false);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (const char* picture = std::getenv("KELVO_RENDER_BENCH_PICTURE")) WritePicture(picture);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
