#pragma once
// Walks every root Canvas of the loaded scenes (and of the objects kept across scene changes) in
// draw order — canvases by SortOrder, then scene order; within a canvas, pre-order over the
// hierarchy — handing each active object its placement, the alpha and interaction flags of the
// canvas groups above it and its clip rect. Drawing and touch routing both use this one walk, so
// what is hit is what is seen.
//
// Inactive objects and their subtrees are left out; so are subtrees clipped away entirely.

#include <functional>
#include <vector>

#include "platform/math/Math.h"
#include "platform/render/UiDrawList.h"
#include "platform/ui/RectTransform.h"

namespace Kelvo3D::Platform {

class Canvas;
class Graphic;
class SceneObject;

struct UiNode {
    SceneObject* Object = nullptr;
    Canvas* RootCanvas = nullptr;
    RectPlacement Placement;
    float Alpha = 1.0f;
    bool Interactable = true;
    bool BlocksRaycasts = true;
    UiRect Clip;  // valid when Clipped
    bool Clipped = false;
};

class UiTree {
public:
    static std::vector<Canvas*> RootCanvases();
    static void Walk(const std::function<void(const UiNode&)>& visit);
    // The object of the top-most raycast-target graphic under the point, or null.
    static SceneObject* Raycast(Vector2 screenPoint);
    // Every hit, top-most first.
    static std::vector<SceneObject*> RaycastAll(Vector2 screenPoint);
};

}  // namespace Kelvo3D::Platform
