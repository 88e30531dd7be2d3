// The layers hold by more than convention: every include of a product folder must point at the
// folder itself or at a layer below it, in the order written in docs/architecture.md.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace Kelvo3D::Layering {
namespace {

namespace fs = std::filesystem;

// The root of the tree comes from a macro that the build has to define, so the test does not
// depend on the working directory.
const fs::path SOURCE_DIR = KELVO_SOURCE_DIR;

// Folders outside the stack, each with what it may include besides itself.
struct OutsideRule {
    std::string Folder;
    // Needs at least one entry when AnyFolder is false, because the violation message prints the
    // first one.
    std::set<std::string> MayInclude;  // empty with AnyFolder: anything
    bool AnyFolder = false;
};

const std::vector<OutsideRule> OUTSIDE_RULES = {
    {"services", {"platform"}, false},
    {"tests", {}, true},
    {"bench", {}, true},
    {"fuzz", {}, true},
};
// Only these may include a service (for its embedded mode).
const std::set<std::string> SERVICE_USERS = {"shell", "apps", "tests", "bench", "fuzz"};

// Level of each layer folder, 0 at the top, read from the ```layers block: one line a level,
// folder names with a trailing slash first, then what the level holds.
std::map<std::string, int> ReadLayerOrder(const fs::path& architecture) {
    std::ifstream in(architecture);
    if (!in) throw std::runtime_error("cannot read " + architecture.string());
    std::map<std::string, int> levels;
    std::string line;
    bool inBlock = false;
    int level = 0;
    while (std::getline(in, line)) {
        if (!inBlock) {
            // The opening fence must match the whole line exactly; trailing text or spaces would
            // keep the block from being found.
            inBlock = line == "```layers";
            continue;
        }
        // Any line starting with three backticks ends the block, so later blocks in the document
        // are not read.
        if (line.rfind("```", 0) == 0) break;
        std::istringstream words(line);
        std::string word;
        bool any = false;
        // Reads folder names until the first word without a trailing slash. A line such as
        // "designer/ history/ editing tools" gives designer and history the same level and ignores
        // the rest. The size test rejects a lone slash, which would become an empty name.
        while (words >> word && word.size() > 1 && word.back() == '/') {
            levels[word.substr(0, word.size() - 1)] = level;
            any = true;
        }
        // A line that names no folder uses up no level, so blank lines and continued descriptions
        // do not shift the numbering.
        if (any) ++level;
    }
    // An empty result has to be an error: the folder list built from it would hold no layer at
    // all, and the include test could pass without checking any.
    if (levels.empty()) throw std::runtime_error(architecture.string() + " has no ```layers block");
    return levels;
}

struct Include {
    fs::path File;  // relative to the source tree
    int Line = 0;
    std::string Target;
};

std::vector<Include> ProductIncludes(const std::set<std::string>& folders) {
    // Matches quoted includes only; angle brackets are skipped. Group 1 is the path. The backslash
    // before the closing quote matters, because a bracket followed directly by a quote would end
    // the raw string early.
    static const std::regex INCLUDE(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<Include> result;
    for (const std::string& folder : folders) {
        const fs::path root = SOURCE_DIR / folder;
        // A folder may be named in the rules without existing on disk, and iterating over a
        // missing directory would throw.
        if (!fs::exists(root)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
            std::ifstream in(entry.path());
            std::string line;
            // Lines are counted from 1, as editors do, so a reported violation can be opened
            // directly.
            for (int number = 1; std::getline(in, line); ++number) {
                std::smatch match;
                if (std::regex_search(line, match, INCLUDE))
                    result.push_back({fs::relative(entry.path(), SOURCE_DIR), number, match[1].str()});
            }
        }
    }
    return result;
}

// Returns the first path component: "services/rooms/B.h" gives "services", and a bare "B.h" gives
// "B.h", which matches no known folder. The path must not be empty.
std::string TopFolder(const fs::path& path) { return path.begin()->string(); }

// Why `include` breaks the layering, or nothing when it keeps it.
std::optional<std::string> Violation(const Include& include, const std::map<std::string, int>& levels,
                                     const std::set<std::string>& known) {
    const std::string from = TopFolder(include.File);
    const std::string to = TopFolder(fs::path(include.Target));
    // Unknown targets pass without complaint, so known must hold every folder that is to be
    // checked.
    if (from == to || !known.contains(to)) return std::nullopt;  // itself, or a library header
    // This check has to come before the outside rules and the levels, because services has no
    // level. A target in services is decided here, whatever its source.
    if (to == "services") {
        // Outside the stack: its users are listed, not ranked.
        if (SERVICE_USERS.contains(from)) return std::nullopt;
        return "only shell/ and apps/ may include a service";
    }
    // A source folder outside the stack is settled by its own rule and never reaches the level
    // comparison. For example, services including designer yields "services/ may include only
    // platform/".
    for (const OutsideRule& rule : OUTSIDE_RULES)
        if (rule.Folder == from)
            return rule.AnyFolder || rule.MayInclude.contains(to)
                       ? std::nullopt
                       : std::optional<std::string>(from + "/ may include only " + *rule.MayInclude.begin() + "/");
    const auto fromLevel = levels.find(from);
    const auto toLevel = levels.find(to);
    if (fromLevel == levels.end()) return from + "/ is in no layer of docs/architecture.md";
    if (toLevel == levels.end()) return to + "/ is in no layer of docs/architecture.md";
    // Smaller numbers are higher up. With ui at 0 and designer at 1, designer including ui
    // compares 0 < 1 and is reported as above.
    if (toLevel->second < fromLevel->second) return to + "/ is above " + from + "/";
    if (toLevel->second == fromLevel->second) return to + "/ is beside " + from + "/, not below it";
    return std::nullopt;
}

TEST(LayeringTest, NoIncludeRunsUpOrAcrossTheLayers) {
    const auto levels = ReadLayerOrder(SOURCE_DIR / "docs" / "architecture.md");
    std::set<std::string> known;
    // The layer folders and the outside folders together serve two purposes: they are the
    // directories to scan and the targets that count as product code.
    for (const auto& [folder, level] : levels) known.insert(folder);
    for (const OutsideRule& rule : OUTSIDE_RULES) known.insert(rule.Folder);

    // All violations are gathered before the check, so one run lists them all with file, line and
    // reason.
    std::vector<std::string> violations;
    for (const Include& include : ProductIncludes(known))
        if (auto why = Violation(include, levels, known))
            violations.push_back(include.File.string() + ":" + std::to_string(include.Line) + ": \"" +
                                 include.Target + "\": " + *why);
    EXPECT_THAT(violations, ::testing::IsEmpty());
}

TEST(LayeringTest, EveryProductFolderHasALayer) {
    const auto levels = ReadLayerOrder(SOURCE_DIR / "docs" / "architecture.md");
    std::vector<std::string> unplaced;
    for (const auto& entry : fs::directory_iterator(SOURCE_DIR)) {
        const std::string name = entry.path().filename().string();
        // A directory counts as a product folder when a CMakeLists.txt lies directly in it; other
        // directories need no layer.
        if (!entry.is_directory() || !fs::exists(entry.path() / "CMakeLists.txt")) continue;
        const bool outside = std::any_of(OUTSIDE_RULES.begin(), OUTSIDE_RULES.end(),
                                         [&](const OutsideRule& rule) { return rule.Folder == name; });
        // The cmake folder is exempt by name, since it needs no place in the order.
        if (!outside && !levels.contains(name) && name != "cmake") unplaced.push_back(name);
    }
    EXPECT_THAT(unplaced, ::testing::IsEmpty()) << "a folder with its own library needs its place in the order";
}

// The checker itself, on made-up includes: what it must let through and what it must catch.
TEST(LayeringTest, TheRuleTellsUpAcrossAndDown) {
    // A small fixed order, so these cases do not change when the real document does. Designer and
    // history share level 1 to cover the sideways case.
    const std::map<std::string, int> levels = {{"ui", 0}, {"designer", 1}, {"history", 1}, {"platform", 2}};
    const std::set<std::string> known = {"ui", "designer", "history", "platform", "services", "tests"};
    struct Case {
        const char* Name;
        const char* File;
        const char* Target;
        bool Allowed;
    } cases[] = {
        {"down", "ui/A.cpp", "designer/B.h", true},
        {"two down", "ui/A.cpp", "platform/B.h", true},
        {"itself", "designer/A.cpp", "designer/sub/B.h", true},
        {"library header", "designer/A.cpp", "glm/glm.hpp", true},
        {"up", "designer/A.cpp", "ui/B.h", false},
        {"beside", "history/A.cpp", "designer/B.h", false},
        {"service from a layer", "designer/A.cpp", "services/rooms/B.h", false},
        {"service from the composition root", "shell/A.cpp", "services/rooms/B.h", true},
        {"service from an executable", "apps/rooms/main.cpp", "services/rooms/B.h", true},
        {"service onto platform", "services/rooms/A.cpp", "platform/B.h", true},
        {"service onto a product layer", "services/rooms/A.cpp", "designer/B.h", false},
        {"tests anywhere", "tests/ui/A.cpp", "ui/B.h", true},
    };
    for (const Case& c : cases) {
        // The line number 1 is a filler, as the rule looks only at the two paths. Shell and apps
        // have no level here and still pass, because the service check comes first.
        const auto why = Violation({c.File, 1, c.Target}, levels, known);
        EXPECT_EQ(!why.has_value(), c.Allowed) << c.Name << (why ? ": " + *why : std::string());
    }
}

}  // namespace
}  // namespace Kelvo3D::Layering
