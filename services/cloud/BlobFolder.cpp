/*
 * Keeps byte strings as private files under random names in one folder, and hands them back or
 * deletes them by name. Write picks the name and returns it through its parameter; the caller must
 * record it, since nothing here lists names. Read and Remove ignore any name that lacks the exact
 * form Write produces. Sweep takes the names still in use and deletes old leftovers, along with
 * stale temporaries of interrupted writes.
 */
#include "services/cloud/BlobFolder.h"

#include <sys/statvfs.h>

#include <fstream>
#include <set>
#include <system_error>

#include "platform/host/Log.h"
#include "platform/io/AtomicFile.h"
#include "services/cloud/CloudSecrets.h"

namespace Kelvo3D::Cloud {
namespace {

// 32 hex digits and ".blob"; IsBlobName must accept exactly this form, or Read and Remove would
// ignore the file.
std::string RandomName() { return RandomHex(16) + ".blob"; }

bool IsBlobName(const std::string& name) {
    // 32 + 5 = 37 characters, and the first one outside the hex digits must be the dot at index
    // 32. That leaves no room for a slash or "..".
    return name.size() == 37 && name.ends_with(".blob") &&
           name.find_first_not_of("0123456789abcdef") == 32;
}

}  // namespace

BlobFolder::BlobFolder(std::filesystem::path folder) : _folder(std::move(folder)) {
    std::filesystem::create_directories(_folder);
}

BlobFolder::WriteResult BlobFolder::Write(const std::string& bytes, std::string& name) {
    name = RandomName();
    const std::string error = Platform::AtomicFile::Replace(_folder / name, std::string_view(bytes),
                                                            Platform::AtomicFile::PRIVATE);
    if (error.empty()) return WriteResult::Written;
    struct statvfs fs {};
    // Tells a full disk from other failures: free space below the blob's size plus 1 MiB counts as
    // full.
    if (statvfs(_folder.c_str(), &fs) == 0 &&
        static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < bytes.size() + (1u << 20))
        return WriteResult::DiskFull;
    Platform::Log::Error("cloud blobs: " + error);
    return WriteResult::Failed;
}

std::optional<std::string> BlobFolder::Read(const std::string& name) const {
    if (!IsBlobName(name)) return std::nullopt;
    std::ifstream in(_folder / name, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    in.seekg(0);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), size)) return std::nullopt;
    return bytes;
}

void BlobFolder::Remove(const std::string& name) {
    if (!IsBlobName(name)) return;
    std::error_code ec;
    std::filesystem::remove(_folder / name, ec);
}

void BlobFolder::Sweep(const std::vector<std::string>& named) {
    const std::set<std::string> keep(named.begin(), named.end());
    const auto oldest = std::filesystem::file_time_type::clock::now() - Platform::AtomicFile::STALE_TEMPORARY_AGE;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(_folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (IsBlobName(name)) {
            // A blob can be unnamed because its record is not committed yet, so age must confirm
            // it.
            if (!keep.count(name) && entry.last_write_time(ec) < oldest) Remove(name);
        } else if (name.size() > 38 && name[0] == '.' && IsBlobName(name.substr(1, 37))) {
            // A killed writer's temporary; the writer's own rules say when it is stale.
            Platform::AtomicFile::RemoveStaleTemporaries(_folder / name.substr(1, 37));
        }
    }
}

}  // namespace Kelvo3D::Cloud
