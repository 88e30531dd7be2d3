/*
 * Builds a running designer scene and gives tests the helpers to act on it. The constructor starts
 * a host, loads the materials, builds the simulated world, then wires the manager to the sync
 * sink, the history and the creator, and runs one frame. After that the helpers move time by
 * ticking the host, 60 frames to the second. Tests aim gestures with `ScreenOf` and judge the
 * outcome through the sink, the taken actions or a `SceneView`, a rounded picture of the stored
 * figures that can be compared and printed.
 */
#pragma once
// A designer-like scene for the figures manager's tests: the AR world over the packaged room,
// the storage, creator and a real undo history, a sync sink that records what it was asked to
// send, and every OnAction in order.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "designer/ARPlaneManagerWrapper.h"
#include "designer/FiguresManager.h"
#include "designer/TouchJoystick.h"
#include "designer/Raycaster.h"
#include "designer/SelectionBox.h"
#include "designer/SimulatedArWorld.h"
#include "figures/FigureCreator.h"
#include "figures/FigureMaterials.h"
#include "figures/MaterialResources.h"
#include "history/UndoRedoStack.h"
#include "platform/ar/ARPlaneManager.h"
#include "platform/ar/Environment.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/host/Screen.h"
#include "platform/render/Camera.h"

namespace Kelvo3D::Designer::Testing {

using Platform::Vector2;
using Platform::Vector3;

class RecordingSync final : public Figures::FigureSync {
public:
    // Sets only the answer of `IsConnected`; the sink records its calls whether or not this is
    // true.
    bool Connected = false;
    std::vector<std::string> Calls;
    std::vector<std::vector<std::string>> Deleted;
    std::vector<std::vector<std::string>> SelectedIds;
    int DuplicatedPrimitives = 0;

    bool IsConnected() const override { return Connected; }
    void DeselectAllFigures() override { Calls.push_back("DeselectAllFigures"); }
    void SelectFigures(const std::vector<std::string>& ids) override {
        Calls.push_back("SelectFigures");
        SelectedIds.push_back(ids);
    }
    void CreatePrimitive(const std::vector<std::uint8_t>&) override { Calls.push_back("CreatePrimitive"); }
    void DeleteFigures(const std::vector<std::string>& ids) override {
        Calls.push_back("DeleteFigures");
        Deleted.push_back(ids);
    }
    // Updates with `isLast` false are dropped, here and in the two methods below, so a gesture
    // leaves one entry however many steps it took.
    void LocationRootOfFigures(const Vector3&, bool isLast) override {
        if (isLast) Calls.push_back("LocationRootOfFigures(last)");
    }
    void RotationRootOfFigures(const Platform::Quaternion&, bool isLast) override {
        if (isLast) Calls.push_back("RotationRootOfFigures(last)");
    }
    void ScaleRootOfFigures(const Vector3&, bool isLast) override {
        if (isLast) Calls.push_back("ScaleRootOfFigures(last)");
    }
    void DuplicateFigures(const std::vector<Document::KelvoPrimitiveObject>& primitives,
                          const std::vector<Document::KelvoSketchObject>&) override {
        Calls.push_back("DuplicateFigures");
        // Adds up over all calls; duplicated sketches are not counted.
        DuplicatedPrimitives += static_cast<int>(primitives.size());
    }
    void SetMaterial(const std::string&, Document::KelvoMaterialType) override { Calls.push_back("SetMaterial"); }
    void GroupFigures(const std::optional<std::string>& groupId) override {
        Calls.push_back(groupId ? "GroupFigures" : "GroupFigures(none)");
    }
    // Matches the whole string, so a suffix has to be given too, as in `ScaleRootOfFigures(last)`.
    int Count(const std::string& call) const {
        return static_cast<int>(std::count(Calls.begin(), Calls.end(), call));
    }
};

// What a scene document says about its figures, with selection left out and floats rounded,
// so that "restored as captured" compares what the user sees.
struct SceneView {
    struct Figure {
        std::string Id;
        int Type = 0;
        int Material = 0;
        std::string Group;
        // Entries 0 to 2 are position, 3 to 5 scale and 6 to 8 rotation, in whole steps of the
        // units given to `Round`.
        std::array<long, 9> Transform{};
        std::size_t Vertices = 0;
        long FirstVertexSum = 0;
        bool operator==(const Figure&) const = default;
    };
    std::vector<Figure> Figures;
    bool operator==(const SceneView&) const = default;

    // A float becomes a whole number of steps, 0.6 at 1e-3 giving 600, so the comparison can be
    // exact. Values a hair apart can still fall on different sides of a half step.
    static long Round(float v, float unit) { return std::lround(v / unit); }

    template <typename Record>
    static Figure Of(const Record& record, int type) {
        Figure f;
        f.Id = record.Id;
        f.Type = type;
        f.Material = static_cast<int>(record.MaterialType);
        f.Group = record.GroupId;
        // For the rotation, adding 360 before `fmod` brings a small negative angle into range, and
        // the last `% 3600` folds the rounded top: 359.98 becomes 3600 steps and then 0, the same
        // as 0.01.
        for (int i = 0; i < 3; ++i) {
            f.Transform[i] = Round(record.Transform.LocalPosition[i], 1e-3f);
            f.Transform[3 + i] = Round(record.Transform.LocalScale[i], 1e-3f);
            // Euler angles near a wrap read the same modulo 360.
            f.Transform[6 + i] = Round(std::fmod(record.Transform.LocalRotation[i] + 360.0f, 360.0f), 0.1f) % 3600;
        }
        f.Vertices = record.Renderer.Mesh.Vertices.size();
        // The sum runs over every coordinate of the mesh, each rounded first, not over one vertex.
        for (std::size_t i = 0; i < record.Renderer.Mesh.Vertices.size(); ++i)
            f.FirstVertexSum += Round(record.Renderer.Mesh.Vertices[i], 1e-3f);
        return f;
    }

    static SceneView Capture(const Figures::FiguresStorage& storage) {
        const Document::KelvoScene scene = storage.GetKelvoScene("scene", "test");
        SceneView view;
        for (const auto& r : scene.KelvoPrimitives) view.Figures.push_back(Of(r, static_cast<int>(r.KelvoPrimitiveType)));
        // Sketches and models pass a fixed number, 100 and 200, where a primitive passes its own
        // type.
        for (const auto& r : scene.KelvoSketches) view.Figures.push_back(Of(r, 100));
        for (const auto& r : scene.KelvoModels) view.Figures.push_back(Of(r, 200));
        // Ordered by id, so that figures stored in another order after an undo do not make two
        // equal scenes differ.
        std::sort(view.Figures.begin(), view.Figures.end(), [](const Figure& a, const Figure& b) { return a.Id < b.Id; });
        return view;
    }
};

// GoogleTest finds this overload through the argument's namespace and uses it when a comparison
// fails. The group, the vertex count and some scale and rotation entries are compared but not
// printed, so two views can differ and still read the same.
inline void PrintTo(const SceneView& view, std::ostream* os) {
    *os << view.Figures.size() << " figures:";
    for (const auto& f : view.Figures)
        *os << " [" << f.Id.substr(0, 8) << " type " << f.Type << " mat " << f.Material << " pos " << f.Transform[0]
            << "," << f.Transform[1] << "," << f.Transform[2] << " scale " << f.Transform[3] << " rotY "
            << f.Transform[7] << " verts " << f.FirstVertexSum << "]";
}

class ManagerFixture : public ::testing::Test {
protected:
    static constexpr double FRAME = 1.0 / 60.0;
    static constexpr int LOCAL = 0;

    ManagerFixture() : _host(Platform::HostOptions{KELVO_SOURCE_DIR "/data", {}}) {
        Platform::Log::SetConsoleEnabled(false);
        Platform::Screen::SetSize(1080, 1920);
        // The joystick state is static and outlives a fixture, so it is reset here and again in
        // the destructor.
        TouchJoystick::Reset();
        Figures::MaterialResources::RegisterBuiltIns();
        auto materials = Figures::FigureMaterials::Initialize();
        // Loading finishes over host frames, so the host is ticked until it is done, ten frames at
        // most.
        for (int frame = 0; frame < 10 && !materials.IsDone(); ++frame) _host.Tick(FRAME);

        const SimulatedArWorld world = SimulatedArWorld::Build(std::make_shared<Platform::Environment>(
            Platform::LoadEnvironment(Platform::EnvironmentPath("room"))));
        _camera = world.Camera;
        _device = world.Device;
        _planes = world.Planes;
        _wrapper = world.PlaneWrapper;
        _box = &Platform::SceneObject::Create("SelectionBox").AddComponent<SelectionBox>();

        _manager = &Platform::SceneObject::Create("FiguresManager").AddComponent<FiguresManager>();
        _manager->SetSync(&_sync);
        _manager->SetLocalPlayerId(LOCAL);
        // The history takes the manager and the creator takes the history, which fixes this order.
        // `Construct` then gets plain pointers, and the fixture stays the owner.
        _history = std::make_unique<History::UndoRedoStack>(_manager, nullptr, true);
        _creator = std::make_unique<Figures::FigureCreator>(
            _storage, Figures::FigureContext{&_raycaster, &_sync, _history.get()});
        _manager->Construct(&_storage, _creator.get(), _history.get());
        // Subscribed before the tick below, so actions raised in that frame are recorded as well.
        _actionSubscription = _manager->OnAction.SubscribeScoped([this](FiguresActionType a) { _actions.push_back(a); });
        _host.Tick(FRAME);
    }
    ~ManagerFixture() override {
        TouchJoystick::Reset();
        // Shuts the host down while the storage, sink and history are still alive, since members
        // are destroyed only after this body.
        _host.Quit();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) _host.Tick(FRAME);
    }
    void RunUntilAPlane() {
        // Stops at the first detected plane and fails after 600 frames, ten simulated seconds.
        for (int i = 0; i < 600 && _planes->Planes().empty(); ++i) _host.Tick(FRAME);
        ASSERT_FALSE(_planes->Planes().empty());
    }
    // The camera straight above the floor at the origin, looking ahead and down.
    void LookAtFloor() { _device->SetPose({0, 1.2f, -1.0f}, {0, 0, 0.6f}); }

    // A figure placed directly (not through a panel), released, with the history emptied.
    Figures::PrimitiveActor& Place(const Vector3& point,
                                   Document::KelvoPrimitiveType type = Document::KelvoPrimitiveType::Cube) {
        // Releases what the local player holds and empties the whole history, so figures have to
        // be placed before the gestures whose records a test counts. `_actions` and `_sync.Calls`
        // are left as they are.
        auto& actor = _creator->CreateDefaultPrimitive(LOCAL, type, point);
        _storage.DeselectAll(LOCAL);
        _history->Clear();
        return actor;
    }
    Vector3 ScreenOf(const Figures::FigureActor& figure) const {
        // Aims at the centre of the bounds, not at the figure's origin. The z dropped below is a
        // depth, which a gesture point does not need. The result holds only until the camera or
        // the figure moves.
        Vector3 p = _camera->WorldToScreenPoint(Figures::FiguresStorage::WorldBounds(figure).Center);
        p.z = 0.0f;
        return p;
    }
    Vector3 ScreenOfWorld(const Vector3& world) const {
        Vector3 p = _camera->WorldToScreenPoint(world);
        p.z = 0.0f;
        return p;
    }
    SceneView View() const { return SceneView::Capture(_storage); }
    std::vector<FiguresActionType> TakeActions() { return std::exchange(_actions, {}); }

    // Declared first and so destroyed last, after the storage, the history and the creator.
    Platform::Host _host;
    Platform::Camera* _camera = nullptr;
    Platform::SimulatedDevice* _device = nullptr;
    Platform::ARPlaneManager* _planes = nullptr;
    ARPlaneManagerWrapper* _wrapper = nullptr;
    SelectionBox* _box = nullptr;
    FiguresManager* _manager = nullptr;
    RecordingSync _sync;
    DesignerFigureRaycaster _raycaster;
    Figures::FiguresStorage _storage;
    std::unique_ptr<History::UndoRedoStack> _history;
    // Declared after the storage and the history it points to, so it is destroyed before them.
    std::unique_ptr<Figures::FigureCreator> _creator;
    std::vector<FiguresActionType> _actions;
    // Declared last, so it ends before `_actions`, which its callback writes to.
    Platform::ScopedSubscription _actionSubscription;
};

}  // namespace Kelvo3D::Designer::Testing
