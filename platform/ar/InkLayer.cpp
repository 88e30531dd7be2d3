#include "platform/ar/InkLayer.h"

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

void AddDot(MeshBuilder& builder, const Vector3& center, const Vector3& u, const Vector3& v,
            const Vector3& normal) {
    const float radius = InkLayer::LINE_WIDTH * 0.5f;
    const int middle = builder.AddVertex(center, normal);
    const int first = builder.VertexCount();
    for (int i = 0; i < DOT_SEGMENTS; ++i) {
        const float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / DOT_SEGMENTS;
        builder.AddVertex(center + radius * (std::cos(angle) * u + std::sin(angle) * v), normal);
    }
    for (int i = 0; i < DOT_SEGMENTS; ++i)
        AddFacing(builder, middle, first + i, first + (i + 1) % DOT_SEGMENTS, normal);
}

void AddBand(MeshBuilder& builder, const Vector3& a, const Vector3& b, const Vector3& normal) {
    const Vector3 side = glm::normalize(glm::cross(normal, b - a)) * (InkLayer::LINE_WIDTH * 0.5f);
    const int i0 = builder.AddVertex(a - side, normal);
    const int i1 = builder.AddVertex(a + side, normal);
    const int i2 = builder.AddVertex(b + side, normal);
    const int i3 = builder.AddVertex(b - side, normal);
    AddFacing(builder, i0, i1, i2, normal);
    AddFacing(builder, i0, i2, i3, normal);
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
    if (laid > 0) Rebuild(stroke);
    return laid;
}

void InkLayer::Rebuild(Stroke& stroke) {
    MeshBuilder builder;
    for (const Run& run : stroke.Runs) {
        const EnvironmentPlane* plane = nullptr;
        for (const EnvironmentPlane& surface : _surfaces)
            if (surface.Id == run.PlaneId) plane = &surface;
        if (!plane) continue;
        const Vector3 normal = plane->Normal();
        const Quaternion rotation = plane->Rotation();
        const Vector3 u = rotation * VECTOR_RIGHT, v = rotation * VECTOR_FORWARD;
        const Vector3 lift = normal * LIFT;
        for (std::size_t i = 0; i < run.Points.size(); ++i) {
            AddDot(builder, run.Points[i] + lift, u, v, normal);
            if (i > 0) AddBand(builder, run.Points[i - 1] + lift, run.Points[i] + lift, normal);
        }
    }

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
