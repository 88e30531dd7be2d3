#pragma once
// Replaces a whole file in one step, so that a crash or power cut at any point leaves the old
// file or the new one, never a mix: the bytes go to a temporary file of their own beside the
// target, reach the disk, and only then take the target's name.
//
// Not a lock: of two writers racing for one path the file ends as one of them wrote it. Contents
// too large to hold whole may be handed over in pieces (ReplaceInChunks); the file still takes
// its name only once every piece is on the disk. The target's folder is not created here; writers
// that make their folders do so first.
//
// Only a regular file (or nothing) is ever replaced. A symlink is followed to the file it names,
// which is replaced while the link stays; a folder, device, FIFO or socket at the path is refused,
// so that an output named /dev/null (or a link to it) never turns the device into a plain file.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvo3D::Platform {

class AtomicFile {
public:
    // Permissions of a new file as open(2) takes them, before the umask: what any program's
    // output file gets, and a file only its owner may read (settings that may hold secrets).
    static constexpr mode_t SHARED = 0666;
    static constexpr mode_t PRIVATE = 0600;

    // Empty on success, else one line saying which file and what failed, with the system's
    // reason. The temporary file never outlives a failure, and the target is then untouched.
    // Once the new file has its name, a folder that cannot be flushed is only a logged warning:
    // readers already see the new file.
    static std::string Replace(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                               mode_t permissions = SHARED);
    static std::string Replace(const std::filesystem::path& path, std::string_view bytes,
                               mode_t permissions = SHARED);

    // Hands the temporary's pieces to the disk as the producer makes them. After a failed write
    // further pieces are dropped and false is returned, so a producer may stop early or carry on.
    using ChunkSink = std::function<bool(std::span<const std::uint8_t>)>;

    // Replace for contents made while they are written: `produce` is called once with a sink for
    // the pieces, in order. Same result and guarantees as Replace; when `produce` throws, the
    // temporary is removed, the target left untouched, and the exception goes on to the caller.
    static std::string ReplaceInChunks(const std::filesystem::path& path,
                                       const std::function<void(const ChunkSink&)>& produce,
                                       mode_t permissions = SHARED);

    // A temporary this old that no writer holds is a leftover of one that was killed: a live
    // writer keeps its temporary locked from creation to close, and the age covers the instant
    // between creating the file and locking it (and writers of earlier versions, which did not
    // lock). Ten minutes is far beyond any write of ours that is still making progress.
    static constexpr std::chrono::minutes STALE_TEMPORARY_AGE{10};

    // Removes the stale temporaries of `path` (by this writer's naming and the earlier
    // "<name>.tmp-<suffix>") that belong to this user; never another writer's live one. For
    // writers to call once at start, before they first replace the file. Gives what it removed.
    static std::vector<std::filesystem::path> RemoveStaleTemporaries(const std::filesystem::path& path);
};

}  // namespace Kelvo3D::Platform
