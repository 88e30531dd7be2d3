#pragma once
// What a phone's operating system tells the app about the device it runs on, read from Linux
// instead: a network hardware address (standing in for the Wi-Fi MAC address) and the machine's
// stable identifier (standing in for the device's unique and advertising identifiers).
// The roots are parameters so that tests can point them at a fake tree.

#include <filesystem>
#include <string>

namespace Kelvo3D::Platform {

// The address of the first usable network interface, as "aa:bb:cc:dd:ee:ff" (lowercase), or ""
// when there is none (a container with only loopback). Interfaces backed by hardware come before
// virtual ones (bridges, tunnels, veth), whose addresses may change between boots; within each
// group the order is by interface name. Loopback, all-zero and non-Ethernet-style addresses are
// skipped.
std::string FirstNetworkMacAddress(const std::filesystem::path& sysfsNetFolder = "/sys/class/net");

// The machine id (32 lowercase hex digits) from <root>/etc/machine-id, else from
// <root>/var/lib/dbus/machine-id; "" when neither holds one. An empty or "uninitialized" file
// (a fresh image before first boot) counts as none, since every such machine would share it.
std::string MachineId(const std::filesystem::path& root = "/");

}  // namespace Kelvo3D::Platform

namespace Kelvo3D::Platform {

// What a phone calls its name, model and graphics adapter, as the signed-in devices of an
// account list them: the host name, the board's product name (else the machine's architecture)
// and the first display adapter's driver. Never empty ("unknown" when nothing says).
std::string DeviceName();
std::string DeviceModel(const std::filesystem::path& root = "/");
std::string GraphicsDeviceName(const std::filesystem::path& root = "/");

}  // namespace Kelvo3D::Platform
