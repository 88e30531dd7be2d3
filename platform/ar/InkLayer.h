#pragma once
// The ink drawn onto the simulated room: strokes someone draws on the screen (the desktop's pen,
// a script's draw) are cast through the camera onto the environment's surfaces and become dark
// bands lying on them, so that they show in the camera picture the way a pen line on a real table
// shows in a phone's camera. Drawing a closed shape and tapping inside it then works as it does in
// the real world.
//
// BuildEnvironmentScene puts one on the room's root object; the ink lives under that object and
// goes with its scene. Ink is on ENVIRONMENT_LAYER and has no collider: the product's raycasts
// never meet it, only the camera picture shows it. It is not a drawing editor: strokes are laid
// and cleared, never edited.
//
// A pen line is LINE_WIDTH wide in the room, but ink far away or seen at a slant would fall
// between the pixels of a small picture and leave gaps a person sees as a line and the shape
// recognition as an open outline. So the ink is widened wherever a picture would show it
// narrower than MIN_PIXEL_WIDTH: every frame for the main camera and the screen, and by whoever
// renders a picture of another size (the capture for the recognition) just before it does.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ar/Environment.h"
#include "platform/host/Component.h"
#include "platform/host/Ref.h"
#include "platform/math/Geometry.h"

namespace Kelvo3D::Platform {

class Camera;
class SceneObject;
struct Material;

class InkLayer : public Component {
public:
    static constexpr float LINE_WIDTH = 0.004f;  // metres, a felt pen's line
    static constexpr float LIFT = 0.001f;        // metres along the surface's normal
    // Pixels across the narrowest ink in a picture: two, so that a line at any slant covers a
    // pixel centre in every row and column it crosses and an outline rasterises without holes.
    static constexpr float MIN_PIXEL_WIDTH = 2.0f;
    // Metres: a surface seen edge-on would otherwise ask for ink without bound.
    static constexpr float MAX_LINE_WIDTH = 0.25f;
    static constexpr Vector4 INK_COLOR{0.04f, 0.04f, 0.05f, 1.0f};
    // Bounds against a runaway input: screen points taken per stroke, and pieces of ink (a band
    // between two points or a lone dot) held by the whole layer. What passes them is dropped and
    // logged once per bound until Clear().
    static constexpr std::size_t MAX_STROKE_POINTS = 4096;
    static constexpr std::size_t MAX_SEGMENTS = 20000;

    // A stretch of a stroke lying on one surface: world points on the surface itself (the ink is
    // lifted above them), in drawing order.
    struct Run {
        std::string PlaneId;
        std::vector<Vector3> Points;
    };

    // The surfaces ink can land on (BuildEnvironmentScene gives it the environment's planes).
    void SetSurfaces(std::vector<EnvironmentPlane> planes);
    const std::vector<EnvironmentPlane>& Surfaces() const { return _surfaces; }

    // Starts a new stroke. Each screen point (pixels, origin bottom-left) is cast through `camera`
    // onto the nearest surface facing it; consecutive points on one surface are joined by ink,
    // a point that meets no surface (or another surface) breaks the stroke there. Returns the
    // pieces of ink laid.
    std::size_t AddStroke(const Camera& camera, const std::vector<Vector2>& screenPoints);
    // Goes on with the last stroke from where it stopped, as a pen that was not lifted (the first
    // new point joins the last one); a new stroke when there is none yet.
    std::size_t ExtendStroke(const Camera& camera, const std::vector<Vector2>& screenPoints);
    // Ends the current stroke: the next ExtendStroke starts a new one.
    void EndStroke();
    void Clear();

    // Widens the ink where `camera`, rendering a picture `pixelRows` tall, would show it narrower
    // than MIN_PIXEL_WIDTH, and gives back what an earlier fit widened where it no longer needs
    // it. Cheap when neither the view nor the ink changed.
    void FitTo(const Camera& camera, int pixelRows);
    // FitTo for the loaded scenes' ink layer, if there is one.
    static void FitAllTo(const Camera& camera, int pixelRows);
    // The widest the ink is now anywhere, in metres (LINE_WIDTH until a fit widens it).
    float WidestLine() const;

    void OnLateUpdate() override;

    // Strokes that laid some ink.
    std::size_t StrokeCount() const;
    std::size_t SegmentCount() const { return _segments; }
    // Every stroke's runs, in drawing order.
    std::vector<Run> Runs() const;

    // The ink layer of the loaded scenes, else null.
    static InkLayer* Find();
    // One call for scripts and tools: a stroke through the main camera onto the scene's ink layer.
    // True when some ink was laid; otherwise false with the reason in `why` (when given).
    static bool DrawStroke(const std::vector<Vector2>& screenPoints, std::string* why = nullptr);

private:
    struct Stroke {
        std::vector<Run> Runs;
        std::size_t ScreenPoints = 0;
        // The surface the stroke's last point landed on (an index into _surfaces), if it did.
        std::optional<std::size_t> LastSurface;
        Ref<SceneObject> Object;
        std::size_t Segments = 0;
        // Half widths the mesh was built with: per run, each point's dot, then each band's two ends.
        std::vector<float> HalfWidths;
    };
    // How a picture maps the layer's space to pixels: the layer's points in the camera's (OpenGL)
    // frame, and pixels per unit of the image plane at depth 1.
    struct View {
        Matrix4 LayerToCamera{1.0f};
        float Focal = 0.0f;
        bool operator==(const View&) const = default;
    };

    std::size_t Lay(Stroke& stroke, const Camera& camera, const std::vector<Vector2>& screenPoints);
    // The nearest surface facing the ray and the distance to it, in the layer object's space.
    std::optional<std::pair<std::size_t, float>> Cast(const Ray& ray) const;
    View ViewOf(const Camera& camera, int pixelRows) const;
    std::vector<float> HalfWidths(const Stroke& stroke, const View& view) const;
    void Rebuild(Stroke& stroke, std::vector<float> halfWidths);

    std::vector<EnvironmentPlane> _surfaces;
    std::vector<Stroke> _strokes;
    std::shared_ptr<Material> _material;  // shared by every stroke: one material bind for all ink
    bool _strokeOpen = false;
    std::size_t _segments = 0;
    bool _loggedPointCap = false;
    bool _loggedSegmentCap = false;
    std::optional<View> _fitted;  // the view of the last fit, while no ink was laid since
};

}  // namespace Kelvo3D::Platform
