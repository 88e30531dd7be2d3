#pragma once
// The vertical scroll view the windows share: on `scroll` (an object with its own rect and a
// raycast image), a ScrollRect that moves up and down only, a masking "Viewport" filling it and
// a "Content" child pinned to the viewport's top, as tall as its caller makes it.

namespace Kelvo3D::Platform {
class SceneObject;
class ScrollRect;
}  // namespace Kelvo3D::Platform

namespace Kelvo3D::UI {

Platform::ScrollRect& AddVerticalScroll(Platform::SceneObject& scroll);

}  // namespace Kelvo3D::UI
