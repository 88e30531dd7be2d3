#pragma once
// Keeps a card whole above the on-screen keyboard stand-in: centred in the space the keyboard
// leaves, and shrunk while that space is smaller than the card, so every control of a form
// being typed stays reachable until the keyboard goes. Called once a frame, after layout; the
// card's own scale is what this sets, so calling it again changes nothing.
//
// `margin`: the fraction of the free height kept clear above and below the card.

namespace Kelvo3D::Platform {
class SceneObject;
}

namespace Kelvo3D::UI {

void FitAboveKeyboard(Platform::SceneObject& card, float margin = 0.0f);

// Canvas units per screen pixel above the card (its canvas's scale, without the card's own).
float CanvasScaleAbove(const Platform::SceneObject& card);

}  // namespace Kelvo3D::UI
