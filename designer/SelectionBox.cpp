#include "designer/SelectionBox.h"

#include <cmath>

#include "figures/FiguresStorage.h"
#include "platform/host/Host.h"
#include "platform/host/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace Kelvo3D::Designer {

using Platform::Vector2;

void SelectionBox::OnStart() {
    EnsureBox();
    ResetBox();
}

void SelectionBox::OnDestroy() {
    _selectables.clear();
    _clickedBeforeDrag = nullptr;
    _selecting = false;
}

void SelectionBox::EnsureBox() {
    if (_boxObject) return;
    auto& object = Platform::SceneObject::Create("SelectionBoxRect", &Object());
    _boxRect = &object.AddComponent<Platform::RectTransform>();
    _boxImage = &object.AddComponent<Platform::Image>();
    _boxObject = &object;
}

void SelectionBox::ResetBox() {
    EnsureBox();
    if (_boxImage) _boxImage->Color = Color;
    _origin = Vector2(0.0f);
    if (_boxRect) {
        _boxRect->AnchoredPosition = Vector2(0.0f);
        _boxRect->SizeDelta = Vector2(0.0f);
        _boxRect->AnchorMin = Vector2(0.0f);
        _boxRect->AnchorMax = Vector2(0.0f);
        _boxRect->Pivot = Vector2(0.0f);
    }
    if (_boxObject) _boxObject->SetActive(false);
}

Platform::UiRect SelectionBox::BoxRect() const {
    if (!_boxRect) return {};
    return {_boxRect->AnchoredPosition.x, _boxRect->AnchoredPosition.y, _boxRect->SizeDelta.x, _boxRect->SizeDelta.y};
}

bool SelectionBox::IsValidAgainstMask(const Vector2& point) const {
    // The mask is a screen-space rectangle, so no canvas camera is involved.
    return !_selectionMask || Platform::Contains(*_selectionMask, point);
}

std::optional<Vector2> SelectionBox::ScreenPoint(const Figures::FigureActor& figure) {
    const Platform::Camera* camera = Platform::Camera::Main();
    if (!camera) return std::nullopt;
    const Platform::Vector3 p = camera->WorldToScreenPoint(figure.Object().GetTransform().Position());
    // Behind the camera a projection lands on the screen mirrored; such a figure is not in view.
    if (p.z <= 0.0f) return std::nullopt;
    return Vector2(p.x, p.y);
}

std::optional<float> SelectionBox::ScreenRadius(const Figures::FigureActor& figure) {
    const Platform::Camera* camera = Platform::Camera::Main();
    if (!camera) return std::nullopt;
    // The bounds' half-diagonal is in metres and the finger's distance in pixels: the radius is
    // measured on the screen, across the view at the figure's depth, so that what is taken
    // depends on what the picture shows and not on the window's size.
    const float radius = glm::length(Figures::FiguresStorage::WorldBounds(figure).Extents);
    const Platform::Vector3 centre = figure.Object().GetTransform().Position();
    const Platform::Vector3 a = camera->WorldToScreenPoint(centre);
    const Platform::Vector3 b = camera->WorldToScreenPoint(centre + camera->GetTransform().Right() * radius);
    if (a.z <= 0.0f || b.z <= 0.0f) return std::nullopt;
    return glm::distance(Vector2(a.x, a.y), Vector2(b.x, b.y));
}

Figures::FigureActor* SelectionBox::SelectableUnderPointer(const Vector2& pointer) const {
    if (!IsValidAgainstMask(pointer)) return nullptr;
    for (const auto& handle : _selectables) {
        Figures::FigureActor* figure = handle.Get();
        if (!figure) continue;
        const auto point = ScreenPoint(*figure);
        const auto radius = ScreenRadius(*figure);
        if (!point || !radius) continue;
        if (glm::distance(*point, pointer) <= *radius) return figure;
    }
    return nullptr;
}

void SelectionBox::BeginSelection(int playerId, const Vector2& pointer) {
    EnsureBox();
    _playerId = playerId;
    if (_boxObject) _boxObject->SetActive(true);
    _origin = pointer;
    if (!IsValidAgainstMask(_origin)) {
        ResetBox();
        return;
    }
    if (_boxRect) _boxRect->AnchoredPosition = _origin;
    _selectables.clear();
    for (Figures::FigureActor* figure : Platform::Host::Current().FindObjectsOfType<Figures::FigureActor>())
        _selectables.emplace_back(figure);
    _clickedBeforeDrag = SelectableUnderPointer(pointer);
    _selecting = true;
}

bool SelectionBox::OpenToBox(const Figures::FigureActor& figure) const {
    // What the box took for its player it lets go of again when it shrinks past it; a figure
    // any other player holds is not the box's to take.
    return figure.CanSelect() || (figure.Selected() && figure.SelectedByPlayerId == _playerId);
}

void SelectionBox::DragSelection(const Vector2& pointer) {
    if (!_selecting) return;
    const Vector2 size = pointer - _origin;
    const Vector2 corner(size.x < 0.0f ? pointer.x : _origin.x, size.y < 0.0f ? pointer.y : _origin.y);
    const Vector2 extent(std::abs(size.x), std::abs(size.y));
    if (_boxRect) {
        _boxRect->AnchoredPosition = corner;
        _boxRect->SizeDelta = extent;
    }
    const Platform::UiRect box{corner.x, corner.y, extent.x, extent.y};
    for (const auto& handle : _selectables) {
        Figures::FigureActor* figure = handle.Get();
        if (!figure || !OpenToBox(*figure)) continue;
        const auto point = ScreenPoint(*figure);
        const bool inside = point && Platform::Contains(box, *point) && IsValidAgainstMask(*point);
        figure->SetSelection(inside, inside ? _playerId : Figures::NO_PLAYER);
    }
    // The figure under the finger where the box began stays taken even when the box has left it;
    // it is taken for the box's player, so that the selection really holds it.
    if (Figures::FigureActor* clicked = _clickedBeforeDrag.Get())
        if (OpenToBox(*clicked)) clicked->SetSelection(true, _playerId);
}

void SelectionBox::EndSelection() {
    if (!_selecting) return;
    _selecting = false;
    ResetBox();
}

void SelectionBox::Clear() {
    _selectables.clear();
    _clickedBeforeDrag = nullptr;
}

}  // namespace Kelvo3D::Designer
