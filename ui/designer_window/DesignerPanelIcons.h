#pragma once
// The pictures of the Designer's own panels, drawn here rather than shipped as files: the five
// primitive icons, a small swatch per catalogue material, and the header's and group button's
// glyphs. RegisterDesignerPanelIcons stores the ones panels look up by path in the resources
// ("PrimitiveActorIcons/primitive-cube" …, "FigureMaterialIcons/<material>"); the glyphs are
// handed to the layout directly.
//
// White on transparent (tinted by the images that show them), except the material swatches,
// which carry their own colours.

#include <memory>
#include <string_view>

#include "document/KelvoPrimitiveType.h"
#include "platform/render/Texture.h"

namespace Kelvo3D::UI {

enum class PanelGlyph { Menu, Play, Group, Ungroup, PublicRoom, PrivateRoom, Disc, Ring, Scan, Check };

class DesignerPanelIcons {
public:
    static constexpr int ICON_SIZE = 128;

    static std::shared_ptr<Platform::Texture> Primitive(Document::KelvoPrimitiveType type);
    // A round swatch for a catalogue material name; an unknown name gets a neutral pattern.
    static std::shared_ptr<Platform::Texture> Material(std::string_view materialName);
    static std::shared_ptr<Platform::Texture> Glyph(PanelGlyph glyph);

    // Stores the primitive icons and one swatch per material of the catalogue file (or of the
    // built catalogue, when it exists) in the current host's resources.
    static void Register();
};

}  // namespace Kelvo3D::UI
