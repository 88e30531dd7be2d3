#include "platform/host/Preferences.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

// RapidJSON 1.1's internal stack computes null + size on its first push, before it allocates;
// harmless, but undefined behaviour to the sanitizers the fuzz build runs with. Exempt only that
// check and only in the library's own functions.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif
#include <rapidjson/encodings.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

#include "platform/host/Log.h"
#include "platform/io/AtomicFile.h"

// File format, written by Save() and nothing else:
//   {"ints": {"key": 3}, "floats": {"key": 0.1}, "strings": {"key": "text"}}
// Every section is optional on load; nothing else is accepted. Floats are written in the shortest
// form that reads back to the same float; the non-finite ones, which JSON numbers cannot hold, as
// the strings "NaN", "Infinity" and "-Infinity".

namespace Kelvo3D::Platform {
namespace {

constexpr std::string_view NAN_TEXT = "NaN";
constexpr std::string_view INFINITY_TEXT = "Infinity";
constexpr std::string_view NEGATIVE_INFINITY_TEXT = "-Infinity";

// strerror rather than the error category's message: the same text, and no virtual call that a
// sanitizer's type check must resolve while the process may be out of file descriptors.
std::string ErrnoText(int error) { return std::strerror(error); }

// Keys come from the file or from callers; a log line must stay one readable line whatever they hold.
std::string Quoted(std::string_view text) {
    constexpr std::size_t MAX_SHOWN = 64;
    std::string out = "'";
    for (std::size_t i = 0; i < text.size() && i < MAX_SHOWN; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f || c == '\\' || c == '\'') {
            constexpr std::string_view HEX = "0123456789abcdef";
            out += "\\x";
            out += HEX[c >> 4];
            out += HEX[c & 0xf];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > MAX_SHOWN) out += "...";
    out += "'";
    return out;
}

// The same validation the JSON writer and reader apply, so whatever is accepted here is saved
// and loaded back.
bool IsValidUtf8(std::string_view text) {
    struct Input {
        std::string_view Text;
        std::size_t Position = 0;
        char Take() { return Position < Text.size() ? Text[Position++] : '\0'; }
    };
    struct Discard {
        void Put(char) {}
    };
    Input input{text};
    Discard discard;
    while (input.Position < text.size())
        if (!rapidjson::UTF8<>::Validate(input, discard)) return false;
    return true;
}

bool SameValue(const std::variant<int, float, std::string>& a,
               const std::variant<int, float, std::string>& b) {
    if (a.index() != b.index()) return false;
    // Bitwise for floats: 0.0 and -0.0 are different settings, and NaN equals itself here.
    if (const auto* fa = std::get_if<float>(&a))
        return std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(std::get<float>(b));
    return a == b;
}

// ---- Reading ------------------------------------------------------------------------------

struct FileRead {
    // Unreadable: nothing is known of what the file holds (it could not be opened or read, or is
    // not a file at all). Corrupt: it was examined and cannot be ours.
    enum class Outcome { Missing, Read, Unreadable, Corrupt };
    Outcome Result = Outcome::Missing;
    std::string Contents;
    std::string Fault;
};

FileRead ReadBounded(const std::filesystem::path& path) {
    FileRead read;
    // Non-blocking so that a FIFO planted at the path cannot hang start-up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return read;
        read.Result = FileRead::Outcome::Unreadable;
        read.Fault = "could not be opened: " + ErrnoText(errno);
        return read;
    }
    read.Result = FileRead::Outcome::Unreadable;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        read.Fault = "could not be examined: " + ErrnoText(errno);
    } else if (!S_ISREG(info.st_mode)) {
        read.Fault = "is not a regular file";
    } else if (static_cast<std::uintmax_t>(info.st_size) > Preferences::MAX_FILE_BYTES) {
        // Save() never writes one this large, so whatever it holds is not ours.
        read.Result = FileRead::Outcome::Corrupt;
        read.Fault = "larger than " + std::to_string(Preferences::MAX_FILE_BYTES) + " bytes";
    } else {
        // The size from fstat is only a hint; the bound is enforced on what is actually read.
        std::string contents(static_cast<std::size_t>(info.st_size) + 1, '\0');
        std::size_t used = 0;
        while (true) {
            if (used == contents.size()) {
                if (contents.size() > Preferences::MAX_FILE_BYTES) break;
                contents.resize(std::min(contents.size() * 2 + 4096, Preferences::MAX_FILE_BYTES + 1));
            }
            const ssize_t n = ::read(fd, contents.data() + used, contents.size() - used);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                read.Fault = "could not be read: " + ErrnoText(errno);
                break;
            }
            if (n == 0) break;
            used += static_cast<std::size_t>(n);
        }
        if (read.Fault.empty()) {
            if (used > Preferences::MAX_FILE_BYTES) {
                read.Result = FileRead::Outcome::Corrupt;
                read.Fault = "larger than " + std::to_string(Preferences::MAX_FILE_BYTES) + " bytes";
            } else {
                contents.resize(used);
                read.Contents = std::move(contents);
                read.Result = FileRead::Outcome::Read;
            }
        }
    }
    ::close(fd);
    return read;
}

// Builds the store straight from parse events. Only the file's one shape is accepted, so nothing
// nested deeper than a section is ever descended into and no document tree is built.
class PreferencesReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, PreferencesReader> {
public:
    using Values = std::map<std::string, std::variant<int, float, std::string>, std::less<>>;

    explicit PreferencesReader(Values& values) : _values(values) {}

    const std::string& Fault() const { return _fault; }

    bool StartObject() {
        if (_depth == 0 || (_depth == 1 && _section != Section::None)) {
            ++_depth;
            return true;
        }
        return Unexpected("an object");
    }

    bool EndObject(rapidjson::SizeType) {
        if (_depth == 2) _section = Section::None;
        --_depth;
        return true;
    }

    bool Key(const char* text, rapidjson::SizeType length, bool) {
        const std::string_view key(text, length);
        if (_depth == 2) {
            _key = key;
            return true;
        }
        constexpr std::array<std::string_view, 3> NAMES = {"ints", "floats", "strings"};
        for (std::size_t i = 0; i < NAMES.size(); ++i) {
            if (key != NAMES[i]) continue;
            if (_seen[i]) return Fail("section " + Quoted(key) + " appears twice");
            _seen[i] = true;
            _section = static_cast<Section>(i + 1);
            return true;
        }
        return Fail("unknown section " + Quoted(key));
    }

    bool String(const char* text, rapidjson::SizeType length, bool) {
        const std::string_view value(text, length);
        if (_depth == 2 && _section == Section::Strings) return Store(std::string(value));
        if (_depth == 2 && _section == Section::Floats) {
            if (value == NAN_TEXT) return Store(std::numeric_limits<float>::quiet_NaN());
            if (value == INFINITY_TEXT) return Store(std::numeric_limits<float>::infinity());
            if (value == NEGATIVE_INFINITY_TEXT) return Store(-std::numeric_limits<float>::infinity());
        }
        return Unexpected("a string");
    }

    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        const char* end = text + length;
        if (_depth == 2 && _section == Section::Ints) {
            int value = 0;
            const auto [ptr, error] = std::from_chars(text, end, value);
            if (error == std::errc::result_out_of_range)
                return Fail(Where() + " is out of range for an integer");
            if (error == std::errc() && ptr == end) return Store(value);
            return Unexpected("a fractional number");
        }
        if (_depth == 2 && _section == Section::Floats) {
            float value = 0.0f;
            const auto [ptr, error] = std::from_chars(text, end, value);
            if (error == std::errc() && ptr == end) return Store(value);
            return Fail(Where() + " is out of range for a float");
        }
        return Unexpected("a number");
    }

    bool Null() { return Unexpected("null"); }
    bool Bool(bool) { return Unexpected("a boolean"); }
    bool StartArray() { return Unexpected("an array"); }
    bool EndArray(rapidjson::SizeType) { return Unexpected("an array"); }

private:
    enum class Section { None, Ints, Floats, Strings };

    std::string SectionName() const {
        constexpr std::array<std::string_view, 4> NAMES = {"", "ints", "floats", "strings"};
        return "'" + std::string(NAMES[static_cast<std::size_t>(_section)]) + "'";
    }

    std::string Where() const { return "value of " + Quoted(_key) + " in " + SectionName(); }

    bool Unexpected(std::string_view found) {
        if (_depth == 0) return Fail("top level is " + std::string(found) + ", expected an object");
        if (_depth == 1)
            return Fail("section " + SectionName() + " is " + std::string(found) + ", expected an object");
        constexpr std::array<std::string_view, 4> EXPECTED = {"", "an integer", "a number", "a string"};
        return Fail(Where() + " is " + std::string(found) + ", expected " +
                    std::string(EXPECTED[static_cast<std::size_t>(_section)]));
    }

    bool Store(std::variant<int, float, std::string> value) {
        // Our writer never repeats a key; a file that does is ambiguous, not ours to guess at.
        if (!_values.emplace(_key, std::move(value)).second)
            return Fail("key " + Quoted(_key) + " appears twice");
        return true;
    }

    bool Fail(std::string fault) {
        _fault = std::move(fault);
        return false;
    }

    Values& _values;
    int _depth = 0;
    Section _section = Section::None;
    std::array<bool, 3> _seen{};
    std::string _key;
    std::string _fault;
};

// Empty on success, else what is wrong with the text (with the byte offset).
std::string Parse(std::string_view text, PreferencesReader::Values& values) {
    constexpr unsigned FLAGS = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag |
                               rapidjson::kParseNumbersAsStringsFlag;
    rapidjson::MemoryStream stream(text.data(), text.size());
    PreferencesReader handler(values);
    rapidjson::Reader reader;
    const rapidjson::ParseResult result = reader.Parse<FLAGS>(stream, handler);
    if (result) return {};
    values.clear();
    const std::string at = " (byte " + std::to_string(result.Offset()) + ")";
    if (result.Code() == rapidjson::kParseErrorTermination) return handler.Fault() + at;
    std::string reason = rapidjson::GetParseError_En(result.Code());
    if (!reason.empty() && reason.back() == '.') reason.pop_back();
    return "not valid JSON: " + reason + at;
}

// ---- Writing ------------------------------------------------------------------------------

// Earlier corrupt files may be what the user still wants back, so none is written over: the
// first free name of "<name>.corrupt", "<name>.corrupt.1", ... is taken, and the rename itself
// refuses a name that appeared meanwhile. Gives the name, or empty with `fault` set.
constexpr int MAX_CORRUPT_COPIES = 1000;

int RenameWithoutReplacing(const std::filesystem::path& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a hard link cannot replace either.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

std::string MoveAside(const std::filesystem::path& path, std::string& fault) {
    int error = 0;
    for (int copy = 0; copy < MAX_CORRUPT_COPIES; ++copy) {
        const std::string aside = path.string() + ".corrupt" + (copy == 0 ? "" : "." + std::to_string(copy));
        error = RenameWithoutReplacing(path, aside);
        if (error == 0) return aside;
        if (error != EEXIST) break;
    }
    fault = error == EEXIST ? std::to_string(MAX_CORRUPT_COPIES) + " earlier copies are in the way"
                            : ErrnoText(error);
    return {};
}

std::optional<std::string> Serialize(const PreferencesReader::Values& values) {
    rapidjson::StringBuffer buffer;
    // The plain writer, not the pretty one: this version's pretty writer drops the validation flag.
    rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::CrtAllocator,
                      rapidjson::kWriteValidateEncodingFlag>
        writer(buffer);
    bool ok = writer.StartObject();
    const auto section = [&](const char* name, std::size_t index, auto&& write) {
        ok = ok && writer.Key(name) && writer.StartObject();
        for (const auto& [key, value] : values) {
            if (value.index() != index) continue;
            ok = ok && writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size())) && write(value);
        }
        ok = ok && writer.EndObject();
    };
    section("ints", 0, [&](const auto& value) { return writer.Int(std::get<int>(value)); });
    section("floats", 1, [&](const auto& value) {
        const float number = std::get<float>(value);
        if (std::isnan(number))
            return writer.String(NAN_TEXT.data(), static_cast<rapidjson::SizeType>(NAN_TEXT.size()));
        if (std::isinf(number)) {
            const std::string_view text = number > 0 ? INFINITY_TEXT : NEGATIVE_INFINITY_TEXT;
            return writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
        }
        std::array<char, 32> text{};
        const auto result = std::to_chars(text.data(), text.data() + text.size(), number);
        return writer.RawValue(text.data(), static_cast<std::size_t>(result.ptr - text.data()),
                               rapidjson::kNumberType);
    });
    section("strings", 2, [&](const auto& value) {
        const auto& text = std::get<std::string>(value);
        return writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    });
    ok = ok && writer.EndObject();
    if (!ok) return std::nullopt;
    std::string out(buffer.GetString(), buffer.GetSize());
    out += '\n';
    return out;
}

// Private: settings may hold what other users of the machine have no business reading.
std::string WriteFile(const std::filesystem::path& path, std::string_view contents) {
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return "could not create folder " + folder.string() + ": " + error.message();
    return AtomicFile::Replace(path, contents, AtomicFile::PRIVATE);
}

std::filesystem::path EnvironmentPath(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::filesystem::path(value) : std::filesystem::path();
}

// Services started without a login environment have no HOME; the account database still knows.
std::filesystem::path HomeFolder() {
    if (auto home = EnvironmentPath("HOME"); !home.empty()) return home;
    std::array<char, 4096> buffer{};
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        return found->pw_dir;
    return {};
}

}  // namespace

std::filesystem::path Preferences::DefaultPath() {
    constexpr const char* FILE_NAME = "preferences.json";
    if (auto own = EnvironmentPath("KELVO_DATA_HOME"); !own.empty()) return own / FILE_NAME;
    // The base directory convention says a relative value is invalid and to be ignored.
    if (auto xdg = EnvironmentPath("XDG_DATA_HOME"); xdg.is_absolute()) return xdg / "kelvo3d" / FILE_NAME;
    return HomeFolder() / ".local" / "share" / "kelvo3d" / FILE_NAME;
}

Preferences::Preferences(std::filesystem::path path) : _path(std::move(path)) {
    Load();
}

Preferences::~Preferences() {
    std::lock_guard lock(_mutex);
    if (_dirty) SaveLocked();
}

void Preferences::Load() {
    // A process killed while saving left its temporary beside the file.
    AtomicFile::RemoveStaleTemporaries(_path);
    FileRead read = ReadBounded(_path);
    if (read.Result == FileRead::Outcome::Missing) return;
    std::string fault = std::move(read.Fault);
    if (read.Result == FileRead::Outcome::Read) fault = Parse(read.Contents, _values);
    if (fault.empty()) return;
    std::string message = "preferences: " + _path.string() + ": " + fault + "; starting with defaults";

    if (read.Result == FileRead::Outcome::Unreadable) {
        // A file that could not be read may be perfectly good (a passing I/O error, too many open
        // files, permissions being fixed): calling it corrupt would bury the user's settings, and
        // saving over it would destroy them. It stays as it is and this store never writes it.
        _unreadable = fault;
        Log::Warning(message + " in memory only; the file is left as it is and will not be written");
        return;
    }

    // Moved aside rather than left for the next save to overwrite: the user (or support) may
    // still recover something from it.
    std::string failed;
    if (const std::string aside = MoveAside(_path, failed); !aside.empty()) {
        message += ", the file is kept as " + aside;
    } else {
        message += ", and it could not be kept as " + _path.string() + ".corrupt: " + failed;
        // Still there, and still the only copy of whatever it held.
        _unreadable = "it could not be moved aside";
    }
    Log::Warning(message);
}

void Preferences::Set(std::string_view key, Value value) {
    const auto* text = std::get_if<std::string>(&value);
    if (!IsValidUtf8(key) || (text != nullptr && !IsValidUtf8(*text))) {
        Log::Error("preferences: refused to set " + Quoted(key) + ": key or value is not valid UTF-8");
        return;
    }
    std::lock_guard lock(_mutex);
    const auto found = _values.find(key);
    if (found == _values.end()) {
        _values.emplace(std::string(key), std::move(value));
    } else {
        if (SameValue(found->second, value)) return;
        found->second = std::move(value);
    }
    _dirty = true;
}

void Preferences::SetInt(std::string_view key, int value) {
    Set(key, value);
}
void Preferences::SetFloat(std::string_view key, float value) {
    Set(key, value);
}
void Preferences::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(value));
}

int Preferences::GetInt(std::string_view key, int defaultValue) const {
    std::lock_guard lock(_mutex);
    const auto found = _values.find(key);
    if (found == _values.end()) return defaultValue;
    const auto* value = std::get_if<int>(&found->second);
    return value != nullptr ? *value : defaultValue;
}

float Preferences::GetFloat(std::string_view key, float defaultValue) const {
    std::lock_guard lock(_mutex);
    const auto found = _values.find(key);
    if (found == _values.end()) return defaultValue;
    const auto* value = std::get_if<float>(&found->second);
    return value != nullptr ? *value : defaultValue;
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
    std::lock_guard lock(_mutex);
    const auto found = _values.find(key);
    if (found == _values.end()) return std::string(defaultValue);
    const auto* value = std::get_if<std::string>(&found->second);
    return value != nullptr ? *value : std::string(defaultValue);
}

bool Preferences::HasKey(std::string_view key) const {
    std::lock_guard lock(_mutex);
    return _values.find(key) != _values.end();
}

void Preferences::DeleteKey(std::string_view key) {
    std::lock_guard lock(_mutex);
    const auto found = _values.find(key);
    if (found == _values.end()) return;
    _values.erase(found);
    _dirty = true;
}

void Preferences::DeleteAll() {
    std::lock_guard lock(_mutex);
    if (_values.empty()) return;
    _values.clear();
    _dirty = true;
}

bool Preferences::Save() {
    // Held through the write so that two saves cannot land in the wrong order.
    std::lock_guard lock(_mutex);
    return SaveLocked();
}

bool Preferences::SaveLocked() {
    if (!_dirty) return true;
    if (!_unreadable.empty()) {
        // Once is enough: callers save after every change.
        if (!_refusalLogged)
            Log::Error("preferences: not saving " + _path.string() + ": at start it " + _unreadable +
                       ", and writing would replace what it holds; the values stay in memory");
        _refusalLogged = true;
        return false;
    }
    const std::optional<std::string> contents = Serialize(_values);
    std::string fault;
    if (!contents)
        fault = "could not encode the values as JSON";
    else if (contents->size() > MAX_FILE_BYTES)
        fault = "the values take " + std::to_string(contents->size()) + " bytes, more than the " +
                std::to_string(MAX_FILE_BYTES) + " a preferences file may hold";
    else
        fault = WriteFile(_path, *contents);
    if (!fault.empty()) {
        Log::Error("preferences: could not save " + _path.string() + ": " + fault +
                   "; the values stay in memory");
        return false;
    }
    _dirty = false;
    return true;
}

}  // namespace Kelvo3D::Platform
