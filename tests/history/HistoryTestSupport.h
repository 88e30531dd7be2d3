#pragma once
// A headless host with the real figure storage, creator, materials and figures manager, the
// undo history under test wired into all of them, and a sync sink that records every send.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "designer/FiguresManager.h"
#include "document/KelvoSceneParser.h"
#include "figures/FigureCreator.h"
#include "figures/FigureMaterials.h"
#include "figures/FigureSync.h"
#include "figures/FiguresStorage.h"
#include "figures/MaterialResources.h"
#include "history/UndoRedoStack.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "tests/figures/FigureTestSupport.h"

namespace Kelvo3D::History::Testing {

using Platform::Quaternion;
using Platform::Vector3;

// Every send in order as a short line ("TransformFigure <id>"), plus the payloads tests look into.
class RecordingSync : public Figures::FigureSync {
public:
    struct TransformSend {
        std::string Id;
        Vector3 Position;
        Quaternion Rotation;
        Vector3 Scale;
    };
    std::vector<std::string> Calls;
    std::vector<TransformSend> Transforms;
    std::vector<std::vector<std::string>> Selections;
    std::vector<std::vector<std::string>> Deletions;
    std::vector<std::pair<std::string, Document::KelvoMaterialType>> Materials;
    std::vector<std::pair<std::string, std::vector<Vector3>>> MeshUpdates;
    std::vector<std::pair<std::string, float>> TorusUpdates;
    std::vector<std::vector<std::uint8_t>> CreatedPrimitives;
    std::vector<std::vector<std::uint8_t>> CreatedSketches;
    std::vector<std::optional<std::string>> Groups;
    // In a Team: what is sent then reaches the other players.
    bool Connected = false;

    void Reset() {
        const bool connected = Connected;
        *this = RecordingSync();
        Connected = connected;
    }
    bool IsConnected() const override { return Connected; }

    void DeselectAllFigures() override { Calls.push_back("DeselectAllFigures"); }
    void SelectFigures(const std::vector<std::string>& ids) override {
        Calls.push_back("SelectFigures");
        Selections.push_back(ids);
    }
    void TransformFigure(const std::string& id, const Vector3& position, const Quaternion& rotation,
                         const Vector3& scale) override {
        Calls.push_back("TransformFigure " + id);
        Transforms.push_back({id, position, rotation, scale});
    }
    void SetMaterial(const std::string& id, Document::KelvoMaterialType type) override {
        Calls.push_back("SetMaterial " + id);
        Materials.emplace_back(id, type);
    }
    void UpdateFigureMesh(const std::string& id, const std::vector<Vector3>& vertices, bool isLast) override {
        Calls.push_back("UpdateFigureMesh " + id + (isLast ? " last" : ""));
        MeshUpdates.emplace_back(id, vertices);
    }
    void UpdateTorusMesh(const std::string& id, float radius2, bool isLast) override {
        Calls.push_back("UpdateTorusMesh " + id + (isLast ? " last" : ""));
        TorusUpdates.emplace_back(id, radius2);
    }
    void CreatePrimitive(const std::vector<std::uint8_t>& container) override {
        Calls.push_back("CreatePrimitive");
        CreatedPrimitives.push_back(container);
    }
    void CreateSketch(const std::vector<std::uint8_t>& container) override {
        Calls.push_back("CreateSketch");
        CreatedSketches.push_back(container);
    }
    void DeleteFigures(const std::vector<std::string>& ids) override {
        Calls.push_back("DeleteFigures");
        Deletions.push_back(ids);
    }
    void GroupFigures(const std::optional<std::string>& groupId) override {
        Calls.push_back(groupId ? "GroupFigures " + *groupId : "GroupFigures none");
        Groups.push_back(groupId);
    }
};

// A flat three-vertex mesh record, enough for a sketch or a model.
template <typename Record>
Record FlatRecord(const std::string& id, const Vector3& position) {
    Record record;
    record.Id = id;
    record.MaterialType = Document::KelvoMaterialType::Color3;
    record.Selected = false;
    record.SelectedByPlayerId = Figures::NO_PLAYER;
    record.Transform.LocalPosition = {position.x, position.y, position.z};
    record.Transform.LocalScale = {1, 1, 1};
    record.Renderer.Mesh.Vertices = {0, 0, 0, 0.1f, 0, 0, 0, 0, 0.1f};
    record.Renderer.Mesh.Triangles = {{{0, 2, 1}}};
    return record;
}

class HistoryFixture : public ::testing::Test {
protected:
    HistoryFixture() {
        Platform::Log::SetConsoleEnabled(false);
        Figures::MaterialResources::RegisterBuiltIns();
        auto materials = Figures::FigureMaterials::Initialize();
        for (int frame = 0; frame < 10 && !materials.IsDone(); ++frame) HostInstance.Tick(1.0 / 60.0);
        EXPECT_TRUE(Figures::FigureMaterials::IsInitialized());

        auto& cameraObject = Platform::SceneObject::Create("Main Camera");
        Raycaster.CameraObject = &cameraObject.AddComponent<Platform::Camera>();
        Raycaster.CameraObject->IsMain = true;
        cameraObject.GetTransform().SetPosition({0.0f, 0.5f, -1.0f});

        Manager = &Platform::SceneObject::Create("Figures Manager").AddComponent<Designer::FiguresManager>();
        Manager->SetLocalPlayerId(LOCAL);
        Stack = std::make_unique<UndoRedoStack>(Manager, &Sync, true);
        Creator = std::make_unique<Figures::FigureCreator>(Storage,
                                                           Figures::FigureContext{&Raycaster, &Sync, Stack.get()});
        Manager->Construct(&Storage, Creator.get(), Stack.get());
    }
    // The manager clears its history when its scene goes: that must happen while the history
    // still exists.
    ~HistoryFixture() override { HostInstance.Quit(); }

    // A new default primitive at `point`, released as figures are between gestures, with its
    // creation recorded and then the history emptied so that tests start from their own edit.
    Figures::PrimitiveActor& Place(Document::KelvoPrimitiveType type, const Vector3& point) {
        Figures::PrimitiveActor& actor = Creator->CreateDefaultPrimitive(LOCAL, type, point);
        Storage.DeselectAll(LOCAL);
        Stack->Clear();
        Sync.Reset();
        return actor;
    }

    // What a gesture does around a move: snapshot, then the new pose.
    static void Move(Figures::FigureActor& figure, const Vector3& position, const Quaternion& rotation,
                     const Vector3& scale) {
        figure.CacheTransform();
        figure.SetTransform(position, rotation, scale);
    }

    static constexpr int LOCAL = 0;

    Platform::CapturingLogSink Log;
    Platform::Host HostInstance;
    Figures::Testing::ScriptedRaycaster Raycaster;
    RecordingSync Sync;
    Figures::FiguresStorage Storage;
    Designer::FiguresManager* Manager = nullptr;
    std::unique_ptr<UndoRedoStack> Stack;
    std::unique_ptr<Figures::FigureCreator> Creator;
};

}  // namespace Kelvo3D::History::Testing
