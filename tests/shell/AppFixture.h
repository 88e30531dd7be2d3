/*
 * Lets shell tests run the application's scenes and check which start-up steps ran, and in what
 * order. The fixture registers steps that append a short text to one shared list, swaps in a fake
 * device and registers the scenes on its host. A test then sets the flags it needs, steps frames
 * until a condition holds and compares the list. The destructor quits the host and puts the
 * system's device services back.
 */
#pragma once
// A host with the application's scenes, recording start-up steps and a fake device.

#include <memory>
#include <string>
#include <vector>

#include "appservices/RichDevice.h"
#include "appservices/StartupSteps.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/tasks/Awaitables.h"
#include "shell/scenes/AppScenes.h"

namespace Kelvo3D::Shell::Testing {

// Start-up steps that write down what ran, standing in for every subsystem.
struct RecordingSteps {
    std::vector<std::string> Calls;
    // The flags and the delay are read when a step runs, not when it is added, so a test can still
    // set them after the fixture is built.
    bool FailBackend = false;
    bool InTeam = false;
    bool Saved = false;
    double MaterialsSeconds = 0.0;

    // Each step captures this, so the object must stay alive and in place for as long as a step
    // can run.
    void AddAll() {
        using AppServices::MainPlace;
        using AppServices::ScenePlace;
        using AppServices::StartupContext;
        using AppServices::StartupSteps;
        StartupSteps::Add(MainPlace::Backend, "backend", [this]() -> Platform::Task<void> {
            Calls.push_back("backend");
            // The call is recorded before the throw, so a failed start still shows that the
            // backend was tried.
            if (FailBackend) throw std::runtime_error("backend unreachable");
            co_await Platform::NextFrame();
        });
        StartupSteps::Add(MainPlace::Materials, "materials", [this] { return Materials(); });
        StartupSteps::Add(MainPlace::Analytics, "analytics", [this]() -> Platform::Task<void> {
            Calls.push_back("analytics");
            co_return;
        });
        StartupSteps::Add(MainPlace::Controllers, "controllers", [this]() -> Platform::Task<void> {
            Calls.push_back("controllers");
            co_return;
        });
        StartupSteps::Add(ScenePlace::MainClosing, "auth listeners",
                          [this](StartupContext&) { Calls.push_back("remove-auth-listeners"); });
        StartupSteps::Add(ScenePlace::DesignerFigures, "figures", [this](StartupContext& context) {
            // With a figures manager and no undo, this records
            // "construct-figures:manager:no-undo".
            Calls.push_back(std::string("construct-figures:") + (context.FiguresManager ? "manager" : "none") +
                            (context.UseUndo ? ":undo" : ":no-undo"));
        });
        StartupSteps::Add(ScenePlace::DesignerControllers, "controllers",
                          [this](StartupContext&) { Calls.push_back("designer-controllers"); });
        StartupSteps::Add(ScenePlace::DesignerDocument, "document", [this](StartupContext& context) {
            // The pointer itself must be set even when there is no document; the empty value
            // behind it gives "document:none".
            const auto& scene = *context.Scene;
            Calls.push_back("document:" + (scene ? scene->Id : std::string("none")));
        });
        StartupSteps::Add(ScenePlace::TeamJoin, "team", [this](StartupContext&) {
            if (InTeam) Calls.push_back("join-team-scene");
        });
        StartupSteps::Add(ScenePlace::DesignerPause, "save", [this](StartupContext&) {
            if (Saved) Calls.push_back("save");
        });
        StartupSteps::Add(ScenePlace::ViewerMenu, "viewer menu", [this](StartupContext&) {
            // This step is no coroutine and cannot await, so the menu is recorded without waiting
            // out MaterialsSeconds.
            Platform::Forget(Materials(), "material catalogue");
            Calls.push_back("viewer-menu");
        });
        StartupSteps::Add(ScenePlace::ViewerDesigner, "viewer designer",
                          [this](StartupContext&) { Calls.push_back("viewer-designer"); });
    }

    Platform::Task<void> Materials() {
        Calls.push_back("materials");
        co_await Platform::Delay(MaterialsSeconds);
    }
};

inline AppServices::DeviceServices FakeDevice(std::string mac) {
    AppServices::DeviceServices device;
    device.QueryWifiMac = [mac] { return mac; };
    device.RequestAdvertisingId = [](std::function<void(std::string)> answer) {
        // The answer goes through the scheduler's queue rather than being called here, so a
        // scheduler must be current when the identifier is requested.
        Platform::FrameScheduler::Current()->Post([answer] { answer("advertising-id"); });
        return true;
    };
    device.DeviceUniqueIdentifier = [] { return std::string("device-id"); };
    return device;
}

class AppFixture {
public:
    AppFixture() {
        Platform::Log::SetConsoleEnabled(false);
        Services = std::make_shared<RecordingSteps>();
        Services->AddAll();
        AppServices::RichDevice::SetServices(FakeDevice("aa:bb:cc:dd:ee:ff"));
        RegisterAppScenes(HostInstance);
    }
    ~AppFixture() {
        // Quit comes first, while the recording steps still exist: members are destroyed in
        // reverse order, so Services goes before the host.
        HostInstance.Quit();
        AppServices::RichDevice::SetServices(AppServices::DeviceServices::System());
    }

    // Steps frames of 1/60 s until `done` holds or `maxFrames` ran; true when it held.
    template <typename Predicate>
    bool RunUntil(Predicate done, int maxFrames = 600) {
        // The condition is tested before each frame, so one that already holds costs no frame. The
        // default of 600 frames is 10 s of simulated time, which a longer MaterialsSeconds would
        // outlast.
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            HostInstance.Tick(1.0 / 60.0);
        }
        return done();
    }

    // Declared before the host and so destroyed after it, which keeps the sink in place while the
    // host is torn down.
    Platform::CapturingLogSink Log;
    Platform::Host HostInstance;
    std::shared_ptr<RecordingSteps> Services;
};

}  // namespace Kelvo3D::Shell::Testing
