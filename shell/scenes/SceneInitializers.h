#pragma once
// The initialiser components that stand in each scene and run that scene's start-up steps
// (appservices/StartupSteps.h) when it starts.

#include <optional>

#include "appservices/ScenesManager.h"
#include "document/KelvoScene.h"
#include "platform/host/Component.h"
#include "platform/host/Ref.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::Designer {
class FiguresManager;
}

namespace Kelvo3D::Shell {

// Main scene: shows the loading window, then runs the start-up sequence on its first frame.
class MainInit : public Platform::Component {
public:
    enum class StartupState { NotStarted, Running, Completed, Failed };
    StartupState State() const { return _state; }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    static Platform::Task<void> RunStartup(Platform::Ref<MainInit> self);
    StartupState _state = StartupState::NotStarted;
};

// Designer scene: a root object named "DesignerInit" carries it.
class DesignerInit : public AppServices::DesignerSceneInitializer {
public:
    // The scene's figures manager, set by the scene's builder.
    void SetFiguresManager(Designer::FiguresManager* figuresManager);
    void InitKelvoScene(const std::optional<Document::KelvoScene>& kelvoScene) override;

protected:
    void OnCreate() override;
    void OnApplicationPause(bool paused) override;

private:
    Platform::Ref<Designer::FiguresManager> _figuresManager;
};

// Marks the onboarding scene; nothing more.
class OnboardingInit : public Platform::Component {};

// Runs its steps on its first frame: the scene's content, made after this component, wires the
// connection panel first.
class ViewerMenuInit : public Platform::Component {
public:
    void SetCollaborationConnectionPanel(Platform::Component* panel) { _collaborationConnectionPanel = panel; }

protected:
    void OnStart() override;

private:
    Platform::Ref<Platform::Component> _collaborationConnectionPanel;
};

// Runs its steps on its first frame, once the scene's content (the world, the figures manager) is there.
class ViewerDesignerInit : public Platform::Component {
protected:
    void OnStart() override;
};

}  // namespace Kelvo3D::Shell
