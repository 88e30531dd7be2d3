#pragma once
// Turns the UI tree into the frame's UiDrawList: every enabled graphic of every active object
// under a root canvas, back to front, with canvas-group alpha and mask clipping applied. When
// the system keyboard is up, its overlay panel (with the focused field's text) goes on top, the
// way the desktop shows it in place of a phone's keyboard.

#include "platform/render/UiDrawList.h"

namespace Kelvo3D::Platform {

class UiRenderer {
public:
    static void Build(UiDrawList& list);
    static UiDrawList Build();
};

}  // namespace Kelvo3D::Platform
