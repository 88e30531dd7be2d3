#pragma once
// The room the simulated AR tracker pretends the phone is in: the surfaces a tracker can find
// (planes with a pose and a convex boundary), the visible geometry the renderer draws in place of
// the camera picture (boxes and quads with a colour and a surface kind), sheets of paper with
// shapes printed on them, the light, and the pose the device starts in. Read from a versioned
// JSON file in data/environments/.
//
// This is a description, not a scene: BuildEnvironmentScene turns the visible part into scene
// objects, the AR components (ARSession, ARPlaneManager, ARRaycastManager) consume the planes.
// It is not a physics world either: the visible geometry has no colliders.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ar/PrintedSheet.h"
#include "platform/math/Geometry.h"

namespace Kelvo3D::Platform {

class SceneObject;

// The layer of the visible room, apart from the layers the product raycasts against.
inline constexpr int ENVIRONMENT_LAYER = 9;

enum class PlaneAlignment {
    HorizontalUp,  // a floor, a table top: the normal is world up
    Vertical,      // a wall: the normal is horizontal
};

std::string_view ToString(PlaneAlignment alignment);

struct EnvironmentPlane {
    std::string Id;    // unique in the environment; what raycast hits and tracked planes report
    std::string Name;  // for people; defaults to the id
    PlaneAlignment Alignment = PlaneAlignment::HorizontalUp;
    Vector3 Position{0.0f};
    Vector3 EulerDegrees{0.0f};
    // Convex polygon in the plane's local x/z (the plane's normal is its local +y), ordered
    // clockwise seen from the front whatever order the file used, so that a triangle fan over it
    // faces along the normal.
    std::vector<Vector2> Boundary;

    Quaternion Rotation() const;
    Vector3 Normal() const;
    Vector3 ToWorld(const Vector2& local) const;
    // The boundary's area centroid in plane-local x/z and in the world.
    Vector2 LocalCenter() const;
    Vector3 WorldCenter() const;
    // The infinite plane through the pose.
    Plane InfinitePlane() const;
    // The distance along the ray to the front side of the infinite plane, or to the polygon only.
    std::optional<float> RaycastInfinite(const Ray& ray) const;
    std::optional<float> RaycastPolygon(const Ray& ray) const;
    bool ContainsLocal(const Vector2& local) const;
};

enum class ShapeKind { Box, Quad };
// Procedural surface look, for the renderer to texture the room by.
enum class SurfaceKind { Plain, Wood, Carpet, Plaster };

std::string_view ToString(ShapeKind kind);
std::string_view ToString(SurfaceKind kind);

struct EnvironmentShape {
    std::string Name;
    ShapeKind Kind = ShapeKind::Box;
    Vector3 Position{0.0f};  // centre
    Vector3 EulerDegrees{0.0f};
    // Box: full extents along local x, y, z. Quad: x and z (a quad lies in its local x/z and faces
    // its local +y), y is 0.
    Vector3 Size{1.0f};
    Vector4 Color{1.0f};
    SurfaceKind Surface = SurfaceKind::Plain;
};

struct EnvironmentLight {
    Vector3 Direction{0.3f, -1.0f, 0.4f};  // unit, the way the light travels
    Vector3 Color{1.0f};
    Vector3 Ambient{0.35f};
};

struct Environment {
    static constexpr int FORMAT = 1;

    std::string Name;
    std::string Source;  // the file it came from (or the name given to ParseEnvironment)
    Vector3 DevicePosition{0.0f};
    Vector3 DeviceLookAt{0.0f, 0.0f, 1.0f};
    EnvironmentLight Light;
    std::vector<EnvironmentPlane> Planes;
    std::vector<EnvironmentShape> Geometry;
    // Optional in the file: sheets with printed shapes, each on one of the planes.
    std::vector<PrintedSheet> Prints;

    const EnvironmentPlane* FindPlane(std::string_view id) const;
};

// Throws std::runtime_error "<file>: <field>: <problem>" (or "<file>: JSON error at byte N: ...")
// for anything it cannot take as written: unknown fields, missing fields, values out of range,
// planes whose pose disagrees with their alignment, non-convex boundaries, printed sheets that
// name no plane or do not lie within it, printed shapes that reach past their sheet.
Environment LoadEnvironment(const std::filesystem::path& path);
Environment ParseEnvironment(std::string_view json, std::string_view sourceName);
// data/environments/<name>.json under the packaged data folder of the current host.
std::filesystem::path EnvironmentPath(std::string_view name);

// The visible room as children of one new object named "Environment" (under `parent` when
// given), each with a MeshFilter and a MeshRenderer, all on ENVIRONMENT_LAYER: the shapes, then
// the printed sheets lying just above their planes. The root also gets the InkLayer that lays
// what is drawn onto the planes, so the ink goes with the room's scene.
SceneObject& BuildEnvironmentScene(const Environment& environment, SceneObject* parent = nullptr);

}  // namespace Kelvo3D::Platform
