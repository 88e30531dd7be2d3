/*
 * Formats each event or kept property as one JSON line with a UTC time stamp and appends it to the
 * file. Append builds the complete line in memory before it opens the file, so text that cannot be
 * encoded leaves the file untouched. Failures are thrown to the caller.
 */
#include "appservices/JsonLinesAnalyticsSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>

#include <rapidjson/encodings.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace Kelvo3D::AppServices {
namespace {

std::string UtcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Takes the error number as an argument because later calls, even those that build the message,
// may change errno.
[[noreturn]] void Fail(const std::filesystem::path& file, const char* what, int error) {
    throw std::runtime_error("analytics file " + file.string() + ": " + what + ": " + std::strerror(error));
}

}  // namespace

void JsonLinesAnalyticsSink::Event(std::string_view name) { Append({{"event", name}}); }

void JsonLinesAnalyticsSink::Property(std::string_view key, std::string_view value) {
    if (_properties == Properties::Kept) Append({{"property", key}, {"value", value}});
}

void JsonLinesAnalyticsSink::Append(std::initializer_list<std::pair<const char*, std::string_view>> fields) {
    rapidjson::StringBuffer buffer;
    // Validating: text that is not UTF-8 must not leave a line no JSON reader accepts.
    rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::CrtAllocator,
                      rapidjson::kWriteValidateEncodingFlag>
        writer(buffer);
    const std::string time = UtcNow();
    // The first call the writer refuses turns `written` false and skips the rest, so one check at
    // the end covers them all.
    bool written = writer.StartObject();
    for (const auto& [key, text] : fields)
        written = written && writer.Key(key) && writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    written = written && writer.Key("time") &&
              writer.String(time.c_str(), static_cast<rapidjson::SizeType>(time.size())) && writer.EndObject();
    if (!written) throw std::runtime_error("analytics text is not valid UTF-8");
    std::string line(buffer.GetString(), buffer.GetSize());
    line += '\n';

    // One write of the whole line in append mode, so lines of two writers never interleave.
    const int fd = ::open(_file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) Fail(_file, "cannot open", errno);
    const ssize_t count = ::write(fd, line.data(), line.size());
    // Saved at once, since close may overwrite errno. Closing before the checks releases the
    // descriptor on the failure paths too.
    const int writeError = errno;
    const int closed = ::close(fd);
    // A short write sets no errno, so it is reported as a full disk.
    if (count != static_cast<ssize_t>(line.size()))
        Fail(_file, "cannot write", count < 0 ? writeError : ENOSPC);
    if (closed != 0) Fail(_file, "cannot close", errno);
}

}  // namespace Kelvo3D::AppServices
