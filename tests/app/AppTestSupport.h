/*
 * Stands in for the application's outside world in tests. RecordingServices writes the start-up
 * calls it receives as short strings into one list, so a test can compare both which steps ran and
 * their order. AppFixture installs those services and a fake device process-wide before it
 * registers the scenes on its own host, and undoes both when it goes. A test sets the flags on
 * Services, loads a scene, steps frames with RunUntil and then reads Calls.
 */
#pragma once
// A host with the application's scenes, recording start-up services and a fake device.

#include <memory>
#include <string>
#include <vector>

#include "app/AppScenes.h"
#include "app/RichDevice.h"
#include "app/StartupServices.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/tasks/Awaitables.h"

namespace Kelvo3D::App::Testing {

class RecordingServices : public StartupServices {
public:
    std::vector<std::string> Calls;
    // The failing backend still leaves "backend" in Calls, because the entry is pushed before the
    // throw.
    bool FailBackend = false;
    bool InTeam = false;
    bool Saved = false;
    double MaterialsSeconds = 0.0;

    Platform::Task<void> InitializeBackend() override {
        Calls.push_back("backend");
        if (FailBackend) throw std::runtime_error("backend unreachable");
        co_await Platform::NextFrame();
    }
    Platform::Task<void> InitializeMaterials() override {
        Calls.push_back("materials");
        // MaterialsSeconds is read when this runs, so a test that wants a slow load must set it
        // beforehand.
        co_await Platform::Delay(MaterialsSeconds);
    }
    void InitializeAnalytics() override { Calls.push_back("analytics"); }
    void CreateMainControllers() override { Calls.push_back("controllers"); }
    void RemoveAuthListeners() override { Calls.push_back("remove-auth-listeners"); }
    void ConstructFigures(Platform::Component* figuresManager, bool useUndo) override {
        // A call with a manager and undo is recorded as "construct-figures:manager:undo", one with
        // neither as "construct-figures:none:no-undo".
        Calls.push_back(std::string("construct-figures:") + (figuresManager ? "manager" : "none") +
                        (useUndo ? ":undo" : ":no-undo"));
    }
    void CreateDesignerControllers(const std::optional<Document::KelvoScene>& scene) override {
        Calls.push_back("designer-controllers:" + (scene ? scene->Id : std::string("none")));
    }
    bool IsInTeamRoom() override { return InTeam; }
    void JoinTeamScene() override { Calls.push_back("join-team-scene"); }
    bool IsCurrentSceneSaved() override { return Saved; }
    void SaveCurrentScene() override { Calls.push_back("save"); }
    void StartViewerMenu(Platform::Component*) override { Calls.push_back("viewer-menu"); }
    void StartViewerDesigner() override { Calls.push_back("viewer-designer"); }
};

inline DeviceServices FakeDevice(std::string mac) {
    DeviceServices device;
    // Holds its own copy of the address, since the lambda outlives the parameter.
    device.QueryWifiMac = [mac] { return mac; };
    device.RequestAdvertisingId = [](std::function<void(std::string)> answer) {
        // The answer is handed to the current frame scheduler rather than given from inside the
        // request, so a scheduler must be current when the id is asked for.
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
        Services = std::make_shared<RecordingServices>();
        StartupServices::Install(Services);
        RichDevice::SetServices(FakeDevice("aa:bb:cc:dd:ee:ff"));
        RegisterAppScenes(HostInstance);
    }
    ~AppFixture() {
        // The host quits first, while the recording services and fake device are still installed
        // for whatever its shutdown calls.
        HostInstance.Quit();
        StartupServices::Install(nullptr);
        RichDevice::SetServices(DeviceServices::System());
    }

    // Steps frames of 1/60 s until `done` holds or `maxFrames` ran; true when it held.
    template <typename Predicate>
    bool RunUntil(Predicate done, int maxFrames = 600) {
        // The condition is tested before each tick, so one that already holds costs no frame, and
        // once more after the last. The default of 600 frames is 10 s of host time.
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            HostInstance.Tick(1.0 / 60.0);
        }
        return done();
    }

    Platform::CapturingLogSink Log;
    Platform::Host HostInstance;
    std::shared_ptr<RecordingServices> Services;
};

}  // namespace Kelvo3D::App::Testing
