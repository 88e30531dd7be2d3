#pragma once
// What an operator can set for the cloud core. Secrets (AdminKey) come from the environment or a
// settings file read by the program, are never compiled in and never logged.

#include <cstdint>
#include <string>

namespace Kelvo3D::Cloud {

struct CloudSettings {
    std::int64_t SessionLifetimeSeconds = 30 * 24 * 3600;
    std::int64_t VerificationLinkSeconds = 24 * 3600;
    std::int64_t ResetLinkSeconds = 3600;
    int MaxDevices = 3;
    std::size_t MaxJsonBytes = 1 << 20;
    int MaxJsonDepth = 32;
    std::int64_t MaxFileBytes = 32 << 20;
    std::int64_t QuotaBytes = 100 << 20;
    // Requests per second and burst per client address; 0 switches the bound off (the embedded
    // backend serves one user).
    double RequestsPerSecond = 100;
    double RequestBurst = 400;
    // Wrong passwords before sign-in is refused for the rest of the window.
    int FailuresPerAccount = 5;
    int FailuresPerAddress = 20;
    std::int64_t FailureWindowSeconds = 15 * 60;
    // argon2id cost; never below the minimum (19 MiB, 2 passes).
    std::uint32_t Argon2MemoryKiB = 19 * 1024;
    std::uint32_t Argon2Passes = 2;
    // The address users reach from their mail links.
    std::string PublicUrl = "http://127.0.0.1:8470";
    // Lets an operator send push messages; empty refuses every send.
    std::string AdminKey;
};

}  // namespace Kelvo3D::Cloud
