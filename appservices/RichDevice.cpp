#include "appservices/RichDevice.h"

#include <unistd.h>

#include <climits>

#include "platform/crypto/Md5.h"
#include "platform/device/DeviceIdentity.h"
#include "platform/host/Host.h"
#include "platform/tasks/Awaitables.h"

namespace Kelvo3D::AppServices {
namespace {

struct DeviceState {
    std::string UniqueId;
};

DeviceServices& Services() {
    static DeviceServices services = DeviceServices::System();
    return services;
}

DeviceState& State() { return Platform::Host::Current().State<DeviceState>(); }

std::string HostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "localhost";
    return name;
}

}  // namespace

DeviceServices DeviceServices::System() {
    DeviceServices services;
    services.QueryWifiMac = [] { return Platform::FirstNetworkMacAddress(); };
    services.DeviceUniqueIdentifier = [] {
        std::string id = Platform::MachineId();
        // A machine without a machine id still needs a stable identifier; its name is stable.
        return id.empty() ? Platform::Md5Hex(HostName()) : id;
    };
    services.RequestAdvertisingId = [](std::function<void(std::string)> onAnswer) {
        Platform::FrameScheduler* scheduler = Platform::FrameScheduler::Current();
        if (!scheduler) return false;
        scheduler->Post([onAnswer = std::move(onAnswer)] { onAnswer(Platform::MachineId()); });
        return true;
    };
    return services;
}

const std::string& RichDevice::UniqueId() { return State().UniqueId; }
std::string& RichDevice::MutableUniqueId() { return State().UniqueId; }

void RichDevice::SetServices(DeviceServices services) { Services() = std::move(services); }

Platform::Task<void> RichDevice::Initialize() {
    DeviceServices& services = Services();
    const std::string mac = services.QueryWifiMac();
    MutableUniqueId() = mac;
    if (mac.empty() || mac == WITHHELD_MAC) {
        // The withheld address is no identifier: leave the id empty so that the wait below
        // really waits for the answer instead of passing the placeholder on.
        MutableUniqueId().clear();
        auto deviceId = services.DeviceUniqueIdentifier;
        const bool started = services.RequestAdvertisingId([deviceId](std::string advertisingId) {
            MutableUniqueId() = advertisingId.empty() ? deviceId() : std::move(advertisingId);
        });
        if (!started) MutableUniqueId() = deviceId();
    } else {
        MutableUniqueId() = Platform::Md5Hex(mac);
    }
    // Named rather than written inside the co_await: GCC 12 can destroy such temporaries twice.
    auto identified = Platform::WaitUntil([] { return !RichDevice::UniqueId().empty(); });
    co_await identified;
}

}  // namespace Kelvo3D::AppServices
