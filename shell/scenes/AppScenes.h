#pragma once
// The host's scene registry for the application: the five scenes, each holding its initialiser,
// plus whatever content the subsystems add to a scene (their objects, wired references).

#include <functional>

#include "appservices/SceneType.h"
#include "platform/host/Host.h"

namespace Kelvo3D::Shell {

class DesignerInit;

struct SceneContent {
    // Adds objects to the scene being built. For the designer scene it receives the
    // "DesignerInit" component so it can wire the figures manager.
    using Builder = std::function<void(Platform::Scene&, Platform::Component& initialiser)>;
};

// Registers the five scenes and the shell's window resources with `host`.
void RegisterAppScenes(Platform::Host& host);
// Content added to every later load of `sceneType` by the current host, after its initialiser
// object exists.
void AddSceneContent(AppServices::SceneType sceneType, SceneContent::Builder builder);

}  // namespace Kelvo3D::Shell
