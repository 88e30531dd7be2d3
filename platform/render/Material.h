#pragma once
// How a surface looks: a shader kind, a base colour, an optional texture and the blending mode.
// Materials are shared by reference; `Clone()` makes the per-object copies figures keep.

#include <memory>
#include <string>

#include "platform/math/Math.h"
#include "platform/render/Texture.h"

namespace Kelvo3D::Platform {

enum class ShaderKind {
    Standard,      // lit, metallic workflow
    Specular,      // lit, specular workflow
    Unlit,         // colour × texture, no lighting (plane overlays, UI-like quads)
};

enum class RenderingMode { Opaque, Cutout, Fade, Transparent };

struct Material {
    std::string Name;
    ShaderKind Shader = ShaderKind::Standard;
    RenderingMode Mode = RenderingMode::Opaque;
    Vector4 Color{1.0f, 1.0f, 1.0f, 1.0f};
    std::shared_ptr<Texture> MainTexture;  // albedo; null for plain colour
    Vector2 Tiling{1.0f, 1.0f};
    float Metallic = 0.0f;
    float Smoothness = 0.5f;
    Vector4 SpecularColor{0.2f, 0.2f, 0.2f, 1.0f};
    float AlphaCutoff = 0.5f;
    // Drawn after everything else with depth testing off (the gizmo layer).
    bool Overlay = false;

    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }
};

}  // namespace Kelvo3D::Platform
