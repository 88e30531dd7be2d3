#pragma once
// A Designer scene with nothing but what the figures manager needs, for benchmarks: a host, the
// main camera looking at the room's table, the manager with its storage, creator and recording
// history, one frame run. Not the application's scene (no AR world, no panels).

#include <memory>

#include "designer/FiguresManager.h"
#include "designer/Raycaster.h"
#include "figures/FigureCreator.h"
#include "figures/FiguresStorage.h"
#include "history/UndoRedoStack.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/Screen.h"
#include "platform/render/Camera.h"

namespace Kelvo3D::Bench {

struct HeadlessDesigner {
    Platform::Host Host;
    Figures::FiguresStorage Storage;
    Designer::FiguresManager* Manager = nullptr;
    std::unique_ptr<History::UndoRedoStack> Undo;
    std::unique_ptr<Figures::FigureCreator> Creator;
    Designer::DesignerFigureRaycaster Raycaster;

    HeadlessDesigner() {
        Platform::Log::SetConsoleEnabled(false);
        Platform::Screen::SetSize(1080, 1920);
        auto& cameraObject = Platform::SceneObject::Create("AR Camera");
        cameraObject.AddComponent<Platform::Camera>().IsMain = true;
        cameraObject.GetTransform().SetPosition({0.0f, 0.0f, 0.0f});
        cameraObject.GetTransform().SetRotation(
            glm::quatLookAtLH(glm::normalize(Platform::Vector3(0, -0.45f, 1.2f)), Platform::VECTOR_UP));
        Manager = &Platform::SceneObject::Create("FiguresManager").AddComponent<Designer::FiguresManager>();
        Undo = std::make_unique<History::UndoRedoStack>(Manager, &Manager->Sync(), true);
        Creator = std::make_unique<Figures::FigureCreator>(
            Storage, Figures::FigureContext{&Raycaster, &Manager->Sync(), Undo.get()});
        Manager->Construct(&Storage, Creator.get(), Undo.get());
        Host.Tick(1.0 / 60.0);
    }
    // The manager lets go of the figures before the storage it was handed goes.
    ~HeadlessDesigner() { Host.Quit(); }
    HeadlessDesigner(const HeadlessDesigner&) = delete;
    HeadlessDesigner& operator=(const HeadlessDesigner&) = delete;
};

}  // namespace Kelvo3D::Bench
