#include "ui/touch_effects/TouchEffectsPart.h"

#include "platform/host/SceneObject.h"
#include "platform/ui/WidgetBuilder.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/touch_effects/TouchEffectsManager.h"

namespace Kelvo3D::UI {

void AddTouchEffectsPart() {
    DesignerWindow::AddPart("touch-effects", TOUCH_EFFECTS_PART_ORDER, [](Platform::SceneObject& canvas) {
        // No graphic of its own, and every marker's ring ignores touches: the overlay sits
        // above the panels without ever taking a press from them.
        auto& overlay = Platform::WidgetBuilder::Create("TouchEffects", canvas);
        Platform::WidgetBuilder::Stretch(overlay);
        overlay.AddComponent<TouchEffectsManager>();
    });
}

}  // namespace Kelvo3D::UI
