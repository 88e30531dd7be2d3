#pragma once
// What the cloud client's tests stand on: the real backend core on a scratch folder (its mails
// caught in memory, so a test can follow a verification link), a scratch data home for the
// session and preferences, and "devices": hosts one after another, each with its own device
// identifier, connected through BackendInitialization as start-up connects the app.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "appservices/RichDevice.h"
#include "cloud/BackendInitialization.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/io/OwnedTemporaryFolder.h"
#include "platform/tasks/Task.h"
#include "services/cloud/CloudCore.h"
#include "services/cloud/EmbeddedCloudChannel.h"
#include "services/cloud/SqliteCloudStore.h"
#include "tests/services/cloud/CloudTestSupport.h"

namespace Kelvo3D::Cloud::Testing {

// Steps `host` until `task` is done, for at most `seconds` of wall time; the backend answers on
// its own threads, so frames are stepped as fast as it answers.
template <typename T>
T Finish(Platform::Host& host, Platform::Task<T> task, double seconds = 60.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!task.IsDone() && std::chrono::steady_clock::now() < deadline) {
        host.Tick(1.0 / 60.0);
        std::this_thread::yield();
    }
    if (!task.IsDone()) throw std::runtime_error("test: the task did not finish in time");
    return std::move(task).Result();
}

inline AppServices::DeviceServices Device(std::string mac) {
    AppServices::DeviceServices device;
    device.QueryWifiMac = [mac] { return mac; };
    device.RequestAdvertisingId = [](std::function<void(std::string)>) { return false; };
    device.DeviceUniqueIdentifier = [mac] { return mac; };
    return device;
}

class CloudClientTest : public ::testing::Test {
protected:
    CloudClientTest() {
        Platform::Log::SetConsoleEnabled(false);
        // The session file and preferences of these "devices" stay in the scratch folder.
        ::setenv("KELVO_DATA_HOME", (Folder.Path() / "home").c_str(), 1);
        std::filesystem::create_directories(Folder.Path() / "home");
    }
    ~CloudClientTest() override {
        Device.reset();
        AppServices::RichDevice::SetServices(AppServices::DeviceServices::System());
    }

    void OpenCore() {
        Core = std::make_shared<CloudCore>(OpenSqliteCloudStore(Folder.Path() / "cloud.sqlite"), Folder.Path() / "blobs",
                                           CloudSettings{}, std::make_unique<CapturingMailer>(Mails));
    }

    // A new host as device `mac` (the last one goes first: a restart when the mac is the same),
    // connected to `channel` (the embedded core when null).
    void StartDevice(const std::string& mac, std::shared_ptr<Platform::CloudChannel> channel = nullptr) {
        Device.reset();
        // Each device keeps its session and preferences in its own data home.
        const auto home = Folder.Path() / ("home-" + mac);
        std::filesystem::create_directories(home);
        ::setenv("KELVO_DATA_HOME", home.c_str(), 1);
        Device = std::make_unique<Platform::Host>();
        AppServices::RichDevice::SetServices(Testing::Device(mac));
        Finish(*Device, AppServices::RichDevice::Initialize());
        if (!channel) {
            if (!Core) OpenCore();
            channel = MakeEmbeddedCloudChannel(Core);
        }
        Finish(*Device, BackendInitialization::Initialize(std::move(channel)));
    }

    template <typename T>
    T Run(Platform::Task<T> task) {
        return Finish(*Device, std::move(task));
    }

    // Steps the device until `done` holds (bounded in wall time).
    template <typename Predicate>
    void WaitFor(Predicate done, double seconds = 30.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            Device->Tick(1.0 / 60.0);
            std::this_thread::yield();
        }
        ASSERT_TRUE(done()) << "test: the wait did not end in time";
    }

    // Follows the link of the newest verification mail, as the user would in a browser.
    void VerifyNewestMail() {
        std::string token;
        {
            std::lock_guard lock(CapturingMailer::Mutex());
            ASSERT_FALSE(Mails->empty());
            token = TokenOf(Mails->back());
        }
        auto confirm = MakeEmbeddedCloudChannel(Core);
        const auto reply = CallSync(*confirm, Req("POST", "/v1/auth/verify-email/confirm", {},
                                                  "{\"token\":\"" + token + "\"}"));
        ASSERT_TRUE(reply.Ok()) << reply.Json;
    }

    Platform::OwnedTemporaryFolder Folder{"kelvo-cloud-client-test"};
    std::shared_ptr<std::vector<AccountMail>> Mails = std::make_shared<std::vector<AccountMail>>();
    std::shared_ptr<CloudCore> Core;
    Platform::CapturingLogSink Log;
    std::unique_ptr<Platform::Host> Device;
};

}  // namespace Kelvo3D::Cloud::Testing
