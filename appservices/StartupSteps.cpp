/*
 * Keeps, per host, one list of named steps for each start-up place and runs them in the order
 * added. Add fills the lists and has to come before the place is run. RunMain walks the main
 * places in enum order, awaiting each step, while Run handles a single scene place synchronously
 * and passes one StartupContext through its steps. A step that throws ends the walk it is in.
 */
#include "appservices/StartupSteps.h"

#include <array>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/Log.h"

namespace Kelvo3D::AppServices {
namespace {

// Sizes the array from the last enumerator: Controllers is 3, so there are 4 lists. A place added
// after it must be named here instead, or its index would run past the array; the same goes for
// ViewerDesigner below.
constexpr std::size_t MAIN_PLACES = static_cast<std::size_t>(MainPlace::Controllers) + 1;
constexpr std::size_t SCENE_PLACES = static_cast<std::size_t>(ScenePlace::ViewerDesigner) + 1;

template <typename Step>
struct Named {
    std::string Name;
    Step Run;
};

struct Registry {
    std::array<std::vector<Named<StartupSteps::AsyncStep>>, MAIN_PLACES> Main;
    std::array<std::vector<Named<StartupSteps::Step>>, SCENE_PLACES> Scene;
};

Registry& Steps() { return Platform::Host::Current().State<Registry>(); }

template <typename List>
std::vector<std::string> NamesOf(const List& steps) {
    std::vector<std::string> names;
    names.reserve(steps.size());
    for (const auto& step : steps) names.push_back(step.Name);
    return names;
}

}  // namespace

// Names are not checked for duplicates: adding the same step twice runs it twice.
void StartupSteps::Add(MainPlace place, std::string name, AsyncStep step) {
    Steps().Main[static_cast<std::size_t>(place)].push_back({std::move(name), std::move(step)});
}

void StartupSteps::Add(ScenePlace place, std::string name, Step step) {
    Steps().Scene[static_cast<std::size_t>(place)].push_back({std::move(name), std::move(step)});
}

void StartupSteps::Clear() { Steps() = Registry{}; }

Platform::Task<void> StartupSteps::RunMain() {
    for (std::size_t place = 0; place < MAIN_PLACES; ++place) {
        // A copy: a step may add steps to a later place without invalidating this walk.
        const auto steps = Steps().Main[place];
        if (steps.empty())
            Platform::Log::Info("start-up: " + std::string(PlaceName(static_cast<MainPlace>(place))) +
                                " (not built yet)");
        // The local copy also keeps each callable, and whatever it captured, alive while its task
        // is suspended, even if Clear empties the registry meanwhile.
        for (const auto& step : steps) co_await step.Run();
    }
}

void StartupSteps::Run(ScenePlace place, StartupContext& context) {
    // Copied for the same reason as in RunMain; a step added to this place during the walk first
    // runs the next time.
    const auto steps = Steps().Scene[static_cast<std::size_t>(place)];
    for (const auto& step : steps) step.Run(context);
}

void StartupSteps::Run(ScenePlace place) {
    // Steps get null pointers and UseUndo true here, in a context that ends with this call, so
    // they must not keep a reference to it.
    StartupContext context;
    Run(place, context);
}

std::vector<std::string> StartupSteps::Names(MainPlace place) {
    return NamesOf(Steps().Main[static_cast<std::size_t>(place)]);
}

std::vector<std::string> StartupSteps::Names(ScenePlace place) {
    return NamesOf(Steps().Scene[static_cast<std::size_t>(place)]);
}

std::string_view StartupSteps::PlaceName(MainPlace place) {
    switch (place) {
        case MainPlace::Backend: return "cloud services";
        case MainPlace::Materials: return "material catalogue";
        case MainPlace::Analytics: return "analytics";
        case MainPlace::Controllers: return "dashboard, user menu, authentication and collaboration controllers";
    }
    // Reached only by a value cast from outside the enumerators.
    return "unknown place";
}

std::string_view StartupSteps::PlaceName(ScenePlace place) {
    switch (place) {
        case ScenePlace::MainClosing: return "main scene closing";
        case ScenePlace::DesignerFigures: return "designer figures";
        case ScenePlace::DesignerControllers: return "designer controllers";
        case ScenePlace::DesignerDocument: return "designer document";
        case ScenePlace::TeamJoin: return "team join";
        case ScenePlace::DesignerPause: return "designer pause";
        case ScenePlace::ViewerMenu: return "viewer menu";
        case ScenePlace::ViewerDesigner: return "viewer designer";
    }
    return "unknown place";
}

}  // namespace Kelvo3D::AppServices
