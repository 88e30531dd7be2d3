#include "platform/ar/InkLayer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/mesh/MeshBuilder.h"
#include "platform/mesh/MeshFilter.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"

// Every point of a run gets a round dot as wide as the line and every pair of neighbours a band
// between them, so joins and caps are round and a stroke that comes back to its start closes
// without a notch the recognition could slip through. Each stroke is one object with one mesh,
// rebuilt when the stroke grows; strokes do not touch each other's meshes.
//
// The width is fitted per point and per band: a band across the line of sight on a floor far
// away is foreshortened and has to be wider in the room than one running away from the viewer,
// so each band gets what its own direction needs, and each dot is as wide as the widest band it
// joins (a lone dot as wide as its most foreshortened direction needs).
//
// Surfaces and hits are kept in the space of the layer's object (the room's root), so a room
// placed under a parent still gets its ink where its planes are.

namespace Kelvo3D::Platform {
namespace {

constexpr int DOT_SEGMENTS = 12;
// A point closer than this to the last one on the same surface adds nothing a person could see,
// and a mouse held still would otherwise fill the budget with pieces on top of each other.
constexpr float MIN_STEP = InkLayer::LINE_WIDTH * 0.25f;

std::shared_ptr<Material> InkMaterial() {
    auto material = std::make_shared<Material>();
    material->Name = "Ink";
    material->Shader = ShaderKind::Unlit;
    material->Mode = RenderingMode::Opaque;
    material->Color = InkLayer::INK_COLOR;
    return material;
}

// A triangle facing along `normal` whichever way its corners came.
void AddFacing(MeshBuilder& builder, int a, int b, int c, const Vector3& normal) {
    const auto& v = builder.Vertices();
    if (glm::dot(glm::cross(v[b] - v[a], v[c] - v[a]), normal) < 0.0f) std::swap(b, c);
    builder.AddTriangle(a, b, c);
}

void AddDot(MeshBuilder& builder, const Vector3& center, float radius, const Vector3& u, const Vector3& v,
            const Vector3& normal) {
    const int middle = builder.AddVertex(center, normal);
    const int first = builder.VertexCount();
    for (int i = 0; i < DOT_SEGMENTS; ++i) {
        const float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / DOT_SEGMENTS;
        builder.AddVertex(center + radius * (std::cos(angle) * u + std::sin(angle) * v), normal);
    }
    for (int i = 0; i < DOT_SEGMENTS; ++i)
        AddFacing(builder, middle, first + i, first + (i + 1) % DOT_SEGMENTS, normal);
}

void AddBand(MeshBuilder& builder, const Vector3& a, float halfA, const Vector3& b, float halfB,
             const Vector3& normal) {
    const Vector3 side = glm::normalize(glm::cross(normal, b - a));
    const int i0 = builder.AddVertex(a - side * halfA, normal);
    const int i1 = builder.AddVertex(a + side * halfA, normal);
    const int i2 = builder.AddVertex(b + side * halfB, normal);
    const int i3 = builder.AddVertex(b - side * halfB, normal);
    AddFacing(builder, i0, i1, i2, normal);
    AddFacing(builder, i0, i2, i3, normal);
}

constexpr float MIN_HALF_WIDTH = InkLayer::LINE_WIDTH * 0.5f;
constexpr float MAX_HALF_WIDTH = InkLayer::MAX_LINE_WIDTH * 0.5f;
constexpr float MIN_PIXEL_HALF_WIDTH = InkLayer::MIN_PIXEL_WIDTH * 0.5f;

// Pixels moved in the picture by a unit step `d` (layer space) at the point `c` (camera space).
// Null where the point is not in front of the camera: no picture shows it.
std::optional<Vector2> PixelStep(const Matrix4& layerToCamera, float focal, const Vector3& c, const Vector3& d) {
    const float depth = -c.z;  // OpenGL's view looks down -z
    if (depth <= 1e-4f) return std::nullopt;
    const Vector3 dc = glm::mat3(layerToCamera) * d;
    const float k = focal / depth;
    return Vector2(k * (dc.x + c.x * dc.z / depth), k * (dc.y + c.y * dc.z / depth));
}

float Cross(const Vector2& a, const Vector2& b) { return a.x * b.y - a.y * b.x; }

float ClampHalfWidth(float pixelsPerMetre) {
    if (!(pixelsPerMetre > 0.0f)) return MAX_HALF_WIDTH;
    return std::clamp(MIN_PIXEL_HALF_WIDTH / pixelsPerMetre, MIN_HALF_WIDTH, MAX_HALF_WIDTH);
}

// The surface a run of ink lies on and the axes of its plane; no plane once the surface is gone.
struct RunSurface {
    const EnvironmentPlane* Plane = nullptr;
    Vector3 Normal{0.0f};
    Vector3 U{0.0f};
    Vector3 V{0.0f};
};

RunSurface SurfaceOf(const std::vector<EnvironmentPlane>& surfaces, const std::string& planeId) {
    RunSurface found;
    for (const EnvironmentPlane& surface : surfaces)
        if (surface.Id == planeId) found.Plane = &surface;
    if (!found.Plane) return found;
    const Quaternion rotation = found.Plane->Rotation();
    found.Normal = found.Plane->Normal();
    found.U = rotation * VECTOR_RIGHT;
    found.V = rotation * VECTOR_FORWARD;
    return found;
}

}  // namespace

void InkLayer::SetSurfaces(std::vector<EnvironmentPlane> planes) {
    // Runs name their surface by index; ink laid on the old surfaces would point at others.
    Clear();
    _surfaces = std::move(planes);
}

std::size_t InkLayer::AddStroke(const Camera& camera, const std::vector<Vector2>& screenPoints) {
    EndStroke();
    _strokes.emplace_back();
    const std::size_t laid = Lay(_strokes.back(), camera, screenPoints);
    if (_strokes.back().Segments == 0) _strokes.pop_back();
    return laid;
}

std::size_t InkLayer::ExtendStroke(const Camera& camera, const std::vector<Vector2>& screenPoints) {
    if (!_strokeOpen || _strokes.empty()) {
        _strokes.emplace_back();
        _strokeOpen = true;
    }
    return Lay(_strokes.back(), camera, screenPoints);
}

void InkLayer::EndStroke() {
    if (_strokeOpen && !_strokes.empty() && _strokes.back().Segments == 0) _strokes.pop_back();
    _strokeOpen = false;
}

void InkLayer::Clear() {
    for (Stroke& stroke : _strokes)
        if (SceneObject* object = stroke.Object.Get()) SceneObject::Destroy(*object);
    _strokes.clear();
    _strokeOpen = false;
    _segments = 0;
    _loggedPointCap = false;
    _loggedSegmentCap = false;
}

std::size_t InkLayer::StrokeCount() const {
    std::size_t count = 0;
    for (const Stroke& stroke : _strokes)
        if (stroke.Segments > 0) ++count;
    return count;
}

std::vector<InkLayer::Run> InkLayer::Runs() const {
    const Transform& transform = GetTransform();
    std::vector<Run> runs;
    for (const Stroke& stroke : _strokes)
        for (const Run& run : stroke.Runs) {
            Run& world = runs.emplace_back();
            world.PlaneId = run.PlaneId;
            for (const Vector3& p : run.Points) world.Points.push_back(transform.TransformPoint(p));
        }
    return runs;
}

InkLayer* InkLayer::Find() {
    Host* host = Host::TryCurrent();
    return host ? host->FindObjectOfType<InkLayer>() : nullptr;
}

bool InkLayer::DrawStroke(const std::vector<Vector2>& screenPoints, std::string* why) {
    const auto fail = [why](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    InkLayer* layer = Find();
    if (!layer) return fail("there is no ink layer in the scene (no environment is loaded)");
    const Camera* camera = Camera::Main();
    if (!camera) return fail("there is no main camera to draw through");
    if (layer->AddStroke(*camera, screenPoints) > 0) return true;
    return fail(layer->SegmentCount() >= MAX_SEGMENTS ? "the ink is full (clear it first)"
                                                      : "the stroke meets no surface");
}

std::optional<std::pair<std::size_t, float>> InkLayer::Cast(const Ray& ray) const {
    std::optional<std::pair<std::size_t, float>> best;
    for (std::size_t i = 0; i < _surfaces.size(); ++i)
        if (const auto distance = _surfaces[i].RaycastPolygon(ray))
            if (!best || *distance < best->second) best = std::make_pair(i, *distance);
    return best;
}

std::size_t InkLayer::Lay(Stroke& stroke, const Camera& camera, const std::vector<Vector2>& screenPoints) {
    const Transform& transform = GetTransform();
    std::size_t laid = 0;
    for (const Vector2& screenPoint : screenPoints) {
        if (stroke.ScreenPoints >= MAX_STROKE_POINTS) {
            if (!_loggedPointCap)
                Log::Warning("Ink: a stroke holds at most " + std::to_string(MAX_STROKE_POINTS) +
                             " points; the rest of it is not drawn");
            _loggedPointCap = true;
            break;
        }
        ++stroke.ScreenPoints;
        const Ray worldRay = camera.ScreenPointToRay(Vector3(screenPoint, 0.0f));
        if (!std::isfinite(worldRay.Direction.x + worldRay.Direction.y + worldRay.Direction.z)) {
            stroke.LastSurface.reset();
            continue;
        }
        const Ray ray(transform.InverseTransformPoint(worldRay.Origin),
                      transform.InverseTransformDirection(worldRay.Direction));
        const auto hit = Cast(ray);
        if (!hit) {
            stroke.LastSurface.reset();  // off every surface: the pen is lifted here
            continue;
        }
        const Vector3 point = ray.GetPoint(hit->second);
        const bool continues = stroke.LastSurface == hit->first;
        if (continues && glm::distance(point, stroke.Runs.back().Points.back()) < MIN_STEP) continue;
        if (_segments >= MAX_SEGMENTS) {
            if (!_loggedSegmentCap)
                Log::Warning("Ink: the room holds at most " + std::to_string(MAX_SEGMENTS) +
                             " pieces of ink; clear it to draw more");
            _loggedSegmentCap = true;
            break;
        }
        if (!continues) stroke.Runs.push_back({_surfaces[hit->first].Id, {}});
        stroke.Runs.back().Points.push_back(point);
        stroke.LastSurface = hit->first;
        ++stroke.Segments;
        ++_segments;
        ++laid;
    }
    if (laid > 0) {
        Rebuild(stroke, HalfWidths(stroke, ViewOf(camera, camera.PixelHeight())));
        _fitted.reset();  // the new ink has not been fitted to the screen yet
    }
    return laid;
}

InkLayer::View InkLayer::ViewOf(const Camera& camera, int pixelRows) const {
    View view;
    view.LayerToCamera = camera.WorldToCameraMatrix() * GetTransform().LocalToWorldMatrix();
    const float tanHalf = std::tan(glm::radians(camera.FieldOfView) * 0.5f);
    view.Focal = pixelRows > 0 && tanHalf > 0.0f ? static_cast<float>(pixelRows) * 0.5f / tanHalf : 0.0f;
    return view;
}

std::vector<float> InkLayer::HalfWidths(const Stroke& stroke, const View& view) const {
    std::vector<float> widths;
    for (const Run& run : stroke.Runs) {
        const RunSurface surface = SurfaceOf(_surfaces, run.PlaneId);
        if (!surface.Plane) continue;
        const Vector3 normal = surface.Normal, u = surface.U, v = surface.V;
        const std::size_t count = run.Points.size();
        std::vector<Vector3> camera(count);
        for (std::size_t i = 0; i < count; ++i)
            camera[i] = Vector3(view.LayerToCamera * Vector4(run.Points[i] + normal * LIFT, 1.0f));

        // Bands first: each end as wide as the band's own direction needs there.
        std::vector<float> bands;
        for (std::size_t i = 1; i < count; ++i) {
            const Vector3 along = glm::normalize(run.Points[i] - run.Points[i - 1]);
            const Vector3 side = glm::normalize(glm::cross(normal, along));
            for (const std::size_t end : {i - 1, i}) {
                const auto t = PixelStep(view.LayerToCamera, view.Focal, camera[end], along);
                const auto s = PixelStep(view.LayerToCamera, view.Focal, camera[end], side);
                if (!t || !s) {
                    bands.push_back(MIN_HALF_WIDTH);
                    continue;
                }
                // Pixels across the band per metre of its width: seen end-on, only its side shows.
                const float lengthT = glm::length(*t);
                const float across = lengthT > 1e-3f * glm::length(*s) ? std::abs(Cross(*t, *s)) / lengthT
                                                                       : glm::length(*s);
                bands.push_back(ClampHalfWidth(across));
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            float radius = MIN_HALF_WIDTH;
            if (count == 1) {
                // The smallest stretch of the picture's map of the surface: the dot's narrowest look.
                const auto a = PixelStep(view.LayerToCamera, view.Focal, camera[i], u);
                const auto b = PixelStep(view.LayerToCamera, view.Focal, camera[i], v);
                if (a && b) {
                    const float aa = glm::dot(*a, *a), bb = glm::dot(*b, *b), ab = glm::dot(*a, *b);
                    const float mean = 0.5f * (aa + bb);
                    const float spread = std::sqrt(std::max(0.0f, 0.25f * (aa - bb) * (aa - bb) + ab * ab));
                    radius = ClampHalfWidth(std::sqrt(std::max(0.0f, mean - spread)));
                }
            }
            if (i > 0) radius = std::max(radius, bands[2 * (i - 1) + 1]);
            if (i + 1 < count) radius = std::max(radius, bands[2 * i]);
            widths.push_back(radius);
        }
        widths.insert(widths.end(), bands.begin(), bands.end());
    }
    return widths;
}

void InkLayer::FitTo(const Camera& camera, int pixelRows) {
    const View view = ViewOf(camera, pixelRows);
    if (_fitted == view) return;
    for (Stroke& stroke : _strokes) {
        std::vector<float> widths = HalfWidths(stroke, view);
        bool refit = widths.size() != stroke.HalfWidths.size();
        // Never narrower than needed; wider than needed by a little is left as it is, so that a
        // camera moving by small steps does not rebuild the ink every frame.
        for (std::size_t i = 0; !refit && i < widths.size(); ++i)
            refit = widths[i] > stroke.HalfWidths[i] || widths[i] < stroke.HalfWidths[i] * 0.8f;
        if (refit) Rebuild(stroke, std::move(widths));
    }
    _fitted = view;
}

void InkLayer::FitAllTo(const Camera& camera, int pixelRows) {
    if (InkLayer* layer = Find()) layer->FitTo(camera, pixelRows);
}

float InkLayer::WidestLine() const {
    float widest = LINE_WIDTH;
    for (const Stroke& stroke : _strokes)
        for (const float half : stroke.HalfWidths) widest = std::max(widest, 2.0f * half);
    return widest;
}

void InkLayer::OnLateUpdate() {
    if (_strokes.empty()) return;
    if (const Camera* camera = Camera::Main()) FitTo(*camera, camera->PixelHeight());
}

void InkLayer::Rebuild(Stroke& stroke, std::vector<float> halfWidths) {
    MeshBuilder builder;
    std::size_t next = 0;
    for (const Run& run : stroke.Runs) {
        const RunSurface surface = SurfaceOf(_surfaces, run.PlaneId);
        if (!surface.Plane) continue;
        const Vector3 normal = surface.Normal, u = surface.U, v = surface.V;
        const Vector3 lift = normal * LIFT;
        const std::size_t count = run.Points.size();
        const float* dots = &halfWidths[next];
        const float* bands = dots + count;
        next += count + 2 * (count - 1);
        for (std::size_t i = 0; i < count; ++i) {
            AddDot(builder, run.Points[i] + lift, dots[i], u, v, normal);
            if (i > 0)
                AddBand(builder, run.Points[i - 1] + lift, bands[2 * (i - 1)], run.Points[i] + lift,
                        bands[2 * (i - 1) + 1], normal);
        }
    }
    stroke.HalfWidths = std::move(halfWidths);

    SceneObject* object = stroke.Object.Get();
    if (!object) {
        object = &SceneObject::Create("Ink stroke", &Object());
        object->SetLayer(ENVIRONMENT_LAYER);
        auto mesh = std::make_shared<Mesh>();
        mesh->Name = "Ink";
        object->AddComponent<MeshFilter>().SetSharedMesh(std::move(mesh));
        if (!_material) _material = InkMaterial();
        object->AddComponent<MeshRenderer>().SetMaterial(_material);
        stroke.Object = object;
    }
    builder.BuildInto(*object->GetComponent<MeshFilter>()->SharedMesh());
}

}  // namespace Kelvo3D::Platform
