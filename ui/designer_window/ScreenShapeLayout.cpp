/*
 * Calls a layout function with the screen's orientation, and calls it again only when that
 * orientation differs from the last one applied.
 */
#include "ui/designer_window/ScreenShapeLayout.h"

#include <utility>

#include "platform/host/Screen.h"

namespace Kelvo3D::UI {

bool ScreenShapeLayout::IsLandscape() { return Platform::Screen::Width() > Platform::Screen::Height(); }

void ScreenShapeLayout::SetApply(Apply apply) {
    _apply = std::move(apply);
    // Forgets the previous result, so a new function runs even if the shape is unchanged.
    _applied = false;
    Refresh();
}

void ScreenShapeLayout::Refresh() {
    if (!_apply) return;
    const bool landscape = IsLandscape();
    if (_applied && landscape == _landscape) return;
    _applied = true;
    _landscape = landscape;
    _apply(Object(), landscape);
}

}  // namespace Kelvo3D::UI
