#include "document/KelvoSceneParser.h"

#include "document/DocumentError.h"
#include "document/JsonReader.h"
#include "document/JsonWriter.h"
#include "document/Utf8.h"
#include "document/ZipWriter.h"

#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

// Sections: writing a container; reading a container (entry loop, bounded inflate); the public
// operations.

namespace Kelvo3D::Document {

namespace {

constexpr std::string_view SCENE_CONTEXT = "scene document";
constexpr std::string_view FIGURE_CONTEXT = "figure document";
constexpr std::string_view JSON_EXTENSION = ".json";
constexpr int DEFLATE_LEVEL = 5;
constexpr int HANDING_OVER_DEFLATE_LEVEL = 1;
// Inflating in chunks of this size bounds how far past a limit a bomb gets before it is stopped.
constexpr std::size_t READ_CHUNK = std::size_t{1} << 20;
// Deflate cannot expand data by more than about 1032:1; a header claiming more is lying.
constexpr std::uint64_t DEFLATE_MAX_RATIO = 1032;

[[noreturn]] void Fail(std::string_view context, std::string_view what) {
    std::string message(context);
    message += ": ";
    message += what;
    throw DocumentError(message);
}

// For problems of one entry: "scene document: entry x.json inflates past 256 MiB".
[[noreturn]] void FailEntry(const std::string& entry, std::string_view what) {
    throw DocumentError(entry + " " + std::string(what));
}

std::string SizeText(std::size_t bytes) {
    constexpr std::size_t KIB = 1024;
    if (bytes >= ReadLimits::MIB && bytes % ReadLimits::MIB == 0) {
        return std::to_string(bytes / ReadLimits::MIB) + " MiB";
    }
    if (bytes >= KIB && bytes % KIB == 0) {
        return std::to_string(bytes / KIB) + " KiB";
    }
    return std::to_string(bytes) + " bytes";
}

// An entry name as it may appear in a message: it comes from the archive, so anything but
// printable ASCII is escaped and a long name is cut.
std::string DisplayName(std::string_view name) {
    constexpr std::size_t MAX_SHOWN = 80;
    std::string shown;
    for (std::size_t i = 0; i < name.size() && i < MAX_SHOWN; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            static constexpr char HEX_DIGITS[] = "0123456789abcdef";
            shown += "\\x";
            shown += HEX_DIGITS[c >> 4];
            shown += HEX_DIGITS[c & 0x0F];
        }
    }
    if (name.size() > MAX_SHOWN) {
        shown += "...";
    }
    return shown;
}

bool HasJsonExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && name.substr(dot) == JSON_EXTENSION;
}

// --- Writing -----------------------------------------------------------------------------------

// The entry name for a record's id. Ids come from documents and peers, and other programs extract
// these archives to disk, so a name is never a path: an id that is a plain token (every id this
// program makes is a GUID) names its entry as it is, and any other byte of an id becomes '_'.
// Readers never take meaning from entry names, so documents name their entries either way.
std::string EntryNameFor(std::string_view id) {
    constexpr std::size_t MAX_STEM = 200;  // with ".json", inside every file system's name length
    std::string name;
    for (std::size_t i = 0; i < id.size() && i < MAX_STEM; ++i) {
        const char c = id[i];
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        name += plain ? c : '_';
    }
    return name + std::string(JSON_EXTENSION);
}

std::vector<std::uint8_t> WriteContainer(std::string_view id, std::string_view json, std::string_view context,
                                         int level = DEFLATE_LEVEL) {
    if (id.find('\0') != std::string_view::npos) {
        Fail(context, "the id holds a NUL byte and cannot name an entry");
    }
    if (!Detail::IsValidUtf8(id)) {
        Fail(context, "the id is not valid UTF-8");
    }
    const std::string entryName = EntryNameFor(id);

    return Detail::WriteSingleEntryZip(entryName, json, level, std::time(nullptr), context);
}

// --- Reading -----------------------------------------------------------------------------------

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using FilePtr = std::unique_ptr<zip_file_t, FileCloser>;

// Room for one inflated entry. Grown with realloc, which moves large blocks by remapping pages
// rather than copying them; the padding the in-place parser needs is always left free.
class EntryBuffer {
public:
    EntryBuffer() = default;
    EntryBuffer(const EntryBuffer&) = delete;
    EntryBuffer& operator=(const EntryBuffer&) = delete;
    ~EntryBuffer() { std::free(_data); }

    char* Data() { return _data; }
    std::size_t Size() const { return _size; }
    std::size_t Room() const {
        return _capacity > _size + Detail::JSON_PADDING ? _capacity - _size - Detail::JSON_PADDING : 0;
    }
    void Clear() { _size = 0; }
    void Added(std::size_t n) { _size += n; }

    void Reserve(std::size_t capacity) {
        if (capacity <= _capacity) {
            return;
        }
        void* grown = std::realloc(_data, capacity);
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        _data = static_cast<char*>(grown);
        _capacity = capacity;
    }
    std::size_t Capacity() const { return _capacity; }

private:
    char* _data = nullptr;
    std::size_t _size = 0;
    std::size_t _capacity = 0;
};

class ContainerReader {
public:
    ContainerReader(std::span<const std::uint8_t> bytes, const ReadLimits& limits, std::string_view context)
        : _bytes(bytes), _limits(limits), _context(context) {}

    // Calls parse(entry, text, size) for every ".json" entry, in archive order, after
    // inflating it completely.
    template <typename Parse>
    void ForEachJsonEntry(Parse&& parse) {
        if (_bytes.empty()) {
            Fail(_context, "not a ZIP archive (no bytes)");
        }
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(_bytes.data(), _bytes.size(), 0, &error);
        if (source == nullptr) {
            Fail(_context, std::string("cannot open the archive (") + zip_error_strerror(&error) + ")");
        }
        ArchivePtr archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
        if (!archive) {
            zip_source_free(source);
            const bool notZip = zip_error_code_zip(&error) == ZIP_ER_NOZIP;
            const std::string detail = zip_error_strerror(&error);
            zip_error_fini(&error);
            Fail(_context, std::string(notZip ? "not a ZIP archive (" : "damaged archive (") + detail + ")");
        }

        const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const auto index = static_cast<zip_uint64_t>(i);
            const char* rawName = zip_get_name(archive.get(), index, ZIP_FL_ENC_RAW);
            if (rawName == nullptr) {
                Fail(_context, "damaged archive (entry " + std::to_string(i) + " has no name)");
            }
            const std::string_view name(rawName);
            const std::string entry = std::string(_context) + ": entry " + DisplayName(name);
            const bool isJson = HasJsonExtension(name);
            Inflate(archive.get(), index, entry, isJson);
            if (isJson) {
                parse(entry, _buffer.Data(), _buffer.Size());
            }
        }
    }

private:
    // Inflates one entry completely, bounding its size, the archive's total and the ratio while
    // inflating; keeps the bytes in _buffer when asked to (deflated and stored entries are always
    // left there).
    void Inflate(zip_t* archive, zip_uint64_t index, const std::string& entry, bool keep) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, 0, &stat) < 0) {
            FailEntry(entry, "is damaged (" + std::string(zip_error_strerror(zip_get_error(archive))) + ")");
        }
        // The compressed size bounds what libzip reads of this entry, so it is a sound divisor for
        // the ratio even though it comes from the archive.
        std::uint64_t compressed = (stat.valid & ZIP_STAT_COMP_SIZE) != 0 ? stat.comp_size : _bytes.size();
        compressed = std::clamp<std::uint64_t>(compressed, 1, _bytes.size());

        const bool plain = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) == 0 || stat.encryption_method == ZIP_EM_NONE;
        const bool known = (stat.valid & ZIP_STAT_COMP_METHOD) != 0 &&
                           (stat.comp_method == ZIP_CM_DEFLATE || stat.comp_method == ZIP_CM_STORE);
        if (plain && known && (stat.valid & ZIP_STAT_CRC) != 0) {
            InflateWhole(archive, index, entry, stat, compressed);
        } else {
            InflateStreaming(archive, index, entry, keep, stat, compressed);
        }
    }

    // What an entry may inflate to before one of the bounds stops it, and the message of the bound
    // that stops it first (the entry's, then the archive's, then the ratio, as when checked by chunk).
    struct Ceiling {
        std::size_t Bytes = 0;
        std::string Message;
    };
    Ceiling CeilingFor(const std::string& entry, std::uint64_t compressed) const {
        const std::size_t leftInTotal = _limits.MaxTotalBytes > _totalBytes ? _limits.MaxTotalBytes - _totalBytes : 0;
        const double byRatio = static_cast<double>(_limits.MaxInflateRatio) * static_cast<double>(compressed);
        const std::size_t ratioCeiling =
            byRatio >= static_cast<double>(_limits.MaxEntryBytes)
                ? _limits.MaxEntryBytes
                : std::max(_limits.RatioCheckAboveBytes, static_cast<std::size_t>(byRatio));
        if (_limits.MaxEntryBytes <= leftInTotal && _limits.MaxEntryBytes <= ratioCeiling) {
            return {_limits.MaxEntryBytes, entry + " inflates past " + SizeText(_limits.MaxEntryBytes)};
        }
        if (leftInTotal <= ratioCeiling) {
            return {leftInTotal,
                    std::string(_context) + ": the archive inflates past " + SizeText(_limits.MaxTotalBytes) + " in total"};
        }
        return {ratioCeiling,
                entry + " inflates more than " + std::to_string(_limits.MaxInflateRatio) + " times its compressed size"};
    }

    // A deflated or stored entry: its raw bytes are taken from libzip and inflated in one call by
    // libdeflate into a block no larger than the bounds allow, so a bomb stops at the ceiling
    // whatever the headers claim. The size in the header only picks the first block; when the
    // data needs more, the block is doubled (up to the ceiling) and inflated again, which only a
    // lying header pays for. The CRC is checked on the inflated bytes.
    void InflateWhole(zip_t* archive, zip_uint64_t index, const std::string& entry, const zip_stat_t& stat,
                      std::uint64_t compressed) {
        FilePtr file(zip_fopen_index(archive, index, ZIP_FL_COMPRESSED));
        if (!file) {
            FailEntry(entry, "cannot be read (" + std::string(zip_error_strerror(zip_get_error(archive))) + ")");
        }
        _packed.resize(static_cast<std::size_t>(compressed));
        std::size_t packed = 0;
        while (packed < _packed.size()) {
            const zip_int64_t got = zip_fread(file.get(), _packed.data() + packed, _packed.size() - packed);
            if (got < 0) {
                FailEntry(entry, "is damaged (" + std::string(zip_error_strerror(zip_file_get_error(file.get()))) + ")");
            }
            if (got == 0) {
                break;
            }
            packed += static_cast<std::size_t>(got);
        }
        file.reset();
        if ((stat.valid & ZIP_STAT_COMP_SIZE) != 0 && packed != stat.comp_size) {
            FailEntry(entry, "is damaged (its data ends early)");
        }

        const Ceiling ceiling = CeilingFor(entry, compressed);
        _buffer.Clear();
        std::size_t entryBytes = 0;
        if (stat.comp_method == ZIP_CM_STORE) {
            if (packed > ceiling.Bytes) {
                throw DocumentError(ceiling.Message);
            }
            _buffer.Reserve(packed + Detail::JSON_PADDING);
            std::memcpy(_buffer.Data(), _packed.data(), packed);
            entryBytes = packed;
        } else {
            std::uint64_t hint = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
            hint = std::min({hint, compressed * DEFLATE_MAX_RATIO, std::uint64_t{ceiling.Bytes}});
            std::size_t room = static_cast<std::size_t>(hint);
            for (;;) {
                _buffer.Reserve(room + Detail::JSON_PADDING);
                const libdeflate_result result = libdeflate_deflate_decompress_ex(
                    Decompressor(), _packed.data(), packed, _buffer.Data(), room, nullptr, &entryBytes);
                if (result == LIBDEFLATE_SUCCESS) {
                    break;
                }
                if (result != LIBDEFLATE_INSUFFICIENT_SPACE) {
                    FailEntry(entry, "is damaged (its deflated data is invalid)");
                }
                if (room >= ceiling.Bytes) {
                    throw DocumentError(ceiling.Message);
                }
                room = std::min(std::max(room * 2, READ_CHUNK), ceiling.Bytes);
            }
        }
        if (static_cast<std::uint32_t>(libdeflate_crc32(0, _buffer.Data(), entryBytes)) != stat.crc) {
            FailEntry(entry, "is damaged (CRC error)");
        }
        _buffer.Added(entryBytes);
        _totalBytes += entryBytes;
    }

    libdeflate_decompressor* Decompressor() {
        if (!_decompressor) {
            _decompressor.reset(libdeflate_alloc_decompressor());
            if (!_decompressor) {
                throw std::bad_alloc();
            }
        }
        return _decompressor.get();
    }

    // Entries of the rarer methods (bzip2, xz and the like), which libzip decodes as the bytes
    // come; the bounds are checked after every chunk, and the bytes kept in _buffer when asked to.
    void InflateStreaming(zip_t* archive, zip_uint64_t index, const std::string& entry, bool keep,
                          const zip_stat_t& stat, std::uint64_t compressed) {
        FilePtr file(zip_fopen_index(archive, index, 0));
        if (!file) {
            FailEntry(entry, "cannot be read (" + std::string(zip_error_strerror(zip_get_error(archive))) + ")");
        }

        _buffer.Clear();
        if (keep) {
            // The header's size is only a hint for the first allocation, capped by what the
            // compressed bytes could possibly hold and by the limit.
            std::uint64_t hint = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
            hint = std::min({hint, compressed * DEFLATE_MAX_RATIO, std::uint64_t{_limits.MaxEntryBytes}});
            // One byte more than the hint, so that an honest header's entry ends with room left for
            // the read that finds the end.
            _buffer.Reserve(static_cast<std::size_t>(hint) + 1 + Detail::JSON_PADDING);
        }
        std::size_t entryBytes = 0;
        for (;;) {
            char* into = nullptr;
            std::size_t room = 0;
            if (keep) {
                if (_buffer.Room() == 0) {
                    // Past the limit by at most one chunk, so a lie in the header cannot make
                    // this allocate much more than the limit.
                    const std::size_t ceiling = _limits.MaxEntryBytes + READ_CHUNK + Detail::JSON_PADDING;
                    _buffer.Reserve(std::min(std::max(_buffer.Capacity() * 2, READ_CHUNK), ceiling));
                }
                into = _buffer.Data() + _buffer.Size();
                room = std::min(_buffer.Room(), READ_CHUNK);
            } else {
                _scratch.resize(READ_CHUNK / 16);
                into = _scratch.data();
                room = _scratch.size();
            }
            const zip_int64_t got = zip_fread(file.get(), into, room);
            if (got < 0) {
                // A CRC mismatch is reported here, by the read that reaches the end.
                FailEntry(entry, "is damaged (" + std::string(zip_error_strerror(zip_file_get_error(file.get()))) + ")");
            }
            if (got == 0) {
                break;
            }
            const auto n = static_cast<std::size_t>(got);
            entryBytes += n;
            _totalBytes += n;
            if (keep) {
                _buffer.Added(n);
            }
            CheckBounds(entry, entryBytes, compressed);
        }
        if (zip_fclose(file.release()) != 0) {
            FailEntry(entry, "is damaged (its data does not check out)");
        }
    }

    void CheckBounds(const std::string& entry, std::size_t entryBytes, std::uint64_t compressed) const {
        if (entryBytes > _limits.MaxEntryBytes) {
            FailEntry(entry, "inflates past " + SizeText(_limits.MaxEntryBytes));
        }
        if (_totalBytes > _limits.MaxTotalBytes) {
            Fail(_context, "the archive inflates past " + SizeText(_limits.MaxTotalBytes) + " in total");
        }
        if (entryBytes > _limits.RatioCheckAboveBytes &&
            static_cast<double>(entryBytes) > static_cast<double>(_limits.MaxInflateRatio) * static_cast<double>(compressed)) {
            FailEntry(entry,
                 "inflates more than " + std::to_string(_limits.MaxInflateRatio) + " times its compressed size");
        }
    }

    std::span<const std::uint8_t> _bytes;
    const ReadLimits& _limits;
    std::string_view _context;
    EntryBuffer _buffer;
    std::vector<char> _scratch;
    std::vector<std::uint8_t> _packed;
    struct DecompressorFree {
        void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
    };
    std::unique_ptr<libdeflate_decompressor, DecompressorFree> _decompressor;
    std::size_t _totalBytes = 0;
};

template <DocumentRecord T>
std::optional<T> ReadContainer(std::span<const std::uint8_t> bytes, const ReadLimits& limits, std::string_view context) {
    std::optional<T> result;
    ContainerReader reader(bytes, limits, context);
    reader.ForEachJsonEntry([&](const std::string& entry, char* text, std::size_t size) {
        T record;
        Detail::ParseJsonInPlace(text, size, record, limits, entry);
        result = std::move(record);  // a later entry replaces an earlier one
    });
    return result;
}

}  // namespace

// --- Public operations ---------------------------------------------------------------------------

std::vector<std::uint8_t> KelvoSceneParser::Serialize(const KelvoScene& scene, Packing packing) {
    const Detail::JsonText json = Detail::WriteJson(scene, SCENE_CONTEXT);
    return WriteContainer(scene.Id, json.View(), SCENE_CONTEXT,
                          packing == Packing::ForHandingOver ? HANDING_OVER_DEFLATE_LEVEL : DEFLATE_LEVEL);
}

std::optional<KelvoScene> KelvoSceneParser::Deserialize(std::span<const std::uint8_t> bytes, const ReadLimits& limits) {
    return ReadContainer<KelvoScene>(bytes, limits, SCENE_CONTEXT);
}

template <FigureRecord T>
std::vector<std::uint8_t> KelvoSceneParser::Serialize(std::string_view id, const T& record) {
    const Detail::JsonText json = Detail::WriteJson(record, FIGURE_CONTEXT);
    return WriteContainer(id, json.View(), FIGURE_CONTEXT);
}

template <FigureRecord T>
std::optional<T> KelvoSceneParser::Deserialize(std::span<const std::uint8_t> bytes, const ReadLimits& limits) {
    return ReadContainer<T>(bytes, limits, FIGURE_CONTEXT);
}

#define KELVO_INSTANTIATE(T)                                                                           \
    template std::vector<std::uint8_t> KelvoSceneParser::Serialize<T>(std::string_view, const T&);  \
    template std::optional<T> KelvoSceneParser::Deserialize<T>(std::span<const std::uint8_t>, const ReadLimits&);
KELVO_INSTANTIATE(KelvoPrimitiveObject)
KELVO_INSTANTIATE(KelvoSketchObject)
KELVO_INSTANTIATE(KelvoModelObject)
#undef KELVO_INSTANTIATE

}  // namespace Kelvo3D::Document
