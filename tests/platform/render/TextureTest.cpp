/*
 * Checks that a painter runs on the first read of the pixels, not at construction, and that
 * SetPixels, unlike painting, changes the version.
 */
#include "platform/render/Texture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace Kelvo3D::Platform {
namespace {

TEST(TextureTest, APaintedImageIsPaintedOnceWhenItsPixelsAreFirstRead) {
    int painted = 0;
    Texture texture(2, 1, Texture::Painter([&painted] {
                        ++painted;
                        return std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8};
                    }),
                    "two");
    EXPECT_EQ(painted, 0);
    EXPECT_EQ(texture.Width(), 2);
    EXPECT_EQ(texture.Height(), 1);
    const std::uint64_t version = texture.Version();
    EXPECT_EQ(texture.Pixels(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(texture.Pixels().size(), 8u);
    EXPECT_EQ(painted, 1);
    // Painting is not a change: a renderer that uploaded nothing yet has nothing stale.
    EXPECT_EQ(texture.Version(), version);

    // The size changes too: 1 * 1 pixel takes 4 bytes.
    texture.SetPixels(1, 1, {9, 9, 9, 9});
    EXPECT_EQ(texture.Pixels(), (std::vector<std::uint8_t>{9, 9, 9, 9}));
    EXPECT_NE(texture.Version(), version);
}

TEST(TextureTest, APainterOfTheWrongSizeFailsWhenRead) {
    Texture texture(2, 2, Texture::Painter([] { return std::vector<std::uint8_t>(3); }));
    EXPECT_THROW(texture.Pixels(), std::invalid_argument);
    // A failed painting is not taken as done: 2 * 2 pixels need 16 bytes, the painter gives 3, and
    // the second read fails like the first.
    EXPECT_THROW(texture.Pixels(), std::invalid_argument);
    EXPECT_THROW(Texture(1, 1, Texture::Painter{}), std::invalid_argument);
}

}  // namespace
}  // namespace Kelvo3D::Platform
