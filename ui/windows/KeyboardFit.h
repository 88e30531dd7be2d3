#pragma once
// Keeps a card whole above the on-screen keyboard stand-in: centred in the space the keyboard
// leaves, and shrunk while that space is smaller than the card, so every control of a form
// being typed stays reachable until the keyboard goes. Called once a frame, after layout.

namespace Kelvo3D::Platform {
class SceneObject;
}

namespace Kelvo3D::UI {

void FitAboveKeyboard(Platform::SceneObject& card);

}  // namespace Kelvo3D::UI
