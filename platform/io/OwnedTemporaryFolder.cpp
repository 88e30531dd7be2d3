/*
 * Makes a uniquely named scratch folder, marks it with a locked file, and sweeps away folders
 * whose lock is free. The constructor takes the lock on a descriptor that stays open until the
 * destructor closes it. RemoveStale filters the parent's entries by name, kind and user, then asks
 * OwnerIsGone, which tries the same lock without waiting: getting it shows that no process holds
 * it.
 */
#include "platform/io/OwnedTemporaryFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "platform/host/Log.h"

namespace Kelvo3D::Platform {
namespace {

std::chrono::system_clock::time_point ModifiedAt(const struct stat& info) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(info.st_mtim.tv_sec) +
                                                 std::chrono::nanoseconds(info.st_mtim.tv_nsec));
}

// True when the folder's owner is gone: its owner file can be locked (and the lock is then held
// by `fd` while the folder is removed), or it has none and is old enough to be a leftover.
bool OwnerIsGone(const std::filesystem::path& folder, const struct stat& folderInfo, int& fd) {
    const std::filesystem::path owner = folder / OwnedTemporaryFolder::OWNER_FILE;
    // O_NONBLOCK keeps a FIFO of this name from hanging the sweep.
    fd = ::open(owner.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Only a missing owner file goes on to the age check; after any other failure, such as a
    // denied permission, the owner is unknown and the folder stays.
    if (errno != ENOENT) return false;
    return std::chrono::system_clock::now() - ModifiedAt(folderInfo) >= OwnedTemporaryFolder::UNMARKED_STALE_AFTER;
}

}  // namespace

OwnedTemporaryFolder::OwnedTemporaryFolder(const std::string& prefix, const std::filesystem::path& parent) {
    std::string pattern = (parent / (prefix + "-XXXXXX")).string();
    // mkdtemp fills in the X's in place, so on success the pattern holds the real name.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("could not make a temporary folder " + pattern + ": " + std::strerror(errno));
    _path = pattern;
    const std::filesystem::path owner = _path / OWNER_FILE;
    _ownerFd = ::open(owner.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (_ownerFd < 0 || ::flock(_ownerFd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before the cleanup, whose calls may change errno. The folder is removed here
        // because the destructor does not run when the constructor throws.
        const int code = errno;
        if (_ownerFd >= 0) ::close(_ownerFd);
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
        throw std::runtime_error("could not take " + owner.string() + " for this process: " + std::strerror(code));
    }
}

OwnedTemporaryFolder::~OwnedTemporaryFolder() {
    std::error_code ignored;
    // Removed before the descriptor is closed: the lock still held keeps a sweep from claiming the
    // folder halfway through.
    std::filesystem::remove_all(_path, ignored);
    ::close(_ownerFd);
}

std::vector<std::filesystem::path> OwnedTemporaryFolder::RemoveStale(const std::string& prefix,
                                                                     const std::filesystem::path& parent) {
    std::vector<std::filesystem::path> removed;
    const std::string start = prefix + "-";
    std::error_code error;
    std::filesystem::directory_iterator entries(parent, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::filesystem::path folder = entries->path();
        const std::string name = folder.filename().string();
        // For the prefix "run", a bare "run-" is skipped while "run-a1B2c3" goes on.
        if (name.size() <= start.size() || !name.starts_with(start)) continue;
        // The temporary area is shared: only a real folder of this user's is ours to judge.
        struct stat info {};
        if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) continue;
        int fd = -1;
        if (OwnerIsGone(folder, info, fd)) {
            std::error_code failed;
            std::filesystem::remove_all(folder, failed);
            if (failed)
                Log::Warning("could not remove the leftover folder " + folder.string() + ": " + failed.message());
            else
                removed.push_back(folder);
        }
        // The descriptor can be open even when the owner is alive, so it is closed on either
        // outcome.
        if (fd >= 0) ::close(fd);
    }
    if (!removed.empty())
        Log::Info(parent.string() + ": removed " + std::to_string(removed.size()) + " folder(s) '" + start +
                  "*' of runs that ended without removing them");
    return removed;
}

}  // namespace Kelvo3D::Platform
