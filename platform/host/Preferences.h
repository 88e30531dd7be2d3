#pragma once
// The host's persistent key-value store for small user settings (tutorial flags, last room name).
// One typed value per key: setting a key with another type replaces it, and reading a key with
// the wrong type gives the caller's default, as if the key were absent.
//
// Not a database: the whole store lives in memory and is written as one JSON file by Save(),
// atomically, so a crash leaves either the old file or the new one. A bad file never stops the
// program: the store starts empty and one warning names the file and the fault. A file that was
// read and is not ours (bad JSON, unexpected shape, too large) is moved aside as the first free
// of "<name>.corrupt", "<name>.corrupt.1", ..., never over an earlier one. A file that could not
// be read at all (it would not open, a read failed, it is not a regular file) says nothing about
// its contents: it is left where it is, and this store keeps its values in memory and never
// writes over it, since that would destroy settings that may be intact.
//
// Keys and values are data (any valid UTF-8, embedded NULs included), never paths. Safe to use
// from several threads.

#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

namespace Kelvo3D::Platform {

class Preferences {
public:
    // Files larger than this are refused on load, and Save() refuses to write one, so that what is
    // saved can always be loaded again.
    static constexpr std::size_t MAX_FILE_BYTES = std::size_t{16} * 1024 * 1024;

    // $KELVO_DATA_HOME/preferences.json, else $XDG_DATA_HOME/kelvo3d/preferences.json,
    // else $HOME/.local/share/kelvo3d/preferences.json.
    static std::filesystem::path DefaultPath();

    // Loads the file at `path`; a missing file is an empty store.
    explicit Preferences(std::filesystem::path path);
    // Saves pending changes, so a forgotten Save() loses nothing.
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    const std::filesystem::path& Path() const { return _path; }

    // A key or string value that is not valid UTF-8 is refused with an error in the log (it could
    // not be written as JSON); the store is left as it was.
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the store if it changed since it was loaded or last saved; true when the file holds
    // the current values. On failure the error is logged, the old file is left intact and the
    // values stay in memory (and pending) for a later attempt. A store whose file could not be
    // read at start never writes it: false, with one error for the store's life.
    bool Save();

private:
    using Value = std::variant<int, float, std::string>;

    void Load();
    void Set(std::string_view key, Value value);
    bool SaveLocked();

    std::filesystem::path _path;
    mutable std::mutex _mutex;
    std::map<std::string, Value, std::less<>> _values;
    bool _dirty = false;
    // Why the file found at start must not be written over; empty when it may be.
    std::string _unreadable;
    bool _refusalLogged = false;
};

}  // namespace Kelvo3D::Platform
