/*
 * Paints the Designer's pictures as square textures while the program runs, in two ways. Primitive
 * icons and glyphs are polygons, strokes and discs laid on an IconCanvas, where later shapes cover
 * earlier ones; material swatches are computed pixel by pixel from a pattern function that
 * PatternFor picks by name. Shape coordinates are fractions of the icon's side, with y pointing
 * down. Nothing is cached: a call to Material or Glyph draws a new texture, and Register is the
 * step that stores results under resource paths, so it has to run before anything looks those
 * paths up.
 */
#include "ui/designer_window/DesignerPanelIcons.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "figures/FigureMaterials.h"
#include "platform/math/Math.h"
#include "ui/icons/IconCanvas.h"
#include "ui/icons/SpriteAsset.h"

namespace Kelvo3D::UI {
namespace {

using Platform::Vector2;
using Platform::Vector3;
using Platform::Vector4;

constexpr float S = static_cast<float>(DesignerPanelIcons::ICON_SIZE);
constexpr float PI = std::numbers::pi_v<float>;

Vector4 White(float shade, float alpha = 1.0f) { return {shade, shade, shade, alpha}; }

// Samples an arc at equal angles with both ends included, so 48 steps give 49 points and a full
// turn repeats its first point at the end. As y points down, 0 to PI runs from the right end
// through the bottom to the left end, and PI to 2 PI from the left over the top; callers rely on
// that direction when they append corners. steps is a divisor and must be above zero.
std::vector<Vector2> Ellipse(Vector2 centre, float rx, float ry, float from = 0.0f, float to = 2.0f * PI,
                             int steps = 48) {
    std::vector<Vector2> points;
    for (int i = 0; i <= steps; ++i) {
        const float a = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
        points.emplace_back(centre.x + rx * std::cos(a), centre.y + ry * std::sin(a));
    }
    return points;
}

// Shading by stacked discs from the rim towards a light from the upper left.
void ShadedDisc(IconCanvas& canvas, Vector2 centre, float radius) {
    // From t = 0 to 1 the discs shrink from the full radius to 0.18 of it while brightening from
    // 0.55 to 1. The centre moves by 0.47 of the radius in all, less than the 0.82 the radius
    // loses, so each disc stays inside the one before and the outline remains the first circle.
    constexpr int LAYERS = 14;
    const Vector2 light = centre + Vector2(-0.32f, -0.34f) * radius;
    for (int i = 0; i < LAYERS; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(LAYERS - 1);
        const float r = radius * (1.0f - 0.82f * t);
        const Vector2 c = centre + (light - centre) * t;
        canvas.FillCircle(c, r, White(0.55f + 0.45f * t));
    }
}

std::shared_ptr<Platform::Texture> Cube() {
    IconCanvas canvas(DesignerPanelIcons::ICON_SIZE, DesignerPanelIcons::ICON_SIZE);
    const float cx = S * 0.5f;
    const float edge = S * 0.36f;
    // Half the hexagon's width: 46.08 * cos 30 degrees is about 39.9. With dy at half the edge,
    // 23.04, the slanted sides come out as long as the upright ones, 46.08, which gives the
    // isometric look.
    const float dx = edge * std::cos(PI / 6.0f);
    const float dy = edge * 0.5f;
    const Vector2 top(cx, S * 0.5f - edge);
    const Vector2 centre(cx, S * 0.5f);
    const Vector2 bottom(cx, S * 0.5f + edge);
    const Vector2 left(cx - dx, centre.y - dy), right(cx + dx, centre.y - dy);
    const Vector2 leftLow(cx - dx, centre.y + dy), rightLow(cx + dx, centre.y + dy);
    const Vector2 topFace[] = {top, right, centre, left};
    const Vector2 leftFace[] = {left, centre, bottom, leftLow};
    const Vector2 rightFace[] = {centre, right, rightLow, bottom};
    canvas.FillPolygon(topFace, White(1.0f));
    canvas.FillPolygon(leftFace, White(0.78f));
    canvas.FillPolygon(rightFace, White(0.6f));
    return canvas.ToTexture("primitive-cube");
}

std::shared_ptr<Platform::Texture> Sphere() {
    IconCanvas canvas(DesignerPanelIcons::ICON_SIZE, DesignerPanelIcons::ICON_SIZE);
    ShadedDisc(canvas, {S * 0.5f, S * 0.5f}, S * 0.38f);
    return canvas.ToTexture("primitive-sphere");
}

std::shared_ptr<Platform::Texture> Cylinder() {
    IconCanvas canvas(DesignerPanelIcons::ICON_SIZE, DesignerPanelIcons::ICON_SIZE);
    const float cx = S * 0.5f, rx = S * 0.3f, ry = S * 0.1f;
    const float topY = S * 0.24f, bottomY = S * 0.76f;
    // Body: the lower half-ellipse joined to the top edge.
    std::vector<Vector2> body = Ellipse({cx, bottomY}, rx, ry, 0.0f, PI);
    // The arc ended at the left, so the top left corner has to come before the top right one;
    // swapped, the outline would cross itself.
    body.emplace_back(cx - rx, topY);
    body.emplace_back(cx + rx, topY);
    canvas.FillPolygon(body, White(0.68f));
    // A lit band on the left of the body reads as roundness.
    std::vector<Vector2> band = Ellipse({cx, bottomY}, rx, ry, PI * 0.62f, PI * 0.86f, 12);
    // The band's arc runs from 0.62 PI to 0.86 PI, and cos(PI - a) = -cos(a), so these corners
    // stand straight above its ends: 0.14 PI pairs with 0.86 PI, then 0.38 PI with 0.62 PI.
    band.emplace_back(cx - rx * std::cos(PI * 0.14f), topY);
    band.emplace_back(cx - rx * std::cos(PI * 0.38f), topY);
    canvas.FillPolygon(band, White(0.84f));
    canvas.FillPolygon(Ellipse({cx, topY}, rx, ry), White(1.0f));
    return canvas.ToTexture("primitive-cylinder");
}

std::shared_ptr<Platform::Texture> Cone() {
    IconCanvas canvas(DesignerPanelIcons::ICON_SIZE, DesignerPanelIcons::ICON_SIZE);
    const float cx = S * 0.5f, rx = S * 0.32f, ry = S * 0.1f, baseY = S * 0.76f;
    std::vector<Vector2> body = Ellipse({cx, baseY}, rx, ry, 0.0f, PI);
    body.emplace_back(cx, S * 0.16f);
    canvas.FillPolygon(body, White(0.7f));
    const Vector2 lit[] = {{cx, S * 0.16f}, {cx - rx * 0.55f, baseY + ry * 0.83f}, {cx - rx, baseY}};
    canvas.FillPolygon(lit, White(0.9f));
    return canvas.ToTexture("primitive-cone");
}

std::shared_ptr<Platform::Texture> Torus() {
    IconCanvas canvas(DesignerPanelIcons::ICON_SIZE, DesignerPanelIcons::ICON_SIZE);
    const Vector2 c(S * 0.5f, S * 0.5f);
    // A ring seen from above at a slant: outer and inner ellipse in one even-odd polygon.
    std::vector<Vector2> ring = Ellipse(c, S * 0.4f, S * 0.26f);
    const std::vector<Vector2> hole = Ellipse(c + Vector2(0.0f, -S * 0.02f), S * 0.17f, S * 0.08f);
    // The hole is appended backwards, starting next to where the rim ended, so the line joining
    // rim and hole runs in and out over the same path and encloses no area.
    ring.insert(ring.end(), hole.rbegin(), hole.rend());
    canvas.FillPolygon(ring, White(0.68f));
    std::vector<Vector2> upper = Ellipse(c + Vector2(0.0f, -S * 0.04f), S * 0.36f, S * 0.19f, PI, 2.0f * PI);
    const std::vector<Vector2> inner = Ellipse(c + Vector2(0.0f, -S * 0.02f), S * 0.19f, S * 0.1f, PI, 2.0f * PI);
    upper.insert(upper.end(), inner.rbegin(), inner.rend());
    canvas.FillPolygon(upper, White(1.0f));
    return canvas.ToTexture("primitive-torus");
}

// --- material swatches: per-pixel patterns inside an anti-aliased disc -----------------------

float Hash(int x, int y) {
    // Unsigned arithmetic lets the products wrap on overflow instead of being undefined. The same
    // cell gives the same value on each call, from 0 to 1 with both ends included, so a redrawn
    // swatch looks the same.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFFu) / 65535.0f;
}

Vector3 Mix(Vector3 a, Vector3 b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

Vector3 Rgb(int r, int g, int b) { return Vector3(r, g, b) / 255.0f; }

// u, v in [0, 1], v down.
using Pattern = Vector3 (*)(float u, float v);

Vector3 BrickPattern(float u, float v) {
    const float rows = 5.0f;
    const int row = static_cast<int>(v * rows);
    // Three bricks fit across, and odd rows shift by half a brick so that upright joints of
    // neighbouring rows don't line up. At u = 0.5, row 2 has fu = 1.5, the middle of a brick,
    // while row 1 has fu = 2.0, which falls in a joint.
    const float fu = u * 3.0f + (row % 2 ? 0.5f : 0.0f);
    const float inRow = v * rows - static_cast<float>(row);
    const float inBrick = fu - std::floor(fu);
    if (inRow < 0.12f || inBrick < 0.06f) return Rgb(214, 205, 190);
    const float shade = 0.85f + 0.3f * Hash(static_cast<int>(std::floor(fu)), row);
    return Rgb(178, 74, 48) * shade;
}

Vector3 EggShellPattern(float u, float v) {
    // The 64 by 64 grid puts one cell over 2 by 2 pixels of a 128 pixel swatch; cells whose hash
    // is above 0.93, roughly 7 in 100, become darker flecks.
    const int x = static_cast<int>(u * 64.0f), y = static_cast<int>(v * 64.0f);
    const float fleck = Hash(x, y) > 0.93f ? 0.82f : 1.0f;
    return Mix(Rgb(246, 238, 222), Rgb(232, 220, 198), v) * fleck;
}

Vector3 MetalPattern(float u, float v) {
    const float brushed = 0.04f * Hash(0, static_cast<int>(v * 90.0f));
    // Brightest on the diagonal u = v and darkest where u and v differ by 0.625, since 0.625 * 1.6
    // = 1 brings the cosine to -1.
    const float sheen = 0.5f + 0.5f * std::cos((u - v) * PI * 1.6f);
    return Mix(Rgb(96, 104, 116), Rgb(226, 230, 236), sheen) + Vector3(brushed);
}

Vector3 WaterPattern(float u, float v) {
    const float wave = std::sin((v * 7.0f + 0.6f * std::sin(u * 9.0f)) * PI);
    return Mix(Rgb(22, 102, 170), Rgb(110, 196, 236), 0.5f + 0.5f * wave);
}

Vector3 WoodPattern(float u, float v) {
    const float grain = std::sin((u * 10.0f + 1.2f * std::sin(v * 5.0f)) * PI);
    return Mix(Rgb(140, 88, 46), Rgb(196, 140, 84), 0.5f + 0.5f * grain);
}

Vector3 CeramicPattern(float u, float v) {
    const float d = std::hypot(u - 0.35f, v - 0.3f);
    return Mix(Rgb(250, 250, 252), Rgb(168, 196, 214), d * 1.3f);
}

Vector3 PlasticPattern(float u, float v) {
    const float d = std::hypot(u - 0.34f, v - 0.3f);
    return d < 0.12f ? Rgb(255, 220, 220) : Mix(Rgb(236, 72, 84), Rgb(160, 30, 44), d * 1.2f);
}

Vector3 NeutralPattern(float u, float v) {
    const bool odd = (static_cast<int>(u * 6.0f) + static_cast<int>(v * 6.0f)) % 2 != 0;
    return odd ? Rgb(150, 156, 166) : Rgb(200, 204, 212);
}

// Names are matched exactly, case included. A name without an entry, such as Curriculum_Rat, gets
// the neutral chequer, so the result is never null and Swatch can call it straight away.
Pattern PatternFor(std::string_view name) {
    if (name == "Brick") return BrickPattern;
    if (name == "EggShell") return EggShellPattern;
    if (name == "Metal") return MetalPattern;
    if (name == "Water") return WaterPattern;
    if (name == "Wood") return WoodPattern;
    if (name == "Ceramic") return CeramicPattern;
    if (name == "Plastic") return PlasticPattern;
    return NeutralPattern;
}

std::shared_ptr<Platform::Texture> Swatch(std::string_view name) {
    constexpr int SIZE = DesignerPanelIcons::ICON_SIZE;
    const Pattern pattern = PatternFor(name);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(SIZE) * SIZE * 4);
    const float radius = SIZE * 0.5f - 1.0f;
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            // Coverage falls from 1 to 0 over one pixel at the rim, with radius 63: a pixel centre
            // 62.5 from the middle is opaque, 63 gives 0.5 and alpha 128, 63.5 gives 0.
            const float coverage = std::clamp(radius - std::hypot(px - SIZE * 0.5f, py - SIZE * 0.5f) + 0.5f, 0.0f, 1.0f);
            // Clamped before the bytes are made, because 1.04 * 255 rounds to 265 and would wrap
            // to 9. The colour isn't multiplied by coverage; the alpha byte alone carries that.
            const Vector3 colour = glm::clamp(pattern(px / SIZE, py / SIZE), Vector3(0.0f), Vector3(1.0f));
            std::uint8_t* out = &pixels[(static_cast<std::size_t>(y) * SIZE + x) * 4];
            out[0] = static_cast<std::uint8_t>(std::lround(colour.x * 255.0f));
            out[1] = static_cast<std::uint8_t>(std::lround(colour.y * 255.0f));
            out[2] = static_cast<std::uint8_t>(std::lround(colour.z * 255.0f));
            out[3] = static_cast<std::uint8_t>(std::lround(coverage * 255.0f));
        }
    return std::make_shared<Platform::Texture>(SIZE, SIZE, std::move(pixels), "material-" + std::string(name));
}

// The textured names the documents know; the built catalogue may add more.
constexpr std::string_view KNOWN_MATERIALS[] = {"Brick",   "EggShell", "Metal",
                                                "Water",   "Wood",     "Ceramic",
                                                "Plastic", "Curriculum_Pancam", "Curriculum_Rat"};

}  // namespace

// There is no default case, so compilers that check enum switches can point out a primitive added
// without an icon. A value outside the cases ends at the null return, and Register uses the result
// directly, so the types it lists need a case here.
std::shared_ptr<Platform::Texture> DesignerPanelIcons::Primitive(Document::KelvoPrimitiveType type) {
    switch (type) {
        case Document::KelvoPrimitiveType::Cube: return Cube();
        case Document::KelvoPrimitiveType::Sphere: return Sphere();
        case Document::KelvoPrimitiveType::Cylinder: return Cylinder();
        case Document::KelvoPrimitiveType::Cone: return Cone();
        case Document::KelvoPrimitiveType::Torus: return Torus();
    }
    return nullptr;
}

std::shared_ptr<Platform::Texture> DesignerPanelIcons::Material(std::string_view materialName) {
    return Swatch(materialName);
}

std::shared_ptr<Platform::Texture> DesignerPanelIcons::Glyph(PanelGlyph glyph) {
    IconCanvas canvas(ICON_SIZE, ICON_SIZE);
    const Vector4 white(1.0f);
    const Vector2 c(S * 0.5f, S * 0.5f);
    switch (glyph) {
        case PanelGlyph::Menu:
            for (float y : {0.3f, 0.5f, 0.7f}) canvas.StrokeLine({S * 0.24f, S * y}, {S * 0.76f, S * y}, S * 0.08f, white);
            break;
        case PanelGlyph::Play: {
            const Vector2 triangle[] = {{S * 0.34f, S * 0.24f}, {S * 0.78f, S * 0.5f}, {S * 0.34f, S * 0.76f}};
            canvas.FillPolygon(triangle, white);
            break;
        }
        case PanelGlyph::Group:
            canvas.StrokePolyline(std::vector<Vector2>{{S * 0.2f, S * 0.2f}, {S * 0.8f, S * 0.2f}, {S * 0.8f, S * 0.8f}, {S * 0.2f, S * 0.8f}},
                                  S * 0.05f, white, true);
            canvas.FillRoundedRect({S * 0.3f, S * 0.3f}, {S * 0.54f, S * 0.54f}, S * 0.04f, white);
            canvas.FillRoundedRect({S * 0.46f, S * 0.46f}, {S * 0.7f, S * 0.7f}, S * 0.04f, White(1.0f, 0.8f));
            break;
        case PanelGlyph::Ungroup:
            canvas.FillRoundedRect({S * 0.16f, S * 0.16f}, {S * 0.46f, S * 0.46f}, S * 0.05f, white);
            canvas.FillRoundedRect({S * 0.54f, S * 0.54f}, {S * 0.84f, S * 0.84f}, S * 0.05f, white);
            canvas.StrokeLine({S * 0.56f, S * 0.44f}, {S * 0.44f, S * 0.56f}, S * 0.05f, White(1.0f, 0.6f));
            break;
        case PanelGlyph::PublicRoom:
            canvas.StrokeCircle(c, S * 0.34f, S * 0.07f, white);
            canvas.StrokeLine({S * 0.16f, S * 0.5f}, {S * 0.84f, S * 0.5f}, S * 0.05f, white);
            canvas.StrokePolyline(Ellipse(c, S * 0.14f, S * 0.34f), S * 0.05f, white, true);
            break;
        case PanelGlyph::PrivateRoom:
            // The shackle: its arc ends at y = 0.44, and the two short lines carry it down to 0.5,
            // past the body's top at 0.48, so no gap shows.
            canvas.StrokePolyline(Ellipse({S * 0.5f, S * 0.44f}, S * 0.16f, S * 0.18f, PI, 2.0f * PI, 24), S * 0.07f, white);
            canvas.StrokeLine({S * 0.34f, S * 0.44f}, {S * 0.34f, S * 0.5f}, S * 0.07f, white);
            canvas.StrokeLine({S * 0.66f, S * 0.44f}, {S * 0.66f, S * 0.5f}, S * 0.07f, white);
            canvas.FillRoundedRect({S * 0.24f, S * 0.48f}, {S * 0.76f, S * 0.84f}, S * 0.06f, white);
            break;
        case PanelGlyph::Disc: canvas.FillCircle(c, S * 0.5f - 1.0f, white); break;
        case PanelGlyph::Ring: canvas.StrokeCircle(c, S * 0.44f, S * 0.06f, white); break;
        case PanelGlyph::Scan:
            canvas.StrokeCircle(c, S * 0.36f, S * 0.05f, White(1.0f, 0.5f));
            canvas.StrokeCircle(c, S * 0.2f, S * 0.05f, white);
            canvas.FillCircle(c, S * 0.07f, white);
            break;
        case PanelGlyph::Check: {
            const Vector2 tick[] = {{S * 0.24f, S * 0.52f}, {S * 0.42f, S * 0.7f}, {S * 0.78f, S * 0.32f}};
            canvas.StrokePolyline(tick, S * 0.1f, white);
            break;
        }
    }
    return canvas.ToTexture("glyph");
}

void DesignerPanelIcons::Register() {
    for (auto type : {Document::KelvoPrimitiveType::Cube, Document::KelvoPrimitiveType::Sphere,
                      Document::KelvoPrimitiveType::Cylinder, Document::KelvoPrimitiveType::Cone,
                      Document::KelvoPrimitiveType::Torus}) {
        auto texture = Primitive(type);
        // The path includes the name given to ToTexture, so renaming a texture such as
        // primitive-cube also changes where panels have to look for it.
        SpriteAsset::Register("PrimitiveActorIcons/" + texture->Name(), texture);
    }
    std::vector<std::string> names(std::begin(KNOWN_MATERIALS), std::end(KNOWN_MATERIALS));
    // Catalogue entries count only if the catalogue is ready at this moment; ones loaded later get
    // no sprite from this call. The search also covers names added by earlier turns of the loop,
    // so a repeated material is drawn once.
    if (Figures::FigureMaterials::IsInitialized())
        for (const auto& entry : Figures::FigureMaterials::Data().Materials)
            if (std::find(names.begin(), names.end(), entry.Material) == names.end()) names.push_back(entry.Material);
    for (const std::string& name : names) SpriteAsset::Register("FigureMaterialIcons/" + name, Material(name));
}

}  // namespace Kelvo3D::UI
