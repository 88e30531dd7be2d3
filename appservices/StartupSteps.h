#pragma once
// The start-up of each host scene as steps that the subsystems register for their place: the
// material catalogue, the cloud, analytics, the controllers, a Team join, the viewer. The
// composition root adds every step once per host; the scene initialisers run the places in the
// order below, and the steps of one place in the order they were added. A new subsystem plugs
// in by adding a step, never by editing this list of places or another subsystem's step.
//
// Not a scheduler: nothing here waits on anything but the steps themselves, and a place without
// a step is passed with a log line. Frame thread only; the steps belong to the current host.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "document/KelvoScene.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::Designer {
class FiguresManager;
}
namespace Kelvo3D::Platform {
class Component;
}

namespace Kelvo3D::AppServices {

// The main scene's start-up after the device identifier, in this order, each step awaited
// before the next; the first failure ends the sequence and reaches the caller.
enum class MainPlace { Backend, Materials, Analytics, Controllers };

// Places run at once, each when its moment comes.
enum class ScenePlace {
    MainClosing,          // the main scene's initialiser goes (the sign-in listeners are removed)
    DesignerFigures,      // a fresh figure storage, creator and history for the figures manager
    DesignerControllers,  // the Designer's controllers over its panels
    DesignerDocument,     // the document the scene opens with, or none, goes to the figures manager
    TeamJoin,             // in a Team: the room's players and scene are asked for
    DesignerPause,        // the application pauses with the Designer open
    ViewerMenu,           // the viewer's menu opens (the catalogue, its controller)
    ViewerDesigner,       // the viewer's designer opens: the figures arrive from the room
};

// What a step of a scene place works on; each place fills what it has.
struct StartupContext {
    Designer::FiguresManager* FiguresManager = nullptr;          // the Designer places
    const std::optional<Document::KelvoScene>* Scene = nullptr;  // DesignerDocument
    bool UseUndo = true;                                         // DesignerFigures
    Platform::Component* CollaborationConnectionPanel = nullptr; // ViewerMenu
};

class StartupSteps {
public:
    using AsyncStep = std::function<Platform::Task<void>()>;
    using Step = std::function<void(StartupContext&)>;

    static void Add(MainPlace place, std::string name, AsyncStep step);
    static void Add(ScenePlace place, std::string name, Step step);
    // Every step of the current host gone: tests start from nothing.
    static void Clear();

    static Platform::Task<void> RunMain();
    static void Run(ScenePlace place, StartupContext& context);
    static void Run(ScenePlace place);

    // The names added for a place, in running order.
    static std::vector<std::string> Names(MainPlace place);
    static std::vector<std::string> Names(ScenePlace place);

    static std::string_view PlaceName(MainPlace place);
    static std::string_view PlaceName(ScenePlace place);
};

}  // namespace Kelvo3D::AppServices
