#pragma once
// What a frame of the window would show, reduced to one number: the camera, every drawn mesh
// (object, transform, mesh version, materials), every outline and the UI's quads with their
// textures' versions. Two frames with the same fingerprint draw the same pixels, so the window
// draws only when it changes and otherwise waits for events.
//
// Not a content hash of meshes or pictures: their Version() stands for their content, as it
// does for the renderer's GPU copies.

#include <cstdint>

namespace Kelvo3D::Platform {
class Camera;
class Host;
struct UiDrawList;
}  // namespace Kelvo3D::Platform

namespace Kelvo3D::Desktop {

std::uint64_t FrameFingerprint(const Platform::Host& host, const Platform::Camera* camera, const Platform::UiDrawList& ui);

}  // namespace Kelvo3D::Desktop
