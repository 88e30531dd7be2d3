#pragma once
// A folder of scratch files that belongs to one process while it lives, made as
// "<parent>/<prefix>-XXXXXX" and removed with the object. A process that is killed cannot remove
// it, so the next one to start sweeps the folders of its prefix whose owners are gone.
//
// Ownership is a lock, not a process id: each folder holds a file (OWNER_FILE) that its owner
// keeps locked with flock(2). The kernel drops the lock when the owner dies however it dies, and
// a lock means the same in every PID namespace that shares the parent, which a process id does
// not; nor can a reused id make a dead owner look alive.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace Kelvo3D::Platform {

class OwnedTemporaryFolder {
public:
    static constexpr const char* OWNER_FILE = ".owner";
    // A folder of the prefix without an owner file was made by an earlier version, or is being
    // made this instant (between mkdtemp and the lock). Those are left for a day, far beyond any
    // run that made one, and only then taken for leftovers.
    static constexpr std::chrono::hours UNMARKED_STALE_AFTER{24};

    // Makes the folder and takes its lock; throws std::runtime_error naming the prefix and the
    // system's reason when it cannot.
    explicit OwnedTemporaryFolder(const std::string& prefix,
                                  const std::filesystem::path& parent = std::filesystem::temp_directory_path());
    // Removes the folder and all in it.
    ~OwnedTemporaryFolder();
    OwnedTemporaryFolder(const OwnedTemporaryFolder&) = delete;
    OwnedTemporaryFolder& operator=(const OwnedTemporaryFolder&) = delete;

    const std::filesystem::path& Path() const { return _path; }

    // Removes the folders "<prefix>-*" in `parent` that belong to this user and whose owner is
    // gone (or, unmarked, older than UNMARKED_STALE_AFTER); never a live owner's. Links and
    // files of that name are left alone. Gives what it removed.
    static std::vector<std::filesystem::path> RemoveStale(
        const std::string& prefix, const std::filesystem::path& parent = std::filesystem::temp_directory_path());

private:
    std::filesystem::path _path;
    int _ownerFd = -1;
};

}  // namespace Kelvo3D::Platform
