/*
 * Checks the typed accessors of PrefStorage against a real preferences file, by reading through
 * them and by looking at the raw keys in the host's store. The fixture owns a scratch folder and
 * one host at a time, and Restart swaps that host for a new one over the same file. Tests that
 * prepare the file by hand drop the host first, change the file, then restart so the values are
 * loaded from disk.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "appservices/PrefStorage.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"

namespace Kelvo3D::AppServices {
namespace {

class PrefStorageTest : public ::testing::Test {
protected:
    PrefStorageTest() {
        Platform::Log::SetConsoleEnabled(false);
        // The process id keeps test processes running side by side apart. Removing the folder
        // first clears what an earlier process with the same id may have left.
        _folder = std::filesystem::temp_directory_path() / ("kelvo-prefs-" + std::to_string(::getpid()));
        std::filesystem::remove_all(_folder);
        std::filesystem::create_directories(_folder);
        Restart();
    }
    ~PrefStorageTest() override {
        _host.reset();
        std::filesystem::remove_all(_folder);
    }

    // A new run of the application over the same store file.
    void Restart() {
        // Assigning the new host directly would build it while the old one was still alive, so two
        // hosts would have the same file open. The reset prevents that.
        _host.reset();
        _host = std::make_unique<Platform::Host>(Platform::HostOptions{{}, PrefsPath()});
    }
    std::filesystem::path PrefsPath() const { return _folder / "preferences.json"; }
    Platform::Preferences& Store() { return _host->GetPreferences(); }

    Platform::CapturingLogSink _log;
    std::filesystem::path _folder;
    std::unique_ptr<Platform::Host> _host;
};

TEST_F(PrefStorageTest, FreshInstallReadsDefaultsAndRecordsBothTutorialKeys) {
    EXPECT_FALSE(PrefStorage::CheckTutorialOpened());
    EXPECT_TRUE(PrefStorage::IsShowDefaultTutorial());
    // The fallback of -1 tells a stored value from a missing key: the two reads above have written
    // their defaults, 0 and 1, to the store.
    EXPECT_EQ(Store().GetInt(PrefStorage::TUTORIAL_OPENED_KEY, -1), 0);
    EXPECT_EQ(Store().GetInt(PrefStorage::SHOW_DEFAULT_TUTORIAL_KEY, -1), 1);
    EXPECT_EQ(PrefStorage::RoomName(), "kelvo-default");
    EXPECT_EQ(PrefStorage::PlayerNameInRoom(), "");
    // Unlike the tutorial flags, reading the room name returns its default without recording it.
    EXPECT_FALSE(Store().HasKey(PrefStorage::ROOM_NAME_KEY));
}

TEST_F(PrefStorageTest, ShowDefaultTutorialSetterIsInverted) {
    // Passing true stores 0, and the getter then answers false. Callers depend on this inversion,
    // so setter and getter must not be aligned on one side alone.
    PrefStorage::SetShowDefaultTutorial(true);
    EXPECT_FALSE(PrefStorage::IsShowDefaultTutorial());
    EXPECT_EQ(Store().GetInt(PrefStorage::SHOW_DEFAULT_TUTORIAL_KEY, -1), 0);
    PrefStorage::SetShowDefaultTutorial(false);
    EXPECT_TRUE(PrefStorage::IsShowDefaultTutorial());
}

// One write, followed by the expected state of both flags, so a write that touched the other key
// would show.
struct PrefValueCase {
    const char* Name;
    PrefStorage::PrefKeys Key;
    int Value;
    bool TutorialOpened;
    bool ShowDefaultTutorial;
};

class PrefValueTest : public PrefStorageTest, public ::testing::WithParamInterface<PrefValueCase> {};

TEST_P(PrefValueTest, EachKeyWritesOnlyItsOwnEntry) {
    const PrefValueCase& c = GetParam();
    // This path is not inverted: ShowPrompt with 0 makes IsShowDefaultTutorial false, whereas
    // SetShowDefaultTutorial(false) makes it true.
    PrefStorage::SetPrefValue(c.Key, c.Value);
    EXPECT_EQ(PrefStorage::CheckTutorialOpened(), c.TutorialOpened);
    EXPECT_EQ(PrefStorage::IsShowDefaultTutorial(), c.ShowDefaultTutorial);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PrefValueTest,
    ::testing::Values(PrefValueCase{"OpenedSet", PrefStorage::PrefKeys::TutorialOpened, 1, true, true},
                      PrefValueCase{"OpenedCleared", PrefStorage::PrefKeys::TutorialOpened, 0, false, true},
                      PrefValueCase{"PromptOff", PrefStorage::PrefKeys::ShowPrompt, 0, false, false},
                      PrefValueCase{"PromptOn", PrefStorage::PrefKeys::ShowPrompt, 1, false, true}),
    [](const auto& info) { return info.param.Name; });

TEST_F(PrefStorageTest, ValuesSurviveARestartWithoutAnOrderlyQuit) {
    PrefStorage::SetPrefValue(PrefStorage::PrefKeys::TutorialOpened, 1);
    PrefStorage::SetShowDefaultTutorial(true);
    PrefStorage::SetRoomName("studio-7");
    PrefStorage::SetPlayerNameInRoom("Ana");
    // What is on disk must already hold the values: copy the file before the host saves again.
    const auto snapshot = _folder / "snapshot.json";
    std::filesystem::copy_file(PrefsPath(), snapshot);
    // Ending the host may write the file once more, so the snapshot is put back over it. The next
    // run then sees just what the setters had already written.
    _host.reset();
    std::filesystem::copy_file(snapshot, PrefsPath(), std::filesystem::copy_options::overwrite_existing);
    Restart();
    EXPECT_TRUE(PrefStorage::CheckTutorialOpened());
    EXPECT_FALSE(PrefStorage::IsShowDefaultTutorial());
    EXPECT_EQ(PrefStorage::RoomName(), "studio-7");
    EXPECT_EQ(PrefStorage::PlayerNameInRoom(), "Ana");
}

TEST_F(PrefStorageTest, CorruptStoreGivesDefaultsAndAWarning) {
    _host.reset();
    // A JSON object cut off after its key. It is written while no host is running, so nothing
    // overwrites it before Restart loads it.
    std::ofstream(PrefsPath()) << "{ \"kelvo_room_name\": ";
    Restart();
    EXPECT_EQ(PrefStorage::RoomName(), "kelvo-default");
    EXPECT_FALSE(PrefStorage::CheckTutorialOpened());
    EXPECT_TRUE(PrefStorage::IsShowDefaultTutorial());
    EXPECT_FALSE(_log.Lines(Platform::LogLevel::Warning).empty());
}

}  // namespace
}  // namespace Kelvo3D::AppServices
