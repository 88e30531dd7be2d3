/*
 * Runs whole scripts through the headless entry point and checks exit codes, error texts and the
 * files left behind. A test writes or picks a script, describes the run with Options and hands it
 * to RunIsolated, which forks a process, runs the script there and brings the result back through
 * a pipe. The child sees the files and environment variables as the test process set them up, so
 * they have to be in place before the call. The parameterised suites share this path and differ in
 * their tables of scripts and expected outcomes.
 */
#include "shell/script/ScriptRunner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <rapidjson/document.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "document/KelvoSceneParser.h"
#include "document/ReadLimits.h"
#include "platform/host/Log.h"
#include "platform/io/AtomicFile.h"
#include "platform/io/OwnedTemporaryFolder.h"
#include "platform/render/Renderer.h"
#include "platform/render/RgbaImage.h"
#include "tests/platform/mail/SmtpTestRelay.h"

namespace Kelvo3D::Shell {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Binary mode keeps the bytes as they are, as pictures are read with this too. A file that can't
// be opened gives an empty string, so callers that compare contents also need a check that
// something was there.
std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Each run gets a process of its own, as on the command line: the application's registrations
// (scene content, start-up services) are process-wide and made once per run, and a crash shows
// as a failed run instead of ending the test program.
HeadlessResult RunIsolated(const HeadlessRun& run) {
    // The result crosses the pipe as text fields, each followed by a NUL: exit code, frames,
    // error, then one field per written path. For a run of 4 frames that passed and wrote nothing,
    // that is "0", "4" and an empty field.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        // The script's own exit code travels in the message. The child process leaves with status
        // 0 even when the script failed, so that any other status means a crash. It leaves through
        // _exit, which skips the exit handlers and stream buffers copied from the test program.
        const HeadlessResult result = RunHeadlessScript(run);
        // NUL is a sound separator because a path can't contain one, whereas an error text may
        // hold spaces or line breaks.
        std::string message = std::to_string(result.ExitCode) + '\0' + std::to_string(result.Frames) + '\0' + result.Error + '\0';
        // Every field ends with its NUL, so an empty error or no file written still reads back.
        for (const auto& path : result.Written) message += path.string() + '\0';
        // write may take fewer bytes than offered, so the loop goes on from where the last call
        // stopped.
        std::size_t sent = 0;
        while (sent < message.size()) {
            const ssize_t n = ::write(pipeEnds[1], message.data() + sent, message.size() - sent);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    // Reading ends when no process holds the write end any more, which is why the parent closed
    // its copy first. It also has to come before waitpid: a child with more to say than the pipe
    // holds would wait for a reader while the parent waited for it.
    std::string message;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    HeadlessResult result;
    // Covers both a signal and an exit with another status. The code -1 is one the tests don't
    // expect anywhere, so a crash can't pass for a script that failed with 1.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.ExitCode = -1;
        result.Error = "the run crashed (status " + std::to_string(status) + ")";
        return result;
    }
    std::vector<std::string> parts;
    std::istringstream in(message);
    for (std::string part; std::getline(in, part, '\0');) parts.push_back(part);
    // Exit code, frames and error are sent in every case, the error even when empty, so a good
    // message has at least three parts.
    if (parts.size() < 3) throw std::runtime_error("the run reported nothing");
    result.ExitCode = std::stoi(parts[0]);
    result.Frames = std::stoi(parts[1]);
    result.Error = parts[2];
    // Whatever follows the three fixed fields is a written path, in the order the run reported
    // them.
    for (std::size_t i = 3; i < parts.size(); ++i) result.Written.emplace_back(parts[i]);
    return result;
}

// Tries to create a 16 by 16 off-screen renderer in a forked child, so neither a crash in the
// graphics driver nor the state of the trial host reaches the test process. The static keeps the
// answer, and later calls don't fork again.
bool RendererAvailable() {
    static const bool available = [] {
        const pid_t child = ::fork();
        if (child == 0) {
            Platform::Log::SetConsoleEnabled(false);
            Platform::Host host;
            ::_exit(Platform::Renderer::CreateOffscreen(16, 16) ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child killed by a signal counts as no renderer.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }();
    return available;
}

class ScriptRunTest : public ::testing::Test {
protected:
    // Each test gets an empty folder under a name made of process id, suite and test, so parallel
    // test processes don't meet. What an earlier process of the same id left there is removed
    // first.
    ScriptRunTest() {
        Platform::Log::SetConsoleEnabled(false);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        // Names of parameterised tests contain '/', which would turn the folder name into several
        // levels.
        std::replace(name.begin(), name.end(), '/', '-');
        _folder = fs::temp_directory_path() / ("kelvo-script-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(_folder);
        fs::create_directories(_folder);
    }
    ~ScriptRunTest() override {
        fs::remove_all(_folder);
        Platform::Log::SetConsoleEnabled(true);
    }

    // A script of data/scripts/, with its outputs in the test's folder.
    HeadlessResult RunPackaged(const std::string& name) const {
        return RunIsolated(Options(fs::path(KELVO_SOURCE_DIR) / "data" / "scripts" / name, _folder));
    }
    // The output folder is the caller's choice, but the preferences go to the test's folder. Two
    // runs in one test therefore share a store unless the caller changes the path.
    HeadlessRun Options(const fs::path& script, const fs::path& out) const {
        HeadlessRun run;
        run.Script = script;
        run.OutFolder = out;
        // The two literals join at compile time into the path of the data folder.
        run.Host = Platform::HostOptions{KELVO_SOURCE_DIR "/data", _folder / "preferences.json"};
        return run;
    }
    // Script and outputs share the test's folder, so a script can open by name what it has just
    // saved.
    HeadlessResult RunText(const std::string& text, const std::string& fileName = "test.kelvo") {
        const fs::path script = _folder / fileName;
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the run starts.
        std::ofstream(script) << text;
        return RunIsolated(Options(script, _folder));
    }

    fs::path _folder;
};

// Every packaged script, in portrait and in landscape. A script whose touches aim at points of
// the room has a landscape form beside it (NAME.landscape.kelvo) that touches the same points;
// the others run as they are. Scripts with a test of their own below run there in portrait,
// with more checks on what they wrote, so here only in landscape.
struct PackagedRun {
    std::string Script;
    bool Landscape = false;
};

// Lists the folder, so a newly added script is tested without being named here. Each script gives
// a landscape run, and a portrait run as well unless it is in the set of those tested further
// down.
std::vector<PackagedRun> PackagedRuns() {
    std::vector<PackagedRun> runs;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(KELVO_SOURCE_DIR) / "data" / "scripts")) {
        const std::string name = entry.path().filename().string();
        // Landscape forms aren't scripts of their own here; the test finds them from the base
        // name.
        if (entry.path().extension() == ".kelvo" && name.find(".landscape.") == std::string::npos)
            names.push_back(name);
    }
    // A script belongs here as long as a test below runs it in portrait. If that test goes and the
    // name stays, its portrait run is lost without notice.
    const std::set<std::string> portraitTestedBelow = {"designer.kelvo", "edits.kelvo",    "sketch.kelvo",
                                                       "gizmo.kelvo",    "tutorial.kelvo", "window.kelvo",
                                                       "onboarding.kelvo", "mood.kelvo", "showcase.kelvo",
                                                       "room-tour.kelvo"};
    // A directory is listed in no particular order; sorting keeps the order of the tests the same
    // everywhere.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (!portraitTestedBelow.contains(name)) runs.push_back({name, false});
        runs.push_back({name, true});
    }
    return runs;
}

// Scripts that cannot run on a landscape screen yet, each with the reason beside it.
const std::set<std::string> NO_LANDSCAPE_FORM_YET = {};

class PackagedScriptTest : public ScriptRunTest, public ::testing::WithParamInterface<PackagedRun> {};

TEST_P(PackagedScriptTest, PassesInThisOrientation) {
    const PackagedRun& param = GetParam();
    if (!RendererAvailable()) GTEST_SKIP() << "no EGL / OpenGL 3.3 off-screen renderer here: scripts take screenshots";
    // The skip shows in the test report, so a script listed there isn't mistaken for one that
    // passed.
    if (param.Landscape && NO_LANDSCAPE_FORM_YET.contains(param.Script))
        GTEST_SKIP() << param.Script << " has no landscape form yet";
    const fs::path folder = fs::path(KELVO_SOURCE_DIR) / "data" / "scripts";
    fs::path script = folder / param.Script;
    // For "gizmo.kelvo" this looks for "gizmo.landscape.kelvo" in the same folder and, if there is
    // none, keeps the script itself.
    const fs::path landscapeForm = folder / (script.stem().string() + ".landscape.kelvo");
    if (param.Landscape && fs::exists(landscapeForm)) script = landscapeForm;
    HeadlessRun run = Options(script, _folder);
    // Landscape is the default size with its sides exchanged.
    if (param.Landscape) std::swap(run.Width, run.Height);
    const HeadlessResult result = RunIsolated(run);
    EXPECT_EQ(result.ExitCode, 0) << script.filename() << " at " << run.Width << "x" << run.Height << ": "
                                  << result.Error;
}

INSTANTIATE_TEST_SUITE_P(Scripts, PackagedScriptTest, ::testing::ValuesIn(PackagedRuns()), [](const auto& info) {
    std::string name = fs::path(info.param.Script).stem().string() + (info.param.Landscape ? "Landscape" : "Portrait");
    // Test names may hold letters, digits and underscores, so "room-tour" in landscape becomes
    // "room_tourLandscape".
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

class ShowcaseScriptTest : public ScriptRunTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShowcaseScriptTest, RunsAndWritesOutputsThatParse) {
    if (!RendererAvailable()) GTEST_SKIP() << "no EGL / OpenGL 3.3 off-screen renderer here: showcases take screenshots";
    // The folder isn't created here: the run has to make it before its first output.
    const fs::path out = _folder / "out";
    const HeadlessResult result =
        RunIsolated(Options(fs::path(KELVO_SOURCE_DIR) / "data" / "scripts" / GetParam(), out));
    ASSERT_EQ(result.ExitCode, 0) << result.Error;
    // Without this a run that wrote nothing would pass the loop below untested.
    ASSERT_FALSE(result.Written.empty());

    int pictures = 0;
    int states = 0;
    for (const fs::path& path : result.Written) {
        // Names the file in any failure inside this pass, which the checks themselves don't do.
        SCOPED_TRACE(path.string());
        ASSERT_TRUE(fs::is_regular_file(path));
        // Equality also refuses a file in a subfolder: the showcases write straight into the
        // output folder.
        EXPECT_EQ(path.parent_path(), out) << "outputs go below --out";
        const std::string bytes = ReadText(path);
        // A view of the string's bytes for the decoders, valid as long as the string is.
        const auto data = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        const std::string ext = path.extension().string();
        if (ext == ".png") {
            std::string error;
            auto image = Platform::DecodePng(data, &error);
            ASSERT_TRUE(image) << error;
            // The default portrait size, which this run doesn't change.
            EXPECT_EQ(image->Width, 1080);
            EXPECT_EQ(image->Height, 1920);
            ++pictures;
        } else if (ext == ".kscene") {
            auto scene = Document::KelvoSceneParser::Deserialize(data);
            ASSERT_TRUE(scene);
            EXPECT_FALSE(scene->KelvoPrimitives.empty());
            EXPECT_FALSE(scene->Title.empty());
        } else if (ext == ".obj") {
            EXPECT_THAT(bytes, ::testing::StartsWith("o "));
            EXPECT_THAT(bytes, HasSubstr("\nf "));
        } else if (ext == ".json") {
            rapidjson::Document state;
            state.Parse(bytes.c_str());
            ASSERT_FALSE(state.HasParseError());
            EXPECT_TRUE(state["figures"].IsArray());
            EXPECT_GT(state["planes"].Size(), 0u);
            ++states;
        } else {
            // A new kind of output fails until a branch here knows how to check it.
            ADD_FAILURE() << "unexpected output";
        }
    }
    EXPECT_GT(pictures, 0);
    // Exactly one .json file, whereas the number of pictures may change with the scripts.
    EXPECT_EQ(states, 1);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ShowcaseScriptTest, ::testing::Values("showcase.kelvo", "room-tour.kelvo"),
                         [](const auto& info) {
                             std::string name = info.param;
                             // The part before the dot picks the name, so a third script in the
                             // list needs a name here too: it would otherwise also be called
                             // RoomTour, and two tests can't share a name.
                             return name.substr(0, name.find('.')) == "showcase" ? std::string("Showcase")
                                                                                 : std::string("RoomTour");
                         });

TEST_F(ScriptRunTest, TheShowcaseObjHasOneObjectPerFigure) {
    // Without screenshots, so this part runs wherever the renderer does not.
    std::string text = ReadText(fs::path(KELVO_SOURCE_DIR) / "data" / "scripts" / "showcase.kelvo");
    // Each screenshot line becomes an empty one, so the line numbers in an error still fit the
    // original script. The line break after a match is left for the next, so screenshots on
    // consecutive lines all go.
    text = std::regex_replace(text, std::regex("\nscreenshot [^\n]*"), "\n");
    const HeadlessResult result = RunText(text);
    ASSERT_EQ(result.ExitCode, 0) << result.Error;
    const std::string obj = ReadText(_folder / "showcase.obj");
    std::size_t objects = 0;
    // The first object line opens the file with no line break before it, so it has a search of its
    // own; the following ones are found by the break in front of them.
    for (std::size_t at = obj.find("o "); at != std::string::npos; at = obj.find("\no ", at + 1)) ++objects;
    EXPECT_EQ(objects, 3u);
}

TEST_F(ScriptRunTest, ASavedDocumentOpensAgainWithItsFigures) {
    // The second new-scene with its check for 0 figures proves that the two found later come from
    // the file. Types 1 and 3 are sphere and cone, in the order they were added.
    const HeadlessResult result = RunText(
        "new-scene\n"
        "wait 2\n"
        "add-primitive sphere 0.5 0.5\n"
        "add-primitive cone 0.4 0.55\n"
        "save-document saved/two.kscene\n"
        "new-scene\n"
        "expect figures.length 0\n"
        "open-document saved/two.kscene\n"
        "expect figures.length 2\n"
        "expect figures.0.primitiveType 1\n"
        "expect figures.1.primitiveType 3\n"
        "export-obj two.obj\n");
    ASSERT_EQ(result.ExitCode, 0) << result.Error;
    // The file is also read by the parser directly, so the test doesn't rely on the application to
    // open what it wrote.
    auto bytes = ReadText(_folder / "saved" / "two.kscene");
    auto scene = Document::KelvoSceneParser::Deserialize(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->KelvoPrimitives.size(), 2u);
    EXPECT_EQ(scene->Title, "two") << "a scene never saved is titled after its file";
}

TEST_F(ScriptRunTest, TwoRunsOfAScriptGiveTheSameStateApartFromFreshIds) {
    const std::string script =
        "new-scene\nwait 2\nadd-primitive cube 0.5 0.5\ndrag 0.5 0.5 0.6 0.7\ntwist 0.5 0.5 45\nstate s.json\n";
    // Each run from the same start: a store of its own, as a script gets by default (a second
    // run on the first one's store would start from its device identifier, cloud and analytics).
    std::ofstream(_folder / "two.kelvo") << script;
    const auto run = [&](const char* name) {
        HeadlessRun options = Options(_folder / "two.kelvo", _folder / name);
        // Replaces the store that Options placed in the test's folder, which both runs would
        // otherwise share.
        options.Host.PreferencesPath = _folder / name / "store" / "preferences.json";
        fs::create_directories(options.Host.PreferencesPath.parent_path());
        EXPECT_EQ(RunIsolated(options).ExitCode, 0) << name;
        return ReadText(_folder / name / "s.json");
    };
    const std::string first = run("first");
    const std::string second = run("second");
    // Ids are drawn afresh in each run, so every one is replaced by the same word before the
    // states are compared.
    const std::regex guid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    // Two missing files would read as two empty and therefore equal strings; this makes sure there
    // is a state with a cube in it.
    EXPECT_THAT(first, HasSubstr("\"primitiveType\": 0"));
    EXPECT_EQ(std::regex_replace(first, guid, "ID"), std::regex_replace(second, guid, "ID"));
}

struct BadScript {
    const char* Name;
    const char* Text;
    const char* Message;  // the start of the error
};

// Shows the case by name in test output in place of the raw bytes of its pointers.
void PrintTo(const BadScript& c, std::ostream* os) { *os << c.Name; }

class BadScriptTest : public ScriptRunTest, public ::testing::WithParamInterface<BadScript> {};

TEST_P(BadScriptTest, FailsWithTheLineAndNothingAfterItRuns) {
    // The added line is the probe: after.json would exist if the run had gone on past the failure.
    const HeadlessResult result = RunText(std::string(GetParam().Text) + "\nstate after.json\n");
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_THAT(result.Error, ::testing::StartsWith(GetParam().Message));
    EXPECT_FALSE(fs::exists(_folder / "after.json")) << "the run stops at the failing line";
}

// The first two cases are refused by the parser and the others by a command while it runs, and
// both have to name the line. Some messages stop early because a path or a detail follows that the
// case leaves open.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadScriptTest,
    ::testing::Values(
        BadScript{"UnknownCommand", "# ok\nframes 1\nbogus", "script line 3: unknown command 'bogus'"},
        BadScript{"WrongArity", "tap 0.5", "script line 1: 'tap' takes 2 numbers, got 1"},
        BadScript{"MissingInput", "new-scene\nopen-document missing.kscene",
                  "script line 2: open-document: no file '"},
        BadScript{"NotADocument", "new-scene\nopen-document test.kelvo",
                  "script line 2: open-document: "},
        BadScript{"NoSuchWidget", "frames 1\nclick Nowhere/Button", "script line 2: click: "},
        BadScript{"FailingExpect", "new-scene\nexpect figures.length 2", "script line 2: expect figures.length: got 0, expected 2"},
        BadScript{"NoSurfaceUnderThePoint", "new-scene\ndevice 0 0 0 0 1 0\nframes 30\nadd-primitive cube 0.5 0.5",
                  "script line 4: add-primitive: no AR surface under 0.5 0.5"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Sparse, so that the test costs no disk: only a reader that reads before it measures pays for it.
TEST_F(ScriptRunTest, ADocumentLargerThanTheReaderTakesIsRefusedBeforeItIsRead) {
    const fs::path big = _folder / "big.kscene";
    std::ofstream(big) << "PK";
    // One byte over the limit is the smallest size that has to be refused. Growing the file this
    // way writes no data.
    fs::resize_file(big, Document::ReadLimits{}.MaxTotalBytes + 1);
    const HeadlessResult result = RunText("new-scene\nopen-document big.kscene\n");
    EXPECT_EQ(result.ExitCode, 1);
    // The message holds the full path although the script gave just the name, and the limit is
    // taken from ReadLimits so that the two can't drift apart.
    EXPECT_THAT(result.Error, ::testing::StartsWith("script line 2: open-document: '" + big.string() +
                                                    "' is larger than " +
                                                    std::to_string(Document::ReadLimits{}.MaxTotalBytes) + " bytes"));
}

// Path is a std::string and not a literal because the test puts the real folder in place of "@" at
// run time.
struct EscapingOutput {
    const char* Name;
    const char* Command;
    std::string Path;     // as the script writes it; "@" stands for the test's folder
    const char* Outside;  // where it would land, below the test's folder; null: nowhere new
    const char* Reason;
};

void PrintTo(const EscapingOutput& c, std::ostream* os) { *os << c.Name; }

class EscapingOutputTest : public ScriptRunTest, public ::testing::WithParamInterface<EscapingOutput> {};

TEST_P(EscapingOutputTest, IsRefusedWithTheLineAndNothingIsWritten) {
    const EscapingOutput& c = GetParam();
    const fs::path out = _folder / "out";
    // The output folder has to lie inside the test's folder, so that a path climbing out of it
    // would land where the test can look.
    fs::create_directories(out);
    std::string path = c.Path;
    // An absolute path can't be written in the table, as the folder's name is known only when the
    // test runs.
    if (const auto at = path.find('@'); at != std::string::npos) path.replace(at, 1, _folder.string());
    const fs::path script = _folder / "escape.kelvo";
    std::ofstream(script) << "new-scene\nwait 2\nadd-primitive cube 0.5 0.5\n" << c.Command << " " << path << "\n";

    const HeadlessResult result = RunIsolated(Options(script, out));
    EXPECT_EQ(result.ExitCode, 1);
    // The message quotes the path as the script wrote it, not a resolved form.
    EXPECT_THAT(result.Error, ::testing::StartsWith("script line 4: " + std::string(c.Command) + ": '" + path + "' "));
    EXPECT_THAT(result.Error, HasSubstr(c.Reason));
    // Null for the case that names the folder itself, where there is no file to look for.
    if (c.Outside) {
        EXPECT_FALSE(fs::exists(_folder / c.Outside));
    }
    EXPECT_TRUE(result.Written.empty());
}

// In "a/../../x.obj" the first ".." cancels "a" and the second leaves the output folder, so a
// check of the first part alone wouldn't notice. "a/.." ends at the folder itself, which is inside
// but is no file.
INSTANTIATE_TEST_SUITE_P(
    Paths, EscapingOutputTest,
    ::testing::Values(
        EscapingOutput{"ParentOfSaveDocument", "save-document", "../x.kscene", "x.kscene", "outside the output folder"},
        EscapingOutput{"ClimbThroughASubfolder", "export-obj", "a/../../x.obj", "x.obj", "outside the output folder"},
        EscapingOutput{"AbsoluteState", "state", "@/abs.json", "abs.json", "outside the output folder"},
        EscapingOutput{"AbsolutePreview", "preview", "@/abs.jpg", "abs.jpg", "outside the output folder"},
        EscapingOutput{"TheFolderItself", "save-document", "a/..", nullptr, "names the output folder itself"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ScriptRunTest, AnOutputInASubfolderOfTheOutputFolderIsWritten) {
    const fs::path out = _folder / "out";
    const fs::path script = _folder / "inside.kelvo";
    // The path has "." and ".." in it but stays inside: "a/./b/../s.json" comes to "a/s.json", and
    // the subfolder is made by the run.
    std::ofstream(script) << "new-scene\nstate a/./b/../s.json\n";
    const HeadlessResult result = RunIsolated(Options(script, out));
    ASSERT_EQ(result.ExitCode, 0) << result.Error;
    EXPECT_TRUE(fs::is_regular_file(out / "a" / "s.json"));
}

// Points the system's temporary area at a folder of the test for as long as it lives.
class TemporaryAreaOverride {
public:
    // Changes the environment of the whole test process, which a run forked during this object's
    // life inherits. The former value is copied first, as setenv may invalidate what getenv
    // returned.
    explicit TemporaryAreaOverride(const fs::path& folder) {
        if (const char* saved = std::getenv("TMPDIR")) _saved = saved;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryAreaOverride() {
        if (_saved)
            ::setenv("TMPDIR", _saved->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    TemporaryAreaOverride(const TemporaryAreaOverride&) = delete;
    TemporaryAreaOverride& operator=(const TemporaryAreaOverride&) = delete;

private:
    // Empty when the variable was not set before, so that it is removed at the end and not left as
    // an empty value.
    std::optional<std::string> _saved;
};

TEST_F(ScriptRunTest, ARunRemovesThePreferenceFoldersOfKilledRunsButNotOfLiveOnes) {
    const fs::path area = _folder / "tmp";
    const fs::path killed = area / "kelvo-script-prefs-Ab12Cd";
    const fs::path live = area / "kelvo-script-prefs-Ef34Gh";
    // The two folders have the same contents; what tells them apart is the lock taken below.
    for (const fs::path& folder : {killed, live}) {
        fs::create_directories(folder);
        std::ofstream(folder / Platform::OwnedTemporaryFolder::OWNER_FILE) << "";
        std::ofstream(folder / "preferences.json") << "{}";
    }
    // The open descriptor with its lock plays the part of a run still alive. A flock belongs to
    // one opening of the file, so the run's own opening of it conflicts even though it is a child
    // of this process. The lock is let go after the run has ended.
    const int liveLock = ::open((live / Platform::OwnedTemporaryFolder::OWNER_FILE).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(liveLock, LOCK_EX | LOCK_NB), 0);

    const fs::path script = _folder / "prefs.kelvo";
    std::ofstream(script) << "frames 1\nstate s.json\n";
    HeadlessRun run = Options(script, _folder);
    run.Host.PreferencesPath.clear();  // the run makes a store of its own in the temporary area
    HeadlessResult result;
    {
        TemporaryAreaOverride override(area);
        // The inner block ends right after the run, so the override is gone before the checks,
        // which can leave the test early.
        result = RunIsolated(run);
    }
    ::close(liveLock);

    ASSERT_EQ(result.ExitCode, 0) << result.Error;
    std::vector<std::string> left;
    // Lists everything in the area, so a folder the run forgot to remove would show beside the
    // live one.
    for (const auto& entry : fs::directory_iterator(area)) left.push_back(entry.path().filename().string());
    EXPECT_TRUE(fs::is_regular_file(_folder / "s.json"));
    EXPECT_THAT(left, ::testing::ElementsAre("kelvo-script-prefs-Ef34Gh"))
        << "the killed run's folder goes, the live run's stays, and the run removes its own";
}

TEST_F(ScriptRunTest, AnOutputsTemporaryLeftByAKilledRunIsRemovedWhenTheOutputIsWritten) {
    const fs::path out = _folder / "out";
    fs::create_directories(out);
    // The temporary carries the name of the output it was meant for, s.json, which is the file the
    // script then writes.
    const fs::path leftover = out / ".s.json.tmp-a1b2c3d4e5";
    std::ofstream(leftover) << "{\"half";
    // One minute past the age at which a temporary counts as abandoned; a younger one could belong
    // to a run still writing.
    fs::last_write_time(leftover, fs::file_time_type::clock::now() - Platform::AtomicFile::STALE_TEMPORARY_AGE -
                                      std::chrono::minutes(1));
    const fs::path script = _folder / "state.kelvo";
    std::ofstream(script) << "frames 1\nstate s.json\n";
    const HeadlessResult result = RunIsolated(Options(script, out));
    ASSERT_EQ(result.ExitCode, 0) << result.Error;
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::is_regular_file(out / "s.json"));
}

// The script lives in one folder and writes to another, as `--script a/s.kelvo --out b` does.
struct HeadlessEdge {
    // Picture and Magic go together: Magic is read only when Picture isn't null. Error is never
    // null, as its first character is looked at to tell a passing case.
    const char* Name;
    const char* Script;
    const char* Out;        // below the test's folder; "file/..." puts it below a plain file
    int ExitCode;
    const char* Error;      // the start of the error; empty when the run passes
    const char* Picture;    // an output to look at, or null
    const char* Magic;      // the bytes it starts with
    bool NeedsRenderer;
};

void PrintTo(const HeadlessEdge& c, std::ostream* os) { *os << c.Name; }

class HeadlessEdgeTest : public ScriptRunTest, public ::testing::WithParamInterface<HeadlessEdge> {};

TEST_P(HeadlessEdgeTest, BehavesAsAsked) {
    const HeadlessEdge& c = GetParam();
    if (c.NeedsRenderer && !RendererAvailable()) GTEST_SKIP() << "no EGL / OpenGL 3.3 off-screen renderer here";
    fs::create_directories(_folder / "scripts");
    // A plain file where a case wants a folder: nothing can be created below "file", so "file/out"
    // can't be made, whatever rights the user has.
    std::ofstream(_folder / "file") << "not a folder";
    const fs::path script = _folder / "scripts" / "edge.kelvo";
    std::ofstream(script) << c.Script;
    const HeadlessResult result = RunIsolated(Options(script, _folder / c.Out));
    EXPECT_EQ(result.ExitCode, c.ExitCode) << result.Error;
    if (*c.Error) {
        EXPECT_THAT(result.Error, ::testing::StartsWith(c.Error));
    } else {
        // A run that passes has to leave the error empty as well as return 0.
        EXPECT_EQ(result.Error, "");
    }
    if (c.Picture) {
        const std::string bytes = ReadText(_folder / c.Out / c.Picture);
        // Compares as many bytes as Magic has, so signatures of different length fit the same
        // check.
        EXPECT_EQ(bytes.substr(0, std::strlen(c.Magic)), c.Magic) << c.Picture;
    }
}

// The first case saves to a subfolder of the output folder, which isn't where the script lives,
// and must find the file again under the same name. The second also takes a name ending in
// ".JPEG", so the ending is accepted in capitals and in its longer form.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeadlessEdgeTest,
    ::testing::Values(
        HeadlessEdge{"OpenFindsWhatSaveWroteBelowOut",
                     "new-scene\nwait 2\nadd-primitive cube 0.5 0.5\nsave-document kept/one.kscene\n"
                     "new-scene\nopen-document kept/one.kscene\nexpect figures.length 1\n",
                     "out", 0, "", nullptr, nullptr, false},
        HeadlessEdge{"JpegScreenshotIsAJpeg", "new-scene\nframes 2\nscreenshot shot.jpg\nscreenshot shot.JPEG\n", "out",
                     0, "", "shot.jpg", "\xFF\xD8\xFF", true},
        HeadlessEdge{"PngScreenshotIsAPng", "new-scene\nframes 2\nscreenshot shot.png\n", "out", 0, "", "shot.png",
                     "\x89PNG", true},
        HeadlessEdge{"OtherPictureNamesAreRefused", "new-scene\nscreenshot shot.bmp\n", "out", 1,
                     "script line 2: screenshot: 'shot.bmp' is neither a .png nor a .jpg", nullptr, nullptr, false},
        HeadlessEdge{"UnwritableOutIsRefusedBeforeTheScriptRuns", "new-scene\nstate s.json\n", "file/out", 1,
                     "script: cannot write the outputs to '", nullptr, nullptr, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ScriptRunTest, AnInputBesideTheScriptIsReadWhateverTheOutFolder) {
    const fs::path scripts = _folder / "scripts";
    fs::create_directories(scripts);
    std::ofstream(scripts / "save.kelvo") << "new-scene\nwait 2\nadd-primitive cone 0.5 0.5\nsave-document doc.kscene\n";
    // Here the output folder is the script's own folder, which puts doc.kscene beside the next
    // script.
    ASSERT_EQ(RunIsolated(Options(scripts / "save.kelvo", scripts)).ExitCode, 0);
    std::ofstream(scripts / "open.kelvo") << "new-scene\nopen-document doc.kscene\nexpect figures.0.primitiveType 3\n";
    // This run's output folder is another one and has no doc.kscene, so the document can be found
    // only beside the script.
    const HeadlessResult result = RunIsolated(Options(scripts / "open.kelvo", _folder / "out"));
    EXPECT_EQ(result.ExitCode, 0) << result.Error;
}

TEST_F(ScriptRunTest, AnUnwritableOutRunsNoFrame) {
    std::ofstream(_folder / "file") << "not a folder";
    const fs::path script = _folder / "s.kelvo";
    std::ofstream(script) << "new-scene\nstate s.json\n";
    const HeadlessResult result = RunIsolated(Options(script, _folder / "file" / "out"));
    EXPECT_EQ(result.ExitCode, 1);
    // The exit code alone wouldn't show this, as it is also 1 when a script fails halfway.
    EXPECT_EQ(result.Frames, 0) << "nothing of the script ran";
    EXPECT_THAT(result.Error, HasSubstr((_folder / "file" / "out").string()));
}

TEST_F(ScriptRunTest, AMissingScriptFileFailsBeforeAnythingRuns) {
    const HeadlessResult result = RunIsolated(Options(_folder / "absent.kelvo", _folder));
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_THAT(result.Error, HasSubstr("script: cannot read '"));
    EXPECT_EQ(result.Frames, 0);
}

TEST_F(ScriptRunTest, AWidgetPathThatMatchesNothingIsNamedInTheMessage) {
    // The text has no line break at its end, so this also covers a last line that just stops.
    const HeadlessResult result = RunText("click Nowhere/Button");
    ASSERT_EQ(result.ExitCode, 1);
    EXPECT_THAT(result.Error, HasSubstr("Nowhere"));
}


// The panel buttons' commands, scripted: the designer showcase places, selects, edits, moves,
// duplicates and deletes with its own checks, and its final state agrees.
TEST_F(ScriptRunTest, DesignerShowcasePassesItsOwnChecks) {
    const HeadlessResult result = RunPackaged("designer.kelvo");
    ASSERT_EQ(result.ExitCode, 0) << result.Error;
    // The script checks itself while it runs; the state it writes at the end is read here as a
    // second view of the outcome.
    const std::string state = ReadText(_folder / "designer-final.json");
    EXPECT_THAT(state, HasSubstr("\"mode\": \"Transform\""));
    EXPECT_THAT(state, HasSubstr("\"managerState\": \"idle\""));
}

// Face edits, scripted: a cube's top face and a torus tube, each undone and redone exactly.
TEST_F(ScriptRunTest, EditsShowcasePassesItsOwnChecks) {
    const HeadlessResult result = RunPackaged("edits.kelvo");
    ASSERT_EQ(result.ExitCode, 0) << result.Error;
    const auto bytes = ReadText(_folder / "edits-cube.kscene");
    const auto scene = Document::KelvoSceneParser::Deserialize(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(scene);
    ASSERT_EQ(scene->KelvoPrimitives.size(), 1u);
    // The saved cube keeps its pulled top: some vertex stands higher than the default 0.1.
    const auto& vertices = scene->KelvoPrimitives[0].Renderer.Mesh.Vertices;
    // Starts below any height the cube can have on its table, so a mesh without vertices fails the
    // check.
    float top = -1.0f;
    // Coordinates lie one after another as x, y, z, so heights are at 1, 4, 7 and so on.
    for (std::size_t i = 1; i < vertices.size(); i += 3) top = std::max(top, vertices[i]);
    // Halfway between 0.1 and 0.2, to leave room for rounding above the default height.
    EXPECT_GT(top, 0.15f);
}

// Sketches, scripted: ink drawn on the table and a printed star become solids under a tap.
TEST_F(ScriptRunTest, SketchShowcasePassesItsOwnChecks) {
    // Recognition reads the camera picture through the off-screen renderer, as the GL tests do.
    const HeadlessResult result = RunPackaged("sketch.kelvo");
    ASSERT_EQ(result.ExitCode, 0) << result.Error;
    const auto bytes = ReadText(_folder / "sketch.kscene");
    const auto scene = Document::KelvoSceneParser::Deserialize(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(scene);
    // One from the drawn ink and one from the printed star.
    EXPECT_EQ(scene->KelvoSketches.size(), 2u);
}

// The gizmo and lifting, scripted: a free turn, a snapped turn, undo and redo, a two-finger lift.
TEST_F(ScriptRunTest, GizmoShowcasePassesItsOwnChecks) {
    const HeadlessResult result = RunPackaged("gizmo.kelvo");
    ASSERT_EQ(result.ExitCode, 0) << result.Error;
    EXPECT_TRUE(fs::exists(_folder / "gizmo.png"));
}

// The basic tutorial, scripted from a first visit's prompt to "Congrats!": every one of its
// sixteen steps completed by doing it in the scene.
TEST_F(ScriptRunTest, TutorialShowcaseCompletesEveryStepByItsAction) {
    if (!RendererAvailable()) GTEST_SKIP() << "no EGL / OpenGL 3.3 off-screen renderer here: the Draw step reads the camera";
    const HeadlessResult result = RunPackaged("tutorial.kelvo");
    ASSERT_EQ(result.ExitCode, 0) << result.Error;
    const std::string state = ReadText(_folder / "tutorial-state.json");
    EXPECT_THAT(state, HasSubstr("\"active\": false"));
    // Steps count from 0, so 16 is one past the last of the sixteen.
    EXPECT_THAT(state, HasSubstr("\"index\": 16"));
}

// The window's other panels, scripted: a dialog answered by typing, the help pop-up's web page,
// the video minimised and continued at the second it stopped, touch markers.
TEST_F(ScriptRunTest, WindowShowcasePassesItsOwnChecks) {
    if (!RendererAvailable()) GTEST_SKIP() << "no EGL / OpenGL 3.3 off-screen renderer here: the showcase takes screenshots";
    const HeadlessResult result = RunPackaged("window.kelvo");
    ASSERT_EQ(result.ExitCode, 0) << result.Error;
    const std::string state = ReadText(_folder / "window-state.json");
    // The state keeps the answer of the last dialog, which here was cancelled.
    EXPECT_THAT(state, HasSubstr("\"dialogAnswer\": \"(cancelled)\""));
    EXPECT_THAT(state, HasSubstr("t=3"));
    const std::string preview = ReadText(_folder / "window-preview.jpg");
    std::string error;
    const auto picture = Platform::DecodeJpeg(
        std::span(reinterpret_cast<const std::uint8_t*>(preview.data()), preview.size()), &error);
    // Decoding the file proves more than its name and first bytes: a picture cut short fails here
    // with the decoder's reason.
    ASSERT_TRUE(picture) << error;
    EXPECT_EQ(picture->Width, 256);
    EXPECT_EQ(picture->Height, 256);
}

// The first-run pages, scripted: Next page by page, "Get Started" on the last, and they leave.
TEST_F(ScriptRunTest, OnboardingShowcasePagesThroughAndLeaves) {
    if (!RendererAvailable()) GTEST_SKIP() << "no EGL / OpenGL 3.3 off-screen renderer here: the showcase takes screenshots";
    const HeadlessResult result = RunPackaged("onboarding.kelvo");
    ASSERT_EQ(result.ExitCode, 0) << result.Error;
    EXPECT_TRUE(fs::exists(_folder / "onboarding-3.png"));
}

// The mood survey, scripted: never outside a Team; in one, the question after 300 s, an answer
// recorded as its analytics event, and the confirmation at the next survey.
// One overlay at a time on a first visit: the tutorial prompt waits for the onboarding to go.
TEST_F(ScriptRunTest, OnAFirstVisitTheTutorialPromptComesAfterTheOnboarding) {
    const HeadlessResult result = RunText(R"(fresh-install
onboarding
wait 1
new-scene
wait 1
expect onboarding.ready true
expect dialog.shown false
click OnboardingCanvas/OnBoardingPanel/Info/BtnSkip
wait 2
expect scenes.length 2
expect dialog.shown true
expect dialog.header "Basic tutorial"
)");
    EXPECT_EQ(result.ExitCode, 0) << result.Error;
}

TEST_F(ScriptRunTest, MoodShowcaseAsksOnlyInATeamAndRecordsTheAnswers) {
    if (!RendererAvailable()) GTEST_SKIP() << "no EGL / OpenGL 3.3 off-screen renderer here: the showcase takes screenshots";
    const HeadlessResult result = RunPackaged("mood.kelvo");
    ASSERT_EQ(result.ExitCode, 0) << result.Error;
    EXPECT_TRUE(fs::exists(_folder / "mood-opinion.png"));
}

// A tutorial step counts only when what it asks for happened: a primitive button pressed before
// any surface is found places nothing, and an ungroup leaves several loose figures selected
// without any box having been drawn. Each script then does the step for real.
struct TutorialStepCase {
    const char* Name;
    const char* Script;
};

void PrintTo(const TutorialStepCase& c, std::ostream* os) { *os << c.Name; }

class TutorialStepScriptTest : public ScriptRunTest, public ::testing::WithParamInterface<TutorialStepCase> {};

TEST_P(TutorialStepScriptTest, CountsOnlyWhatTheStepAsks) {
    // The checks are the expect lines in the script, so an exit code of 0 means every one of them
    // held.
    const HeadlessResult result = RunText(GetParam().Script);
    EXPECT_EQ(result.ExitCode, 0) << result.Error;
}

// The first case presses the cube button twice, before and after the device is turned to a view
// with a surface: the step index stays 0 with no figure and becomes 1 with one. The second groups
// two cubes, goes forward eight steps to "Box Select" at index 8 and ungroups. Two figures are
// then selected but the index must stay 8, until a drag across both moves it to 9.
INSTANTIATE_TEST_SUITE_P(
    Steps, TutorialStepScriptTest,
    ::testing::Values(
        TutorialStepCase{"CreateBeforeASurface", R"(environment room
fresh-install
new-scene
device 0 0 0 0 3 1
wait 3
click ModalWindow/Root/Dialog/Button1
frames 2
expect tutorial.index 0
click MainWindow/FigureActor/PrimitiveButtons/cube
wait 1
expect figures.length 0
expect tutorial.index 0
device 0 0 0 0 -0.45 1.2
wait 3
click MainWindow/FigureActor/PrimitiveButtons/cube
wait 1
expect figures.length 1
expect tutorial.index 1
state create.json
)"},
        TutorialStepCase{"UngroupIsNoBoxSelect", R"(environment room
fresh-install
new-scene
device 0 0 0 0 -0.45 1.2
wait 3
click ModalWindow/Root/Dialog/Button1
frames 2
add-primitive cube 0.35 0.5
add-primitive cube 0.65 0.5
wait 0.5
tap 0.1 0.42
wait 0.4
down 0 0.1 0.4
wait 0.2
move 0 0.9 0.6 20
up 0
expect selection.length 2
wait 1
group
wait 1
tap 0.1 0.42
wait 0.4
expect selection.length 0
expect tutorial.index 0
click MainWindow/TutorialPanel/BtnForward
wait 1
click MainWindow/TutorialPanel/BtnForward
wait 1
click MainWindow/TutorialPanel/BtnForward
wait 1
click MainWindow/TutorialPanel/BtnForward
wait 1
click MainWindow/TutorialPanel/BtnForward
wait 1
click MainWindow/TutorialPanel/BtnForward
wait 1
click MainWindow/TutorialPanel/BtnForward
wait 1
click MainWindow/TutorialPanel/BtnForward
wait 1
expect tutorial.label "Box Select"
tap 0.35 0.5
wait 0.4
expect selection.length 2
ungroup
wait 1
expect selection.length 2
expect tutorial.index 8
tap 0.1 0.42
wait 0.4
down 0 0.1 0.4
wait 0.2
move 0 0.9 0.6 20
up 0
expect selection.length 2
wait 1
expect tutorial.index 9
state ungroup.json
)"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The joystick's roles follow the selection whatever changed it: a selected figure always has
// Duplicate and Rotate, so the right button switches the gizmo on and, at its next press, off.
constexpr const char* RIGHT_BUTTON_SWITCHES_THE_GIZMO = R"(expect selection.length 1
expect joystick.left.role Duplicate
expect joystick.right.role Rotate
expect joystick.right.shown true
joystick right down
frames 2
joystick right up
frames 2
expect gizmo.shown true
joystick right down
frames 2
joystick right up
frames 2
expect gizmo.shown false
expect joystick.rightButtonDown false
)";

// Script must end with a line break and leave exactly one figure selected, because the common
// checks are added straight after it.
struct JoystickCase {
    const char* Name;
    const char* Script;
};

void PrintTo(const JoystickCase& c, std::ostream* os) { *os << c.Name; }

class JoystickRoleScriptTest : public ScriptRunTest, public ::testing::WithParamInterface<JoystickCase> {};

TEST_P(JoystickRoleScriptTest, FollowTheSelection) {
    // The added part presses and lifts the right button twice, with two frames after each so that
    // the change is seen, and expects the gizmo on after the first press and off after the second.
    const HeadlessResult result = RunText(std::string(GetParam().Script) + RIGHT_BUTTON_SWITCHES_THE_GIZMO);
    EXPECT_EQ(result.ExitCode, 0) << result.Error;
}

// Both cases change the selection without a tap on the figure at the end. One drags the selected
// cube onto the delete button and undoes it; the other opens a document that was saved with its
// figure selected.
INSTANTIATE_TEST_SUITE_P(
    Changes, JoystickRoleScriptTest,
    ::testing::Values(JoystickCase{"AfterUndoingADelete", R"(environment room
new-scene
device 0 0 0 0 -0.45 1.2
wait 3
add-primitive cube 0.5 0.55
add-primitive sphere 0.3 0.55
wait 0.5
tap 0.1 0.3
wait 0.4
tap 0.5 0.55
wait 0.4
expect selection.length 1
down 0 0.5 0.55
wait 0.2
move 0 0.5 0.5 10
move-to 0 MainWindow/TouchJoystick/BtnDelete 10
up 0
wait 0.5
expect figures.length 1
undo
wait 0.5
expect figures.length 2
)"},
                      JoystickCase{"AfterOpeningADocumentWithASelection", R"(environment room
new-scene
device 0 0 0 0 -0.45 1.2
wait 3
add-primitive cube 0.5 0.55
wait 0.5
expect selection.length 1
save-document selected.kscene
new-scene
device 0 0 0 0 -0.45 1.2
open-document selected.kscene
wait 2
)"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The mail settings of a run, through the environment as a deployment gives them, for as long
// as this lives; the run's process inherits them.
class MailEnvironment {
public:
    // With a relay the settings point at it on this machine; with null, host, port and certificate
    // file are removed, so the run has no relay to talk to. It must be made before the run starts,
    // as the child copies the environment at the fork.
    explicit MailEnvironment(const Tests::SmtpTestRelay* relay) {
        Set("EXPORT_SMTP_HOST", relay ? "127.0.0.1" : nullptr);
        // Removed in both cases, so a value from the developer's own environment can't send the
        // feedback elsewhere. The feedback is still expected at the relay that the export host
        // names.
        Set("FEEDBACK_SMTP_HOST", nullptr);
        // The temporary string lives to the end of the call, and setenv makes its own copy, so the
        // pointer isn't used afterwards.
        Set("KELVO_SMTP_PORT", relay ? std::to_string(relay->Port()).c_str() : nullptr);
        Set("KELVO_SMTP_CA_FILE", relay ? relay->CaFile().c_str() : nullptr);
        Set("KELVO_SMTP_TIMEOUT", "10");
        Set("SENDER_MAIL_ADDRESS", Tests::SmtpTestRelay::USER);
        Set("SENDER_MAIL_PASSWORD", Tests::SmtpTestRelay::PASSWORD);
        Set("EXPORT_SENDER_ADDRESS", "no-reply@kelvo.test");
        Set("SUPPORT_MAIL", "support@kelvo.test");
    }
    ~MailEnvironment() {
        // Puts back each variable as it was, including the removal of those that had not been set.
        // Set is called once per name, so no entry holds a value from this class.
        for (const auto& [name, value] : _saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    MailEnvironment(const MailEnvironment&) = delete;
    MailEnvironment& operator=(const MailEnvironment&) = delete;

private:
    void Set(const std::string& name, const char* value) {
        const char* old = std::getenv(name.c_str());
        // Copied before setenv or unsetenv below, which may invalidate the pointer from getenv.
        _saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> _saved;
};

// A part of a received message, found by a line of its headers, decoded from its base64.
std::string DecodedPart(const std::string& message, const std::string& headerLine) {
    // Finds the header, then the empty line that ends the headers, and decodes from there to the
    // line break before the next boundary, which starts with "--".
    const std::size_t header = message.find(headerLine);
    // Returns a readable text and not an empty one, so a failed comparison shows which part was
    // looked for.
    if (header == std::string::npos) return "<no part " + headerLine + ">";
    // The 4 skips the two line breaks themselves, "\r\n\r\n".
    const std::size_t start = message.find("\r\n\r\n", header) + 4;
    return Tests::SmtpTestRelay::DecodeBase64(message.substr(start, message.find("\r\n--", start) - start));
}

TEST_F(ScriptRunTest, FeedbackAndTheExportMailReachTheRelay) {
    // The relay has to exist first, because the settings take its port and certificate file.
    Tests::SmtpTestRelay relay(Tests::SmtpTestRelay::Mode::StartTls);
    MailEnvironment mail(&relay);
    const HeadlessResult result = RunText(
        "new-scene\nwait 1\nadd-primitive cube 0.5 0.5\n"
        "feedback-open\nexpect feedback.shown true\nexpect feedback.sent false\n"
        "feedback-send \"Crash on save\" \"It crashed.\"\nexpect feedback.sent true\n"
        "mail-obj ann@example.com\n");
    ASSERT_EQ(result.ExitCode, 0) << result.Error;

    const auto messages = relay.Messages();
    // Fatal, since the checks below take messages 0 and 1 by index.
    ASSERT_EQ(messages.size(), 2u);
    // Nobody is signed in: the feedback names the support mailbox and carries the footer.
    EXPECT_THAT(messages[0], HasSubstr("Subject: [FEEDBACK from support@kelvo.test] Crash on save\r\n"));
    // The three footer fields follow the text. Name and mail are empty as nobody is signed in, and
    // the version is left open so that a new release doesn't break the test.
    EXPECT_THAT(DecodedPart(messages[0], "Content-Type: text/plain"),
                ::testing::StartsWith("It crashed.\r\n\r\n[USERNAME] \r\n[EMAIL] \r\n[VERSION] "));
    // Envelopes are asked for from 1 and messages from 0, so Envelope(1) goes with messages[0] and
    // Envelope(2) with messages[1].
    EXPECT_EQ(relay.Envelope(1), (std::vector<std::string>{Tests::SmtpTestRelay::USER, "support@kelvo.test"}));

    EXPECT_EQ(relay.Envelope(2), (std::vector<std::string>{"no-reply@kelvo.test", "ann@example.com"}));
    // The searched text spans two header lines, which finds the attachment and not the message's
    // text part, also sent in base64.
    const std::string obj = DecodedPart(messages[1], ".obj\"\r\nContent-Transfer-Encoding: base64");
    // One cube: its object line, its vertices and its faces.
    EXPECT_THAT(obj, ::testing::StartsWith("o "));
    EXPECT_THAT(obj, HasSubstr("\nv "));
    EXPECT_THAT(obj, HasSubstr("\nf "));
}

TEST_F(ScriptRunTest, AHelpPageOpensInTheMainSceneWithoutADesignerWindow) {
    // There is no new-scene in this script, so the page has to open without the designer having
    // been loaded.
    const HeadlessResult result = RunText(
        "help-page news\nexpect webView.shown true\nexpect webView.title News\n"
        "expect webView.address https://kelvo3d.example/news\nstate s.json\n");
    ASSERT_EQ(result.ExitCode, 0) << result.Error;
    rapidjson::Document state;
    // The string from ReadText lives until the end of the statement; Parse with a const pointer
    // copies what it keeps.
    state.Parse(ReadText(_folder / "s.json").c_str());
    ASSERT_FALSE(state.HasParseError());
    std::vector<std::string> panels;
    for (const auto& panel : state["panels"].GetArray()) panels.emplace_back(panel.GetString());
    EXPECT_THAT(panels, ::testing::Contains("WebView"));
    // Shows that the page did not bring the designer's window with it.
    EXPECT_THAT(panels, ::testing::Not(::testing::Contains("MainWindow")));
}

TEST_F(ScriptRunTest, AMailTheRelayRefusesOrCannotSendFailsItsLine) {
    // Error is a part of the expected message, because the cases differ in how much of it is
    // fixed. In the last case the escape in the quoted argument becomes a real line break, which
    // must be refused before it can add a header to the mail.
    struct {
        const char* Name;
        bool Configured;
        const char* Script;
        const char* Error;
    } cases[] = {
        {"export, sign-in refused", true, "new-scene\nmail-obj ann@example.com\n",
         "line 2: mail-obj: the export was not mailed: mail: the relay refused the sign-in"},
        {"feedback, sign-in refused", true, "feedback-send Hello \"A text\"\nexpect feedback.sent true\n",
         "line 1: feedback-send: the feedback was not sent: mail: the relay refused the sign-in"},
        {"export, no relay configured", false, "new-scene\nmail-obj ann@example.com\n", "EXPORT_SMTP_HOST"},
        {"export, an address with a line break", true, "new-scene\nmail-obj \"ann@example.com\\nBcc: eve@example.com\"\n",
         "not valid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh relay for each case, so the check for no messages speaks of this case alone.
        Tests::SmtpTestRelay relay(Tests::SmtpTestRelay::Mode::RefuseAuth);
        // Without a relay the settings are removed. The relay still runs, and its empty list then
        // shows that nothing was sent.
        MailEnvironment mail(c.Configured ? &relay : nullptr);
        const HeadlessResult result = RunText(c.Script);
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_THAT(result.Error, HasSubstr(c.Error));
        // The sign-in data must not end up in an error text, which is shown to whoever runs the
        // script.
        EXPECT_THAT(result.Error, ::testing::Not(HasSubstr(Tests::SmtpTestRelay::PASSWORD)));
        EXPECT_TRUE(relay.Messages().empty());
    }
}

struct PanelFault {
    const char* Name;
    const char* Script;
    // Any part of the message: some cases begin at the line number, while those for a wrong choice
    // give just the start of the list of allowed names.
    const char* Error;
};

// Also used by a second table further down, for the Team commands.
class PanelCommandFaultTest : public ScriptRunTest, public ::testing::WithParamInterface<PanelFault> {};

TEST_P(PanelCommandFaultTest, FailsTheLineWithTheReason) {
    const HeadlessResult result = RunText(GetParam().Script);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_THAT(result.Error, HasSubstr(GetParam().Error));
}

// The cases fall into two groups. Unknown choices are refused for the word itself, and the others
// are valid commands given when there is nothing to act on, such as apply with no edit open or
// move-to with no finger down.
INSTANTIATE_TEST_SUITE_P(
    Commands, PanelCommandFaultTest,
    ::testing::Values(PanelFault{"ApplyOutsideAnEdit", "new-scene\napply\n", "line 2: apply: no figure is being edited"},
                      PanelFault{"CancelOutsideAnEdit", "new-scene\ncancel\n", "line 2: cancel: no figure is being edited"},
                      PanelFault{"CreateBeforeASurface", "new-scene\ndevice 0 0 0 0 3 1\ncreate cube\n",
                                 "line 3: create: nothing was created"},
                      PanelFault{"UnknownMaterial", "new-scene\nmaterial blue\n", "must be one of brick"},
                      PanelFault{"UnknownJoystickButton", "joystick middle down\n", "must be one of left"},
                      PanelFault{"MaterialWithoutAFigure", "new-scene\nmaterial wood\n", "no current figure"},
                      PanelFault{"GroupWithoutASelection", "new-scene\ngroup\n", "line 2: group: the group button is not shown"},
                      PanelFault{"MoveToWithoutAFinger", "new-scene\nmove-to 0 MainWindow/Header/BtnOpenMenu\n",
                                 "line 2: move-to: finger 0 is not down"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace Kelvo3D::Shell

namespace Kelvo3D::Shell {
namespace {

// The Team commands' faults, in the panel commands' table form.
INSTANTIATE_TEST_SUITE_P(
    TeamCommands, PanelCommandFaultTest,
    ::testing::Values(
        PanelFault{"WaitUntilNamesPathExpectedAndLastValue", "new-scene\nwait-until figures.length 1 0.2\n",
                   "script line 2: wait-until: figures.length: after 0.2 s got 0, expected 1"},
        PanelFault{"WaitUntilAKeyThatNeverComes", "new-scene\nwait-until team.nothing 1 0.1\n",
                   "line 2: wait-until: team.nothing: after 0.1 s no key 'nothing' in team"},
        PanelFault{"WaitUntilOutsideATeam", "new-scene\nwait-until team.inRoom true 0.1\n",
                   "team.inRoom: after 0.1 s got false, expected true"},
        PanelFault{"CutWithoutARoomConnection", "new-scene\nnet cut\n", "line 2: net: there is no room connection"},
        PanelFault{"RestoreWhatIsNotCut", "new-scene\nteam-name Ada\nteam-create cutless\nnet restore\n",
                   "line 4: net: the traffic is not cut"},
        PanelFault{"UnknownNetState", "net unplug\n", "must be one of cut"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A cable pulled for longer than the connection's time-out: the player drops out of the room
// and stays out while cut; restored, the automatic rejoin brings it back as the same
// player of the same Team, master still, with its figure.
TEST_F(ScriptRunTest, ACutPlayerDropsOutAndRejoinsOnceTheTrafficFlowsAgain) {
    ::setenv("KELVO_ROOMS_TIMEOUT_MS", "600", 1);
    // The connection's time-out is set to 600 ms just before, so the child inherits it and drops
    // out soon after the cut. The five seconds of waiting are many times that and show that no
    // rejoin succeeds while the traffic is cut. After the restore the player must again be actor 1
    // and master 1, with one figure and no packets left waiting.
    const HeadlessResult result = RunText(
        "new-scene\n"
        "device 0 0 0 0 -0.45 1.2\n"
        "wait 3\n"
        "team-name Ada\n"
        "team-create cable\n"
        "device 0 0 0 0 -0.45 1.2\n"
        "wait 1\n"
        "create cube\n"
        "apply\n"
        "expect team.room cable\n"
        "expect team.players.length 1\n"
        "expect team.players.0.name Ada\n"
        "expect team.isMaster true\n"
        "expect team.cut false\n"
        "net cut\n"
        "expect team.cut true\n"
        "wait-until team.inRoom false 10\n"
        "expect team.players.length 0\n"
        "wait 5\n"
        "expect team.inRoom false\n"
        "net restore\n"
        "wait-until team.inRoom true 10\n"
        "expect team.actor 1\n"
        "expect team.master 1\n"
        "expect team.room cable\n"
        "expect team.reconnecting false\n"
        "expect figures.length 1\n"
        "expect team.pendingPackets 0\n");
    ::unsetenv("KELVO_ROOMS_TIMEOUT_MS");
    // The variable was removed before this check, so later tests run with the usual time-out
    // whatever the result.
    EXPECT_EQ(result.ExitCode, 0) << result.Error;
}

}  // namespace
}  // namespace Kelvo3D::Shell
