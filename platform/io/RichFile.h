#pragma once
// Whole-file text reads. The asynchronous form reads on a background thread and completes on the
// frame thread, so a slow disk never holds a frame; packaged data goes through it.
#include <filesystem>
#include <string>

#include "platform/tasks/Task.h"

namespace Kelvo3D::Platform {

class RichFile {
public:
    // Files larger than this are refused: our packaged texts are catalogues of a few kilobytes.
    static constexpr std::uintmax_t MAX_TEXT_BYTES = std::uintmax_t{32} * 1024 * 1024;

    // The bytes of the file as they are. Throws std::runtime_error naming the file when it is
    // missing, unreadable or too large.
    static std::string ReadAllText(const std::filesystem::path& path);
    static Platform::Task<std::string> ReadAllTextAsync(std::filesystem::path path);
};

}  // namespace Kelvo3D::Platform
