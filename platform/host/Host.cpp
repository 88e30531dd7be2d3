/*
 * Runs the frame loop and owns what lives in it: scenes, per-host states, preferences and a frame
 * scheduler. Constructing a host makes it current on its thread; destroying it tears everything
 * down and restores the one before. Tick advances the clocks, runs hooks, component passes and
 * continuations in a fixed order, and frees what was scheduled for destruction last. Components
 * are reached through refs that test false once their target is gone, so each walk looks the
 * target up anew. Building a scene holds creation hooks back until the outermost ConstructionScope
 * closes.
 */
#include "platform/host/Host.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "platform/host/Lifecycle.h"
#include "platform/host/Log.h"

#ifndef KELVO_DEFAULT_DATA_DIR
#define KELVO_DEFAULT_DATA_DIR "data"
#endif

namespace Kelvo3D::Platform {
namespace {

// One pointer per thread; hosts on the same thread chain through _previous, so they must be
// destroyed in reverse order of construction.
thread_local Host* t_currentHost = nullptr;

template <typename T>
void Compact(std::vector<Ref<T>>& refs) {
    std::erase_if(refs, [](const Ref<T>& ref) { return !ref; });
}

}  // namespace

Host::Host(HostOptions options)
    : _scheduler(std::make_unique<FrameScheduler>()),
      _previous(t_currentHost),
      _keptScene(std::make_unique<Scene>("DontDestroyOnLoad")) {
    // _previous took the old value in the initializer list, before this line overwrites it.
    t_currentHost = this;
    // Current for the host's whole life, so that tasks started between frames can await too.
    _previousScheduler = FrameScheduler::Current();
    FrameScheduler::SetCurrent(_scheduler.get());
    _resources.DataPath = !options.DataPath.empty() ? options.DataPath : std::filesystem::path(KELVO_DEFAULT_DATA_DIR);
    _preferencesPath = options.PreferencesPath;
    // Set by hand here and for the scene below, as neither passes through LoadSceneNow, which
    // marks the others.
    _keptScene->_loaded = true;
    // Like an engine opened on nothing: one empty scene, so objects always have a home.
    _scenes.push_back(std::make_unique<Scene>("Untitled"));
    _scenes.back()->_loaded = true;
    _activeScene = _scenes.back().get();
}

// Quit comes first, so that teardown hooks still find this host current and its states alive; only
// then do the states go and the previous host return.
Host::~Host() {
    Quit();
    DestroyStates();
    FrameScheduler::SetCurrent(_previousScheduler);
    t_currentHost = _previous;
}

std::size_t Host::NextStateSlot() {
    // One counter serves all hosts, and it is atomic because they may live on different threads.
    static std::atomic<std::size_t> next{0};
    return next.fetch_add(1);
}

void Host::DestroyStates() {
    // A state's destructor may still reach a facade of this host; it finds the others intact
    // and, at worst, makes a fresh one that goes with the next pass.
    while (!_stateOrder.empty()) {
        const std::size_t slot = _stateOrder.back();
        _stateOrder.pop_back();
        // Taken out of the table before it is destroyed, so a lookup from its own destructor meets
        // an empty slot, not a half-destroyed state.
        StatePtr state = std::move(_states[slot]);
        state.reset();
    }
    _states.clear();
}

Host& Host::Current() {
    if (!t_currentHost)
        throw std::logic_error("Host::Current(): no host on this thread; construct a Platform::Host before using scene objects");
    return *t_currentHost;
}

Host* Host::TryCurrent() { return t_currentHost; }

void Host::Tick(double realDeltaSeconds) {
    if (_tornDown) return;
    ScopedCurrentScheduler current(*_scheduler);
    _frameCount += 1;
    _realTime += realDeltaSeconds;
    // With a time scale of 0.5, a real step of 0.02 s adds 0.01 s to _time but the full 0.02 s to
    // _realTime.
    _deltaTime = realDeltaSeconds * _timeScale;
    _time += _deltaTime;
    const double wallClock =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    _scheduler->BeginFrame(FrameTime{_time, _realTime, wallClock, _frameCount, _deltaTime});

    for (std::size_t i = 0; i < _inputHooks.size(); ++i) _inputHooks[i]();

    // Components added during this frame join the loop next frame: iterate a fixed prefix.
    const std::size_t count = _components.size();
    // A pass of its own, so every OnStart due this frame comes before the first OnUpdate.
    for (std::size_t i = 0; i < count; ++i)
        if (Component* c = _components[i].Get()) Guarded(*c, "OnStart", [c] { Lifecycle::Start(*c); });
    for (std::size_t i = 0; i < count; ++i)
        if (Component* c = _components[i].Get()) Guarded(*c, "OnUpdate", [c] { Lifecycle::Update(*c); });

    // Between the two passes, so OnLateUpdate sees what resumed tasks have changed.
    _scheduler->RunContinuations();

    for (std::size_t i = 0; i < count; ++i)
        if (Component* c = _components[i].Get()) Guarded(*c, "OnLateUpdate", [c] { Lifecycle::LateUpdate(*c); });

    _scheduler->RunEndOfFrame();
    for (std::size_t i = 0; i < _endOfFrameHooks.size(); ++i) _endOfFrameHooks[i]();

    // Last, so that objects destroyed during the frame keep their memory through the end-of-frame
    // hooks.
    DestroyPending();
}

Preferences& Host::GetPreferences() {
    // Made on first use; SetPaused and Quit save only when something has asked for preferences.
    if (!_preferences)
        _preferences = std::make_unique<Preferences>(_preferencesPath.empty() ? Preferences::DefaultPath()
                                                                              : _preferencesPath);
    return *_preferences;
}

void Host::SetPaused(bool paused) {
    ScopedCurrentScheduler current(*_scheduler);
    ForEachComponent([paused](Component& c) { Guarded(c, "OnApplicationPause", [&] { Lifecycle::Pause(c, paused); }); });
    // After the handlers, which may still write preferences.
    if (paused && _preferences) _preferences->Save();
}

void Host::Quit() {
    // The destructor calls Quit again after an explicit one, and that second call ends here.
    if (_tornDown) return;
    ScopedCurrentScheduler current(*_scheduler);
    if (!_quitting) {
        _quitting = true;
        ForEachComponent([](Component& c) { Guarded(c, "OnApplicationQuit", [&] { Lifecycle::Quit(c); }); });
    }
    // Set before anything is taken apart, so a Tick from a teardown hook does nothing.
    _tornDown = true;
    // Suspended coroutines unwind first, while every object they may still hold a pointer to lives.
    _scheduler->Shutdown();
    while (!_scenes.empty()) {
        TearDownScene(*_scenes.back());
        _scenes.pop_back();
    }
    TearDownScene(*_keptScene);
    _activeScene = nullptr;
    _components.clear();
    // Saved once more at the end, to keep what was written during teardown.
    if (_preferences) _preferences->Save();
}

void Host::RegisterScene(std::string name, SceneBuilder builder) {
    // Registering a known name replaces its builder, so names stay unique in the list.
    auto it = std::find_if(_sceneBuilders.begin(), _sceneBuilders.end(), [&](const auto& e) { return e.first == name; });
    if (it != _sceneBuilders.end())
        it->second = std::move(builder);
    else
        _sceneBuilders.emplace_back(std::move(name), std::move(builder));
}

bool Host::IsSceneRegistered(std::string_view name) const {
    return std::any_of(_sceneBuilders.begin(), _sceneBuilders.end(), [&](const auto& e) { return e.first == name; });
}

Scene& Host::LoadSceneNow(std::string_view name, LoadSceneMode mode) {
    // Looked up before anything is unloaded: an unknown name throws and leaves the loaded scenes
    // as they were.
    auto builder = std::find_if(_sceneBuilders.begin(), _sceneBuilders.end(), [&](const auto& e) { return e.first == name; });
    if (builder == _sceneBuilders.end())
        throw std::runtime_error("scene '" + std::string(name) + "' is not in the host's scene registry");

    if (mode == LoadSceneMode::Single) {
        while (!_scenes.empty()) UnloadSceneNow(*_scenes.back());
    }
    _scenes.push_back(std::make_unique<Scene>(std::string(name)));
    Scene& scene = *_scenes.back();
    // A builder may load another scene; the saved pointer lets the outer build go on in its own
    // scene afterwards.
    Scene* previousBuilding = _buildingScene;
    _buildingScene = &scene;
    try {
        // Closes at the end of the try block, while _buildingScene is still set, so objects made
        // by the OnCreate hooks it delivers land in this scene too.
        ConstructionScope scope(*this);
        builder->second(scene);
    } catch (...) {
        _buildingScene = previousBuilding;
        UnloadSceneNow(scene);
        throw;
    }
    _buildingScene = previousBuilding;
    scene._loaded = true;
    if (mode == LoadSceneMode::Single || !_activeScene) _activeScene = &scene;
    return scene;
}

void Host::UnloadSceneNow(Scene& scene) {
    auto it = std::find_if(_scenes.begin(), _scenes.end(), [&](const auto& s) { return s.get() == &scene; });
    if (it == _scenes.end()) throw std::runtime_error("scene '" + scene.Name() + "' is not loaded");
    // Off the list and no longer active before teardown starts, so hooks that run during it cannot
    // find the scene by name.
    std::unique_ptr<Scene> owned = std::move(*it);
    _scenes.erase(it);
    if (_activeScene == owned.get()) _activeScene = _scenes.empty() ? nullptr : _scenes.front().get();
    TearDownScene(*owned);
}

bool Host::SetActiveScene(Scene& scene) {
    // A scene still being built is not loaded yet, so it is refused as well.
    if (!scene._loaded || &scene == _keptScene.get()) return false;
    _activeScene = &scene;
    return true;
}

Scene* Host::FindScene(std::string_view name) const {
    for (const auto& scene : _scenes)
        if (scene->Name() == name) return scene.get();
    return nullptr;
}

std::vector<Scene*> Host::LoadedScenes() const {
    std::vector<Scene*> scenes;
    for (const auto& scene : _scenes)
        if (scene->_loaded) scenes.push_back(scene.get());
    return scenes;
}

Scene& Host::CreationScene() {
    // The scene under construction wins over the active one, so an additive build does not fill
    // the wrong scene.
    if (_buildingScene) return *_buildingScene;
    if (!_activeScene)
        throw std::logic_error("SceneObject::Create(): the host has no active scene; load a scene first");
    return *_activeScene;
}

void Host::ForEachObject(const std::function<void(SceneObject&)>& visit) const {
    // Held in a std::function so that the lambda can call itself; a parent is visited before its
    // children.
    std::function<void(SceneObject&)> walk = [&](SceneObject& object) {
        visit(object);
        for (std::size_t i = 0; i < object.ChildCount(); ++i) walk(object.Child(i));
    };
    for (const auto& scene : _scenes)
        for (SceneObject* root : scene->RootObjects()) walk(*root);
    for (SceneObject* root : _keptScene->RootObjects()) walk(*root);
}

void Host::ComponentAdded(Component& component) {
    _components.emplace_back(&component);
    // Inside a scope OnCreate waits, so that it runs when the whole tree is built; the component
    // is listed for the loop either way.
    if (_constructionDepth > 0) {
        _pendingCreation.emplace_back(&component);
        return;
    }
    Lifecycle::Create(component);
}

void Host::ScheduleDestruction(SceneObject& object) {
    if (object.IsDestroying()) return;
    // The destroying state starts at once, while the memory waits for DestroyPending; the check
    // above keeps an object from being queued twice.
    Lifecycle::BeginDestroy(object);
    _pendingObjectDestruction.emplace_back(&object);
}

void Host::ScheduleDestruction(Component& component) {
    if (component._destroying) return;
    Lifecycle::BeginDestroy(component);
    _pendingComponentDestruction.emplace_back(&component);
}

void Host::DestroyPending() {
    // Destruction hooks may destroy more; loop until nothing is left.
    while (!_pendingComponentDestruction.empty() || !_pendingObjectDestruction.empty()) {
        // Worked on as a local list, since hooks may queue more into the member while this one is
        // walked; the outer loop picks those up.
        auto components = std::move(_pendingComponentDestruction);
        _pendingComponentDestruction.clear();
        for (auto& ref : components) {
            Component* component = ref.Get();
            if (!component) continue;
            auto& list = component->_object->_components;
            // Erasing the entry from the object's own list is what releases the component.
            std::erase_if(list, [component](const auto& c) { return c.get() == component; });
        }
        auto objects = std::move(_pendingObjectDestruction);
        _pendingObjectDestruction.clear();
        for (auto& ref : objects) {
            // An object whose ancestor went first is already gone: its ref tests false.
            if (SceneObject* object = ref.Get()) auto owned = object->DetachFromOwner();
        }
    }
    Compact(_components);
}

void Host::TearDownScene(Scene& scene) {
    scene._loaded = false;
    // Takes the last root afresh on each pass, as the hooks of one root may add or remove others.
    while (!scene._roots.Empty()) {
        SceneObject& root = *scene._roots.Items().back();
        Lifecycle::BeginDestroy(root);
        auto owned = scene.RemoveRoot(root);
    }
    Compact(_components);
}

void Host::ForEachComponent(const std::function<void(Component&)>& visit) {
    // Fixed up front: components added by a handler are not visited in this round.
    const std::size_t count = _components.size();
    for (std::size_t i = 0; i < count; ++i)
        if (Component* c = _components[i].Get()) visit(*c);
}

ConstructionScope::ConstructionScope(Host& host) : _host(host) { _host._constructionDepth += 1; }

ConstructionScope::~ConstructionScope() {
    // A scope nested in another takes the depth from 2 back to 1 and returns here; the outermost
    // reaches 0 and delivers for both.
    if (--_host._constructionDepth > 0) return;
    // Everything is built: first every OnCreate, then bring enabled states up to date.
    auto pending = std::move(_host._pendingCreation);
    // The depth is 0 by now, so components added by the hooks below are created at once and do not
    // enter this list.
    _host._pendingCreation.clear();
    for (auto& ref : pending)
        if (Component* c = ref.Get()) Host::Guarded(*c, "OnCreate", [c] { Lifecycle::Create(*c, false); });
    for (auto& ref : pending)
        if (Component* c = ref.Get()) Host::Guarded(*c, "OnEnable", [c] { Lifecycle::RefreshEnabled(*c); });
}

void Host::Guarded(Component& component, const char* hook, const std::function<void()>& call) {
    // A failing hook is a bug in that component, not a reason to stop the frame for everyone.
    try {
        call();
    } catch (const std::exception& e) {
        Log::Error(std::string(hook) + " of a component on '" + component.Object().Name() + "' failed: " + e.what());
    }
}

}  // namespace Kelvo3D::Platform
