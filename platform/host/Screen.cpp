/*
 * Reads and writes the screen state held by the current host. Nothing is kept here, so a new size
 * shows in the next call to Width or Height.
 */
#include "platform/host/Screen.h"

#include "platform/host/Host.h"

namespace Kelvo3D::Platform {

std::string_view ToString(ScreenOrientation orientation) {
    switch (orientation) {
        case ScreenOrientation::Portrait: return "portrait";
        case ScreenOrientation::PortraitUpsideDown: return "portrait upside down";
        case ScreenOrientation::LandscapeLeft: return "landscape left";
        case ScreenOrientation::LandscapeRight: return "landscape right";
        case ScreenOrientation::AutoRotation: return "auto rotation";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "?";
}

int Screen::Width() { return Host::Current().GetScreen().Width; }
int Screen::Height() { return Host::Current().GetScreen().Height; }
float Screen::Dpi() { return Host::Current().GetScreen().Dpi; }
ScreenOrientation Screen::Orientation() { return Host::Current().GetScreen().RequestedOrientation; }
void Screen::SetOrientation(ScreenOrientation orientation) {
    Host::Current().GetScreen().RequestedOrientation = orientation;
}
// Leaves Dpi alone, so limits worked out from it, such as the tap distance in the input stage, do
// not change with the size.
void Screen::SetSize(int width, int height) {
    auto& screen = Host::Current().GetScreen();
    screen.Width = width;
    screen.Height = height;
}

}  // namespace Kelvo3D::Platform
