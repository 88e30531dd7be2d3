/*
 * Passes two fixed orientation choices on to Screen, which stores them in the current host's
 * screen state.
 */
#include "platform/host/RichScreen.h"

#include "platform/host/Screen.h"

namespace Kelvo3D::Platform {

void RichScreen::SetPortraitOrientation() {
    Platform::Screen::SetOrientation(Platform::ScreenOrientation::Portrait);
}

void RichScreen::SetAutoOrientation() {
    Platform::Screen::SetOrientation(Platform::ScreenOrientation::AutoRotation);
}

}  // namespace Kelvo3D::Platform
