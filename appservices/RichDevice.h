#pragma once
// The device identifier that start-up computes first and the sign-in records carry.
//
// The operating system is reached through `DeviceServices`, so tests can stand in for it;
// on Linux the Wi-Fi MAC is the first non-loopback interface's address and both the
// advertising identifier and the device identifier are the machine id.

#include <functional>
#include <string>

#include "platform/tasks/Task.h"

namespace Kelvo3D::AppServices {

struct DeviceServices {
    // The Wi-Fi MAC address as text; may fail by throwing.
    std::function<std::string()> QueryWifiMac;
    // Starts an asynchronous request; false when it cannot be started. The answer arrives on
    // the frame thread, possibly empty.
    std::function<bool(std::function<void(std::string)> onAnswer)> RequestAdvertisingId;
    // Never empty.
    std::function<std::string()> DeviceUniqueIdentifier;

    static DeviceServices System();
};

class RichDevice {
public:
    // What the platform reports when it withholds the MAC address.
    static constexpr std::string_view WITHHELD_MAC = "02:00:00:00:00:00";

    static const std::string& UniqueId();
    static Platform::Task<void> Initialize();

    static void SetServices(DeviceServices services);

private:
    static std::string& MutableUniqueId();
};

}  // namespace Kelvo3D::AppServices
