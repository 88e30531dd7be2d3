#pragma once
// The device screen as the product sees it: size in pixels, density and orientation.

#include <string_view>

namespace Kelvo3D::Platform {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

std::string_view ToString(ScreenOrientation orientation);

struct ScreenState {
    int Width = 1080;
    int Height = 1920;
    float Dpi = 420.0f;
    // What the product asked for; AutoRotation lets the window follow its own shape.
    ScreenOrientation RequestedOrientation = ScreenOrientation::Portrait;
};

// Static facade over the current host's screen.
class Screen {
public:
    static int Width();
    static int Height();
    static float Dpi();
    static ScreenOrientation Orientation();
    static void SetOrientation(ScreenOrientation orientation);
    static void SetSize(int width, int height);
};

}  // namespace Kelvo3D::Platform
