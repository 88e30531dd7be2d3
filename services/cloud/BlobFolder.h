#pragma once
// The files' bytes, one file per stored version under a random name; which name is current is
// the store's record. A version is written whole (temporary, fsync, rename) before any record
// names it, and removed only after no record does.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Kelvo3D::Cloud {

class BlobFolder {
public:
    explicit BlobFolder(std::filesystem::path folder);

    enum class WriteResult { Written, DiskFull, Failed };
    // Writes `bytes` under a fresh name, given in `name`.
    WriteResult Write(const std::string& bytes, std::string& name);
    std::optional<std::string> Read(const std::string& name) const;
    void Remove(const std::string& name);
    // Removes versions no record names that are older than a write in progress can be.
    void Sweep(const std::vector<std::string>& named);

private:
    std::filesystem::path _folder;
};

}  // namespace Kelvo3D::Cloud
