#pragma once
// The albedo images of the catalogue's textured materials, painted in code: bricks, eggshell,
// brushed metal, water, wood, glazed tiles, plastic and two classroom print patterns.
//
// Every image is a pure function of its size: the same size gives the same bytes on every run
// (integer hashing, no random engine). The surfaces tile seamlessly, the two print patterns are
// single pictures. They are pictures, not a noise library; nothing here is cached — the material
// resources keep what they make.

#include <memory>

#include "platform/render/Texture.h"

namespace Kelvo3D::Figures {

class ProceduralTextures {
public:
    static constexpr int DEFAULT_SIZE = 256;

    // `size` is the width and height in pixels; throws std::invalid_argument outside [8, 4096].
    static std::shared_ptr<Platform::Texture> Brick(int size = DEFAULT_SIZE);
    static std::shared_ptr<Platform::Texture> EggShell(int size = DEFAULT_SIZE);
    static std::shared_ptr<Platform::Texture> BrushedMetal(int size = DEFAULT_SIZE);
    static std::shared_ptr<Platform::Texture> Water(int size = DEFAULT_SIZE);
    static std::shared_ptr<Platform::Texture> Wood(int size = DEFAULT_SIZE);
    static std::shared_ptr<Platform::Texture> CeramicTiles(int size = DEFAULT_SIZE);
    static std::shared_ptr<Platform::Texture> Plastic(int size = DEFAULT_SIZE);
    // Squared paper with lettered columns and numbered rows, like a map grid in a workbook.
    static std::shared_ptr<Platform::Texture> LabelledGrid(int size = DEFAULT_SIZE);
    // Overlapping primary-colour circles inside a ring of colour-wheel segments.
    static std::shared_ptr<Platform::Texture> ColourDiagram(int size = DEFAULT_SIZE);
};

}  // namespace Kelvo3D::Figures
