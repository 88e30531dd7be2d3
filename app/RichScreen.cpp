/*
 * Switches the screen between fixed portrait and free rotation by setting the platform's requested
 * orientation.
 */
#include "app/RichScreen.h"

#include "platform/host/Screen.h"

namespace Kelvo3D::App {

void RichScreen::SetPortraitOrientation() {
    Platform::Screen::SetOrientation(Platform::ScreenOrientation::Portrait);
}

void RichScreen::SetAutoOrientation() {
    Platform::Screen::SetOrientation(Platform::ScreenOrientation::AutoRotation);
}

}  // namespace Kelvo3D::App
