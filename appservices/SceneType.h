#pragma once

#include <cstdint>

namespace Kelvo3D::AppServices {

// The application's host scenes; the values are stored nowhere but kept stable.
enum class SceneType : std::int32_t {
    Main = 0,
    Onboarding = 1,
    Designer = 2,
    ViewerMenu = 3,
    ViewerDesigner = 4,
};

}  // namespace Kelvo3D::AppServices
