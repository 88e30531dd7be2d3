/*
 * Looks at index 0 of the frame's touch list, checking the count first because GetTouch throws on
 * an empty list.
 */
#include "platform/input/RichInput.h"

#include "platform/input/Input.h"

namespace Kelvo3D::Platform {

bool RichInput::TouchDown() {
    return Platform::Input::TouchCount() > 0 &&
           Platform::Input::GetTouch(0).Phase == Platform::TouchPhase::Began;
}

bool RichInput::TouchUp() {
    return Platform::Input::TouchCount() > 0 &&
           Platform::Input::GetTouch(0).Phase == Platform::TouchPhase::Ended;
}

}  // namespace Kelvo3D::Platform
