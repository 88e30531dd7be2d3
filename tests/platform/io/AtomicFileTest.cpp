/*
 * Checks that replacing a file happens wholly or not at all: a reader finds the old contents or
 * the new, a fault names the path and the reason, and no temporary stays behind. Each test works
 * in a folder of its own, so listing it, or comparing snapshots taken before and after, shows any
 * trace. Tables supply the faults, links, leftovers and permissions, with one shared test body for
 * each table. The writer reports faults as text, and an empty string means success.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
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
using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using Testing::ReadFile;
using Testing::WriteFile;

// Every entry below the folder with the contents of the files and where the links lead: what a
// failed write must leave as it was, a stray temporary included.
// Walked by hand and named lexically: the library's recursive walk and fs::relative ask where a
// link leads, and throw on a loop.
void SnapshotInto(const fs::path& root, const fs::path& folder, std::map<std::string, std::string>& entries) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Asks about the entry itself, so a link to a folder is recorded as a link and not walked
        // into.
        const fs::file_status status = entry.symlink_status();
        // Keys are paths below the root, such as "pipes/in", so nested entries with equal names
        // stay apart. The reference survives the insertions of the recursive call because a map
        // does not move its elements.
        std::string& shown = entries[entry.path().lexically_relative(root).string()];
        if (fs::is_symlink(status)) {
            shown = "-> " + fs::read_symlink(entry.path()).string();
        } else if (fs::is_regular_file(status)) {
            shown = ReadFile(entry.path());
        } else if (fs::is_directory(status)) {
            shown = "/";
            SnapshotInto(root, entry.path(), entries);
        } else {
            // FIFOs, sockets and devices are marked and not read: opening a FIFO for reading would
            // wait for a writer. If one were replaced by a regular file, the mark would turn into
            // contents and the snapshots would differ.
            shown = "?";
        }
    }
}

std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    SnapshotInto(folder, folder, entries);
    return entries;
}

// The order of the names is unspecified. Callers expect a single name or test each one alone, so
// nothing is sorted. Names with a leading dot are listed too, which is how a stray hidden
// temporary shows up.
std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// A listening Unix socket's file at `path`; it stays after the descriptor is closed.
fs::path BoundSocket(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // The path must leave room for a final zero, which the zeroed address already holds and the
    // copy below does not write. On Linux the array has 108 bytes, so 107 characters fit and 108
    // do not. An empty result tells the caller that the socket could not be made.
    if (text.size() >= sizeof address.sun_path) return {};
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return {};
    text.copy(address.sun_path, text.size());
    // Binding is what makes the entry in the folder.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound ? path : fs::path();
}

class AtomicFileTest : public ::testing::Test {
protected:
    AtomicFileTest() {
        Log::SetConsoleEnabled(false);
        std::string pattern = (fs::temp_directory_path() / "kelvo-atomic-XXXXXX").string();
        // mkdtemp writes the real name over the X's in place, so it needs the string's own buffer,
        // and the string then holds the folder's path. A constructor cannot use GoogleTest's fatal
        // assertions, so a failure is thrown.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        _folder = pattern;
    }
    // Links are removed as links, without following them, so a link loop does no harm here.
    ~AtomicFileTest() override { fs::remove_all(_folder); }

    fs::path _folder;
};

TEST_F(AtomicFileTest, ReplacesTheWholeFileAndLeavesOnlyIt) {
    const fs::path path = _folder / "scene.obj";
    ASSERT_EQ(AtomicFile::Replace(path, std::string(64 * 1024, 'o')), "");
    // Far shorter than the 64 KiB before it: writing over the old file without cutting it would
    // leave a tail of o's.
    ASSERT_EQ(AtomicFile::Replace(path, std::string_view("short")), "");
    EXPECT_EQ(ReadFile(path), "short");
    EXPECT_THAT(FolderNames(_folder), ElementsAre("scene.obj"));
}

TEST_F(AtomicFileTest, TwoWritersInTurnEachLeaveTheirOwnFileWhole) {
    const fs::path path = _folder / "state.json";
    const std::string first(3000, 'a');
    const std::string second(1000, 'b');
    // Each round goes from 3000 bytes down to 1000 and the next one back up, so both growing and
    // shrinking over an existing file are covered.
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(AtomicFile::Replace(path, first), "");
        EXPECT_EQ(ReadFile(path), first);
        ASSERT_EQ(AtomicFile::Replace(path, second), "");
        EXPECT_EQ(ReadFile(path), second);
    }
    EXPECT_THAT(FolderNames(_folder), ElementsAre("state.json"));
}

// A temporary named only after the process (or the target) is shared by two threads: one rename
// takes the other's half-written bytes, or finds its file already gone.
TEST_F(AtomicFileTest, TwoWritersAtOnceNeverShareATemporary) {
    const fs::path path = _folder / "preview.png";
    const std::string first(20000, 'a');
    const std::string second(30000, 'b');
    // The file exists before the threads start, so the reader below has whole contents to find
    // from its first read on.
    ASSERT_EQ(AtomicFile::Replace(path, first), "");

    std::vector<std::string> faultsOfFirst, faultsOfSecond, seen;
    // Each thread gets its own list of faults, so the lists need no lock. They are read after both
    // joins.
    auto writer = [&path](const std::string& contents, std::vector<std::string>& faults) {
        for (int i = 0; i < 50; ++i)
            if (std::string fault = AtomicFile::Replace(path, contents); !fault.empty())
                faults.push_back(fault);
    };
    // A thread copies its arguments; the reference wrappers make the writer fill the lists of this
    // test and not copies of them.
    std::thread a(writer, std::cref(first), std::ref(faultsOfFirst));
    std::thread b(writer, std::cref(second), std::ref(faultsOfSecond));
    // Reads compete with both writers. The two contents differ in letter and in length, so a mixed
    // file and one cut short both match neither.
    for (int i = 0; i < 50; ++i) seen.push_back(ReadFile(path));
    a.join();
    b.join();

    EXPECT_THAT(faultsOfFirst, IsEmpty());
    EXPECT_THAT(faultsOfSecond, IsEmpty());
    EXPECT_THAT(seen, ::testing::Each(AnyOf(first, second)));
    EXPECT_THAT(ReadFile(path), AnyOf(first, second));
    EXPECT_THAT(FolderNames(_folder), ElementsAre("preview.png"));
}

// Lowers the largest file this process may write for as long as it lives, so that a write fails
// halfway as on a full disk (even for root, whom folder permissions do not stop).
class FileSizeLimit {
public:
    // The limit applies to the whole process, other threads and files included, so it should live
    // just as long as the one write it is meant for.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &_saved);
        // Going over the limit raises this signal, whose default action ends the process. With the
        // signal ignored, the write fails with an error instead.
        _savedSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = _saved;
        // The soft limit alone is lowered. The hard limit stays as it was, which lets a process
        // without privileges raise the soft one again.
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &_saved);
        // The signal comes back after the limit, so there is no moment when the low limit holds
        // and the signal could end the process.
        std::signal(SIGXFSZ, _savedSignal);
    }
    // A copy would restore the limit when it died, while the original still counted on it.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit _saved{};
    void (*_savedSignal)(int) = SIG_DFL;
};

// Pieces written one after another end as one file, and only once the last is on the disk.
TEST_F(AtomicFileTest, PiecesHandedOverInTurnMakeTheWholeFile) {
    const fs::path path = _folder / "scene.obj";
    ASSERT_EQ(AtomicFile::Replace(path, std::string_view("old")), "");
    std::string expected;
    const std::string fault = AtomicFile::ReplaceInChunks(path, [&](const AtomicFile::ChunkSink& sink) {
        for (int i = 0; i < 40; ++i) {
            // Pieces run from 1000 to 1039 bytes, 40780 in all, with the letter changing each
            // time. Letters repeat after 26, but at another length: pieces 0 and 26 are both a's,
            // of 1000 and 1026 bytes. A lost, doubled or swapped piece therefore changes the
            // result.
            const std::string piece(1000 + i, static_cast<char>('a' + i % 26));
            expected += piece;
            // A fatal assertion inside the lambda leaves the lambda alone; the checks after the
            // call still run.
            ASSERT_TRUE(sink(std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size())));
            // Readers keep seeing the old file while the pieces go in, because the new one takes
            // its name at the end.
            EXPECT_EQ(ReadFile(path), "old");
        }
    });
    ASSERT_EQ(fault, "");
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_THAT(FolderNames(_folder), ElementsAre("scene.obj"));
}

TEST_F(AtomicFileTest, AProducerThatThrowsLeavesTheOldFileAndNoTemporary) {
    const fs::path path = _folder / "scene.obj";
    ASSERT_EQ(AtomicFile::Replace(path, std::string_view("old")), "");
    // The producer's exception reaches the caller as it is and is not turned into a fault text.
    EXPECT_THROW(AtomicFile::ReplaceInChunks(path,
                                             [](const AtomicFile::ChunkSink& sink) {
                                                 const std::string piece(5000, 'n');
                                                 // Some bytes are handed over before the throw, so
                                                 // there is unfinished output to clean up.
                                                 sink(std::span(reinterpret_cast<const std::uint8_t*>(piece.data()),
                                                                piece.size()));
                                                 throw std::runtime_error("no more figures");
                                             }),
                 std::runtime_error);
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_THAT(FolderNames(_folder), ElementsAre("scene.obj"));
}

// A piece that does not fit says so, the pieces after it are dropped, and the old file stays.
TEST_F(AtomicFileTest, APieceThatDoesNotFitStopsTheWriteAndKeepsTheOldFile) {
    const fs::path path = _folder / "scene.obj";
    ASSERT_EQ(AtomicFile::Replace(path, std::string_view("old")), "");
    std::vector<bool> accepted;
    std::string fault;
    {
        // The first 3000 bytes fit under 4096. The second piece would end at 6000 and is refused,
        // and so is the third, since the write has already failed.
        FileSizeLimit limit(4096);
        fault = AtomicFile::ReplaceInChunks(path, [&](const AtomicFile::ChunkSink& sink) {
            const std::string piece(3000, 'n');
            for (int i = 0; i < 3; ++i)
                accepted.push_back(sink(std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size())));
        });
    }
    EXPECT_THAT(accepted, ElementsAre(true, false, false));
    // The sink's false tells the producer to stop; the reason itself comes back from the call,
    // together with the path.
    EXPECT_THAT(fault, AllOf(HasSubstr("could not write"), HasSubstr(path.string())));
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_THAT(FolderNames(_folder), ElementsAre("scene.obj"));
}

struct FailureCase {
    // Also becomes part of the test's name, so it must be unique in its table and made of letters,
    // digits and underscores.
    const char* Name;
    // Prepares the folder and gives the path to write.
    std::function<fs::path(const fs::path& folder)> Arrange;
    // Text that the fault must contain besides the path.
    const char* Reason;
    // Infinity stands for no limit, and then none is set at all.
    rlim_t FileSizeLimitBytes = RLIM_INFINITY;
};

// GoogleTest finds this by argument lookup and prints the name; without it, a failure would show
// the bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.Name;
}

class AtomicFileFailureTest : public AtomicFileTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AtomicFileFailureTest, KeepsWhatWasThereAndSaysWhy) {
    const FailureCase& c = GetParam();
    const fs::path path = c.Arrange(_folder);
    // An empty path means the arrangement could not be made here, which is no fault of the writer.
    if (path.empty()) GTEST_SKIP() << "this system does not let the test make " << c.Name;
    // Taken after the arranging, so it holds what the case itself put there and any later
    // difference comes from the write.
    const auto before = Snapshot(_folder);

    std::string fault;
    {
        // Lets the limit exist for some cases and still end with the block, before the checks
        // below read files or report anything.
        std::optional<FileSizeLimit> limit;
        if (c.FileSizeLimitBytes != RLIM_INFINITY) limit.emplace(c.FileSizeLimitBytes);
        // 8192 bytes, twice the 4096 of the case that stops halfway, so that write breaks off
        // after it has begun.
        fault = AtomicFile::Replace(path, std::string(8192, 'n'));
    }
    EXPECT_THAT(fault, AllOf(HasSubstr(path.string()), HasSubstr(c.Reason)));
    // Compares names, contents and link targets at once, so a changed old file, a replaced special
    // file and a left temporary all fail here.
    EXPECT_EQ(Snapshot(_folder), before);
}

// The first reasons and the last are the system's own texts for its error codes; those for FIFOs,
// sockets and devices are the writer's words, since it refuses these by their type.
INSTANTIATE_TEST_SUITE_P(
    Faults, AtomicFileFailureTest,
    ::testing::Values(FailureCase{"FolderMissing",
                                  [](const fs::path& folder) { return folder / "absent" / "file.json"; },
                                  "No such file or directory"},
                      FailureCase{"FolderIsAFile",
                                  [](const fs::path& folder) {
                                      // A regular file stands where the path needs a folder.
                                      WriteFile(folder / "plain", "old");
                                      return folder / "plain" / "file.json";
                                  },
                                  "Not a directory"},
                      FailureCase{"TargetIsAFolder",
                                  [](const fs::path& folder) {
                                      fs::create_directories(folder / "file.json");
                                      // Gives the folder contents, so the snapshot also shows that
                                      // they were left alone.
                                      WriteFile(folder / "file.json" / "inside", "untouched");
                                      return folder / "file.json";
                                  },
                                  "Is a directory"},
                      FailureCase{"WriteStopsHalfway",
                                  [](const fs::path& folder) {
                                      WriteFile(folder / "file.json", "old contents");
                                      return folder / "file.json";
                                  },
                                  "File too large", 4096},
                      FailureCase{"TargetIsAFifo",
                                  [](const fs::path& folder) {
                                      ::mkfifo((folder / "file.json").c_str(), 0644);
                                      // A rename over a FIFO would succeed and destroy it, so the
                                      // system reports no error by itself; the writer has to look
                                      // at the type first.
                                      return folder / "file.json";
                                  },
                                  "it is a FIFO, not a regular file"},
                      FailureCase{"TargetIsASocket",
                                  [](const fs::path& folder) { return BoundSocket(folder / "sock"); },
                                  "it is a socket, not a regular file"},
                      FailureCase{"TargetIsADevice",
                                  [](const fs::path& folder) {
                                      // The null device's numbers, made inside the test's folder so
                                      // that a writer that replaces it harms nothing real.
                                      const fs::path node = folder / "null";
                                      // Making a device node normally takes root rights, so an
                                      // ordinary run gets the empty path and skips the case.
                                      if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                                          return fs::path();
                                      return node;
                                  },
                                  "it is a character device, not a regular file"},
                      FailureCase{"LinkToAFifo",
                                  [](const fs::path& folder) {
                                      fs::create_directories(folder / "pipes");
                                      ::mkfifo((folder / "pipes" / "in").c_str(), 0644);
                                      // The type that counts is that of the file behind the link,
                                      // but the fault must name out.obj, the path the caller gave.
                                      fs::create_symlink("pipes/in", folder / "out.obj");
                                      return folder / "out.obj";
                                  },
                                  "it is a FIFO, not a regular file"},
                      FailureCase{"LinkLoop",
                                  [](const fs::path& folder) {
                                      // A link may be made before its target exists, which is how
                                      // two links can point at each other.
                                      fs::create_symlink("b", folder / "a");
                                      fs::create_symlink("a", folder / "b");
                                      return folder / "a";
                                  },
                                  "Too many levels of symbolic links"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.Name); });

struct LinkCase {
    const char* Name;
    // Prepares the folder, makes the link and gives its path and the file it leads to.
    std::function<std::pair<fs::path, fs::path>(const fs::path& folder)> Arrange;
};

void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.Name;
}

class AtomicFileLinkTest : public AtomicFileTest, public ::testing::WithParamInterface<LinkCase> {};

// What a user links to (a shared output, a file kept in a synced folder) is what they mean to
// update; the link itself must stay as they made it.
TEST_P(AtomicFileLinkTest, ReplacesWhatTheLinkLeadsToAndKeepsTheLink) {
    // The link is what gets written to; the target is where the new contents must turn up.
    const auto [link, target] = GetParam().Arrange(_folder);
    // The link's text is kept as written, so a link made again with an absolute path in place of a
    // relative one would be noticed.
    const fs::path linkedAs = fs::read_symlink(link);

    ASSERT_EQ(AtomicFile::Replace(link, std::string_view("new contents")), "");
    // Asks about the link itself: a rename onto its path would have put a regular file there.
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(fs::read_symlink(link), linkedAs);
    // For the dangling link this also shows that the file was made, and that it is no link itself.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    EXPECT_EQ(ReadFile(target), "new contents");
    // No temporary is left beside the link or beside the file.
    EXPECT_THAT(FolderNames(link.parent_path()), ::testing::Each(::testing::Not(HasSubstr(".tmp-"))));
    EXPECT_THAT(FolderNames(target.parent_path()), ::testing::Each(::testing::Not(HasSubstr(".tmp-"))));
}

INSTANTIATE_TEST_SUITE_P(
    Links, AtomicFileLinkTest,
    ::testing::Values(LinkCase{"Absolute",
                               [](const fs::path& folder) {
                                   WriteFile(folder / "real.obj", "old");
                                   fs::create_symlink(folder / "real.obj", folder / "link.obj");
                                   return std::pair(folder / "link.obj", folder / "real.obj");
                               }},
                      LinkCase{"RelativeToTheLinksFolder",
                               [](const fs::path& folder) {
                                   fs::create_directories(folder / "out");
                                   fs::create_directories(folder / "kept");
                                   WriteFile(folder / "kept" / "scene.kelvo", "old");
                                   // The text counts from the link's own folder, so it leads from
                                   // "out" up and into "kept". Resolving it from the working
                                   // directory would miss the file.
                                   fs::create_symlink("../kept/scene.kelvo", folder / "out" / "scene.kelvo");
                                   return std::pair(folder / "out" / "scene.kelvo", folder / "kept" / "scene.kelvo");
                               }},
                      LinkCase{"ChainOfLinks",
                               [](const fs::path& folder) {
                                   fs::create_directories(folder / "deep");
                                   WriteFile(folder / "deep" / "real", "old");
                                   fs::create_symlink("deep/real", folder / "middle");
                                   // Two steps: "first" leads to "middle", and that to
                                   // "deep/real". A writer that followed one step would replace
                                   // "middle" and leave the old contents in the real file.
                                   fs::create_symlink("middle", folder / "first");
                                   return std::pair(folder / "first", folder / "deep" / "real");
                               }},
                      LinkCase{"DanglingLinkMakesItsTarget",
                               [](const fs::path& folder) {
                                   fs::create_directories(folder / "elsewhere");
                                   // The file is missing but its folder is not: a missing folder
                                   // is a fault, as the table of failures shows.
                                   fs::create_symlink("elsewhere/new.json", folder / "state.json");
                                   return std::pair(folder / "state.json", folder / "elsewhere" / "new.json");
                               }}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.Name); });

struct LeftoverCase {
    const char* Name;
    const char* EntryName;  // beside "scene.obj"
    // How long ago the entry was last written, counted back from the moment the test runs.
    std::chrono::minutes Age;
    bool Locked;  // held by a writer that is still at work
    bool Removed;
    // Makes the entry a folder, to show that a fitting name alone is not enough for removal.
    bool Folder = false;
};

void PrintTo(const LeftoverCase& c, std::ostream* out) {
    *out << c.Name;
}

class AtomicFileLeftoverTest : public AtomicFileTest, public ::testing::WithParamInterface<LeftoverCase> {};

TEST_P(AtomicFileLeftoverTest, OnlyTemporariesOfWritersThatAreGoneAreRemoved) {
    const LeftoverCase& c = GetParam();
    const fs::path target = _folder / "scene.obj";
    WriteFile(target, "kept");
    const fs::path leftover = _folder / c.EntryName;
    if (c.Folder)
        fs::create_directories(leftover);
    else
        WriteFile(leftover, "half a file");
    // Set after the contents are written, since writing would make the entry new again.
    fs::last_write_time(leftover, fs::file_time_type::clock::now() - c.Age);
    int lock = -1;
    if (c.Locked) {
        // A flock lock belongs to this opening of the file, so another opening conflicts with it
        // even within the same process. That lets the test play the writer that is still at work.
        lock = ::open(leftover.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    }

    const std::vector<fs::path> removed = AtomicFile::RemoveStaleTemporaries(target);
    // Closing the descriptor releases the lock, after the call that had to meet it.
    if (lock >= 0) ::close(lock);

    if (c.Removed) {
        // The removed paths are also returned, and the list must name this entry and no other.
        EXPECT_THAT(removed, ElementsAre(leftover));
        EXPECT_THAT(FolderNames(_folder), ElementsAre("scene.obj"));
    } else {
        EXPECT_THAT(removed, IsEmpty());
        EXPECT_TRUE(fs::exists(leftover));
    }
    EXPECT_EQ(ReadFile(target), "kept");
}

// Tied to the limit in the class, so the old rows stay one minute past it if it changes. The
// recent row relies on that limit staying above one minute.
constexpr auto OLD = AtomicFile::STALE_TEMPORARY_AGE + std::chrono::minutes(1);
constexpr auto RECENT = std::chrono::minutes(1);

// Two name forms are removed: one with a leading dot and the older one without. The other rows are
// kept for one reason each: too young, locked, begun with the name of scene.obj2, ended with an
// extra ".bak", or a folder.
INSTANTIATE_TEST_SUITE_P(
    Leftovers, AtomicFileLeftoverTest,
    ::testing::Values(LeftoverCase{"OursAndOld", ".scene.obj.tmp-a1b2c3d4e5", OLD, false, true},
                      LeftoverCase{"EarlierFormAndOld", "scene.obj.tmp-Ab12Cd", OLD, false, true},
                      LeftoverCase{"OursAndRecent", ".scene.obj.tmp-a1b2c3d4e5", RECENT, false, false},
                      LeftoverCase{"OldButAWriterHoldsIt", ".scene.obj.tmp-a1b2c3d4e5", OLD, true, false},
                      LeftoverCase{"AnotherFilesTemporary", ".scene.obj2.tmp-a1b2c3d4e5", OLD, false, false},
                      LeftoverCase{"NotOurSuffix", ".scene.obj.tmp-a1b2.bak", OLD, false, false},
                      LeftoverCase{"AFolderOfThatName", ".scene.obj.tmp-a1b2c3d4e5", OLD, false, false, true}),
    [](const ::testing::TestParamInfo<LeftoverCase>& info) { return std::string(info.param.Name); });

// What a killed writer left beside a link's file is found there, not beside the link.
TEST_F(AtomicFileTest, LeftoversAreLookedForBesideTheFileALinkLeadsTo) {
    fs::create_directories(_folder / "real");
    WriteFile(_folder / "real" / "scene.obj", "kept");
    fs::create_symlink("real/scene.obj", _folder / "scene.obj");
    const fs::path leftover = _folder / "real" / ".scene.obj.tmp-a1b2c3d4e5";
    WriteFile(leftover, "half");
    fs::last_write_time(leftover, fs::file_time_type::clock::now() - OLD);
    // The call gets the link's path, yet the path it returns lies in "real", where a writer going
    // through the link puts its temporary.
    EXPECT_THAT(AtomicFile::RemoveStaleTemporaries(_folder / "scene.obj"), ElementsAre(leftover));
    EXPECT_THAT(FolderNames(_folder / "real"), ElementsAre("scene.obj"));
}

struct PermissionCase {
    const char* Name;
    mode_t Requested;
    // The permission bits that must remain on the file after the umask has taken its share.
    fs::perms Expected;  // under a umask of 022
};

void PrintTo(const PermissionCase& c, std::ostream* out) {
    *out << c.Name;
}

class AtomicFilePermissionTest : public AtomicFileTest,
                                 public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(AtomicFilePermissionTest, NewFileTakesTheRequestedPermissionsLessTheUmask) {
    const fs::path path = _folder / "file";
    WriteFile(path, "old");
    // Neither case expects these bits, so a writer that copied the old file's permissions would
    // fail. The file being read-only is no obstacle, because a rename needs write permission on
    // the folder.
    fs::permissions(path, fs::perms::owner_read);
    // The umask belongs to the whole process: it is set to a known value for the one call and put
    // back before an assertion can leave the test.
    const mode_t savedMask = ::umask(022);
    const std::string fault = AtomicFile::Replace(path, std::string_view("new"), GetParam().Requested);
    ::umask(savedMask);
    ASSERT_EQ(fault, "");
    EXPECT_EQ(fs::status(path).permissions(), GetParam().Expected);
}

// The expected bits are 0644 and 0600. A umask of 022 takes away the write bits of group and
// others, so the private mode has nothing to lose to it.
INSTANTIATE_TEST_SUITE_P(Modes, AtomicFilePermissionTest,
                         ::testing::Values(PermissionCase{"Shared", AtomicFile::SHARED,
                                                          fs::perms::owner_read | fs::perms::owner_write |
                                                              fs::perms::group_read | fs::perms::others_read},
                                           PermissionCase{"Private", AtomicFile::PRIVATE,
                                                          fs::perms::owner_read | fs::perms::owner_write}),
                         [](const ::testing::TestParamInfo<PermissionCase>& info) {
                             return std::string(info.param.Name);
                         });

}  // namespace
}  // namespace Kelvo3D::Platform
