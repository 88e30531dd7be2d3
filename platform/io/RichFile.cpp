#include "platform/io/RichFile.h"

#include <atomic>
#include <exception>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "platform/tasks/Awaitables.h"

namespace Kelvo3D::Platform {

std::string RichFile::ReadAllText(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) throw std::runtime_error("RichFile: cannot read '" + path.string() + "': " + error.message());
    if (size > MAX_TEXT_BYTES) throw std::runtime_error("RichFile: '" + path.string() + "' is too large");
    std::ifstream stream(path, std::ios::binary);
    if (!stream) throw std::runtime_error("RichFile: cannot open '" + path.string() + "'");
    std::ostringstream text;
    text << stream.rdbuf();
    if (stream.bad()) throw std::runtime_error("RichFile: failed reading '" + path.string() + "'");
    return std::move(text).str();
}

Platform::Task<std::string> RichFile::ReadAllTextAsync(std::filesystem::path path) {
    struct Read {
        std::atomic<bool> Done{false};
        std::string Text;
        std::exception_ptr Failure;
    };
    auto read = std::make_shared<Read>();
    // Detached: the thread holds the shared result, so it may finish after the host is gone.
    std::thread([read, path] {
        try {
            read->Text = ReadAllText(path);
        } catch (...) {
            read->Failure = std::current_exception();
        }
        read->Done.store(true, std::memory_order_release);
    }).detach();
    // Named, not a temporary of the co_await expression: g++ 12 can destroy such temporaries
    // twice across the suspension.
    auto finished = Platform::WaitUntil([read] { return read->Done.load(std::memory_order_acquire); });
    co_await finished;
    if (read->Failure) std::rethrow_exception(read->Failure);
    co_return std::move(read->Text);
}

}  // namespace Kelvo3D::Platform
