#include "ui/windows/KeyboardFit.h"

#include <algorithm>
#include <cmath>

#include "platform/host/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/SystemKeyboard.h"
#include "platform/ui/WidgetBuilder.h"

namespace Kelvo3D::UI {

float CanvasScaleAbove(const Platform::SceneObject& card) {
    // The placement includes the card's own scale, which the fit itself sets: taken out, or
    // each frame would undo the last one's fit.
    const float own = std::abs(card.GetTransform().LocalScale().y);
    if (own <= 0.0f) return 0.0f;
    return std::abs(Platform::RectTransform::PlacementOf(card).Scale.y) / own;
}

void FitAboveKeyboard(Platform::SceneObject& card, float margin) {
    Platform::RectTransform& rect = Platform::WidgetBuilder::Rect(card);
    const float scale = CanvasScaleAbove(card);
    if (scale <= 0.0f) return;
    // Screen pixels, measured up from the bottom edge, where the keyboard sits.
    const float screen = static_cast<float>(Platform::Canvas::ScreenSize().y);
    const float keyboard = Platform::SystemKeyboard::VisibleHeight();
    const float free = std::max(1.0f, (screen - keyboard) * (1.0f - 2.0f * std::clamp(margin, 0.0f, 0.45f)));
    const float fit = std::min(1.0f, free / std::max(1.0f, rect.SizeDelta.y * scale));
    card.GetTransform().SetLocalScale({fit, fit, 1.0f});
    rect.AnchoredPosition = {0.0f, keyboard / 2.0f / scale};
}

}  // namespace Kelvo3D::UI
