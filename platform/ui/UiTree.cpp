/*
 * Walks the active hierarchy under each root canvas and gives the visitor a UiNode whose
 * placement, alpha, flags and clip already combine those of the ancestors. Collect finds the root
 * canvases, RootCanvases sorts them, and Walk seeds a node for each one before WalkObject
 * recurses. Parents come before children and siblings in order, which is back to front; RaycastAll
 * reverses its hits to put the topmost first.
 */
#include "platform/ui/UiTree.h"

#include <algorithm>

#include "platform/host/Host.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectMask.h"

namespace Kelvo3D::Platform {
namespace {

void Collect(SceneObject& object, std::vector<Canvas*>& canvases) {
    if (object.IsDestroying() || !object.ActiveSelf()) return;
    if (auto* canvas = object.GetComponent<Canvas>()) {
        // Canvases below this one are not roots.
        if (canvas->Enabled()) canvases.push_back(canvas);
        // Reached for a disabled canvas too, so that one hides its whole subtree, nested canvases
        // included.
        return;
    }
    for (std::size_t i = 0; i < object.ChildCount(); ++i) Collect(object.Child(i), canvases);
}

// The node is passed by value: what a group or mask changes here reaches the children but not the
// siblings.
void WalkObject(SceneObject& object, UiNode node, const std::function<void(const UiNode&)>& visit) {
    if (object.IsDestroying() || !object.ActiveSelf()) return;
    node.Object = &object;
    for (const auto* group : object.GetComponents<CanvasGroup>()) {
        if (!group->Enabled()) continue;
        // Alphas multiply on the way down, so a group at 0.5 inside another at 0.5 gives 0.25. The
        // two flags below can only turn from true to false.
        node.Alpha *= std::clamp(group->Alpha, 0.0f, 1.0f);
        node.Interactable = node.Interactable && group->Interactable;
        node.BlocksRaycasts = node.BlocksRaycasts && group->BlocksRaycasts;
    }
    if (const auto* mask = object.GetComponent<RectMask>(); mask && mask->Enabled()) {
        const UiRect own = node.Placement.Screen();
        // Nested masks narrow the clip: one spanning x 0 to 100 around one spanning 60 to 160
        // leaves 60 to 100.
        node.Clip = node.Clipped ? Intersect(node.Clip, own) : own;
        node.Clipped = true;
        // With nothing left of the clip, neither this object nor anything below it is visited.
        if (node.Clip.Width <= 0.0f || node.Clip.Height <= 0.0f) return;
    }
    visit(node);
    // Visiting may change the hierarchy (a handler made a child); walk what is there now.
    for (std::size_t i = 0; i < object.ChildCount(); ++i) {
        SceneObject& child = object.Child(i);
        UiNode childNode = node;
        childNode.Placement = RectTransform::Place(child, node.Placement);
        WalkObject(child, childNode, visit);
    }
}

}  // namespace

std::vector<Canvas*> UiTree::RootCanvases() {
    std::vector<Canvas*> canvases;
    Host* host = Host::TryCurrent();
    if (!host) return canvases;
    for (Scene* scene : host->LoadedScenes())
        for (SceneObject* root : scene->RootObjects()) Collect(*root, canvases);
    for (SceneObject* root : host->DontDestroyOnLoadScene().RootObjects()) Collect(*root, canvases);
    // Has to be stable, so canvases with equal SortOrder keep their scene and hierarchy order.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->SortOrder < b->SortOrder; });
    return canvases;
}

void UiTree::Walk(const std::function<void(const UiNode&)>& visit) {
    for (Canvas* canvas : RootCanvases()) {
        UiNode node;
        node.RootCanvas = canvas;
        node.Placement = canvas->RootPlacement();
        // Groups above the canvas still count.
        if (SceneObject* parent = canvas->Object().Parent()) {
            // WalkObject starts at the canvas object itself, so the parent's combined values are
            // put in here first.
            node.Alpha = CanvasGroup::EffectiveAlpha(*parent);
            node.Interactable = CanvasGroup::AllowsInteraction(*parent);
            node.BlocksRaycasts = CanvasGroup::AllowsRaycasts(*parent);
        }
        WalkObject(canvas->Object(), node, visit);
    }
}

std::vector<SceneObject*> UiTree::RaycastAll(Vector2 point) {
    std::vector<SceneObject*> hits;
    Walk([&](const UiNode& node) {
        if (!node.BlocksRaycasts) return;
        // A point outside the mask misses even where the graphic's own rectangle contains it.
        if (node.Clipped && !Contains(node.Clip, point)) return;
        for (const auto* graphic : node.Object->GetComponents<Graphic>()) {
            if (!graphic->Enabled() || !graphic->RaycastTarget) continue;
            if (!Contains(node.Placement.Screen(), point)) continue;
            hits.push_back(node.Object);
            // One matching graphic is enough; going on could list the object twice.
            break;
        }
    });
    std::reverse(hits.begin(), hits.end());
    return hits;
}

SceneObject* UiTree::Raycast(Vector2 point) {
    const auto hits = RaycastAll(point);
    return hits.empty() ? nullptr : hits.front();
}

}  // namespace Kelvo3D::Platform
