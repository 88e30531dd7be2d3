#include "designer/RotationGizmo.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "designer/Gestures.h"
#include "designer/GizmoMeshes.h"
#include "designer/Raycaster.h"
#include "platform/mesh/MeshFilter.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"

namespace Kelvo3D::Designer {

using Platform::Quaternion;
using Platform::SceneObject;
using Platform::Vector3;
using Platform::Vector4;

namespace {

// U+00BA, the masculine ordinal indicator the label has always used (not U+00B0).
constexpr std::string_view ANGLE_SIGN = "\u00BA";
constexpr Vector4 FILL_COLOR{1.0f, 1.0f, 1.0f, 0.35f};

std::shared_ptr<Platform::Material> OverlayMaterial(std::string name, const Vector4& color) {
    auto material = std::make_shared<Platform::Material>();
    material->Name = std::move(name);
    material->Shader = Platform::ShaderKind::Unlit;
    material->Mode = color.w < 1.0f ? Platform::RenderingMode::Transparent : Platform::RenderingMode::Opaque;
    material->Color = color;
    material->Overlay = true;
    return material;
}

void AddVisual(SceneObject& object, std::shared_ptr<Platform::Mesh> mesh,
               std::shared_ptr<Platform::Material> material, bool pickable) {
    if (pickable) {
        object.SetLayer(Raycaster::GIZMO_LAYER);
        object.AddComponent<Platform::MeshCollider>().SetSharedMesh(mesh);
    }
    object.AddComponent<Platform::MeshFilter>().SetSharedMesh(std::move(mesh));
    object.AddComponent<Platform::MeshRenderer>().SetMaterial(std::move(material));
}

// A rotation whose forward is `forward` and whose up is `up` (made perpendicular to it).
Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    const Vector3 f = glm::normalize(forward);
    Vector3 u = up - f * glm::dot(up, f);
    if (glm::dot(u, u) < 1e-12f) {
        const Vector3 any = std::abs(f.y) < 0.99f ? Platform::VECTOR_UP : Platform::VECTOR_FORWARD;
        u = any - f * glm::dot(any, f);
    }
    u = glm::normalize(u);
    // Left-handed: right = up × forward.
    const Vector3 r = glm::cross(u, f);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

// Degrees in (−180, 180] turning `from` onto `to` about `axis` (both perpendicular to it).
float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    return glm::degrees(std::atan2(glm::dot(axis, glm::cross(from, to)), glm::dot(from, to)));
}

struct RingLayout {
    Axis RingAxis;
    const char* Name;
    Vector3 A;
    Vector3 B;
    Vector4 Color;
};

}  // namespace

void RotationGizmo::OnCreate() {
    Build();
}

void RotationGizmo::Build() {
    if (_root) return;
    SceneObject& self = Object();
    SceneObject& root = SceneObject::Create("Root", &self);
    _root = &root;

    const RingLayout rings[] = {
        {Axis::X, "HandleX", Platform::VECTOR_FORWARD, Platform::VECTOR_UP, COLOR_X},
        {Axis::Y, "HandleY", Platform::VECTOR_RIGHT, Platform::VECTOR_FORWARD, COLOR_Y},
        {Axis::Z, "HandleZ", Platform::VECTOR_RIGHT, Platform::VECTOR_UP, COLOR_Z},
    };
    // Part k starts at these angles from A toward B: (+A, +B), (+A, −B), (−A, −B), (−A, +B).
    constexpr float PART_START[GizmoHandle::PART_COUNT] = {0.0f, 270.0f, 180.0f, 90.0f};
    constexpr float INNER = GizmoMeshes::RING_RADIUS - GizmoMeshes::RING_HALF_WIDTH;
    constexpr float OUTER = GizmoMeshes::RING_RADIUS + GizmoMeshes::RING_HALF_WIDTH;
    for (const RingLayout& ring : rings) {
        SceneObject& ringObject = SceneObject::Create(ring.Name, &root);
        auto material = OverlayMaterial(std::string(ring.Name), ring.Color);
        std::array<SceneObject*, GizmoHandle::PART_COUNT> parts{};
        for (int k = 0; k < GizmoHandle::PART_COUNT; ++k) {
            SceneObject& part = SceneObject::Create("Part" + std::to_string(k), &ringObject);
            AddVisual(part, GizmoMeshes::Sector(ring.A, ring.B, INNER, OUTER, PART_START[k], 90.0f), material,
                      true);
            parts[static_cast<std::size_t>(k)] = &part;
        }
        // Helpers sit under their own folder object: the handle is found as a pick's parent,
        // and a helper must not be mistaken for an arc.
        SceneObject& folder = SceneObject::Create("Helpers", &ringObject);
        SceneObject& helper = SceneObject::Create("Helper", &folder);
        const Vector3 at = glm::normalize(ring.A + ring.B) * GizmoMeshes::HELPER_DISTANCE;
        AddVisual(helper, GizmoMeshes::Disc(at, ring.A, ring.B, GizmoMeshes::HELPER_RADIUS), material, true);
        helper.AddComponent<GizmoHelper>();

        auto& handle = ringObject.AddComponent<GizmoHandle>();
        handle.Setup(ring.RingAxis, ring.Color, parts, {&helper});
        (ring.RingAxis == Axis::X ? _handleX : ring.RingAxis == Axis::Y ? _handleY : _handleZ) = &handle;
    }

    SceneObject& canvas = SceneObject::Create("AngleCanvas", &self);
    _angleCanvas = &canvas;
    SceneObject& angle = SceneObject::Create("Angle", &canvas);
    angle.AddComponent<Platform::MeshFilter>();
    angle.AddComponent<Platform::MeshRenderer>().SetMaterial(OverlayMaterial("GizmoAngleFill", FILL_COLOR));
    _imgAngle = &angle.AddComponent<GizmoAngleFill>();
    SceneObject& circle = SceneObject::Create("RotationCircle", &angle);
    AddVisual(circle,
              GizmoMeshes::Sector(Platform::VECTOR_RIGHT, Platform::VECTOR_UP, INNER, OUTER, 0.0f, 360.0f),
              OverlayMaterial("GizmoRotationCircle", Vector4(1.0f)), false);
    _imgRotationCircle = &circle;
    circle.SetActive(false);

    root.SetActive(false);
}

GizmoHandle& RotationGizmo::Handle(Axis axis) const {
    switch (axis) {
        case Axis::X:
            return *_handleX;
        case Axis::Y:
            return *_handleY;
        case Axis::Z:
            break;
    }
    return *_handleZ;
}

Platform::Transform* RotationGizmo::Target() const {
    SceneObject* target = _target.Get();
    return target ? &target->GetTransform() : nullptr;
}

// ---- Show / hide ---------------------------------------------------------------------------

void RotationGizmo::Show(Platform::Transform& target) {
    AttachGestures();
    _target = &target.Object();
    const Vector3 position = target.Position();
    _root->GetTransform().SetPosition(position);
    _angleCanvas->GetTransform().SetPosition(position);
    _root->SetActive(true);
    _imgRotationCircle->SetActive(false);
}

void RotationGizmo::Hide() {
    DetachGestures();
    EndDrag(Vector3(0.0f));
    _target = nullptr;
    _root->SetActive(false);
}

bool RotationGizmo::IsShow() const {
    return _root && _root->ActiveSelf();
}

void RotationGizmo::SetGestures(Gestures* gestures) {
    const bool wasAttached = _gesturesState;
    DetachGestures();
    _gestures = gestures;
    if (wasAttached) AttachGestures();
}

void RotationGizmo::AttachGestures() {
    Gestures* gestures = _gestures.Get();
    if (_gesturesState || !gestures) return;
    // Scoped: detaching stays safe when the gesture source was destroyed first.
    _gestureSubscriptions = {
        gestures->OnBeginDrag.SubscribeScoped([this](const Vector3& point) { BeginDrag(point); }),
        gestures->OnDragUpdatedWithDelta.SubscribeScoped(
            [this](const Vector3& point, const Vector3& delta) { UpdateDrag(point, delta); }),
        gestures->OnEndDrag.SubscribeScoped([this](const Vector3& point) { EndDrag(point); }),
    };
    _gesturesState = true;
}

void RotationGizmo::DetachGestures() {
    if (!_gesturesState) return;
    for (auto& subscription : _gestureSubscriptions) subscription.Reset();
    _gesturesState = false;
}

void RotationGizmo::SetActiveHandle(bool active) {
    for (Axis axis : {Axis::X, Axis::Y, Axis::Z}) Handle(axis).SetActive(active);
}

void RotationGizmo::SetAngleIndicatorColor(const Vector4& color) {
    if (auto* renderer = _imgRotationCircle->GetComponent<Platform::MeshRenderer>())
        if (auto material = renderer->GetMaterial()) material->Color = color;
}

Vector4 RotationGizmo::AngleIndicatorColor() const {
    auto* renderer = _imgRotationCircle->GetComponent<Platform::MeshRenderer>();
    auto material = renderer ? renderer->GetMaterial() : nullptr;
    return material ? material->Color : Vector4(1.0f);
}

// ---- Per frame -----------------------------------------------------------------------------

void RotationGizmo::OnLateUpdate() {
    if (!_root || !_root->ActiveInHierarchy()) return;
    Platform::Camera* camera = Raycaster::GetCamera();
    if (!camera) return;
    Platform::Transform& root = _root->GetTransform();
    const Vector3 centre = root.Position();
    const Vector3 cameraPosition = camera->GetTransform().Position();
    // Scaled with the distance so that the gizmo keeps its size on the screen.
    const float scale = glm::distance(cameraPosition, centre) * SCALE_MULTIPLIER;
    root.SetLocalScale(Vector3(scale));
    _imgAngle->GetTransform().SetLocalScale(Vector3(scale));
    // At distance d the short side spans 2·d·tan(fov/2)·min(aspect, 1); the outer ring's radius
    // is OUTER × scale × ring scale, with scale = d × SCALE_MULTIPLIER, so d drops out.
    const float tanHalf = std::tan(glm::radians(camera->FieldOfView) * 0.5f);
    const float shortSide = 2.0f * tanHalf * std::min(camera->Aspect(), 1.0f);
    constexpr float OUTER = GizmoMeshes::RING_RADIUS + GizmoMeshes::RING_HALF_WIDTH;
    const float ringScale = SCREEN_SPAN * 0.5f * shortSide / (OUTER * SCALE_MULTIPLIER);
    if (std::isfinite(ringScale) && ringScale > 0.0f && !_isRotate) {
        _ringScale = ringScale;
        for (Axis axis : {Axis::X, Axis::Y, Axis::Z}) Handle(axis).GetTransform().SetLocalScale(Vector3(ringScale));
        _angleCanvas->GetTransform().SetLocalScale(Vector3(ringScale));
    }

    if (_isRotate) return;
    _planeX = Platform::Plane::FromNormalAndPoint(root.Right(), centre);
    _planeY = Platform::Plane::FromNormalAndPoint(root.Up(), centre);
    _planeZ = Platform::Plane::FromNormalAndPoint(root.Forward(), centre);
    const bool cX = !_planeX.GetSide(cameraPosition);
    const bool cY = !_planeY.GetSide(cameraPosition);
    const bool cZ = !_planeZ.GetSide(cameraPosition);
    for (Axis axis : {Axis::X, Axis::Y, Axis::Z}) Handle(axis).SetCameraPosition(cX, cZ, cY);
}

float RotationGizmo::SnapRadius() const {
    return _root->GetTransform().LocalScale().x * SNAP_DISTANCE * _ringScale;
}

void RotationGizmo::OnDisable() {
    OnAngleChanged.Raise(std::string());
}

void RotationGizmo::OnDestroy() {
    DetachGestures();
}

// ---- Drag ----------------------------------------------------------------------------------

void RotationGizmo::BeginDrag(const Vector3& screenPoint) {
    Platform::Ray ray;
    Platform::RaycastHit hit;
    if (!Raycaster::RaycastGizmo(Platform::Vector2(screenPoint), ray, hit) || !hit.Collider) return;

    Platform::Transform& root = _root->GetTransform();
    const Vector3 centre = root.Position();
    const Platform::Plane plane = Platform::Plane::FromNormalAndPoint(hit.Normal, centre);
    const auto enter = plane.Raycast(ray);
    // Without a grab direction there is nothing to measure the drag against: the grab is void
    // rather than half made (it would reuse the previous drag's start).
    if (!enter) return;
    const Vector3 forward = ray.GetPoint(*enter) - centre;
    if (glm::length(forward) <= DEGENERATE_DISTANCE * root.LocalScale().x) return;

    _dragPlane = Raycaster::SetPlane(hit.Normal, centre);
    _sourceRootForward = forward;
    _sourceRootRotation = root.Rotation();
    _isRotate = true;
    // Only this grab decides what the drag turns; nothing carries over from an earlier drag.
    _useTarget = false;

    SceneObject& picked = hit.Collider->Object();
    SceneObject* parent = picked.Parent();
    GizmoHandle* handle = parent ? parent->GetComponent<GizmoHandle>() : nullptr;
    Platform::Transform* target = Target();
    if (handle && target) {
        SetActiveHandle(false);
        _sourceTargetRotation = target->Rotation();
        _lastTargetRotation = _sourceTargetRotation;
        _useTarget = true;
        _angleCanvas->GetTransform().SetRotation(LookRotation(hit.Normal, _sourceRootForward));
        SetAngleIndicatorColor(handle->Color());
        _imgRotationCircle->SetActive(true);
        OnBeginRotate.Raise();
    }
    // A helper (or any other gizmo part) turns the gizmo alone.
}

void RotationGizmo::UpdateDrag(const Vector3& screenPoint, const Vector3& /*delta*/) {
    if (!_isRotate) return;
    const auto ray = Raycaster::ScreenRay(Platform::Vector2(screenPoint));
    if (!ray) return;
    const auto enter = _dragPlane.Raycast(*ray);
    if (!enter) return;

    Platform::Transform& root = _root->GetTransform();
    const Vector3 centre = root.Position();
    const Vector3 n = _dragPlane.Normal;
    const Vector3 v = ray->GetPoint(*enter) - centre;
    const float r = glm::length(v);
    const float rootScale = root.LocalScale().x;
    // A finger on the centre points nowhere; turning toward it would be turning by NaN.
    if (!(r > DEGENERATE_DISTANCE * rootScale)) return;
    const Vector3 dir = v / r;

    const float angle = SignedAngle(glm::normalize(_sourceRootForward), dir, n);
    const float a = angle > 0.0f ? angle : angle + 360.0f;
    // The shortest rotation between two directions of the drag plane is the turn about its
    // normal; built that way it stays about the normal when the two are opposite.
    Quaternion q = glm::angleAxis(glm::radians(angle), n);

    if (r < SnapRadius()) {
        const int k = static_cast<int>((a + SNAP_ANGLE * 0.5f) / SNAP_ANGLE);
        q = glm::angleAxis(glm::radians(static_cast<float>(k) * SNAP_ANGLE), n);
        const float rest = std::fmod(a, SNAP_ANGLE);
        if (rest < 5.0f || rest > SNAP_ANGLE - 5.0f) root.SetRotation(q * _sourceRootRotation);
    } else {
        root.SetRotation(q * _sourceRootRotation);
    }

    if (!_useTarget) return;
    Platform::Transform* target = Target();
    if (!target) return;
    target->SetRotation(q * _sourceTargetRotation);
    _lastTargetRotation = target->Rotation();
    OnRotateUpdated.Raise(_lastTargetRotation);
    UpdateAngleIndicator(angle, a);
}

void RotationGizmo::UpdateAngleIndicator(float angle, float a) {
    // A jump of more than half a turn means the sweep crossed its start direction.
    if (std::abs(a - _prevAngle) > 180.0f) {
        if (angle > 0.0f) {
            _imgAngle->SetDirection(FillDirection::CounterClockwise);
            _angleImageLimit = 0;
        } else {
            _imgAngle->SetDirection(FillDirection::Clockwise);
            _angleImageLimit = 1;
        }
    }
    const float fill = std::abs(static_cast<float>(_angleImageLimit) - a / 360.0f);
    _imgAngle->SetFillAmount(fill);
    _prevAngle = a;
    // The label is the integer part; the small allowance keeps a quarter turn that arrives as
    // 89.9999° from reading 89.
    const int degrees = static_cast<int>(std::floor(fill * 360.0f + 1e-3f));
    OnAngleChanged.Raise(std::to_string(degrees) + std::string(ANGLE_SIGN));
}

void RotationGizmo::EndDrag(const Vector3& /*screenPoint*/) {
    // Settled before anything is raised, so that a handler hiding the gizmo cannot end this
    // drag a second time.
    const bool rotatedTarget = _isRotate && _useTarget;
    _isRotate = false;
    _useTarget = false;
    _prevAngle = 0.0f;
    _angleImageLimit = 0;
    // The next sweep counts from 0 again, so it fills in the positive sense again.
    _imgAngle->SetDirection(FillDirection::CounterClockwise);
    _imgAngle->SetFillAmount(0.0f);
    _imgRotationCircle->SetActive(false);

    if (rotatedTarget) {
        SetActiveHandle(true);
        // The gizmo goes back to its orientation from before the drag; the target keeps its own.
        _root->GetTransform().SetRotation(_sourceRootRotation);
        if (Platform::Transform* target = Target()) _lastTargetRotation = target->Rotation();
        OnEndRotate.Raise(_lastTargetRotation);
    }
    OnAngleChanged.Raise(std::string());
}

}  // namespace Kelvo3D::Designer
