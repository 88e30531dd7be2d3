/*
 * Reads what Linux says about the machine from small text files, one driver link and two system
 * calls, and turns it into plain strings. File text passes through ReadSmallFile and Trimmed, and
 * addresses and machine ids are then checked for their form before they are accepted. Nothing is
 * cached, so a call sees the system as it is at that moment. Whatever cannot be read ends as an
 * empty string or "unknown" instead of an exception from the filesystem.
 */
#include "platform/device/DeviceIdentity.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

namespace Kelvo3D::Platform {
namespace {

// sysfs attributes and machine-id files are a line long; anything bigger is not what we expect.
std::string ReadSmallFile(const std::filesystem::path& path) {
    constexpr std::size_t MAX_BYTES = 4096;
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string text(MAX_BYTES, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // gcount() is right even when the read stops at the end of the file. Without the resize the
    // unused part would stay as NUL bytes, which Trimmed does not strip, and the length checks
    // would fail.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

std::string Trimmed(std::string_view text) {
    // The cast matters: std::isspace is undefined for a negative char, as bytes above 127 are
    // where char is signed.
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return std::string(text);
}

bool IsHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

std::string Lowercase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Six hex pairs separated by colons, lowercased; "" for any other form (InfiniBand's 20 bytes,
// the empty address of a tun device) and for the all-zero address.
std::string NormalizedMac(std::string_view text) {
    constexpr std::size_t LENGTH = 17;
    if (text.size() != LENGTH) return {};
    bool allZero = true;
    for (std::size_t i = 0; i < LENGTH; ++i) {
        // Colons belong at indices 2, 5, 8, 11 and 14; the other twelve places must be hex digits.
        const bool separator = i % 3 == 2;
        if (separator ? text[i] != ':' : !IsHexDigit(text[i])) return {};
        if (!separator && text[i] != '0') allZero = false;
    }
    return allZero ? std::string() : Lowercase(std::string(text));
}

constexpr std::string_view LOOPBACK_TYPE = "772";  // ARPHRD_LOOPBACK

}  // namespace

std::string FirstNetworkMacAddress(const std::filesystem::path& sysfsNetFolder) {
    struct Candidate {
        bool Virtual;
        std::string Name;
        std::string Address;
    };
    std::vector<Candidate> candidates;
    std::error_code error;
    // With the error_code overloads a missing folder gives no candidates, and an error midway
    // keeps those already found.
    for (std::filesystem::directory_iterator it(sysfsNetFolder, error), end; !error && it != end;
         it.increment(error)) {
        const std::filesystem::path folder = it->path();
        std::string name = folder.filename().string();
        if (name == "lo" || Trimmed(ReadSmallFile(folder / "type")) == LOOPBACK_TYPE) continue;
        std::string address = NormalizedMac(Trimmed(ReadSmallFile(folder / "address")));
        if (address.empty()) continue;
        std::error_code ignored;
        // Sysfs gives an interface backed by hardware a "device" link; a failed lookup counts as
        // virtual.
        const bool isVirtual = !std::filesystem::exists(folder / "device", ignored);
        candidates.push_back({isVirtual, std::move(name), std::move(address)});
    }
    if (candidates.empty()) return {};
    // Directory order is unspecified, so the smallest pair decides: hardware "wlan0" (false) beats
    // virtual "docker0" (true) despite its later name.
    const auto first =
        std::min_element(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
            return std::tie(a.Virtual, a.Name) < std::tie(b.Virtual, b.Name);
        });
    return first->Address;
}

std::string MachineId(const std::filesystem::path& root) {
    // No leading slash: appending an absolute path with operator/ would discard root.
    for (const char* relative : {"etc/machine-id", "var/lib/dbus/machine-id"}) {
        const std::string id = Lowercase(Trimmed(ReadSmallFile(root / relative)));
        constexpr std::size_t LENGTH = 32;
        if (id.size() == LENGTH && std::all_of(id.begin(), id.end(), IsHexDigit)) return id;
    }
    return {};
}

}  // namespace Kelvo3D::Platform

namespace Kelvo3D::Platform {

std::string DeviceName() {
    // Zero-filled and passed one byte short, so the name is terminated even if gethostname cuts it
    // off.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "unknown";
    return name;
}

std::string DeviceModel(const std::filesystem::path& root) {
    const std::string product = Trimmed(ReadSmallFile(root / "sys/devices/virtual/dmi/id/product_name"));
    if (!product.empty()) return product;
    struct utsname system {};
    if (::uname(&system) == 0 && system.machine[0] != '\0') return system.machine;
    return "unknown";
}

std::string GraphicsDeviceName(const std::filesystem::path& root) {
    std::error_code error;
    // Reads the link's text without following it; a target ending in "drivers/i915" gives "i915".
    const std::filesystem::path driver =
        std::filesystem::read_symlink(root / "sys/class/drm/card0/device/driver", error);
    if (!error && !driver.filename().empty()) return driver.filename().string();
    return "unknown";
}

}  // namespace Kelvo3D::Platform
