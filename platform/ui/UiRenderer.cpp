/*
 * Has the enabled graphics of each visited node populate the draw list in walk order, then appends
 * the keyboard overlay.
 */
#include "platform/ui/UiRenderer.h"

#include "platform/host/SceneObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/SystemKeyboard.h"
#include "platform/ui/UiTree.h"

namespace Kelvo3D::Platform {

void UiRenderer::Build(UiDrawList& list) {
    // Lets a caller pass the same list again for each frame.
    list.Clear();
    UiTree::Walk([&](const UiNode& node) {
        // Skips only this node's graphics; the walk still goes on to its children.
        if (node.Alpha <= 0.0f) return;
        UiPaint paint{node.Placement, node.Alpha, node.Clipped ? node.Clip : UiRect{}};
        for (auto* graphic : node.Object->GetComponents<Graphic>())
            if (graphic->Enabled()) graphic->Populate(list, paint);
    });
    SystemKeyboard::AppendOverlay(list);
}

UiDrawList UiRenderer::Build() {
    UiDrawList list;
    Build(list);
    return list;
}

}  // namespace Kelvo3D::Platform
