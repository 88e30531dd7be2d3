#pragma once
// A font face for UI text: rasterises glyphs on demand at a pixel size into atlas pages
// (CPU textures the renderer uploads) and answers their metrics. A font may carry fallback
// faces (the default one falls back to a colour emoji face when it is installed); a code
// point no face has is drawn as a box, never skipped and never an error.
//
// Not a shaper: one glyph per code point, no ligatures, no right-to-left reordering.
// FreeType stays inside Font.cpp.
//
// Atlas pages never change size once made, so texture coordinates handed out stay valid; when
// the glyph cache grows past its bound it starts over with fresh pages (quads already built keep
// the old page alive through their shared_ptr).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/math/Math.h"
#include "platform/render/Texture.h"

namespace Kelvo3D::Platform {

struct GlyphInfo {
    int Page = -1;  // atlas page of the bitmap; -1: nothing to draw (a space)
    int AtlasX = 0;  // bitmap position in the page, pixels, y from the top row
    int AtlasY = 0;
    int Width = 0;
    int Height = 0;
    float BearingX = 0.0f;  // pen position to the bitmap's left edge, pixels
    float BearingY = 0.0f;  // baseline up to the bitmap's top edge, pixels
    float Advance = 0.0f;   // pen movement, pixels
    bool Missing = false;   // no face has the code point: the bitmap is the box
    bool Colour = false;    // a colour bitmap (emoji): keeps its own colours, only alpha is tinted
    // u0, v0 (bottom-left), u1, v1 (top-right) with v = 0 at the page's bottom row, the
    // convention of UiQuad::Uv.
    Vector4 Uv{0.0f};
};

class Font {
public:
    static constexpr int PAGE_SIZE = 512;
    static constexpr int MAX_PIXEL_SIZE = 256;  // larger sizes are drawn at this size
    static constexpr int MAX_PAGES = 16;        // past this the cache starts over

    // Throws std::runtime_error naming the file when a face cannot be opened. Fallbacks that
    // cannot be opened are left out with a warning in the log.
    static std::shared_ptr<Font> Load(const std::filesystem::path& path,
                                      const std::vector<std::filesystem::path>& fallbacks = {});
    // DejaVu Sans with Noto Color Emoji as fallback when installed; null (with one error in the
    // log) when the primary face is missing.
    static std::shared_ptr<Font> Default();

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Valid until the next call that rasterises (the cache may start over).
    const GlyphInfo& Glyph(char32_t codePoint, int pixelSize);
    // True when some face of this font has the code point.
    bool HasGlyph(char32_t codePoint) const;
    float Ascender(int pixelSize) const;
    float Descender(int pixelSize) const;  // negative: below the baseline
    float LineHeight(int pixelSize) const;
    std::shared_ptr<Texture> Page(int index) const;
    int PageCount() const;
    // Changes whenever the cache starts over (earlier GlyphInfo page indices are then stale).
    std::uint64_t Generation() const;
    // How many faces could be opened (the primary one and the fallbacks).
    int FaceCount() const;

    static int ClampPixelSize(float size);

private:
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

}  // namespace Kelvo3D::Platform
