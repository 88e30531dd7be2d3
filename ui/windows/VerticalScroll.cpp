/*
 * Builds the object tree of a vertical scroll view under a given object and returns its
 * ScrollRect, wired to the new viewport and content.
 */
#include "ui/windows/VerticalScroll.h"

#include "platform/host/SceneObject.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/WidgetBuilder.h"

namespace Kelvo3D::UI {

Platform::ScrollRect& AddVerticalScroll(Platform::SceneObject& scroll) {
    using Platform::WidgetBuilder;
    auto& scrollRect = scroll.AddComponent<Platform::ScrollRect>();
    scrollRect.Horizontal = false;
    Platform::SceneObject& viewport = WidgetBuilder::Create("Viewport", scroll);
    WidgetBuilder::Stretch(viewport);
    viewport.AddComponent<Platform::RectMask>();
    Platform::SceneObject& content = WidgetBuilder::Create("Content", viewport);
    // Both anchors sit on the top edge, so width follows the viewport while height comes from
    // SizeDelta alone.
    WidgetBuilder::Rect(content).SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    // With the pivot on top, added height extends downward and the top edge stays in place.
    WidgetBuilder::Rect(content).Pivot = {0.5f, 1.0f};
    WidgetBuilder::Rect(content).SizeDelta = {0.0f, 0.0f};
    scrollRect.Viewport = &WidgetBuilder::Rect(viewport);
    scrollRect.Content = &WidgetBuilder::Rect(content);
    return scrollRect;
}

}  // namespace Kelvo3D::UI
