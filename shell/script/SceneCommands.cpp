/*
 * Sets up, replaces and saves the scene a headless run works on. AddSceneCommands registers the
 * handlers, which the run later calls with arguments the parser has already counted and converted.
 * Both ways of opening a scene follow one path: unload the designer, record the new id and title
 * in the ScriptContext, load, then step frames until the designer is usable. Saving and exporting
 * need that open designer and read its live figures. Handlers report a bad line through run.Fail,
 * which throws, so nothing after it in a handler runs.
 */
#include "shell/script/SceneCommands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "appservices/ScenesManager.h"
#include "designer/FiguresManager.h"
#include "designer/TouchJoystick.h"
#include "document/Guid.h"
#include "document/KelvoSceneParser.h"
#include "document/ReadLimits.h"
#include "export/ObjectExporter.h"
#include "platform/ar/Environment.h"
#include "platform/ar/SimulatedDevice.h"
#include "shell/DesignerScene.h"
#include "shell/script/ScriptCommandTable.h"
#include "shell/script/ScriptContext.h"

namespace Kelvo3D::Shell {
namespace {

using Kind = ScriptArgKind;

// A container never holds more than the reader would inflate from it, so a larger file is refused
// before any of it is read: a stray multi-gigabyte file costs a stat, not its size in memory.
// The bound also holds on what is read, for a file that grows after it was measured.
std::vector<std::uint8_t> ReadDocument(ScriptContext& run, const std::filesystem::path& path) {
    const std::size_t limit = Document::ReadLimits{}.MaxTotalBytes;
    const std::string tooLarge =
        "'" + path.string() + "' is larger than " + std::to_string(limit) + " bytes, the most a document may hold";
    // Non-blocking so that a FIFO at the path cannot hang the run.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) run.Fail("cannot open '" + path.string() + "': " + std::strerror(errno));
    // Closes the descriptor however the function is left, including by the exceptions that Fail
    // throws below.
    struct Closer {
        int Fd;
        ~Closer() { ::close(Fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) run.Fail("cannot examine '" + path.string() + "': " + std::strerror(errno));
    // Asked of the open descriptor rather than the path, so the answer is about the very file that
    // is read next. A directory opens without error for reading and is turned away here.
    if (!S_ISREG(info.st_mode)) run.Fail("no file '" + path.string() + "'");
    if (static_cast<std::uintmax_t>(info.st_size) > limit) run.Fail(tooLarge);
    // The spare byte leaves room for the read that reports the end: a 100-byte file gets a buffer
    // of 101, the data fills 100 and the next read returns 0 without the buffer having to grow.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t used = 0;
    while (true) {
        // A full buffer means the file grew after fstat. It doubles, but never past limit + 1:
        // with a limit of 1000, 601 bytes become 1001, and filling those proves the file too large
        // on the next pass.
        if (used == bytes.size()) {
            if (bytes.size() > limit) run.Fail(tooLarge);
            bytes.resize(std::min(bytes.size() * 2, limit + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        // An interrupted read has transferred nothing, so it is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) run.Fail("cannot read '" + path.string() + "': " + std::strerror(errno));
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    if (used > limit) run.Fail(tooLarge);
    bytes.resize(used);
    return bytes;
}

void UnloadDesignerIfLoaded(ScriptContext& run) {
    // A new scene starts with no joystick button held, as a fresh panel would.
    Designer::TouchJoystick::Reset();
    // The joystick reset above comes before this return on purpose: it has to happen even when no
    // designer is loaded.
    if (!AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer)) return;
    auto unload = AppServices::ScenesManager::UnloadDesignerScene();
    run.Await(unload, "unloading the designer");
}

// Waits for the scene, its manager and the manager's storage together, because the commands that
// follow use all three. The manager is looked up anew on each check, as it may not exist in the
// first frames. If the wait runs out of frames, RunUntil throws.
void WaitForDesigner(ScriptContext& run) {
    run.RunUntil(
        [] {
            auto* manager = Platform::Host::Current().FindObjectOfType<Designer::FiguresManager>();
            return AppServices::ScenesManager::IsLoaded(AppServices::SceneType::Designer) && manager &&
                   manager->FiguresStorage();
        },
        "loading the designer");
}

// Checks the file first, so that a misspelt name fails on its own line and not at a later scene
// load.
void Environment(ScriptContext& run, const ScriptCommand& c) {
    const std::filesystem::path path = Platform::EnvironmentPath(c.Text(0));
    if (!std::filesystem::exists(path))
        run.Fail("no environment '" + c.Text(0) + "' (looked for " + path.string() + ")");
    SetDesignerEnvironment(c.Text(0));
}

void Device(ScriptContext& run, const ScriptCommand& c) {
    auto* device = run.Host().FindObjectOfType<Platform::SimulatedDevice>();
    if (!device) run.Fail("no AR camera (open a scene first)");
    const Platform::Vector3 position(c.Num(0), c.Num(1), c.Num(2));
    const Platform::Vector3 lookAt(c.Num(3), c.Num(4), c.Num(5));
    // Two coinciding points give no direction to look in. "device 0 1 0 0 1 0" has distance 0 and
    // fails; "device 0 1.5 2 0 0 0" has distance 2.5 and passes.
    if (glm::distance(position, lookAt) < 1e-6f) run.Fail("the point looked at is the device's own position");
    device->SetPose(position, lookAt);
    // Runs one frame with the new pose before the next script line.
    run.Step(1);
}

void NewScene(ScriptContext& run, const ScriptCommand&) {
    UnloadDesignerIfLoaded(run);
    // The empty title marks a scene not saved yet; SaveDocument fills it in.
    run.SetScene(Document::NewGuid(), "");
    auto load = AppServices::ScenesManager::LoadEmptyDesignerScene();
    run.Await(load, "loading the designer");
    WaitForDesigner(run);
}

// Reads and parses the whole file before anything is unloaded, so a file that is missing, too
// large or without a scene leaves the open designer as it was.
void OpenDocument(ScriptContext& run, const ScriptCommand& c) {
    const std::filesystem::path path = run.InputPath(c.Text(0));
    if (!std::filesystem::is_regular_file(path))
        run.Fail("no file '" + path.string() + "' (inputs are looked for next to the script, then in --out)");
    const std::vector<std::uint8_t> bytes = ReadDocument(run, path);
    std::optional<Document::KelvoScene> scene = Document::KelvoSceneParser::Deserialize(bytes);
    if (!scene) run.Fail("'" + path.string() + "' holds no scene");
    UnloadDesignerIfLoaded(run);
    // Must come before the load, which moves the scene away: id and title are read from it here. A
    // document without an id gets a fresh one, so the run has an id to save under.
    run.SetScene(scene->Id.empty() ? Document::NewGuid() : scene->Id, scene->Title);
    auto load = AppServices::ScenesManager::LoadDesignerScene(std::move(scene));
    run.Await(load, "opening the document");
    WaitForDesigner(run);
    // The manager builds the figures once the surface search found where to place them.
    run.RunUntil(
        [] {
            auto* manager = Platform::Host::Current().FindObjectOfType<Designer::FiguresManager>();
            return manager && !manager->IsLoadingScene();
        },
        "placing the document's figures on a surface");
}

// The designer and the path are checked before the title is touched. A title taken from a file
// name stays for the run: after new-scene, saving as "room.x" names the scene "room", and a later
// save as "copy.x" still writes "room".
void SaveDocument(ScriptContext& run, const ScriptCommand& c) {
    auto& manager = run.RequireDesigner();
    const std::filesystem::path path = run.OutputPath(c.Text(0));
    // A scene never saved takes its title from the file it is saved as.
    if (run.SceneName().empty()) run.SetScene(run.SceneId(), path.stem().string());
    const auto bytes = Document::KelvoSceneParser::Serialize(
        manager.FiguresStorage()->GetKelvoScene(run.SceneId(), run.SceneName()));
    run.WriteFileAtomically(path,
                            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // Recorded only once the write has succeeded. InputPath looks through these records first, so
    // opening the same relative name later in the run finds this output before a file beside the
    // script.
    run.Wrote(path);
}

void ExportObj(ScriptContext& run, const ScriptCommand& c) {
    auto& manager = run.RequireDesigner();
    const std::filesystem::path path = run.OutputPath(c.Text(0));
    // One offsets object serves every figure, because OBJ faces number vertices through the whole
    // file: after a figure with 8 vertices, the next one's first vertex is number 9.
    Export::ObjectExporter::FileOffsets offsets;
    std::string text;
    for (auto* figure : manager.FiguresStorage()->GetFigures())
        text += Export::ObjectExporter::MeshToString(figure->MeshContainer(), offsets);
    run.WriteFileAtomically(path, text);
    run.Wrote(path);
}

}  // namespace

// The order of these calls is the order help lists the commands in. Adding the group twice to one
// table throws, since the names are then taken.
void AddSceneCommands(ScriptCommandTable& table) {
    table.Add({.Name = "environment",
               .Required = {{"NAME", Kind::Word}},
               .Help = "the simulated room the next designer scene shows (data/environments/NAME.json)",
               .Handler = Environment});
    // With six required numbers the parser refuses any other count, so Device can index arguments
    // 0 to 5 without checking.
    table.Add({.Name = "device",
               .Required = {{"PX", Kind::Number},
                            {"PY", Kind::Number},
                            {"PZ", Kind::Number},
                            {"LX", Kind::Number},
                            {"LY", Kind::Number},
                            {"LZ", Kind::Number}},
               .Help = "puts the AR camera at P looking at L (metres, world)",
               .Handler = Device});
    table.Add({.Name = "new-scene", .Help = "opens an empty scene in the designer", .Handler = NewScene});
    table.Add({.Name = "open-document",
               .Required = {{"FILE", Kind::Word}},
               .Help = "opens a saved scene (relative to the script)",
               .Handler = OpenDocument});
    table.Add({.Name = "save-document",
               .Required = {{"FILE", Kind::Word}},
               .Help = "saves the live figures as a scene (relative to --out)",
               .Handler = SaveDocument});
    table.Add({.Name = "export-obj",
               .Required = {{"FILE", Kind::Word}},
               .Help = "writes the figures as OBJ (relative to --out)",
               .Handler = ExportObj});
}

}  // namespace Kelvo3D::Shell
