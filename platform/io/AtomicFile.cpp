#include "platform/io/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/host/Log.h"

namespace Kelvo3D::Platform {
namespace {

// Names tried before giving up on a folder that is full of our own leftovers.
constexpr int MAX_NAME_ATTEMPTS = 100;
// Links followed before a chain is taken for a loop; what the kernel allows in one lookup.
constexpr int MAX_LINK_HOPS = 40;

// 0, or the errno of the call that just failed: read at once, since building a message may
// change it. Never 0 for a failure, so that one cannot pass for success.
int ErrorOf(bool failed) {
    if (!failed) return 0;
    return errno != 0 ? errno : EIO;
}

std::string Failure(const std::string& what, int code) {
    return what + ": " + std::strerror(code);
}

// Only has to make a clash unlikely: O_EXCL is what keeps two writers off one temporary file.
std::string RandomSuffix() {
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value))
        value = (static_cast<std::uint64_t>(::getpid()) << 32) ^ counter.fetch_add(1);
    constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 10; ++i, value /= 36) suffix += DIGITS[value % 36];
    return suffix;
}

// Hidden, and named after the target so that a leftover of a crash says whose it was. Made with
// open(2) rather than mkstemp so that the umask shapes its permissions like any other new file.
int CreateTemporary(const std::filesystem::path& path, mode_t permissions, std::string& temporary) {
    const std::filesystem::path folder = path.parent_path();
    for (int attempt = 0; attempt < MAX_NAME_ATTEMPTS; ++attempt) {
        temporary = (folder / ("." + path.filename().string() + ".tmp-" + RandomSuffix())).string();
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
        // Held until the file is closed: it tells a sweep of leftovers that a writer is at work,
        // however long the disk takes. Only advisory, so a failure to take it changes nothing else.
        if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

const char* KindOf(mode_t mode) {
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// The file a write to `path` is meant for. A rename over a symlink would put a plain file in
// the link's place (and over /dev/null as root, a plain file in the device's), so links are
// followed to what they name, and only a regular file or nothing at all may be replaced.
// Empty with `fault` set when the path must not be written.
std::optional<std::filesystem::path> ResolveTarget(const std::filesystem::path& path, std::string& fault) {
    std::filesystem::path target = path;
    for (int hop = 0; hop <= MAX_LINK_HOPS; ++hop) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0) {
            // A missing file is made; any other failure (a missing folder) shows when the
            // temporary is made beside it, with the same reason.
            return target;
        }
        if (S_ISREG(info.st_mode)) return target;
        if (S_ISDIR(info.st_mode)) {
            fault = Failure("could not replace " + path.string(), EISDIR);
            return std::nullopt;
        }
        if (!S_ISLNK(info.st_mode)) {
            fault = "refused to replace " + path.string() + ": it is " + KindOf(info.st_mode) +
                    ", not a regular file";
            return std::nullopt;
        }
        std::vector<char> buffer(PATH_MAX + 1);
        const ssize_t length = ::readlink(target.c_str(), buffer.data(), buffer.size());
        if (length < 0 || static_cast<std::size_t>(length) >= buffer.size()) {
            fault = Failure("could not follow the link " + target.string(), length < 0 ? errno : ENAMETOOLONG);
            return std::nullopt;
        }
        const std::filesystem::path next(std::string(buffer.data(), static_cast<std::size_t>(length)));
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    fault = Failure("could not replace " + path.string(), ELOOP);
    return std::nullopt;
}

// ".<name>.tmp-<suffix>" as made above, or "<name>.tmp-<suffix>" as earlier writers of the
// preferences and pictures left them; the suffix is letters and digits only.
bool IsTemporaryOf(const std::string& entry, const std::string& name) {
    constexpr std::string_view INFIX = ".tmp-";
    constexpr std::size_t MAX_SUFFIX = 16;
    std::string_view rest(entry);
    if (rest.starts_with('.') && rest.substr(1).starts_with(name + std::string(INFIX))) rest.remove_prefix(1);
    if (!rest.starts_with(name + std::string(INFIX))) return false;
    rest.remove_prefix(name.size() + INFIX.size());
    if (rest.empty() || rest.size() > MAX_SUFFIX) return false;
    for (const char c : rest)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::string AtomicFile::ReplaceInChunks(const std::filesystem::path& path,
                                        const std::function<void(const ChunkSink&)>& produce, mode_t permissions) {
    std::string refusal;
    const std::optional<std::filesystem::path> resolved =
        ResolveTarget(path.has_parent_path() ? path : std::filesystem::path(".") / path, refusal);
    if (!resolved) return refusal;
    const std::filesystem::path& target = *resolved;
    const std::filesystem::path folder = target.parent_path();

    std::string temporary;
    const int fd = CreateTemporary(target, permissions, temporary);
    if (const int code = ErrorOf(fd < 0))
        return Failure("could not create a temporary file for " + path.string(), code);

    // Named as well as the target: it is what a full disk or a quota filled.
    const std::string written = path.string() + " (temporary file " + temporary + ")";
    std::string fault;
    const ChunkSink sink = [&](std::span<const std::uint8_t> bytes) {
        if (!fault.empty()) return false;
        if (const int code = ErrorOf(!WriteAll(fd, bytes))) fault = Failure("could not write " + written, code);
        return fault.empty();
    };
    try {
        produce(sink);
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    if (fault.empty())
        if (const int code = ErrorOf(::fsync(fd) != 0)) fault = Failure("could not flush " + written, code);
    if (const int code = ErrorOf(::close(fd) != 0); code && fault.empty())
        fault = Failure("could not close " + written, code);
    if (fault.empty())
        if (const int code = ErrorOf(::rename(temporary.c_str(), target.c_str()) != 0))
            fault = Failure("could not replace " + path.string(), code);
    if (!fault.empty()) {
        ::unlink(temporary.c_str());
        return fault;
    }

    // The rename is durable only once the folder's entry is on the disk too.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (const int code = ErrorOf(folderFd < 0 || ::fsync(folderFd) != 0))
        Log::Warning(
            Failure(path.string() + ": written, but could not flush folder " + folder.string(), code));
    if (folderFd >= 0) ::close(folderFd);
    return {};
}

std::string AtomicFile::Replace(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                mode_t permissions) {
    return ReplaceInChunks(path, [bytes](const ChunkSink& sink) { sink(bytes); }, permissions);
}

std::vector<std::filesystem::path> AtomicFile::RemoveStaleTemporaries(const std::filesystem::path& path) {
    std::vector<std::filesystem::path> removed;
    std::string refusal;
    // Temporaries are made beside the file a link leads to, so that is where leftovers are.
    const std::optional<std::filesystem::path> target =
        ResolveTarget(path.has_parent_path() ? path : std::filesystem::path(".") / path, refusal);
    if (!target || !target->has_filename()) return removed;
    const std::string name = target->filename().string();
    const auto now = std::chrono::system_clock::now();

    std::error_code error;
    std::filesystem::directory_iterator entries(target->parent_path(), error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::filesystem::path candidate = entries->path();
        if (!IsTemporaryOf(candidate.filename().string(), name)) continue;
        struct stat info {};
        if (::lstat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        const auto modified = std::chrono::system_clock::time_point(
            std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec));
        if (now - modified < STALE_TEMPORARY_AGE) continue;
        const int fd = ::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // Taken while it is unlinked, so that no writer can start on it in between.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(candidate.c_str()) == 0) removed.push_back(candidate);
        ::close(fd);
    }
    if (!removed.empty())
        Log::Info(path.string() + ": removed " + std::to_string(removed.size()) +
                  " temporary file(s) left by writers that did not finish");
    return removed;
}

std::string AtomicFile::Replace(const std::filesystem::path& path, std::string_view bytes,
                                mode_t permissions) {
    return Replace(path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                   permissions);
}

}  // namespace Kelvo3D::Platform
