#include "ui/windows/KeyboardFit.h"

#include <algorithm>
#include <cmath>

#include "platform/host/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/SystemKeyboard.h"
#include "platform/ui/WidgetBuilder.h"

namespace Kelvo3D::UI {

void FitAboveKeyboard(Platform::SceneObject& card) {
    Platform::RectTransform& rect = Platform::WidgetBuilder::Rect(card);
    const float scale = std::abs(Platform::RectTransform::PlacementOf(card).Scale.y);
    if (scale <= 0.0f) return;
    // Screen pixels, measured up from the bottom edge, where the keyboard sits.
    const float screen = static_cast<float>(Platform::Canvas::ScreenSize().y);
    const float keyboard = Platform::SystemKeyboard::VisibleHeight();
    const float free = std::max(1.0f, screen - keyboard);
    const float fit = std::min(1.0f, free / std::max(1.0f, rect.SizeDelta.y * scale));
    card.GetTransform().SetLocalScale({fit, fit, 1.0f});
    rect.AnchoredPosition = {0.0f, keyboard / 2.0f / scale};
}

}  // namespace Kelvo3D::UI
