/*
 * Paints square, opaque textures from arithmetic and hashed noise alone. Each maker derives its
 * pixel measures from the size and passes Make a function giving the colour of one pixel; Make
 * checks the size at once but puts off the painting until the pixels are read. The patterns draw
 * on Hash through Hash01, Noise and Fractal, each with fixed seeds, so a changed seed or constant
 * changes the image. Colours are floats that may leave 0..1 on the way and are clamped only when
 * stored as bytes.
 */
#include "figures/ProceduralTextures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kelvo3D::Figures {
namespace {

using Platform::Texture;

struct Rgb {
    float R, G, B;
};

constexpr float TWO_PI = 6.28318530718f;

Rgb Mix(Rgb a, Rgb b, float t) {
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}
Rgb Scale(Rgb c, float k) {
    return {c.R * k, c.G * k, c.B * k};
}
Rgb Add(Rgb c, float k) {
    return {c.R + k, c.G + k, c.B + k};
}
Rgb Multiply(Rgb a, Rgb b) {
    return {a.R * b.R, a.G * b.G, a.B * b.B};
}

// Rounds down, so negative input also lands at the start of the cycle: -0.25 gives 0.75.
float Fract(float x) {
    return x - std::floor(x);
}
// Has zero slope at 0 and 1, which hides the creases that straight interpolation would leave along
// the lattice lines.
float SmoothStep(float t) {
    return t * t * (3.0f - 2.0f * t);
}

// A well-mixed 32-bit hash: the only source of variation, so every image is the same on every run.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    // Unsigned arithmetic wraps, which the mixing relies on. Separate multipliers for x and y keep
    // (1, 2) and (2, 1) from starting out alike.
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// Keeps the top 24 bits, which a float holds exactly, and divides by 2^24. The result therefore
// stays below 1, where all 32 bits could round up to it.
float Hash01(int x, int y, std::uint32_t seed) {
    return static_cast<float>(Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) >> 8) *
           (1.0f / 16777216.0f);
}

// The second remainder handles negative input, for which % alone gives a negative result: Wrap(-1,
// 4) is 3 and Wrap(4, 4) is 0. The period must be positive.
int Wrap(int i, int period) {
    return ((i % period) + period) % period;
}

// Value noise in [0, 1] over the unit square with periodX × periodY lattice cells. The lattice
// wraps at the square's edges, which is what makes the images tile.
float Noise(float u, float v, int periodX, int periodY, std::uint32_t seed) {
    // With u = 0.9 and four cells, x is 3.6, so the value blends lattice points 3 and 4; point 4
    // wraps to 0, the one the left edge starts from.
    const float x = u * static_cast<float>(periodX);
    const float y = v * static_cast<float>(periodY);
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const float fx = SmoothStep(x - static_cast<float>(x0));
    const float fy = SmoothStep(y - static_cast<float>(y0));
    auto at = [&](int i, int j) { return Hash01(Wrap(i, periodX), Wrap(j, periodY), seed); };
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
    return top + (bottom - top) * fy;
}

// Octaves of Noise, each twice the lattice density at half the weight; result in [0, 1].
float Fractal(float u, float v, int period, int octaves, std::uint32_t seed) {
    // The weights of three octaves add up to 0.5 + 0.25 + 0.125 = 0.875, and dividing by that sum
    // restores the full range. At least one octave is needed, or this divides zero by zero.
    float sum = 0.0f;
    float weight = 0.5f;
    float total = 0.0f;
    for (int octave = 0; octave < octaves; ++octave) {
        sum += weight * Noise(u, v, period, period, seed + static_cast<std::uint32_t>(octave));
        total += weight;
        weight *= 0.5f;
        // Doubling keeps the period a whole number, so every octave still tiles.
        period *= 2;
    }
    return sum / total;
}

void CheckSize(int size) {
    if (size < 8 || size > 4096)
        throw std::invalid_argument("ProceduralTextures: size " + std::to_string(size) +
                                    " is outside 8..4096 pixels");
}

// Clamps first, so an overshooting colour saturates instead of wrapping round, and rounds to
// nearest: 0.5 becomes 128.
std::uint8_t ToByte(float channel) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

// Calls paint(x, y, u, v) for every pixel, u and v at the pixel's centre in [0, 1), when the
// texture's pixels are first read: a tool that only converts documents never paints any.
template <typename Paint>
std::shared_ptr<Texture> Make(int size, std::string name, Paint paint) {
    // Checked here and not in the painter, so a bad size fails in the maker's call and not later
    // when pixels are read.
    CheckSize(size);
    return std::make_shared<Texture>(
        size, size,
        [size, paint]() {
            // Rows follow one another from y = 0, four bytes to a pixel. The painter owns copies
            // of size and paint, since it runs after the maker has returned.
            std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4u);
            const float inverse = 1.0f / static_cast<float>(size);
            std::size_t i = 0;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    const float u = (static_cast<float>(x) + 0.5f) * inverse;
                    const float v = (static_cast<float>(y) + 0.5f) * inverse;
                    const Rgb c = paint(x, y, u, v);
                    rgba[i++] = ToByte(c.R);
                    rgba[i++] = ToByte(c.G);
                    rgba[i++] = ToByte(c.B);
                    rgba[i++] = 255;
                }
            }
            return rgba;
        },
        std::move(name));
}

// 3×5 glyphs for grid labels, rows top to bottom, three bits per row (most significant = left).
struct Glyph {
    char Character;
    std::array<std::uint8_t, 5> Rows;
};

// Covers just the letters and digits that LabelledGrid uses for its eight columns and eight rows.
constexpr std::array<Glyph, 16> GLYPHS{{
    {'A', {0b010, 0b101, 0b111, 0b101, 0b101}},
    {'B', {0b110, 0b101, 0b110, 0b101, 0b110}},
    {'C', {0b011, 0b100, 0b100, 0b100, 0b011}},
    {'D', {0b110, 0b101, 0b101, 0b101, 0b110}},
    {'E', {0b111, 0b100, 0b110, 0b100, 0b111}},
    {'F', {0b111, 0b100, 0b110, 0b100, 0b100}},
    {'G', {0b011, 0b100, 0b101, 0b101, 0b011}},
    {'H', {0b101, 0b101, 0b111, 0b101, 0b101}},
    {'1', {0b010, 0b110, 0b010, 0b010, 0b111}},
    {'2', {0b110, 0b001, 0b010, 0b100, 0b111}},
    {'3', {0b110, 0b001, 0b010, 0b001, 0b110}},
    {'4', {0b101, 0b101, 0b111, 0b001, 0b001}},
    {'5', {0b111, 0b100, 0b110, 0b001, 0b110}},
    {'6', {0b011, 0b100, 0b110, 0b101, 0b010}},
    {'7', {0b111, 0b001, 0b010, 0b010, 0b010}},
    {'8', {0b010, 0b101, 0b010, 0b101, 0b010}},
}};

// Whether glyph cell (column, row) of `character` is inked; unknown characters are blank.
bool GlyphInk(char character, int column, int row) {
    // Rejects positions outside the glyph before the shift below, which would be negative for a
    // column over 2. LabelledGrid relies on this when it asks for cells beside a character.
    if (column < 0 || column > 2 || row < 0 || row > 4) return false;
    for (const Glyph& glyph : GLYPHS)
        if (glyph.Character == character)
            return ((glyph.Rows[static_cast<std::size_t>(row)] >> (2 - column)) & 1u) != 0;
    return false;
}

Rgb FromHue(float hue, float saturation, float value) {
    const float h = Fract(hue) * 6.0f;
    const float c = value * saturation;
    const float x = c * (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f));
    Rgb rgb{0.0f, 0.0f, 0.0f};
    if (h < 1.0f)
        rgb = {c, x, 0.0f};
    else if (h < 2.0f)
        rgb = {x, c, 0.0f};
    else if (h < 3.0f)
        rgb = {0.0f, c, x};
    else if (h < 4.0f)
        rgb = {0.0f, x, c};
    else if (h < 5.0f)
        rgb = {x, 0.0f, c};
    else
        rgb = {c, 0.0f, x};
    return Add(rgb, value - c);
}

}  // namespace

std::shared_ptr<Texture> ProceduralTextures::Brick(int size) {
    // Four bricks across, eight courses down, every other course shifted by half a brick.
    const int courseHeight = std::max(2, size / 8);
    // At size 256 a brick is 64 × 32 pixels with 3 pixels of mortar, four to a course. The lower
    // limits keep the divisors positive, as these lines run before Make has checked the size.
    const int brickWidth = std::max(4, size / 4);
    const int mortar = std::max(1, size / 85);
    const int bricksPerCourse = std::max(1, size / brickWidth);
    const Rgb clay{0.60f, 0.25f, 0.17f};
    const Rgb mortarColor{0.76f, 0.74f, 0.70f};
    return Make(size, "Brick", [=](int x, int y, float u, float v) {
        const int course = y / courseHeight;
        const int shifted = x + (course % 2) * (brickWidth / 2);
        // The wrap gives a brick cut by the image edge one tint on both sides. At size 256, x =
        // 240 in an odd course shifts to 272, which is column 4 and so 0, the same as at x = 0.
        const int column = (shifted / brickWidth) % bricksPerCourse;
        const int inBrickX = shifted % brickWidth;
        const int inBrickY = y % courseHeight;
        const float grit = Fractal(u, v, 16, 3, 11u) - 0.5f;
        // Mortar takes the first pixels on the left and top of each brick, so every joint is drawn
        // once.
        if (inBrickX < mortar || inBrickY < mortar) return Add(mortarColor, grit * 0.12f);
        // Hashed from the brick's position and not the pixel's, so the tint, between 0.82 and
        // 1.14, is even over a whole brick.
        const float tint = 0.82f + 0.32f * Hash01(column, course, 7u);
        const float burn = 0.08f * (Noise(u, v, 4, 8, 13u) - 0.5f);
        return Add(Scale(clay, tint), grit * 0.16f + burn);
    });
}

std::shared_ptr<Texture> ProceduralTextures::EggShell(int size) {
    const Rgb shell{0.94f, 0.90f, 0.83f};
    return Make(size, "EggShell", [=](int x, int y, float u, float v) {
        const float mottle = 0.05f * (Fractal(u, v, 4, 3, 21u) - 0.5f);
        const float fine = 0.03f * (Noise(u, v, 64, 64, 22u) - 0.5f);
        const float speck = Hash01(x, y, 23u);
        Rgb c = Add(shell, mottle + fine);
        // About 1.5 % of the pixels become specks, darkened to between 0.70 and 0.90. The depth
        // needs its own seed, because the value that chose the speck is close to 1 for all of
        // them.
        if (speck > 0.985f) c = Scale(c, 0.70f + 0.2f * Hash01(x, y, 24u));
        return c;
    });
}

std::shared_ptr<Texture> ProceduralTextures::BrushedMetal(int size) {
    // Streaks run along x: two lattice cells across, many down.
    const int streaks = std::max(2, size / 2);
    return Make(size, "Metal", [=](int x, int y, float u, float v) {
        const float coarse = Noise(u, v, 2, streaks, 31u) - 0.5f;
        const float medium = Noise(u, v, 4, std::max(2, streaks / 2), 32u) - 0.5f;
        const float grain = Hash01(x, y, 33u) - 0.5f;
        // Bright: a metal's colour is what it reflects, and the room it reflects is mid grey.
        const float level = 0.88f + 0.1f * coarse + 0.05f * medium + 0.02f * grain;
        // Slightly more green and blue give a cool tone. The level peaks at 0.965, where blue
        // would reach 1.05, hence the limit.
        return Rgb{level, level * 1.03f, std::min(level * 1.09f, 1.0f)};
    });
}

std::shared_ptr<Texture> ProceduralTextures::Water(int size) {
    // Whole wave numbers across the square keep the ripples continuous at the edges.
    struct Wave {
        float Kx, Ky, Phase, Weight;
    };
    constexpr std::array<Wave, 5> WAVES{{
        {3.0f, 1.0f, 0.0f, 1.0f},
        {-2.0f, 3.0f, 1.3f, 0.8f},
        {5.0f, -4.0f, 2.1f, 0.5f},
        {1.0f, 6.0f, 0.7f, 0.4f},
        {-7.0f, -2.0f, 4.2f, 0.3f},
    }};
    const Rgb deep{0.10f, 0.42f, 0.66f};
    const Rgb shallow{0.42f, 0.78f, 0.96f};
    return Make(size, "Water", [=](int, int, float u, float v) {
        // Bends all waves by the same tiling phase shift, so the pattern looks less regular and
        // the edges still meet.
        const float wobble = 0.6f * (Fractal(u, v, 4, 3, 41u) - 0.5f);
        float height = 0.0f;
        float total = 0.0f;
        for (const Wave& wave : WAVES) {
            height += wave.Weight * std::sin(TWO_PI * (wave.Kx * u + wave.Ky * v) + wave.Phase + wobble);
            total += wave.Weight;
        }
        // Dividing by the summed weights keeps the height within -1 to 1, so t stays within 0 to 1
        // for the mix.
        const float t = 0.5f + 0.5f * height / total;
        Rgb c = Mix(deep, shallow, t);
        if (t > 0.8f) c = Add(c, (t - 0.8f) * 1.5f);  // crests catch the light
        return c;
    });
}

std::shared_ptr<Texture> ProceduralTextures::Wood(int size) {
    // Growth rings cut lengthwise: bands across u (a whole number of them), bent by noise.
    constexpr float RINGS = 9.0f;
    const Rgb early{0.78f, 0.57f, 0.34f};
    const Rgb late{0.46f, 0.28f, 0.14f};
    return Make(size, "Wood", [=](int, int, float u, float v) {
        const float bend = 0.9f * (Fractal(u, v, 2, 3, 51u) - 0.5f);
        // Going from u = 0 to 1 adds nine whole rings, which Fract removes, so the left and right
        // edges match.
        const float ring = Fract(u * RINGS + bend);
        // The cube keeps most of a ring light and darkens it late: halfway gives 0.125 and the end
        // nearly 1, followed by a sharp step back to the light wood of the next ring.
        const float band = std::pow(ring, 3.0f);
        // Many cells across u and only eight along v stretch the noise into fibres that run with
        // the rings.
        const float fibre = 0.07f * (Noise(u, v, std::max(2, size / 2), 8, 52u) - 0.5f);
        return Add(Mix(early, late, band), fibre);
    });
}

std::shared_ptr<Texture> ProceduralTextures::CeramicTiles(int size) {
    const int tile = std::max(4, size / 4);
    // At size 256 there are four tiles of 64 pixels a side, with 4 pixels of grout. If the size is
    // no multiple of the tile, the leftover strip takes the glazes of the first tiles again.
    const int tilesAcross = std::max(1, size / tile);
    const int grout = std::max(1, size / 64);
    const std::array<Rgb, 3> glazes{{{0.90f, 0.93f, 0.95f}, {0.55f, 0.72f, 0.86f}, {0.93f, 0.90f, 0.80f}}};
    const Rgb groutColor{0.58f, 0.56f, 0.53f};
    return Make(size, "Ceramic", [=](int x, int y, float u, float v) {
        const int inX = x % tile;
        const int inY = y % tile;
        const float dust = 0.05f * (Noise(u, v, 32, 32, 61u) - 0.5f);
        if (inX < grout || inY < grout) return Add(groutColor, dust);
        const int column = (x / tile) % tilesAcross;
        const int row = (y / tile) % tilesAcross;
        // One hash per tile picks among the three glazes, so a tile has a single base colour and
        // neighbours may share one.
        const Rgb glaze =
            glazes[Hash(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row), 62u) % 3u];
        // A soft sheen towards each tile's upper left, as if lit from there.
        const float tx = static_cast<float>(inX) / static_cast<float>(tile);
        const float ty = static_cast<float>(inY) / static_cast<float>(tile);
        // Fades from the corner to nothing at 0.625 of a tile's width; the max keeps the rest of
        // the tile from being darkened.
        const float sheen = 0.10f * std::max(0.0f, 1.0f - 1.6f * std::sqrt(tx * tx + ty * ty));
        const float pool = 0.03f * (Fractal(u, v, 8, 2, 63u) - 0.5f);
        return Add(glaze, sheen + pool);
    });
}

std::shared_ptr<Texture> ProceduralTextures::Plastic(int size) {
    // Nearly flat: moulded plastic shows only a faint orange-peel texture.
    return Make(size, "Plastic", [=](int, int, float u, float v) {
        // The same offset goes into all three channels, so the surface varies in brightness by at
        // most 0.0125 and stays a neutral grey.
        const float peel = 0.025f * (Fractal(u, v, 16, 3, 71u) - 0.5f);
        return Rgb{0.93f + peel, 0.93f + peel, 0.93f + peel};
    });
}

std::shared_ptr<Texture> ProceduralTextures::LabelledGrid(int size) {
    // Eight labelled squares a side, each split into four by four thin lines.
    const int cell = std::max(4, size / 8);
    // At size 256 a cell is 32 pixels, with thin lines every 8, glyph dots of 2 × 2 pixels and a
    // margin of 4.
    const int fine = std::max(1, cell / 4);
    const int glyphScale = std::max(1, size / 128);
    const int margin = std::max(1, cell / 8);
    const Rgb paper{0.97f, 0.97f, 0.92f};
    const Rgb thin{0.70f, 0.82f, 0.93f};
    const Rgb bold{0.25f, 0.45f, 0.75f};
    const Rgb ink{0.75f, 0.15f, 0.12f};
    return Make(size, "Curriculum_Pancam", [=](int x, int y, float, float) {
        const int inX = x % cell;
        const int inY = y % cell;
        // Cell borders come first and so cover labels and thin lines. They are two pixels wide
        // from size 256 up, where the glyph scale exceeds 1.
        if (inX == 0 || inY == 0 || (glyphScale > 1 && (inX == 1 || inY == 1))) return bold;
        // The label "<column letter><row digit>" sits in the cell's upper left corner.
        const int gx = (inX - margin) / glyphScale;
        const int gy = (inY - margin) / glyphScale;
        // The margin has to be tested on the pixel itself: integer division rounds towards zero,
        // so with margin 4 and scale 2 pixel 3 would also give glyph column 0 and smear the
        // letter.
        if (inX >= margin && inY >= margin && gy < 5) {
            // The remainder matters when the size is not a multiple of eight cells: at size 100 a
            // cell is 12 pixels, and x = 99 falls in a ninth column, labelled A again.
            const char letter = static_cast<char>('A' + (x / cell) % 8);
            const char digit = static_cast<char>('1' + (y / cell) % 8);
            // The digit starts four columns on: three for the letter and one left blank between
            // them.
            if (GlyphInk(letter, gx, gy) || GlyphInk(digit, gx - 4, gy)) return ink;
        }
        if (inX % fine == 0 || inY % fine == 0) return thin;
        return paper;
    });
}

std::shared_ptr<Texture> ProceduralTextures::ColourDiagram(int size) {
    constexpr int SEGMENTS = 12;
    // Line widths below are multiples of this, so they keep their thickness in pixels at any size,
    // while the shapes scale with the image.
    const float pixel = 1.0f / static_cast<float>(size);
    const Rgb paper{0.98f, 0.96f, 0.90f};
    const Rgb outline{0.20f, 0.20f, 0.22f};
    // Three filters like printing inks: where they overlap the colours multiply.
    struct Circle {
        float X, Y;
        Rgb Filter;
    };
    // Distance of each circle's centre from the middle, the three being a third of a turn apart.
    // It is less than the circle radius, so all three overlap there, and 0.12 + 0.19 = 0.31 keeps
    // them clear of the ring at 0.39.
    const float offset = 0.12f;
    const std::array<Circle, 3> circles{{
        {0.5f, 0.5f - offset, {0.15f, 0.85f, 0.95f}},
        {0.5f - offset * 0.866f, 0.5f + offset * 0.5f, {0.95f, 0.20f, 0.75f}},
        {0.5f + offset * 0.866f, 0.5f + offset * 0.5f, {1.00f, 0.92f, 0.10f}},
    }};
    constexpr float CIRCLE_RADIUS = 0.19f;
    constexpr float RING_INNER = 0.39f;
    constexpr float RING_OUTER = 0.47f;
    return Make(size, "Curriculum_Rat", [=](int, int, float u, float v) {
        const float dx = u - 0.5f;
        const float dy = v - 0.5f;
        const float radius = std::sqrt(dx * dx + dy * dy);
        if (radius >= RING_INNER && radius <= RING_OUTER) {
            // The angle from atan2 is negative for half of the circle; Fract maps it to 0..1, so a
            // quarter turn back, -0.25, becomes 0.75 and falls in segment 9.
            const float turn = Fract(std::atan2(dy, dx) / TWO_PI);
            const float segment = std::floor(turn * SEGMENTS);
            // A thin paper gap between neighbouring segments.
            const float within = (turn * SEGMENTS - segment) * TWO_PI * radius / SEGMENTS;
            // The position within the segment is an arc length, so the gap is equally wide at the
            // ring's inner and outer rim.
            if (within < 1.5f * pixel) return paper;
            return FromHue(segment / SEGMENTS, 0.75f, 0.95f);
        }
        // A line two pixels wide, centred three pixels outside the ring, which leaves a narrow
        // band of paper between them.
        if (std::fabs(radius - RING_OUTER - 3.0f * pixel) < pixel) return outline;
        Rgb c = paper;
        // Filters build up over the paper colour, so the order of the circles does not affect the
        // fill. The first two together pass {0.1425, 0.17, 0.7125}, a blue. An outline returns at
        // once and so stays visible across the other circles.
        for (const Circle& circle : circles) {
            const float d = std::hypot(u - circle.X, v - circle.Y);
            if (std::fabs(d - CIRCLE_RADIUS) < pixel) return outline;
            if (d < CIRCLE_RADIUS) c = Multiply(c, circle.Filter);
        }
        return c;
    });
}

}  // namespace Kelvo3D::Figures
