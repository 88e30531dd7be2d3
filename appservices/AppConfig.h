#pragma once
// Process-wide switches of the application that are neither preferences (they are not kept
// across runs) nor deployment settings. Main thread only.

namespace Kelvo3D::AppServices {

struct AppConfig {
    // Demonstration mode: an animated marker under every touch in the Designer. Off at start;
    // the designer menu flips it.
    static inline bool TouchesEffect = false;
};

}  // namespace Kelvo3D::AppServices
