#pragma once
// The engine-like host: owns the scenes, the frame loop, the coroutine scheduler, resources and
// the clock. One host per thread is current at a time (the one constructed last); product code
// reaches it through the static facades (SceneObject::Create, SceneManager, Resources, Time).
//
// One frame, `Tick(dt)`: input hooks → OnStart/OnUpdate → coroutine continuations → OnLateUpdate
// → end-of-frame coroutines and hooks → deferred destruction. `dt` is real elapsed time; frame
// time advances by dt × time scale. Tests pass exact steps; the desktop app passes wall time.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/Preferences.h"
#include "platform/host/Resources.h"
#include "platform/host/Scene.h"
#include "platform/host/Screen.h"
#include "platform/tasks/FrameScheduler.h"

namespace Kelvo3D::Platform {

enum class LoadSceneMode { Single, Additive };

struct HostOptions {
    std::filesystem::path DataPath;         // empty: $KELVO_DATA_DIR or the build's data folder
    std::filesystem::path PreferencesPath;  // empty: Preferences::DefaultPath()
};

class Host {
public:
    using SceneBuilder = std::function<void(Scene&)>;
    using FrameHook = std::function<void()>;

    explicit Host(HostOptions options = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Throws std::logic_error when no host exists.
    static Host& Current();
    static Host* TryCurrent();

    void Tick(double realDeltaSeconds);
    void SetPaused(bool paused);
    // Raises OnApplicationQuit everywhere, then tears every scene down. Idempotent.
    void Quit();
    bool IsQuitting() const { return _quitting; }
    // The state a static facade keeps for this host (an event system's focus, a registry of
    // single instances, a seam's installed handler): made on first use, destroyed with the host
    // after its scenes are torn down, last made first. A new host — every test makes one —
    // starts with fresh state, so nothing leaks between runs. T must be default-constructible.
    template <typename T>
    T& State() {
        const std::size_t slot = HostStateSlot<T>();
        if (slot >= _states.size()) _states.resize(slot + 1);
        if (!_states[slot]) {
            _states[slot] = std::make_shared<T>();
            _stateOrder.push_back(slot);
        }
        return *static_cast<T*>(_states[slot].get());
    }

    // Clock.
    double Time() const { return _time; }
    double DeltaTime() const { return _deltaTime; }
    double RealtimeSinceStartup() const { return _realTime; }
    std::uint64_t FrameCount() const { return _frameCount; }
    double TimeScale() const { return _timeScale; }
    void SetTimeScale(double scale) { _timeScale = scale; }

    FrameScheduler& Scheduler() { return *_scheduler; }
    ScreenState& GetScreen() { return _screen; }
    Resources::Registry& GetResources() { return _resources; }
    // The user's preference store, opened on first use; saved when the application pauses
    // and when it quits.
    Preferences& GetPreferences();

    void AddInputHook(FrameHook hook) { _inputHooks.push_back(std::move(hook)); }
    void AddEndOfFrameHook(FrameHook hook) { _endOfFrameHooks.push_back(std::move(hook)); }

    // Scenes.
    void RegisterScene(std::string name, SceneBuilder builder);
    bool IsSceneRegistered(std::string_view name) const;
    Scene& LoadSceneNow(std::string_view name, LoadSceneMode mode);
    void UnloadSceneNow(Scene& scene);
    Scene* ActiveScene() const { return _activeScene; }
    bool SetActiveScene(Scene& scene);
    Scene* FindScene(std::string_view name) const;
    // Loaded scenes in load order, without the scene of objects kept across scene changes.
    std::vector<Scene*> LoadedScenes() const;
    Scene& DontDestroyOnLoadScene() { return *_keptScene; }

    // Components of type T on objects that are active in the hierarchy (or all, when asked),
    // in every loaded scene and among the objects kept across scene changes.
    template <typename T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> result;
        ForEachObject([&](SceneObject& object) {
            if (object.IsDestroying() || (!includeInactive && !object.ActiveInHierarchy())) return;
            for (T* component : object.GetComponents<T>()) result.push_back(component);
        });
        return result;
    }
    template <typename T>
    T* FindObjectOfType(bool includeInactive = false) const {
        auto all = FindObjectsOfType<T>(includeInactive);
        return all.empty() ? nullptr : all.front();
    }
    void ForEachObject(const std::function<void(SceneObject&)>& visit) const;

    // Where SceneObject::Create puts new objects.
    Scene& CreationScene();

private:
    using StatePtr = std::shared_ptr<void>;
    // One dense index per state type, the same for every host of the process.
    static std::size_t NextStateSlot();
    template <typename T>
    static std::size_t HostStateSlot() {
        static const std::size_t slot = NextStateSlot();
        return slot;
    }
    void DestroyStates();

    friend class SceneObject;
    friend class Lifecycle;
    friend class ConstructionScope;

    void ComponentAdded(Component& component);
    void ScheduleDestruction(SceneObject& object);
    void ScheduleDestruction(Component& component);
    void DestroyPending();
    void TearDownScene(Scene& scene);
    void ForEachComponent(const std::function<void(Component&)>& visit);
    static void Guarded(Component& component, const char* hook, const std::function<void()>& call);

    std::unique_ptr<FrameScheduler> _scheduler;
    Host* _previous = nullptr;
    FrameScheduler* _previousScheduler = nullptr;
    ScreenState _screen;
    Resources::Registry _resources;
    std::filesystem::path _preferencesPath;
    std::unique_ptr<Preferences> _preferences;

    std::vector<std::pair<std::string, SceneBuilder>> _sceneBuilders;
    std::vector<std::unique_ptr<Scene>> _scenes;
    std::unique_ptr<Scene> _keptScene;
    Scene* _activeScene = nullptr;
    Scene* _buildingScene = nullptr;

    std::vector<Ref<Component>> _components;  // creation order: the update order
    int _constructionDepth = 0;
    std::vector<Ref<Component>> _pendingCreation;
    std::vector<Ref<SceneObject>> _pendingObjectDestruction;
    std::vector<Ref<Component>> _pendingComponentDestruction;

    std::vector<FrameHook> _inputHooks;
    std::vector<FrameHook> _endOfFrameHooks;

    double _time = 0.0;
    double _deltaTime = 0.0;
    double _realTime = 0.0;
    double _timeScale = 1.0;
    std::uint64_t _frameCount = 0;
    bool _quitting = false;
    bool _tornDown = false;
    std::vector<StatePtr> _states;
    std::vector<std::size_t> _stateOrder;  // creation order of the slots in use
};

// Defers OnCreate/OnEnable of everything added while it lives until the outermost scope ends,
// so that builders can wire references between objects before any hook sees them.
class ConstructionScope {
public:
    explicit ConstructionScope(Host& host);
    ~ConstructionScope();
    ConstructionScope(const ConstructionScope&) = delete;
    ConstructionScope& operator=(const ConstructionScope&) = delete;

private:
    Host& _host;
};

}  // namespace Kelvo3D::Platform
