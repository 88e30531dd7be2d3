/*
 * Checks that a scratch folder lives as long as the object that made it, and that a sweep takes
 * only folders whose owner is gone. The fixture gives each test its own parent folder, so a sweep
 * there meets nothing but what the test arranged. The table cases each put one entry in that
 * parent, run RemoveStale on it and compare both the returned list and the disk. A live owner is
 * played by an exclusive flock on the owner file.
 */
#include "platform/io/OwnedTemporaryFolder.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/host/Log.h"

namespace Kelvo3D::Platform {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* PREFIX = "kelvo-test-scratch";

// The system's temporary area stands in for a private folder made for each test, so that no
// test judges the folders of real runs.
class OwnedTemporaryFolderTest : public ::testing::Test {
protected:
    // Throws on failure because a constructor cannot use the ASSERT macros, which return from the
    // function they stand in.
    OwnedTemporaryFolderTest() {
        Log::SetConsoleEnabled(false);
        std::string pattern = (fs::temp_directory_path() / "kelvo-owned-XXXXXX").string();
        // mkdtemp writes the chosen name over the six X's in place, so it needs the string's own
        // buffer and `pattern` holds the real path afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        _parent = pattern;
    }
    ~OwnedTemporaryFolderTest() override {
        for (const int fd : _locks) ::close(fd);
        fs::remove_all(_parent);
    }

public:
    // Holds the owner file's lock as a live run in another process would.
    void HoldLock(const fs::path& file) {
        // An flock belongs to the open file description, so this separate open conflicts with a
        // sweep's own open even inside one process.
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        // A failed ASSERT leaves only this method; the caller goes on.
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        _locks.push_back(fd);
    }

protected:
    fs::path _parent;
    std::vector<int> _locks;
};

TEST_F(OwnedTemporaryFolderTest, IsMadeUnderItsPrefixAndRemovedWithTheObject) {
    fs::path made;
    {
        OwnedTemporaryFolder folder(PREFIX, _parent);
        made = folder.Path();
        // The unnamed stream closes at the end of the statement, so the folder holds a finished
        // file and its removal has to be recursive.
        std::ofstream(made / "preferences.json") << "{}";
        EXPECT_EQ(made.parent_path(), _parent);
        EXPECT_TRUE(made.filename().string().starts_with(std::string(PREFIX) + "-"));
        EXPECT_TRUE(fs::is_directory(made));
    }
    EXPECT_FALSE(fs::exists(made));
}

TEST_F(OwnedTemporaryFolderTest, ALiveOwnersFolderIsNeverSwept) {
    OwnedTemporaryFolder live(PREFIX, _parent);
    // Even an old one: age says nothing about a folder whose owner still holds it.
    fs::last_write_time(live.Path(), fs::file_time_type::clock::now() - std::chrono::hours(72));
    EXPECT_THAT(OwnedTemporaryFolder::RemoveStale(PREFIX, _parent), IsEmpty());
    EXPECT_TRUE(fs::is_directory(live.Path()));
}

struct LeftoverCase {
    // Also becomes the test's name suffix, so it must be unique and made of letters, digits and
    // underscores.
    const char* Name;
    // Makes the entry `parent/name` as a run (or something else) left it.
    std::function<void(OwnedTemporaryFolderTest& test, const fs::path& entry)> Arrange;
    const char* EntryName;
    bool Removed;
};

// GoogleTest finds this by the argument's type and prints the name in place of the struct's raw
// bytes.
void PrintTo(const LeftoverCase& c, std::ostream* out) {
    *out << c.Name;
}

class OwnedTemporaryFolderSweepTest : public OwnedTemporaryFolderTest,
                                      public ::testing::WithParamInterface<LeftoverCase> {};

TEST_P(OwnedTemporaryFolderSweepTest, RemovesOnlyWhatAGoneOwnerLeft) {
    const LeftoverCase& c = GetParam();
    const fs::path entry = _parent / c.EntryName;
    c.Arrange(*this, entry);
    const auto removed = OwnedTemporaryFolder::RemoveStale(PREFIX, _parent);
    if (c.Removed) {
        EXPECT_THAT(removed, ElementsAre(entry));
        // symlink_status looks at the entry itself. Plain exists would follow a link and report a
        // dangling one as absent.
        EXPECT_FALSE(fs::exists(fs::symlink_status(entry)));
    } else {
        EXPECT_THAT(removed, IsEmpty());
        EXPECT_TRUE(fs::exists(fs::symlink_status(entry)));
    }
}

void MakeWithOwnerFile(const fs::path& entry) {
    fs::create_directories(entry);
    // Created but left unlocked, which is the state after an owner's process ends and the kernel
    // drops its lock.
    std::ofstream(entry / OwnedTemporaryFolder::OWNER_FILE) << "";
    std::ofstream(entry / "preferences.json") << "{}";
}

void MakeAged(const fs::path& entry, std::chrono::hours age) {
    fs::create_directories(entry);
    std::ofstream(entry / "preferences.json") << "{}";
    // Set last, since creating the file inside would bring the folder's time back to now.
    fs::last_write_time(entry, fs::file_time_type::clock::now() - age);
}

// "kelvo-test-scratchy-Qr90St" starts with PREFIX but not with PREFIX and a dash, so it catches a
// sweep that compares the bare prefix.
INSTANTIATE_TEST_SUITE_P(
    Leftovers, OwnedTemporaryFolderSweepTest,
    ::testing::Values(
        LeftoverCase{"OwnerGone", [](auto&, const fs::path& entry) { MakeWithOwnerFile(entry); },
                     "kelvo-test-scratch-Ab12Cd", true},
        LeftoverCase{"OwnerAlive",
                     [](OwnedTemporaryFolderTest& test, const fs::path& entry) {
                         MakeWithOwnerFile(entry);
                         // The file must exist by now, as HoldLock opens without creating.
                         test.HoldLock(entry / OwnedTemporaryFolder::OWNER_FILE);
                     },
                     "kelvo-test-scratch-Ef34Gh", false},
        LeftoverCase{"UnmarkedAndOld",
                     [](auto&, const fs::path& entry) {
                         MakeAged(entry, OwnedTemporaryFolder::UNMARKED_STALE_AFTER + std::chrono::hours(1));
                     },
                     "kelvo-test-scratch-Ij56Kl", true},
        LeftoverCase{"UnmarkedAndRecent",
                     [](auto&, const fs::path& entry) { MakeAged(entry, std::chrono::hours(1)); },
                     "kelvo-test-scratch-Mn78Op", false},
        LeftoverCase{"AnotherPrefix",
                     [](auto&, const fs::path& entry) { MakeWithOwnerFile(entry); },
                     "kelvo-test-scratchy-Qr90St", false},
        LeftoverCase{"ALinkOfThePrefix",
                     [](auto&, const fs::path& entry) {
                         // The target looks like a gone owner's folder, so following the link
                         // would get it swept.
                         MakeWithOwnerFile(entry.parent_path() / "elsewhere");
                         // A relative target is resolved from the link's own folder, here
                         // `_parent`.
                         fs::create_directory_symlink("elsewhere", entry);
                     },
                     "kelvo-test-scratch-Uv12Wx", false},
        LeftoverCase{"AFileOfThePrefix",
                     [](auto&, const fs::path& entry) { std::ofstream(entry) << "not a folder"; },
                     "kelvo-test-scratch-Yz34Ab", false}),
    [](const ::testing::TestParamInfo<LeftoverCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace Kelvo3D::Platform
