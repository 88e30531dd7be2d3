/*
 * Checks which source the device's unique id is taken from, and that a throwing Wi-Fi MAC query
 * faults the initialisation. Each case puts a MAC and an advertising answer into a fake device,
 * installs it with SetServices, starts Initialize and runs the app's frames until it is done. The
 * services have to be installed before Initialize is called.
 */
#include "appservices/RichDevice.h"

#include <gtest/gtest.h>

#include "platform/crypto/Md5.h"
#include "tests/shell/AppFixture.h"

namespace Kelvo3D::Shell {
namespace {

struct DeviceCase {
    const char* Name;
    std::string Mac;
    bool AdvertisingStarts;
    std::string AdvertisingAnswer;
    std::string Expected;
};

class RichDeviceTest : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(RichDeviceTest, UniqueIdComesFromTheFirstSourceThatHasOne) {
    const DeviceCase& c = GetParam();
    Testing::AppFixture app;
    AppServices::DeviceServices device = Testing::FakeDevice(c.Mac);
    // Returning false says that no answer will come. Otherwise the answer is posted to the frame
    // scheduler and not given inside the call, so the initialisation is seen while still waiting.
    device.RequestAdvertisingId = [&c](std::function<void(std::string)> answer) {
        if (!c.AdvertisingStarts) return false;
        Platform::FrameScheduler::Current()->Post([answer, c] { answer(c.AdvertisingAnswer); });
        return true;
    };
    AppServices::RichDevice::SetServices(device);

    auto init = AppServices::RichDevice::Initialize();
    // The withheld placeholder must never pass as the identifier, not even for a frame.
    EXPECT_NE(AppServices::RichDevice::UniqueId(), AppServices::RichDevice::WITHHELD_MAC);
    ASSERT_TRUE(app.RunUntil([&] { return init.IsDone(); }));
    // Result() rethrows a failed initialisation, so a fault shows here and not as a wrong id.
    init.Result();
    EXPECT_EQ(AppServices::RichDevice::UniqueId(), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, RichDeviceTest,
    ::testing::Values(
        DeviceCase{"MacDigest", "aa:bb:cc:dd:ee:ff", true, "unused", Platform::Md5Hex("aa:bb:cc:dd:ee:ff")},
        DeviceCase{"WithheldMacUsesAdvertisingId", "02:00:00:00:00:00", true, "ad-123", "ad-123"},
        DeviceCase{"NoMacUsesAdvertisingId", "", true, "ad-456", "ad-456"},
        DeviceCase{"EmptyAdvertisingIdUsesDeviceId", "02:00:00:00:00:00", true, "", "device-id"},
        DeviceCase{"AdvertisingUnavailableUsesDeviceId", "", false, "", "device-id"}),
    [](const auto& info) { return info.param.Name; });

TEST(RichDeviceFailureTest, FailedMacQueryFailsTheInitialisation) {
    Testing::AppFixture app;
    AppServices::DeviceServices device = Testing::FakeDevice("");
    device.QueryWifiMac = []() -> std::string { throw std::runtime_error("wifi service unavailable"); };
    AppServices::RichDevice::SetServices(device);
    auto init = AppServices::RichDevice::Initialize();
    // No frame is run in between: the query's exception must already have faulted the task when
    // Initialize returns.
    ASSERT_TRUE(init.IsFaulted());
    EXPECT_THROW(init.Result(), std::runtime_error);
}

}  // namespace
}  // namespace Kelvo3D::Shell
