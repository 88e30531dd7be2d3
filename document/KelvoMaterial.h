#pragma once
// A material description inside a renderer record. Part of the document schema so that readers
// accept it, but no current path fills it: figures take their look from KelvoMaterialType and the
// material catalogue instead.

#include <cstdint>
#include <string>
#include <vector>

namespace Kelvo3D::Document {

enum class ShaderType : std::int32_t {
    Default = 0,
    Metallic = 1,
    Specular = 2,
};

enum class ShaderRenderingModeType : std::int32_t {
    Opaque = 0,
    Cutout = 1,
    Fade = 2,
    Transparent = 3,
};

// Roles of the parameters in the material catalogue; never written into documents.
enum class MaterialParamType : std::int32_t {
    ShaderType = 0,
    RenderingMode = 1,
    Albedo = 2,
    Specular = 3,
    Metallic = 4,
    Normal = 5,
    Occlusion = 6,
    Tiling = 7,
};

struct KelvoMaterial {
    std::int32_t Id = 0;
    std::string Name;
    Document::ShaderType ShaderType = Document::ShaderType::Default;
    ShaderRenderingModeType ShaderRenderingMode = ShaderRenderingModeType::Opaque;
    float SmoothnessValue = 0.0f;
    float MetallicValue = 0.0f;
    std::string TextureMetallicId;
    std::vector<float> ColorSpecular;  // RGBA
    std::string TextureSpecularId;
    std::vector<float> ColorAlbedo;  // RGBA
    std::string TextureAlbedoId;
    std::string TextureNormalId;
    float TextureNormalValue = 0.0f;
    std::string TextureOcclusionId;
    float TextureOcclusionValue = 0.0f;

    bool operator==(const KelvoMaterial&) const = default;
};

}  // namespace Kelvo3D::Document
