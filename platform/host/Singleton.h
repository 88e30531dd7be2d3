#pragma once
// Single-instance scene components and stored asset objects.
//
// `Singleton<T>::Instance()` finds the one live, active T in the loaded scenes, or makes one
// on an object of its own that survives scene changes. Once the application quits, or the
// instance's object is destroyed (for types that keep the base's destruction handler), every
// later request logs a warning and yields null for the rest of the run: a late caller during
// shut-down must not bring a service back to life.
//
// T names itself for the log and the object name: `static constexpr std::string_view
// TYPE_FULL_NAME = "Kelvo3D.Scenes.Designer.Manager.FiguresManager";`.
//
// The per-type state lives as long as the current host (one host is one run).

#include <memory>
#include <mutex>
#include <string>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/Ref.h"
#include "platform/host/Resources.h"
#include "platform/host/SceneObject.h"

namespace Kelvo3D::Platform {

template <typename T>
class Singleton : public Platform::Component {
public:
    static T* Instance() {
        State& state = CurrentState();
        if (state.ShuttingDown) {
            Platform::Log::Warning("[Singleton] Instance '" + std::string(T::TYPE_FULL_NAME) +
                                   "' already destroyed. Returning null.");
            return nullptr;
        }
        std::lock_guard lock(state.Lock);
        if (!state.Instance || state.Instance->Object().IsDestroying()) {
            state.Instance = Platform::Host::Current().FindObjectOfType<T>();
            if (!state.Instance) {
                auto& object = Platform::SceneObject::Create(std::string(T::TYPE_FULL_NAME) + " (Singleton)");
                state.Instance = &object.AddComponent<T>();
                Platform::SceneObject::DontDestroyOnLoad(object);
            }
        }
        return state.Instance.Get();
    }

protected:
    void OnApplicationQuit() override { CurrentState().ShuttingDown = true; }
    // Derived types that override this without calling it keep their instance lookups alive
    // when their object is destroyed with its scene.
    void OnDestroy() override { CurrentState().ShuttingDown = true; }

private:
    struct State {
        bool ShuttingDown = false;
        std::mutex Lock;
        Platform::Ref<T> Instance;
    };

    static State& CurrentState() { return Platform::Host::Current().State<State>(); }
};

template <typename T>
class SingletonAsset : public Platform::Asset {
public:
    static std::shared_ptr<T> Instance() {
        State& state = CurrentState();
        if (!state.Instance) {
            auto all = Platform::Resources::LoadAll<T>("");
            state.Instance = all.empty() ? nullptr : all.front();
        }
        return state.Instance;
    }

private:
    struct State {
        std::shared_ptr<T> Instance;
    };

    static State& CurrentState() { return Platform::Host::Current().State<State>(); }
};

}  // namespace Kelvo3D::Platform
