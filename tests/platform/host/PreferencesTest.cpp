/*
 * Checks that the preferences store keeps typed values on disk and never loses a file it cannot
 * use. Most tests fill a store in an inner scope, let it save explicitly or on destruction, and
 * open a second store on the same path to see what the file holds. Damaged files are moved aside
 * and the store starts empty; files that cannot be read stay in place, and that store then refuses
 * to save. The captured log is part of the contract: tests count its lines as well as match their
 * text. The last fixture covers the default path taken from environment variables.
 */
#include "platform/host/Preferences.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/Log.h"
#include "platform/io/AtomicFile.h"
#include "tests/platform/io/FileTestSupport.h"

namespace Kelvo3D::Platform {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

using Testing::ReadFile;
using Testing::WriteFile;

std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so names are sorted for comparison; a leading dot
    // sorts before letters.
    std::sort(names.begin(), names.end());
    return names;
}

// Every entry of the folder with what it is: a file's contents, where a link leads, or its kind.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Looks at the entry itself without following links, so a loop of links is recorded as a
        // link instead of failing. Anything that is neither link, file nor folder is never opened,
        // because reading a fifo without a writer would block.
        const fs::file_status status = entry.symlink_status();
        std::string& shown = entries[entry.path().filename().string()];
        if (fs::is_symlink(status))
            shown = "-> " + fs::read_symlink(entry.path()).string();
        else if (fs::is_regular_file(status))
            shown = ReadFile(entry.path());
        else if (fs::is_directory(status))
            shown = "folder: " + ReadFile(entry.path() / "inside");
        else
            shown = "special";
    }
    return entries;
}

// A fresh folder per test, with the log captured and kept off the console.
class PreferencesTest : public ::testing::Test {
protected:
    // The random name gives each test a folder of its own, so tests running in parallel cannot see
    // each other's files. File() does not exist yet, and a store opened on it starts empty.
    PreferencesTest() {
        Log::SetConsoleEnabled(false);
        std::random_device random;
        _folder = fs::temp_directory_path() /
                  ("kelvo-prefs-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(_folder);
    }
    ~PreferencesTest() override {
        // The overload with an error code keeps a failed cleanup from throwing out of a
        // destructor.
        std::error_code ignored;
        fs::remove_all(_folder, ignored);
    }

    const fs::path& Folder() const { return _folder; }
    fs::path File() const { return _folder / "preferences.json"; }

    // Belongs to the fixture, so it outlives the stores made in a test body and still catches what
    // they log while being destroyed.
    CapturingLogSink _log;

private:
    fs::path _folder;
};

TEST_F(PreferencesTest, ValuesPersistAcrossInstances) {
    // The nul is appended as a character because a literal would be cut off at it. Quote,
    // backslash and newline need escaping in JSON, and the string serves as key and as value.
    const std::string awkward = std::string("quote \" backslash \\ newline \n nul ") + '\0' + " end";
    {
        Preferences prefs(File());
        prefs.SetInt("kelvo_opened_tutorial_", 1);
        prefs.SetInt("min", std::numeric_limits<int>::min());
        prefs.SetFloat("scale", 0.1f);
        prefs.SetString("kelvo_room_name", "Équipe 東京 🚀");
        prefs.SetString(awkward, awkward);
        prefs.SetString("gone", "x");
        prefs.DeleteKey("gone");
        EXPECT_TRUE(prefs.Save());
    }
    Preferences reloaded(File());
    EXPECT_EQ(reloaded.GetInt("kelvo_opened_tutorial_"), 1);
    EXPECT_EQ(reloaded.GetInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(reloaded.GetFloat("scale"), 0.1f);
    EXPECT_EQ(reloaded.GetString("kelvo_room_name"), "Équipe 東京 🚀");
    EXPECT_EQ(reloaded.GetString(awkward), awkward);
    EXPECT_FALSE(reloaded.HasKey("gone"));
    // A store that cut keys at the nul would have this shorter key instead.
    EXPECT_FALSE(reloaded.HasKey(awkward.substr(0, awkward.find('\0'))));
    EXPECT_THAT(_log.Lines(), IsEmpty());
}

// The temporary store dies at the end of its statement, without a call to Save(), so its
// destructor has to write the change.
TEST_F(PreferencesTest, PendingChangesAreSavedWhenTheStoreGoesAway) {
    { Preferences(File()).SetString("kelvo_player_name_in_room", "Ada"); }
    EXPECT_EQ(Preferences(File()).GetString("kelvo_player_name_in_room"), "Ada");
}

// Values are never converted: an int 7 read as a float gives the caller's default, not 7.0.
// Setting a key again with another type replaces the old entry, so a key has one type at a time.
TEST_F(PreferencesTest, ReadingWithTheWrongTypeGivesTheDefault) {
    {
        Preferences prefs(File());
        prefs.SetInt("int", 7);
        prefs.SetFloat("float", 7.0f);
        prefs.SetString("string", "7");
        prefs.SetInt("retyped", 1);
        prefs.SetString("retyped", "now a string");
    }
    // Checked after a reload, so the file keeps each value's type too.
    Preferences prefs(File());
    EXPECT_EQ(prefs.GetFloat("int", -1.5f), -1.5f);
    EXPECT_EQ(prefs.GetString("int", "default"), "default");
    EXPECT_EQ(prefs.GetInt("float", -1), -1);
    EXPECT_EQ(prefs.GetString("float", "default"), "default");
    EXPECT_EQ(prefs.GetInt("string", -1), -1);
    EXPECT_EQ(prefs.GetFloat("string", -1.5f), -1.5f);
    EXPECT_EQ(prefs.GetInt("retyped", -1), -1);
    EXPECT_EQ(prefs.GetString("retyped"), "now a string");
    EXPECT_EQ(prefs.GetInt("absent", 42), 42);
    EXPECT_EQ(prefs.GetString("absent", "kelvo-default"), "kelvo-default");
    EXPECT_EQ(prefs.GetInt("int", -1), 7);
}

TEST_F(PreferencesTest, FloatsReadBackBitForBit) {
    // Picks values that a short decimal form or a careless parser would change: both ends of the
    // range, the smallest normal and denormal, the neighbour of 1, negative zero and the
    // infinities.
    const std::vector<float> values = {0.1f,
                                       1.0f / 3.0f,
                                       -0.0f,
                                       16777215.0f,
                                       3.14159274f,
                                       std::numeric_limits<float>::max(),
                                       std::numeric_limits<float>::lowest(),
                                       std::numeric_limits<float>::min(),
                                       std::numeric_limits<float>::denorm_min(),
                                       std::nextafter(1.0f, 2.0f),
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity()};
    {
        Preferences prefs(File());
        // Over a zero first: -0.0 equals 0.0 as a float, and must still count as a change.
        for (std::size_t i = 0; i < values.size(); ++i) prefs.SetFloat("f" + std::to_string(i), 0.0f);
        // Saves the zeros first, so that writing -0.0 over a stored 0.0 is a change the store has
        // to notice by its bits.
        EXPECT_TRUE(prefs.Save());
        for (std::size_t i = 0; i < values.size(); ++i) prefs.SetFloat("f" + std::to_string(i), values[i]);
        prefs.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    }
    Preferences prefs(File());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The default is none of the tested values, so a missing key shows up as a mismatch.
        const float read = prefs.GetFloat("f" + std::to_string(i), 12345.0f);
        // Compares bits because == calls -0.0 and 0.0 equal.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(read), std::bit_cast<std::uint32_t>(values[i]))
            << "value " << i << ": wrote " << values[i] << ", read " << read;
    }
    // NaN is unequal even to itself, so it is tested by kind and not by value.
    EXPECT_TRUE(std::isnan(prefs.GetFloat("nan", 1.0f)));
    EXPECT_THAT(_log.Lines(), IsEmpty());
}

TEST_F(PreferencesTest, MissingFileIsAnEmptyStoreAndNoChangeWritesNothing) {
    {
        Preferences prefs(File());
        EXPECT_FALSE(prefs.HasKey("kelvo_opened_tutorial_"));
        // Having nothing to write counts as success, and no file is created.
        EXPECT_TRUE(prefs.Save());
    }
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_THAT(_log.Lines(), IsEmpty());

    // Once saved, a store that is clean (or set to what it already holds) leaves the file alone.
    { Preferences(File()).SetInt("a", 1); }
    // Rewrites the file behind the store's back with spacing of the test's own, so any later save
    // would show up as changed text.
    WriteFile(File(), R"({"ints": {"a": 2}})");
    Preferences prefs(File());
    // The store loaded 2, so setting 2 is no change and Save() must leave the text as it is, byte
    // for byte.
    prefs.SetInt("a", 2);
    EXPECT_TRUE(prefs.Save());
    EXPECT_EQ(ReadFile(File()), R"({"ints": {"a": 2}})");
}

TEST_F(PreferencesTest, SaveReplacesTheWholeFileAndLeavesNoTemporary) {
    {
        Preferences prefs(File());
        // Some 20,000 characters of values make the old file far longer than the next one, so
        // writing over it in place would leave an old tail behind.
        for (int i = 0; i < 200; ++i) prefs.SetString("old" + std::to_string(i), std::string(100, 'x'));
    }
    {
        Preferences prefs(File());
        prefs.DeleteAll();
        prefs.SetInt("new", 1);
        EXPECT_TRUE(prefs.Save());
    }
    EXPECT_THAT(FolderNames(Folder()), ElementsAre("preferences.json"));
    Preferences reloaded(File());
    EXPECT_EQ(reloaded.GetInt("new"), 1);
    EXPECT_FALSE(reloaded.HasKey("old0"));
    // Searches the raw text as well, since a loader could pass over leftovers that are still in
    // the file.
    EXPECT_THAT(ReadFile(File()), AllOf(HasSubstr("\"new\""), ::testing::Not(HasSubstr("old"))));
    EXPECT_THAT(_log.Lines(), IsEmpty());
}

TEST_F(PreferencesTest, SaveCreatesMissingFolders) {
    const fs::path nested = Folder() / "a" / "b" / "preferences.json";
    {
        Preferences prefs(nested);
        prefs.SetInt("k", 3);
        EXPECT_TRUE(prefs.Save());
    }
    EXPECT_EQ(Preferences(nested).GetInt("k"), 3);
}

TEST_F(PreferencesTest, FailedSaveOverADirectoryKeepsItAndTheValues) {
    // Opened while nothing is at the path. A store opened on a folder would refuse every save, and
    // this test needs one that can succeed later.
    Preferences prefs(File());
    prefs.SetString("k", "v");
    // A non-empty directory where the file should be: nothing may be renamed over it.
    fs::create_directories(File());
    WriteFile(File() / "inside", "untouched");

    EXPECT_FALSE(prefs.Save());
    EXPECT_THAT(_log.Lines(LogLevel::Error),
                ElementsAre(AllOf(HasSubstr("could not save"), HasSubstr(File().string()))));
    EXPECT_EQ(ReadFile(File() / "inside"), "untouched");
    // The temporary file of the failed save has to be gone too.
    EXPECT_THAT(FolderNames(Folder()), ElementsAre("preferences.json"));
    EXPECT_EQ(prefs.GetString("k"), "v");

    // Still pending: once the obstacle is gone, the next save writes the values.
    fs::remove_all(File());
    EXPECT_TRUE(prefs.Save());
    EXPECT_EQ(Preferences(File()).GetString("k"), "v");
}

TEST_F(PreferencesTest, FailedSaveOfTooMuchKeepsTheOldFile) {
    { Preferences(File()).SetInt("a", 1); }
    const std::string before = ReadFile(File());

    // The value alone is as long as the limit, so with the JSON around it the file would exceed
    // it. The save is refused as a whole: the old file stays, the value stays in memory, and
    // removing it lets the next save through.
    Preferences prefs(File());
    // It would be refused on the next load, so it must not be written.
    prefs.SetString("huge", std::string(Preferences::MAX_FILE_BYTES, 'x'));
    EXPECT_FALSE(prefs.Save());
    EXPECT_THAT(_log.Lines(LogLevel::Error), ElementsAre(HasSubstr("more than")));
    EXPECT_EQ(ReadFile(File()), before);
    EXPECT_THAT(FolderNames(Folder()), ElementsAre("preferences.json"));
    EXPECT_TRUE(prefs.HasKey("huge"));

    prefs.DeleteKey("huge");
    prefs.SetInt("a", 2);
    EXPECT_TRUE(prefs.Save());
    EXPECT_EQ(Preferences(File()).GetInt("a"), 2);
}

TEST_F(PreferencesTest, InvalidUtf8IsRefusedAndTheStoreStaysLoadable) {
    {
        Preferences prefs(File());
        prefs.SetString("bad value", "\xff\xfe");
        prefs.SetInt("bad key \xc0\xaf", 1);           // overlong encoding of '/'
        prefs.SetString("surrogate", "\xed\xa0\x80");  // U+D800
        // The first two bytes of a three-byte character.
        prefs.SetString("truncated", "\xe6\x9d");
        prefs.SetInt("good", 1);
    }
    // One error for each refused entry: the bad value, the bad key, the surrogate and the
    // truncated character. The good entry is saved regardless.
    EXPECT_THAT(_log.Lines(LogLevel::Error), SizeIs(4));
    // Drops those four lines, so the check below sees only what loading the file logs.
    _log.Clear();
    Preferences prefs(File());
    EXPECT_EQ(prefs.GetInt("good"), 1);
    EXPECT_FALSE(prefs.HasKey("bad value"));
    EXPECT_FALSE(prefs.HasKey("surrogate"));
    EXPECT_THAT(_log.Lines(), IsEmpty());
}

struct CorruptCase {
    const char* Name;
    // A std::string and not a char pointer, because one case contains a nul byte.
    std::string Contents;
    const char* Fault;  // part of the warning
};
void PrintTo(const CorruptCase& c, std::ostream* out) {
    *out << c.Name;
}

class PreferencesCorruptFileTest : public PreferencesTest,
                                   public ::testing::WithParamInterface<CorruptCase> {};

// Faults are handled for the file as a whole: nothing read before the fault is kept, the file is
// moved aside unchanged, and the freed path takes a normal save afterwards.
TEST_P(PreferencesCorruptFileTest, StartsEmptyWarnsOnceAndKeepsTheFileAside) {
    WriteFile(File(), GetParam().Contents);
    {
        Preferences prefs(File());
        // Every case holds this valid entry before the fault; a half-loaded store must not keep it.
        EXPECT_FALSE(prefs.HasKey("kept"));
        // The one matcher stands for the whole log, so a second line of any level would fail here.
        EXPECT_THAT(_log.Lines(), ElementsAre(AllOf(HasSubstr(File().string()), HasSubstr(GetParam().Fault),
                                                    HasSubstr("preferences.json.corrupt"))));
        EXPECT_THAT(_log.Lines(LogLevel::Warning), SizeIs(1));
        prefs.SetInt("fresh", 1);
        EXPECT_TRUE(prefs.Save());
    }
    EXPECT_EQ(ReadFile(Folder() / "preferences.json.corrupt"), GetParam().Contents);
    EXPECT_EQ(Preferences(File()).GetInt("fresh"), 1);
}

// Left one brace short on purpose, so a case can close it, append another section or leave it cut
// off.
const std::string VALID = R"({"ints": {"kept": 1})";

// Each case breaks one rule. 2147483648 is one more than the largest 32-bit int, and 1e39 lies
// above the largest float, about 3.4e38. The 100,000 brackets have to be refused at the first one
// as an array, so nesting never gets deep. A newline inside a key must appear as \x0a in the
// warning, or the key could start a log line of its own.
INSTANTIATE_TEST_SUITE_P(
    Faults, PreferencesCorruptFileTest,
    ::testing::Values(
        CorruptCase{"Truncated", VALID, "not valid JSON"},
        CorruptCase{"TrailingGarbage", VALID + "} x", "not valid JSON"},
        CorruptCase{"RawNulByte", VALID + R"(, "strings": {"s": "a)" + std::string(1, '\0') + "\"}}",
                    "not valid JSON"},
        CorruptCase{"InvalidUtf8", VALID + ", \"strings\": {\"s\": \"\xff\"}}", "not valid JSON"},
        CorruptCase{"Empty", "", "not valid JSON"},
        CorruptCase{"TopLevelArray", "[" + VALID + "}]", "top level is an array"},
        CorruptCase{"SectionNotObject", VALID + R"(, "strings": ["a"]})", "section 'strings' is an array"},
        CorruptCase{"IntIsString", R"({"ints": {"kept": 1, "n": "1"}})",
                    "value of 'n' in 'ints' is a string"},
        CorruptCase{"IntIsFractional", R"({"ints": {"kept": 1, "n": 1.5}})", "'n' in 'ints' is a fractional"},
        CorruptCase{"IntOutOfRange", R"({"ints": {"kept": 1, "n": 2147483648}})",
                    "out of range for an integer"},
        CorruptCase{"FloatOutOfRange", R"({"ints": {"kept": 1}, "floats": {"f": 1e39}})",
                    "out of range for a float"},
        CorruptCase{"FloatIsOtherString", R"({"ints": {"kept": 1}, "floats": {"f": "inf"}})", "is a string"},
        CorruptCase{"StringIsNull", VALID + R"(, "strings": {"s": null}})", "'s' in 'strings' is null"},
        CorruptCase{"NestedValue", VALID + R"(, "strings": {"s": {"deeper": 1}}})", "is an object"},
        CorruptCase{"DeepNesting", VALID + R"(, "strings": {"s": )" + std::string(100000, '[') + "}}",
                    "is an array"},
        CorruptCase{"UnknownSection", VALID + R"(, "bools": {}})", "unknown section 'bools'"},
        CorruptCase{"DuplicateSection", VALID + R"(, "ints": {}})", "section 'ints' appears twice"},
        CorruptCase{"KeyInTwoSections", VALID + R"(, "strings": {"kept": "1"}})", "key 'kept' appears twice"},
        CorruptCase{"HostileKeyQuoted", VALID + ", \"strings\": {\"a\\nfake line\": 1}}",
                    "'a\\x0afake line' in 'strings' is a number"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PreferencesTest, OversizedFileIsRefusedUnread) {
    WriteFile(File(), VALID + "}");
    // Grows the file to one byte past the limit; it still begins with valid JSON, so only its size
    // can be the reason for refusing it.
    fs::resize_file(File(), Preferences::MAX_FILE_BYTES + 1);
    Preferences prefs(File());
    EXPECT_FALSE(prefs.HasKey("kept"));
    EXPECT_THAT(_log.Lines(LogLevel::Warning),
                ElementsAre(AllOf(HasSubstr("larger than"), HasSubstr(".corrupt"))));
    // The file is set aside at its full size, not shortened.
    EXPECT_EQ(fs::file_size(Folder() / "preferences.json.corrupt"), Preferences::MAX_FILE_BYTES + 1);
}

// A process killed halfway through a save leaves its temporary; the next start clears it, but not
// one a save of another process may still be writing.
TEST_F(PreferencesTest, LoadingRemovesTemporariesOfKilledSavesOnly) {
    { Preferences(File()).SetInt("a", 1); }
    // One minute older than the age at which a temporary counts as abandoned.
    const auto old = fs::file_time_type::clock::now() - AtomicFile::STALE_TEMPORARY_AGE - std::chrono::minutes(1);
    struct Leftover {
        const char* Name;
        bool Stale;
    };
    // The first two differ in form, with and without a leading dot, and both are old enough to go.
    // The third has the form of the first but is new, so only its age saves it.
    for (const Leftover& leftover : {Leftover{".preferences.json.tmp-a1b2c3d4e5", true},
                                     Leftover{"preferences.json.tmp-Ab12Cd", true},
                                     Leftover{".preferences.json.tmp-f6g7h8i9j0", false}}) {
        WriteFile(Folder() / leftover.Name, R"({"ints": {"a")");
        if (leftover.Stale) fs::last_write_time(Folder() / leftover.Name, old);
    }

    // Opening the store does the clearing; no save is needed.
    Preferences prefs(File());
    EXPECT_EQ(prefs.GetInt("a"), 1);
    EXPECT_THAT(FolderNames(Folder()), ElementsAre(".preferences.json.tmp-f6g7h8i9j0", "preferences.json"));
}

// Every corrupt file may be the one the user wants back: each gets a name of its own.
TEST_F(PreferencesTest, EachCorruptFileIsKeptUnderANameOfItsOwn) {
    // Three different faults: broken JSON, an array at the top and an unknown section.
    const std::vector<std::string> contents = {"{ first", "[\"second\"]", R"({"bools": {}})"};
    for (const std::string& text : contents) {
        WriteFile(File(), text);
        // Nothing is set, so the store writes nothing when it goes, and the path is free for the
        // next round. That is why the final listing has no preferences.json.
        Preferences prefs(File());
        EXPECT_FALSE(prefs.HasKey("kept"));
    }
    EXPECT_THAT(FolderNames(Folder()), ElementsAre("preferences.json.corrupt", "preferences.json.corrupt.1",
                                                   "preferences.json.corrupt.2"));
    EXPECT_EQ(ReadFile(Folder() / "preferences.json.corrupt"), contents[0]);
    EXPECT_EQ(ReadFile(Folder() / "preferences.json.corrupt.1"), contents[1]);
    EXPECT_EQ(ReadFile(Folder() / "preferences.json.corrupt.2"), contents[2]);
    EXPECT_THAT(_log.Lines(LogLevel::Warning),
                ElementsAre(HasSubstr("kept as " + File().string() + ".corrupt"),
                            HasSubstr("kept as " + File().string() + ".corrupt.1"),
                            HasSubstr("kept as " + File().string() + ".corrupt.2")));
}

// Lowers the number of files this process may open to none for as long as it lives, so that
// opening the preferences fails as when a process runs out of descriptors (root included).
// Sanitized builds cannot run it: their checks probe memory through a pipe, so with no
// descriptor left every virtual call is reported as a bad object.
#ifdef KELVO_SANITIZED
constexpr bool CAN_RUN_OUT_OF_DESCRIPTORS = false;
#else
// A constant instead of an #ifdef around the tests, so they are compiled in every build and report
// themselves as skipped where they cannot run.
constexpr bool CAN_RUN_OUT_OF_DESCRIPTORS = true;
#endif

// Only new descriptors are refused; files that are already open keep working. The limit holds for
// the whole process, so its scope should cover nothing but the call under test.
class NoFreeDescriptors {
public:
    NoFreeDescriptors() {
        ::getrlimit(RLIMIT_NOFILE, &_saved);
        rlimit none = _saved;
        // Changes the soft limit alone. The hard limit keeps its saved value, so the destructor
        // can raise the soft one again without privileges.
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_NOFILE, &none);
    }
    ~NoFreeDescriptors() { ::setrlimit(RLIMIT_NOFILE, &_saved); }
    // A copy would restore the limit a second time, possibly while another instance still relies
    // on it being lowered.
    NoFreeDescriptors(const NoFreeDescriptors&) = delete;
    NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

private:
    rlimit _saved{};
};

struct UnreadableCase {
    const char* Name;
    // Puts what cannot be read at `file`.
    std::function<void(const fs::path& file)> Arrange;
    // Part of the warning that has to name why the file could not be read.
    const char* Reason;
    // Set when the file itself is fine and only opening it has to fail.
    bool OutOfDescriptors = false;
};

void PrintTo(const UnreadableCase& c, std::ostream* out) {
    *out << c.Name;
}

class PreferencesUnreadableFileTest : public PreferencesTest,
                                      public ::testing::WithParamInterface<UnreadableCase> {};

// What could not be read may hold settings that are intact: it is neither called corrupt nor
// written over, and the run goes on with defaults in memory.
TEST_P(PreferencesUnreadableFileTest, KeepsTheFileAsItIsAndNeverWritesOverIt) {
    const UnreadableCase& c = GetParam();
    if (c.OutOfDescriptors && !CAN_RUN_OUT_OF_DESCRIPTORS) GTEST_SKIP() << "a sanitized build needs descriptors";
    c.Arrange(File());
    // Taken after the arrangement and compared at the end, once the store has been destroyed.
    const auto before = Snapshot(Folder());
    {
        // Optional, so the store can be built inside the inner scope and outlive the limit. With
        // descriptors available again, the refused saves below come from the store remembering its
        // failed load, not from a lack of descriptors.
        std::optional<Preferences> prefs;
        {
            std::optional<NoFreeDescriptors> limit;
            if (c.OutOfDescriptors) limit.emplace();
            prefs.emplace(File());
        }
        EXPECT_FALSE(prefs->HasKey("kept"));
        EXPECT_THAT(_log.Lines(LogLevel::Warning),
                    ElementsAre(AllOf(HasSubstr(File().string()), HasSubstr(c.Reason), HasSubstr("left as it is"))));
        EXPECT_THAT(_log.Lines(LogLevel::Warning), ElementsAre(::testing::Not(HasSubstr(".corrupt"))));

        prefs->SetInt("fresh", 1);
        EXPECT_EQ(prefs->GetInt("fresh"), 1);
        EXPECT_FALSE(prefs->Save());
        // Changes the value again so the second save has something new to write. It is refused
        // like the first, yet the log holds a single error for both.
        prefs->SetInt("fresh", 2);
        EXPECT_FALSE(prefs->Save());
        EXPECT_THAT(_log.Lines(LogLevel::Error),
                    ElementsAre(AllOf(HasSubstr("not saving " + File().string()), HasSubstr("stay in memory"))));
    }  // the pending change is not saved when the store goes away either
    // Covers names, contents and link targets, so neither a rewritten file, a .corrupt copy nor a
    // leftover temporary goes unnoticed.
    EXPECT_EQ(Snapshot(Folder()), before);
}

// The fifo and the folder exist but are not regular files, and they have to be recognized as such:
// an ordinary open of a fifo for reading waits until a writer appears, which would hang the test.
INSTANTIATE_TEST_SUITE_P(
    Faults, PreferencesUnreadableFileTest,
    ::testing::Values(
        UnreadableCase{"TooManyOpenFiles", [](const fs::path& file) { WriteFile(file, VALID + "}"); },
                       "Too many open files", true},
        UnreadableCase{"LinkLoop",
                       [](const fs::path& file) {
                           // Two relative links that point at each other: other.json leads to
                           // preferences.json, and that one back to other.json.
                           fs::create_symlink(file.filename(), file.parent_path() / "other.json");
                           fs::create_symlink("other.json", file);
                       },
                       "could not be opened"},
        UnreadableCase{"Fifo", [](const fs::path& file) { ::mkfifo(file.c_str(), 0600); }, "is not a regular file"},
        UnreadableCase{"Folder",
                       [](const fs::path& file) {
                           fs::create_directories(file);
                           WriteFile(file / "inside", "untouched");
                       },
                       "is not a regular file"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Once the file can be read again, a new store has the settings it always held.
TEST_F(PreferencesTest, AFileUnreadableForAMomentStillHoldsItsSettingsAfterwards) {
    if (!CAN_RUN_OUT_OF_DESCRIPTORS) GTEST_SKIP() << "a sanitized build needs descriptors";
    WriteFile(File(), VALID + "}");
    {
        std::optional<Preferences> prefs;
        {
            NoFreeDescriptors limit;
            prefs.emplace(File());
        }
        // Changes only the memory of a store that must not save, so 5 is lost with it and the file
        // keeps its 1.
        prefs->SetInt("kept", 5);
    }
    EXPECT_EQ(Preferences(File()).GetInt("kept"), 1);
}

// Every thread writes only keys that end in its own number, so the result does not depend on how
// the threads interleave. Each round sets all 100 keys and then deletes the even ones, which
// leaves the odd ones at the last round, 99.
TEST_F(PreferencesTest, ConcurrentWritersAllLand) {
    constexpr int THREADS = 4;
    constexpr int KEYS = 100;
    constexpr int ROUNDS = 100;
    {
        Preferences prefs(File());
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t) {
            // Inserting and erasing keeps the shared tree rebalancing under every thread.
            threads.emplace_back([&prefs, t] {
                for (int round = 0; round < ROUNDS; ++round) {
                    for (int i = 0; i < KEYS; ++i)
                        prefs.SetInt(std::to_string(i) + "." + std::to_string(t), round);
                    for (int i = 0; i < KEYS; i += 2)
                        prefs.DeleteKey(std::to_string(i) + "." + std::to_string(t));
                    // Saves in rounds 0, 25, 50 and 75, while other threads may be changing the
                    // store. Later rounds are still pending afterwards and reach the file when the
                    // store is destroyed.
                    if (round % 25 == 0) prefs.Save();
                }
            });
        }
        // Every thread has to finish before the store they share goes out of scope.
        for (auto& thread : threads) thread.join();
    }
    Preferences prefs(File());
    for (int t = 0; t < THREADS; ++t) {
        for (int i = 0; i < KEYS; ++i) {
            const std::string key = std::to_string(i) + "." + std::to_string(t);
            EXPECT_EQ(prefs.GetInt(key, -1), i % 2 == 0 ? -1 : ROUNDS - 1) << key;
        }
    }
    EXPECT_THAT(_log.Lines(), IsEmpty());
}

// Restores the variables DefaultPath() reads, whatever the test sets.
class DefaultPathTest : public ::testing::Test {
protected:
    // The saved values are kept in this same order, and the destructor matches the two by index.
    static constexpr const char* NAMES[] = {"KELVO_DATA_HOME", "XDG_DATA_HOME", "HOME"};
    DefaultPathTest() {
        for (const char* name : NAMES) {
            const char* value = std::getenv(name);
            // Copies the text, since the pointer from getenv may not survive a later setenv. A
            // variable that was unset is remembered as nullopt, apart from one that was set but
            // empty.
            _saved.emplace_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~DefaultPathTest() override {
        for (std::size_t i = 0; i < std::size(NAMES); ++i) Set(NAMES[i], _saved[i]);
    }
    // Unsets the variable for nullopt, so a test can tell a missing variable from an empty one.
    static void Set(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    std::vector<std::optional<std::string>> _saved;
};

// KELVO_DATA_HOME names the folder itself, while the other two get a kelvo3d folder below them. An
// empty variable counts as unset, and a relative XDG_DATA_HOME is passed over in favour of HOME.
TEST_F(DefaultPathTest, FollowsTheDataHomeConventions) {
    struct Case {
        std::optional<std::string> Kelvo, Xdg, Home;
        const char* Expected;
    };
    const Case cases[] = {
        {"/data/kelvo", "/xdg", "/home/u", "/data/kelvo/preferences.json"},
        {std::nullopt, "/xdg", "/home/u", "/xdg/kelvo3d/preferences.json"},
        {"", "/xdg", "/home/u", "/xdg/kelvo3d/preferences.json"},
        {std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/kelvo3d/preferences.json"},
        {std::nullopt, "relative/xdg", "/home/u", "/home/u/.local/share/kelvo3d/preferences.json"},
    };
    // Sets all three for every case, so nothing carries over from the one before.
    for (const auto& c : cases) {
        Set("KELVO_DATA_HOME", c.Kelvo);
        Set("XDG_DATA_HOME", c.Xdg);
        Set("HOME", c.Home);
        EXPECT_EQ(Preferences::DefaultPath(), fs::path(c.Expected));
    }
    Set("KELVO_DATA_HOME", std::nullopt);
    Set("XDG_DATA_HOME", std::nullopt);
    Set("HOME", std::nullopt);
    // With no variable to go by, only an absolute path is required, so the file does not depend on
    // the working directory.
    EXPECT_TRUE(Preferences::DefaultPath().is_absolute()) << Preferences::DefaultPath();
}

}  // namespace
}  // namespace Kelvo3D::Platform
