/*
 * Runs FirstNetworkMacAddress and MachineId against fake system folders instead of the real
 * machine, which works because both take their root folder as an argument. Each test builds its
 * own temporary folder, fills it from a table row where there is one, calls the function and
 * compares the returned text. A null field in a row leaves the file out, while an empty string
 * still creates one, so absent and blank files are separate cases. An empty result means nothing
 * usable was found.
 */
#include "platform/device/DeviceIdentity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace Kelvo3D::Platform {
namespace {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder() {
        std::random_device random;
        // Two random draws in the name keep test processes running at the same time out of each
        // other's folders.
        _path = fs::temp_directory_path() /
                ("kelvo-device-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(_path);
    }
    ~TempFolder() {
        // The error_code overload reports a failed removal instead of throwing; an exception
        // leaving a destructor would end the whole test run.
        std::error_code ignored;
        fs::remove_all(_path, ignored);
    }
    // A copy would delete the same folder a second time, possibly while the other object still
    // uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& Path() const { return _path; }

private:
    fs::path _path;
};

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // Binary mode keeps "\r\n" as written on every platform. The temporary stream closes at the
    // end of this statement, so the text is on disk before the tested function reads it.
    std::ofstream(path, std::ios::binary) << text;
}

// One entry of a fake /sys/class/net. Hardware-backed interfaces have a "device" link in sysfs.
struct Interface {
    const char* Name;
    const char* Address;  // nullptr: no address file
    const char* Type;     // nullptr: no type file
    bool Hardware;
};

struct MacCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* Name;
    std::vector<Interface> Interfaces;  // created in this order, to show the result does not follow it
    const char* Expected;
};
void PrintTo(const MacCase& c, std::ostream* out) {
    *out << c.Name;
}

class FirstNetworkMacAddressTest : public ::testing::TestWithParam<MacCase> {};

TEST_P(FirstNetworkMacAddressTest, PicksTheFirstUsableInterface) {
    TempFolder sysfs;
    for (const auto& interface : GetParam().Interfaces) {
        const fs::path folder = sysfs.Path() / interface.Name;
        fs::create_directories(folder);
        if (interface.Address != nullptr)
            WriteFile(folder / "address", std::string(interface.Address) + "\n");
        if (interface.Type != nullptr) WriteFile(folder / "type", std::string(interface.Type) + "\n");
        // A plain folder stands in for the sysfs link, so here the entry's presence is what marks
        // hardware.
        if (interface.Hardware) fs::create_directories(folder / "device");
    }
    EXPECT_EQ(FirstNetworkMacAddress(sysfs.Path()), GetParam().Expected);
}

// In HardwareBeforeVirtual, br0 and docker0 sort ahead of wlp2s0, yet wlp2s0 wins through its
// "device" entry. In OtherFormsSkipped, wwan0 sorts last, so it wins only if the others are
// rejected: eth5 has five bytes, eth6 a non-hex digit, eth9 no address file and ib0 twenty bytes.
INSTANTIATE_TEST_SUITE_P(
    FakeSysfs, FirstNetworkMacAddressTest,
    ::testing::Values(
        MacCase{"OnlyLoopback", {{"lo", "00:00:00:00:00:00", "772", false}}, ""},
        MacCase{"LoopbackSkippedEvenWithAnAddress", {{"lo", "02:00:00:00:00:01", "772", false}}, ""},
        MacCase{"LoopbackRecognisedByType",
                {{"aaa", "02:00:00:00:00:01", "772", false}, {"eth0", "52:54:00:12:34:56", "1", true}},
                "52:54:00:12:34:56"},
        MacCase{"ContainerVeth",
                {{"lo", "00:00:00:00:00:00", "772", false}, {"eth0", "02:42:ac:11:00:02", "1", false}},
                "02:42:ac:11:00:02"},
        MacCase{"SortedByName",
                {{"wlan0", "10:00:00:00:00:03", "1", true},
                 {"eth1", "10:00:00:00:00:02", "1", true},
                 {"eth0", "10:00:00:00:00:01", "1", true}},
                "10:00:00:00:00:01"},
        MacCase{"AllZerosSkipped",
                {{"eth0", "00:00:00:00:00:00", "1", true}, {"eth1", "10:00:00:00:00:02", "1", true}},
                "10:00:00:00:00:02"},
        MacCase{"HardwareBeforeVirtual",
                {{"br0", "10:00:00:00:00:0b", "1", false},
                 {"docker0", "02:42:00:00:00:0d", "1", false},
                 {"wlp2s0", "10:00:00:00:00:0f", "1", true}},
                "10:00:00:00:00:0f"},
        MacCase{"UppercaseLowered", {{"eth0", "AA:BB:CC:DD:EE:FF", "1", true}}, "aa:bb:cc:dd:ee:ff"},
        MacCase{"OtherFormsSkipped",
                {{"ib0", "80:00:00:48:fe:80:00:00:00:00:00:00:f4:52:14:03:00:7b:cb:a1", "32", true},
                 {"tun0", "", "65534", false},
                 {"eth9", nullptr, "1", true},
                 {"eth5", "aa:bb:cc:dd:ee", "1", true},
                 {"eth6", "aa:bb:cc:dd:ee:fg", "1", true},
                 {"wwan0", "10:00:00:00:00:0a", "1", true}},
                "10:00:00:00:00:0a"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(FirstNetworkMacAddressTest, MissingFolderGivesEmpty) {
    TempFolder root;
    // The parent exists but the child does not, so a missing folder has to give an empty string
    // rather than an exception.
    EXPECT_EQ(FirstNetworkMacAddress(root.Path() / "no-such-folder"), "");
}

struct MachineIdCase {
    const char* Name;
    const char* Etc;   // nullptr: file absent
    const char* Dbus;  // nullptr: file absent
    const char* Expected;
};
void PrintTo(const MachineIdCase& c, std::ostream* out) {
    *out << c.Name;
}

class MachineIdTest : public ::testing::TestWithParam<MachineIdCase> {};

TEST_P(MachineIdTest, ReadsTheFirstValidFile) {
    TempFolder root;
    // The path has no leading slash: joining an absolute path would discard the temporary root and
    // write to the real /etc.
    if (GetParam().Etc != nullptr) WriteFile(root.Path() / "etc/machine-id", GetParam().Etc);
    if (GetParam().Dbus != nullptr) WriteFile(root.Path() / "var/lib/dbus/machine-id", GetParam().Dbus);
    EXPECT_EQ(MachineId(root.Path()), GetParam().Expected);
}

constexpr const char* ID_A = "3d1219c7c4c5404aaa1f6d2a48adfda4";
constexpr const char* ID_B = "0123456789abcdef0123456789abcdef";

// WrongLengthIsNone covers both checks: the first file has 16 hex digits instead of 32, the second
// has 32 characters that are not hex. The row named Etc fills both files with different ids to
// show that etc wins.
INSTANTIATE_TEST_SUITE_P(
    FakeRoot, MachineIdTest,
    ::testing::Values(
        MachineIdCase{"Etc", "3d1219c7c4c5404aaa1f6d2a48adfda4\n", ID_B, ID_A},
        MachineIdCase{"TrimmedAndLowered", "  3D1219C7C4C5404AAA1F6D2A48ADFDA4 \r\n", nullptr, ID_A},
        MachineIdCase{"DbusWhenEtcAbsent", nullptr, "0123456789abcdef0123456789abcdef\n", ID_B},
        MachineIdCase{"DbusWhenEtcEmpty", "", "0123456789abcdef0123456789abcdef\n", ID_B},
        MachineIdCase{"UninitializedIsNone", "uninitialized\n", nullptr, ""},
        MachineIdCase{"WrongLengthIsNone", "3d1219c7c4c5404a\n", "not-hex-not-hex-not-hex-not-hex-", ""},
        MachineIdCase{"Neither", nullptr, nullptr, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace Kelvo3D::Platform
