#pragma once
// Starts the mood survey of a Designer that opens inside a Team. Made with every Designer; it
// asks once, at construction, whether the room client is connected, and a Designer opened
// outside a Team never shows the survey (joining later reloads the Designer, which asks again).
//
// The room client is reached through a seam, SetIsConnected, so the survey does not depend on
// the collaboration code; until one is set, no room is connected.

#include <functional>

namespace Kelvo3D::UI {
class DesignerWindow;
}  // namespace Kelvo3D::UI

namespace Kelvo3D::Controller {

class EmojiController {
public:
    explicit EmojiController(UI::DesignerWindow& designerWindow);

    // The room client's connection check, for the current host run (empty: not connected).
    static void SetIsConnected(std::function<bool()> isConnected);
    static bool IsConnected();
};

}  // namespace Kelvo3D::Controller
