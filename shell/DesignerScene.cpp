#include "shell/DesignerScene.h"

#include <algorithm>
#include <cmath>

#include "collab/sync/CollabClient.h"
#include "designer/Gestures.h"
#include "designer/PreviewRenderer.h"
#include "designer/RotationGizmo.h"
#include "designer/SelectionBox.h"
#include "designer/SimulatedArWorld.h"
#include "history/UndoRedoStack.h"
#include "platform/ar/ARPlaneManager.h"
#include "platform/ar/Environment.h"
#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "shell/scenes/AppScenes.h"
#include "shell/scenes/SceneInitializers.h"
#include "ui/designer_window/DesignerWindow.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::Shell {

namespace {

std::string& EnvironmentName() {
    static std::string name = "room";
    return name;
}

// A detected surface reads as a light film with a grid of dots, 10 cm apart (plane uvs are in
// metres), so it shows where the tracker found a surface without hiding what lies under it.
std::shared_ptr<Platform::Texture> PlaneDotsTexture() {
    constexpr int SIZE = 64;
    std::vector<std::uint8_t> rgba(SIZE * SIZE * 4);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            const float dx = static_cast<float>(x) - SIZE / 2.0f + 0.5f;
            const float dy = static_cast<float>(y) - SIZE / 2.0f + 0.5f;
            const float distance = std::sqrt(dx * dx + dy * dy);
            const float dot = std::clamp(5.0f - distance, 0.0f, 1.0f);
            const auto alpha = static_cast<std::uint8_t>(70.0f + 185.0f * dot);
            std::uint8_t* pixel = &rgba[static_cast<std::size_t>((y * SIZE + x) * 4)];
            pixel[0] = pixel[1] = pixel[2] = 255;
            pixel[3] = alpha;
        }
    return std::make_shared<Platform::Texture>(SIZE, SIZE, std::move(rgba), "ar plane dots");
}

std::shared_ptr<Platform::Material> PlaneTemplate() {
    auto material = std::make_shared<Platform::Material>();
    material->Name = "ar plane";
    material->Shader = Platform::ShaderKind::Unlit;
    material->Mode = Platform::RenderingMode::Fade;
    material->Color = {1.0f, 1.0f, 1.0f, 0.55f};
    material->MainTexture = PlaneDotsTexture();
    material->Tiling = {10.0f, 10.0f};
    return material;
}

}  // namespace

DesignerSceneState::DesignerSceneState() = default;
DesignerSceneState::~DesignerSceneState() = default;

void DesignerSceneState::Construct(Designer::FiguresManager& manager, bool useUndo) {
    // In a Team the sync client is the sink before anything takes it: the history and every
    // figure keep the sink they were made with.
    auto* collab = Platform::Host::Current().FindObjectOfType<Collab::CollabClient>(true);
    if (collab && collab->IsInitialized()) {
        manager.SetSync(collab);
        manager.SetLocalPlayerId(collab->PlayerId());
    }
    // The order of the initialiser: history, storage, creator, then the manager gets all three.
    _undo = std::make_unique<History::UndoRedoStack>(&manager, &manager.Sync(), useUndo);
    _storage = std::make_unique<Figures::FiguresStorage>();
    _creator = std::make_unique<Figures::FigureCreator>(
        *_storage, Figures::FigureContext{&_raycaster, &manager.Sync(), _undo.get()});
    manager.Construct(_storage.get(), _creator.get(), _undo.get());
    _manager = &manager;
    if (collab && collab->IsInitialized()) {
        collab->Construct(_storage.get(), _creator.get());
        _collab = collab;
        // A rejoin may come back under another actor number; the manager's selections follow it.
        _reconnect = collab->OnRoomReconnect.SubscribeScoped([this](bool success) {
            auto* client = _collab.Get();
            auto* figuresManager = _manager.Get();
            if (success && client && figuresManager) figuresManager->SetLocalPlayerId(client->PlayerId());
        });
    }
}

void DesignerSceneState::OnDestroy() {
    _reconnect = {};
    if (auto* collab = _collab.Get()) collab->Construct(nullptr, nullptr);
    if (auto* manager = _manager.Get()) manager->Construct(nullptr, nullptr, nullptr);
}

void SetDesignerEnvironment(std::string name) { EnvironmentName() = std::move(name); }
const std::string& DesignerEnvironment() { return EnvironmentName(); }

namespace {

// The simulated AR world, the gesture source, the gizmo, the figures manager and the window: what
// the Designer and the viewer's designer both show.
Designer::FiguresManager& BuildDesignerWorld() {
        using namespace Platform;
        std::shared_ptr<const Environment> environment;
        try {
            environment = std::make_shared<Environment>(LoadEnvironment(EnvironmentPath(EnvironmentName())));
        } catch (const std::exception& e) {
            Log::Error(std::string("designer: ") + e.what());
        }

        Designer::SimulatedArWorld::Build(environment).Planes->SetPlaneTemplateMaterial(PlaneTemplate());

        if (environment) BuildEnvironmentScene(*environment);

        // The gesture source and the gizmo live with the scene; the manager finds them there.
        auto& gestures = SceneObject::Create("Gestures").AddComponent<Designer::Gestures>();
        SceneObject::Create("RotationGizmo").AddComponent<Designer::RotationGizmo>().SetGestures(&gestures);

        // The designer's screen canvas; the box selection draws its rectangle there.
        auto& canvas = SceneObject::Create("DesignerCanvas");
        canvas.AddComponent<Canvas>();
        canvas.AddComponent<RectTransform>();
        auto& box = SceneObject::Create("SelectionBox", &canvas);
        box.AddComponent<RectTransform>().StretchToParent();
        box.AddComponent<Designer::SelectionBox>();

        auto& manager = SceneObject::Create("FiguresManager").AddComponent<Designer::FiguresManager>();
        // Stands in every Designer scene; outside a Team it finds no connection and stays inert.
        SceneObject::Create("CollabClient").AddComponent<Collab::CollabClient>();
        // Previews look down on the figures from the front left, so a box reads as a solid.
        auto& preview = SceneObject::Create("PreviewRenderer");
        preview.GetTransform().SetEulerAngles({30.0f, 35.0f, 0.0f});
        preview.AddComponent<Designer::PreviewRenderer>();
        // The window goes with the scene; the controllers made when a document opens find it.
        UI::UiManager::Get<UI::DesignerWindow>();
        return manager;
}

}  // namespace

void RegisterDesignerSceneContent() {
    Shell::AddSceneContent(AppServices::SceneType::Designer, [](Platform::Scene&, Platform::Component& initialiser) {
        Designer::FiguresManager& manager = BuildDesignerWorld();
        auto& designerInit = static_cast<Shell::DesignerInit&>(initialiser);
        designerInit.SetFiguresManager(&manager);
        designerInit.Object().AddComponent<DesignerSceneState>();
    });
    Shell::AddSceneContent(AppServices::SceneType::ViewerDesigner, [](Platform::Scene&, Platform::Component& initialiser) {
        BuildDesignerWorld();
        initialiser.Object().AddComponent<DesignerSceneState>();
    });
}

}  // namespace Kelvo3D::Shell
