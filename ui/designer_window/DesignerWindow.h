#pragma once
// The Designer's screen overlay: one canvas holding every panel the user works the Designer
// with (header, primitive buttons and palette, group button, surface notice, joystick,
// tutorial, guide and help pop-up, video player, touch markers). It is registered in the window
// registry as "MainWindow" and lives in the designer scene, so it goes with the scene.
//
// The window is assembled from parts: each folder that owns a panel adds a builder with
// AddPart, and the window runs them in order when it is made. The window itself knows no
// panel type; callers find a panel with Panel<T>(), so a panel can be built, tested and
// replaced on its own.
//
// Layout: the canvas is scaled from a 1080 × 1920 portrait reference (read landscape on a
// landscape screen). Parts anchor their panels to these regions, which hold in both
// orientations:
//   top strip (height 200)            header: menu, guide, angle, room, continue video
//   bottom strip (height 420)         primitive buttons, or the palette while editing
//   right edge, above the bottom      joystick (three round buttons) and the group button
//   centre                            surface-scanning notice, tutorial card, pop-ups
// In landscape the bottom strip keeps its height and the side columns widen; panels that would
// cover the middle of the view, where new figures appear, take a compact form beside it
// (ScreenShapeLayout): the tutorial card at the left edge below the menu button, the palette at
// the bottom-left at its portrait width.

#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "platform/host/Ref.h"
#include "platform/host/SceneObject.h"
#include "ui/windows/PanelBase.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::UI {

class DesignerWindow : public UI::PanelBase {
public:
    static constexpr UI::UiWindow WINDOW_ID = UI::UiWindow::DesignerWindow;
    static constexpr float REFERENCE_WIDTH = 1080.0f;
    static constexpr float REFERENCE_HEIGHT = 1920.0f;

    // Builds one part under the window's canvas object (a stretched RectTransform).
    using Part = std::function<void(Platform::SceneObject& canvas)>;

    // Adds a part for windows made from now on in the current host; parts run by ascending
    // `order` (equal orders in the order added), later parts drawn above earlier ones.
    static void AddPart(std::string name, int order, Part build);
    static void ClearParts();
    // Registers the window's resource ("MainWindow"): the canvas with every part added so far.
    static void RegisterResource();

    // The panel of type P below the window, shown or hidden. Throws std::logic_error when the
    // layout has none: a missing panel is a fault of the assembly, not a user's.
    template <typename P>
    P& Panel() const {
        if (P* panel = Object().GetComponentInChildren<P>(true)) return *panel;
        throw std::logic_error(std::string("DesignerWindow: the layout has no ") + typeid(P).name());
    }
    template <typename P>
    P* FindPanel() const {
        return Object().GetComponentInChildren<P>(true);
    }
    // The same through a handle: null when the window (gone with its scene) or the panel is not
    // there, so callers holding a window past its scene simply update nothing.
    template <typename P>
    static P* FindPanel(const Platform::Ref<DesignerWindow>& window) {
        const DesignerWindow* w = window.Get();
        return w ? w->FindPanel<P>() : nullptr;
    }

    // The canvas object the parts were built under.
    Platform::SceneObject& Canvas() const { return Object(); }

protected:
    void OnCreate() override;
};

}  // namespace Kelvo3D::UI
