#pragma once
// Box selection on the screen: the finger drags a rectangle from where it went down, and every
// free figure whose screen point lies inside is selected for one player, the others released.
// The rectangle is drawn as an image on a child object of the component (it belongs on the
// designer's screen canvas). An optional mask rectangle limits where a box may start and which
// figures it may take.
//
// It does not decide when a box starts or ends, and it sends nothing to other players: the
// figures manager does both. Figures are held through handles, so a figure destroyed while a
// box is in progress (by an undo or another player) is simply skipped.

#include <optional>
#include <vector>

#include "figures/FigureActor.h"
#include "platform/host/Component.h"
#include "platform/host/Ref.h"
#include "platform/render/UiDrawList.h"

namespace Kelvo3D::Platform {
class Image;
class RectTransform;
}  // namespace Kelvo3D::Platform

namespace Kelvo3D::Designer {

class SelectionBox : public Platform::Component {
public:
    static constexpr Platform::Vector4 DEFAULT_COLOR{0.2f, 0.6f, 1.0f, 0.25f};

    // The colour the box is reset to.
    Platform::Vector4 Color = DEFAULT_COLOR;

    // Screen pixels, origin bottom-left; none: the whole screen.
    void SetSelectionMask(std::optional<Platform::UiRect> mask) { _selectionMask = mask; }
    const std::optional<Platform::UiRect>& SelectionMask() const { return _selectionMask; }

    // `pointer` is where the finger is now (screen pixels).
    void BeginSelection(int playerId, const Platform::Vector2& pointer);
    void DragSelection(const Platform::Vector2& pointer);
    void EndSelection();
    void Clear();

    bool IsSelecting() const { return _selecting; }
    Platform::Vector2 Origin() const { return _origin; }
    // The drawn box (corner bottom-left and size, screen pixels); zero when reset.
    Platform::UiRect BoxRect() const;
    Platform::SceneObject* BoxObject() const { return _boxObject.Get(); }
    Figures::FigureActor* ClickedBeforeDrag() const { return _clickedBeforeDrag.Get(); }

    bool IsValidAgainstMask(const Platform::Vector2& point) const;
    // The first figure whose screen point lies within `pointer` by the on-screen length of
    // the half-diagonal of its renderer's world bounds; none outside the mask.
    Figures::FigureActor* SelectableUnderPointer(const Platform::Vector2& pointer) const;

protected:
    void OnStart() override;
    void OnDestroy() override;

private:
    void EnsureBox();
    void ResetBox();
    static std::optional<Platform::Vector2> ScreenPoint(const Figures::FigureActor& figure);
    // Pixels; none without a camera or for a figure behind it.
    static std::optional<float> ScreenRadius(const Figures::FigureActor& figure);
    bool OpenToBox(const Figures::FigureActor& figure) const;

    std::optional<Platform::UiRect> _selectionMask;
    Platform::Vector2 _origin{0.0f};
    Platform::Ref<Platform::SceneObject> _boxObject;
    Platform::Ref<Platform::RectTransform> _boxRect;
    Platform::Ref<Platform::Image> _boxImage;
    std::vector<Platform::Ref<Figures::FigureActor>> _selectables;
    Platform::Ref<Figures::FigureActor> _clickedBeforeDrag;
    bool _selecting = false;
    int _playerId = Figures::NO_PLAYER;
};

}  // namespace Kelvo3D::Designer
