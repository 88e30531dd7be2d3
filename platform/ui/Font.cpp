/*
 * Turns code points into glyph images with FreeType and packs them into RGBA atlas pages. Glyph()
 * answers from a cache keyed by code point and pixel size; on a miss it picks a face, rasterises
 * the glyph and copies the bitmap into the last page. Page() uploads changed pixels when asked, so
 * it has to be called after the glyphs to be drawn were fetched. Once the page limit is reached,
 * the next miss drops cache and pages together and raises Generation, which makes glyph data
 * fetched earlier stale.
 */
#include "platform/ui/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "platform/host/Log.h"

namespace Kelvo3D::Platform {
namespace {

constexpr const char* DEFAULT_FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* DEFAULT_EMOJI_FACE = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
// Free pixels kept to the right of and below each bitmap, so filtered sampling at a glyph's edge
// does not pick up its neighbour.
constexpr int PADDING = 1;

// A plain handle holder that may be copied; Impl's destructor closes the faces.
struct Face {
    FT_Face Handle = nullptr;
    // Bitmap-only colour faces come in fixed strikes; we rasterise the first and scale it.
    bool FixedStrike = false;
    // Pixels per em of the strike, the divisor for scaling it to a requested size. Stays 0 for
    // outline faces.
    float StrikePixels = 0.0f;
};

struct Bitmap {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgba;  // straight alpha, rows top to bottom
};

// Area-averages a premultiplied BGRA strike bitmap into a straight-alpha RGBA one of the given size.
Bitmap ScaleBgra(const FT_Bitmap& source, int width, int height) {
    Bitmap out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4u, 0)};
    const float sx = static_cast<float>(source.width) / static_cast<float>(width);
    const float sy = static_cast<float>(source.rows) / static_cast<float>(height);
    for (int y = 0; y < height; ++y) {
        // Each target pixel averages the source rows and columns it covers: shrinking 136 columns
        // to 34 makes sx 4, so x = 1 reads columns 4 to 7. The min and max keep the range inside
        // the source and at least one pixel wide, which also covers enlarging, where sx is below 1
        // and the divisor n would otherwise risk being 0.
        const int y0 = std::min(static_cast<int>(source.rows) - 1, static_cast<int>(std::floor(y * sy)));
        const int y1 = std::max(y0 + 1, std::min(static_cast<int>(source.rows), static_cast<int>(std::ceil((y + 1) * sy))));
        for (int x = 0; x < width; ++x) {
            const int x0 = std::min(static_cast<int>(source.width) - 1, static_cast<int>(std::floor(x * sx)));
            const int x1 =
                std::max(x0 + 1, std::min(static_cast<int>(source.width), static_cast<int>(std::ceil((x + 1) * sx))));
            float b = 0, g = 0, r = 0, a = 0;
            for (int yy = y0; yy < y1; ++yy) {
                const unsigned char* row = source.buffer + static_cast<std::ptrdiff_t>(yy) * source.pitch;
                for (int xx = x0; xx < x1; ++xx) {
                    b += row[xx * 4 + 0];
                    g += row[xx * 4 + 1];
                    r += row[xx * 4 + 2];
                    a += row[xx * 4 + 3];
                }
            }
            const float n = static_cast<float>((y1 - y0) * (x1 - x0));
            a /= n;
            std::uint8_t* px = &out.Rgba[(static_cast<std::size_t>(y) * width + x) * 4u];
            // Fully transparent pixels stay zero, which also avoids dividing by a zero alpha.
            // Otherwise a premultiplied red of 64 at alpha 128 becomes 64 × 255 / 128, stored as
            // 127.
            if (a > 0.0f) {
                // Un-premultiply: the renderer blends straight alpha.
                px[0] = static_cast<std::uint8_t>(std::clamp(r / n * 255.0f / a, 0.0f, 255.0f));
                px[1] = static_cast<std::uint8_t>(std::clamp(g / n * 255.0f / a, 0.0f, 255.0f));
                px[2] = static_cast<std::uint8_t>(std::clamp(b / n * 255.0f / a, 0.0f, 255.0f));
                px[3] = static_cast<std::uint8_t>(std::clamp(a, 0.0f, 255.0f));
            }
        }
    }
    return out;
}

// Makes white pixels with the glyph's coverage as alpha, so a text glyph carries shape but no
// colour of its own.
Bitmap FromGray(const FT_Bitmap& source) {
    Bitmap out{static_cast<int>(source.width), static_cast<int>(source.rows), {}};
    out.Rgba.assign(static_cast<std::size_t>(out.Width) * out.Height * 4u, 255);
    for (int y = 0; y < out.Height; ++y) {
        const unsigned char* row = source.buffer + static_cast<std::ptrdiff_t>(y) * source.pitch;
        for (int x = 0; x < out.Width; ++x) {
            std::uint8_t coverage = 0;
            // Monochrome rows hold eight pixels per byte, highest bit first: x = 10 is byte 1,
            // mask 0x20.
            if (source.pixel_mode == FT_PIXEL_MODE_MONO)
                coverage = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else
                coverage = row[x];
            out.Rgba[(static_cast<std::size_t>(y) * out.Width + x) * 4u + 3] = coverage;
        }
    }
    return out;
}

// Draws a hollow white rectangle: only the border is opaque, the inside has alpha 0.
Bitmap BoxBitmap(int width, int height, int border) {
    Bitmap out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4u, 255)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool edge = x < border || y < border || x >= width - border || y >= height - border;
            out.Rgba[(static_cast<std::size_t>(y) * width + x) * 4u + 3] = edge ? 255 : 0;
        }
    return out;
}

// The size takes the low 16 bits, so it must fit in them or keys would collide. 'A' (0x41) at 32
// pixels gives 0x410020.
std::uint64_t Key(char32_t codePoint, int pixelSize) {
    return (static_cast<std::uint64_t>(codePoint) << 16) | static_cast<std::uint64_t>(pixelSize);
}

// A code point no code point can be: the key of the box glyph.
constexpr char32_t BOX_KEY = 0x7FFFFFFF;

}  // namespace

struct Font::Impl {
    FT_Library Library = nullptr;
    std::vector<Face> Faces;
    std::unordered_map<std::uint64_t, GlyphInfo> Cache;

    // Pixels is the copy in memory that Place writes to; Image catches up only when Font::Page
    // finds Dirty set.
    struct AtlasPage {
        std::shared_ptr<Texture> Image;
        std::vector<std::uint8_t> Pixels;
        bool Dirty = false;
    };
    std::vector<AtlasPage> Pages;
    // Next free spot in the last page, filled in shelves from left to right and top to bottom.
    // Earlier pages are not filled any further.
    int CursorX = 0;
    int CursorY = 0;
    int ShelfHeight = 0;

    ~Impl() {
        // Faces go before the library, because FT_Done_FreeType also destroys the faces still open
        // and their handles would then dangle.
        for (Face& face : Faces) FT_Done_Face(face.Handle);
        if (Library) FT_Done_FreeType(Library);
    }

    // Lets holders of GlyphInfo notice that the pages their Uv and Page refer to are gone.
    std::uint64_t Generation = 0;

    // Cache and pages must go together: a cached glyph left behind would point into a page that no
    // longer exists.
    void Reset() {
        ++Generation;
        Cache.clear();
        Pages.clear();
        CursorX = CursorY = ShelfHeight = 0;
    }

    void NewPage() {
        AtlasPage page;
        // Starts fully transparent, so padding and unused space draw nothing.
        page.Pixels.assign(static_cast<std::size_t>(PAGE_SIZE) * PAGE_SIZE * 4u, 0);
        page.Image = std::make_shared<Texture>(PAGE_SIZE, PAGE_SIZE, page.Pixels, "font atlas");
        Pages.push_back(std::move(page));
        CursorX = CursorY = ShelfHeight = 0;
    }

    // Places a bitmap in the current page (a new one when full); fills Page, AtlasX/Y, Width/Height and Uv.
    void Place(const Bitmap& bitmap, GlyphInfo& glyph) {
        glyph.Width = bitmap.Width;
        glyph.Height = bitmap.Height;
        // Blank glyphs such as a space take no atlas room; page -1 makes Font::Page return null
        // for them.
        if (bitmap.Width == 0 || bitmap.Height == 0) {
            glyph.Page = -1;
            return;
        }
        if (Pages.empty()) NewPage();
        // Starts a new shelf below the tallest bitmap of the current one. A shelf 20 high starting
        // at 0 puts the next one at 21.
        if (CursorX + bitmap.Width + PADDING > PAGE_SIZE) {
            CursorX = 0;
            CursorY += ShelfHeight + PADDING;
            ShelfHeight = 0;
        }
        // Checked after the shelf change, because that may have moved CursorY past the space left.
        // NewPage also returns the cursor to the corner.
        if (CursorY + bitmap.Height + PADDING > PAGE_SIZE) NewPage();
        AtlasPage& page = Pages.back();
        for (int y = 0; y < bitmap.Height; ++y)
            std::copy_n(&bitmap.Rgba[static_cast<std::size_t>(y) * bitmap.Width * 4u], bitmap.Width * 4,
                        &page.Pixels[(static_cast<std::size_t>(CursorY + y) * PAGE_SIZE + CursorX) * 4u]);
        page.Dirty = true;
        glyph.Page = static_cast<int>(Pages.size()) - 1;
        glyph.AtlasX = CursorX;
        glyph.AtlasY = CursorY;
        const float size = static_cast<float>(PAGE_SIZE);
        // Atlas rows count from the top while V runs upwards, so the bitmap's bottom edge gives
        // the smaller V. The order is left, bottom, right, top.
        glyph.Uv = Vector4(static_cast<float>(CursorX) / size, 1.0f - static_cast<float>(CursorY + bitmap.Height) / size,
                           static_cast<float>(CursorX + bitmap.Width) / size, 1.0f - static_cast<float>(CursorY) / size);
        CursorX += bitmap.Width + PADDING;
        ShelfHeight = std::max(ShelfHeight, bitmap.Height);
    }

    int FaceFor(char32_t codePoint) const {
        // Pictographs default to emoji presentation: a colour face wins over the monochrome
        // pictographs some text faces carry.
        if (codePoint >= 0x1F000 && codePoint <= 0x1FAFF)
            for (std::size_t i = 0; i < Faces.size(); ++i)
                if (Faces[i].FixedStrike && FT_Get_Char_Index(Faces[i].Handle, codePoint) != 0)
                    return static_cast<int>(i);
        // Load order is priority: the main face first, then the fallbacks. Pictographs that no
        // colour face has are looked up here too.
        for (std::size_t i = 0; i < Faces.size(); ++i)
            if (FT_Get_Char_Index(Faces[i].Handle, codePoint) != 0) return static_cast<int>(i);
        return -1;
    }

    GlyphInfo Rasterise(char32_t codePoint, int pixelSize) {
        GlyphInfo glyph;
        const int faceIndex = FaceFor(codePoint);
        if (faceIndex < 0) return Box(pixelSize);
        const Face& face = Faces[static_cast<std::size_t>(faceIndex)];
        const FT_UInt index = FT_Get_Char_Index(face.Handle, codePoint);
        if (face.FixedStrike) {
            // Selects strike 0, the same one StrikePixels was read from; another strike would make
            // the scale wrong.
            if (FT_Select_Size(face.Handle, 0) != 0 || FT_Load_Glyph(face.Handle, index, FT_LOAD_COLOR) != 0)
                return Box(pixelSize);
            const FT_GlyphSlot slot = face.Handle->glyph;
            // A 128-pixel strike requested at 32 gives 0.25, so advance, bearings and bitmap all
            // shrink to a quarter. The advance comes in 1/64 pixels, hence the division below.
            const float scale = static_cast<float>(pixelSize) / face.StrikePixels;
            glyph.Advance = static_cast<float>(slot->advance.x) / 64.0f * scale;
            glyph.BearingX = static_cast<float>(slot->bitmap_left) * scale;
            glyph.BearingY = static_cast<float>(slot->bitmap_top) * scale;
            glyph.Colour = slot->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
            // Tested before the colour check, so a blank glyph keeps its advance instead of
            // turning into a box.
            if (slot->bitmap.width == 0 || slot->bitmap.rows == 0) return glyph;
            if (!glyph.Colour) return Box(pixelSize);
            const int width = std::max(1, static_cast<int>(std::lround(slot->bitmap.width * scale)));
            const int height = std::max(1, static_cast<int>(std::lround(slot->bitmap.rows * scale)));
            Place(ScaleBgra(slot->bitmap, width, height), glyph);
            return glyph;
        }
        // Outline faces are rendered at the requested size itself, so their metrics need no
        // scaling.
        if (FT_Set_Pixel_Sizes(face.Handle, 0, static_cast<FT_UInt>(pixelSize)) != 0 ||
            FT_Load_Glyph(face.Handle, index, FT_LOAD_RENDER) != 0)
            return Box(pixelSize);
        const FT_GlyphSlot slot = face.Handle->glyph;
        glyph.Advance = static_cast<float>(slot->advance.x) / 64.0f;
        glyph.BearingX = static_cast<float>(slot->bitmap_left);
        glyph.BearingY = static_cast<float>(slot->bitmap_top);
        if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
            return Box(pixelSize);
        Place(FromGray(slot->bitmap), glyph);
        return glyph;
    }

    GlyphInfo Box(int pixelSize) {
        if (auto it = Cache.find(Key(BOX_KEY, pixelSize)); it != Cache.end()) return it->second;
        const float px = static_cast<float>(pixelSize);
        // At 32 pixels this gives a box 18 wide and 22 high, with bearing 3, border 2 and advance
        // 18 + 2 × 3 = 24. The minimum of 3 leaves a hole inside the border at tiny sizes.
        const int width = std::max(3, static_cast<int>(std::lround(0.55f * px)));
        const int height = std::max(3, static_cast<int>(std::lround(0.7f * px)));
        GlyphInfo glyph;
        glyph.Missing = true;
        glyph.BearingX = std::round(0.08f * px);
        glyph.BearingY = static_cast<float>(height);
        glyph.Advance = static_cast<float>(width) + 2.0f * glyph.BearingX;
        Place(BoxBitmap(width, height, std::max(1, pixelSize / 16)), glyph);
        Cache.emplace(Key(BOX_KEY, pixelSize), glyph);
        return glyph;
    }

    // Scales a value in font units to pixels: 1536 units of 2048 per em at 32 pixels are 24. The
    // first face alone sets the line metrics, so fallback glyphs do not change the line height. A
    // face without units per em is taken as 2048.
    float PrimaryUnits(FT_Short value, int pixelSize) const {
        const FT_Face face = Faces.front().Handle;
        const float units = face->units_per_EM > 0 ? static_cast<float>(face->units_per_EM) : 2048.0f;
        return static_cast<float>(value) * static_cast<float>(pixelSize) / units;
    }
};

Font::Font(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::filesystem::path& path, const std::vector<std::filesystem::path>& fallbacks) {
    auto impl = std::make_unique<Impl>();
    // From here on impl owns the library, so a throw further down still releases it and the faces
    // opened so far.
    if (const FT_Error error = FT_Init_FreeType(&impl->Library); error != 0)
        throw std::runtime_error("Font::Load(): FreeType did not start (error " + std::to_string(error) + ")");
    // Returns a description of the problem, or nothing on success, so the caller decides whether
    // it is fatal. A face joins the list only once it is usable; a rejected one is closed here.
    auto open = [&](const std::filesystem::path& file) -> std::optional<std::string> {
        Face face;
        if (const FT_Error error = FT_New_Face(impl->Library, file.c_str(), 0, &face.Handle); error != 0)
            return "cannot open '" + file.string() + "' (FreeType error " + std::to_string(error) + ")";
        if (!FT_IS_SCALABLE(face.Handle)) {
            if (face.Handle->num_fixed_sizes < 1) {
                FT_Done_Face(face.Handle);
                return "'" + file.string() + "' has neither outlines nor bitmap strikes";
            }
            face.FixedStrike = true;
            face.StrikePixels = static_cast<float>(face.Handle->available_sizes[0].y_ppem) / 64.0f;
            if (face.StrikePixels <= 0.0f) face.StrikePixels = static_cast<float>(face.Handle->available_sizes[0].height);
        }
        impl->Faces.push_back(face);
        return std::nullopt;
    };
    // The main face must open: the line metrics read Faces.front(), which therefore always exists
    // in a loaded font. Fallbacks are optional and only cause a warning.
    if (auto problem = open(path)) throw std::runtime_error("Font::Load(): " + *problem);
    for (const auto& fallback : fallbacks)
        if (auto problem = open(fallback)) Log::Warning("Font::Load(): fallback left out: " + *problem);
    return std::shared_ptr<Font>(new Font(std::move(impl)));
}

std::shared_ptr<Font> Font::Default() {
    static bool tried = false;
    static std::shared_ptr<Font> font;
    if (!tried) {
        // Set before loading, so a failure is logged once and later calls return null without
        // trying again.
        tried = true;
        std::vector<std::filesystem::path> fallbacks;
        std::error_code ignored;
        if (std::filesystem::exists(DEFAULT_EMOJI_FACE, ignored)) fallbacks.emplace_back(DEFAULT_EMOJI_FACE);
        try {
            font = Load(DEFAULT_FACE, fallbacks);
        } catch (const std::exception& error) {
            Log::Error(std::string(error.what()) + "; UI text is not drawn (install fonts-dejavu-core)");
        }
    }
    return font;
}

int Font::ClampPixelSize(float size) {
    if (!(size >= 1.0f)) return 1;  // also NaN
    // Rounds to the nearest whole size: 15.6 becomes 16.
    return std::min(MAX_PIXEL_SIZE, static_cast<int>(std::lround(size)));
}

const GlyphInfo& Font::Glyph(char32_t codePoint, int pixelSize) {
    // Clamped before the key is built, so sizes beyond the limits share one cache entry.
    pixelSize = ClampPixelSize(static_cast<float>(pixelSize));
    // Values beyond Unicode become the replacement character, which also keeps callers from
    // reaching BOX_KEY.
    if (codePoint > 0x10FFFF) codePoint = 0xFFFD;
    const std::uint64_t key = Key(codePoint, pixelSize);
    if (auto it = _impl->Cache.find(key); it != _impl->Cache.end()) return it->second;
    // Done before rasterising, so the new glyph lands in the fresh pages and is not dropped with
    // the old ones.
    if (static_cast<int>(_impl->Pages.size()) >= MAX_PAGES) _impl->Reset();
    GlyphInfo glyph = _impl->Rasterise(codePoint, pixelSize);
    // The reference survives later insertions, since unordered_map does not move its elements, but
    // not a Reset, which a later call for an uncached glyph can cause.
    return _impl->Cache.emplace(key, glyph).first->second;
}

bool Font::HasGlyph(char32_t codePoint) const { return _impl->FaceFor(codePoint) >= 0; }

float Font::Ascender(int pixelSize) const { return _impl->PrimaryUnits(_impl->Faces.front().Handle->ascender, pixelSize); }
float Font::Descender(int pixelSize) const {
    return _impl->PrimaryUnits(_impl->Faces.front().Handle->descender, pixelSize);
}
float Font::LineHeight(int pixelSize) const {
    return _impl->PrimaryUnits(_impl->Faces.front().Handle->height, pixelSize);
}

std::shared_ptr<Texture> Font::Page(int index) const {
    if (index < 0 || index >= static_cast<int>(_impl->Pages.size())) return nullptr;
    auto& page = _impl->Pages[static_cast<std::size_t>(index)];
    // Uploads the whole page once, however many glyphs were placed since the last call.
    if (page.Dirty) {
        page.Image->SetPixels(PAGE_SIZE, PAGE_SIZE, page.Pixels);
        page.Dirty = false;
    }
    return page.Image;
}

std::uint64_t Font::Generation() const { return _impl->Generation; }

int Font::PageCount() const { return static_cast<int>(_impl->Pages.size()); }
int Font::FaceCount() const { return static_cast<int>(_impl->Faces.size()); }

}  // namespace Kelvo3D::Platform
