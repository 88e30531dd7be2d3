#include "document/ZipWriter.h"

#include "document/DocumentError.h"

#include <libdeflate.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>

namespace Kelvo3D::Document::Detail {

namespace {

constexpr std::uint32_t LOCAL_HEADER_SIGNATURE = 0x04034b50;
constexpr std::uint32_t CENTRAL_HEADER_SIGNATURE = 0x02014b50;
constexpr std::uint32_t END_SIGNATURE = 0x06054b50;
constexpr std::size_t LOCAL_HEADER_BYTES = 30;
constexpr std::size_t CENTRAL_HEADER_BYTES = 46;
constexpr std::size_t END_BYTES = 22;
constexpr std::uint16_t VERSION_NEEDED = 20;              // 2.0: deflate
constexpr std::uint16_t VERSION_MADE_BY = (3 << 8) | 20;  // Unix, 2.0
constexpr std::uint16_t METHOD_DEFLATE = 8;
constexpr std::uint32_t UNIX_REGULAR_FILE = 0100644;
// From this size the CRC is taken on a second thread while the deflate runs.
constexpr std::size_t CRC_BESIDE_BYTES = std::size_t{4} << 20;

struct Free {
    void operator()(void* block) const { std::free(block); }
};

// Lets unique_ptr release the compressor on each way out, including the throws.
struct CompressorFree {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// A cursor that stores integers byte by byte, so neither the host's byte order nor alignment
// matters. It checks no bounds: the caller must have sized the block for everything written.
class LittleEndian {
public:
    explicit LittleEndian(std::uint8_t* at) : _at(at) {}
    LittleEndian& U16(std::uint16_t value) {
        _at[0] = static_cast<std::uint8_t>(value);
        _at[1] = static_cast<std::uint8_t>(value >> 8);
        _at += 2;
        return *this;
    }
    // Low half first: 0x04034b50 is laid down as 50 4B 03 04.
    LittleEndian& U32(std::uint32_t value) {
        U16(static_cast<std::uint16_t>(value));
        return U16(static_cast<std::uint16_t>(value >> 16));
    }
    LittleEndian& Bytes(std::string_view bytes) {
        std::memcpy(_at, bytes.data(), bytes.size());
        _at += bytes.size();
        return *this;
    }
    std::uint8_t* At() const { return _at; }

private:
    std::uint8_t* _at;
};

struct DosTime {
    std::uint16_t Time = 0;
    std::uint16_t Date = (1 << 5) | 1;  // 1980-01-01, the earliest the format holds
};

// Packs local time into two 16-bit fields, with seconds halved and years counted from 1980. For
// 2024-03-15 13:45:30 the time is 13<<11 | 45<<5 | 15 = 0x6DAF and the date 44<<9 | 3<<5 | 15 =
// 0x586F. A time that cannot be converted, or lies before 1980, gives the default stamp.
DosTime ToDos(std::time_t when) {
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr || local.tm_year < 80) {
        return {};
    }
    DosTime dos;
    dos.Time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    dos.Date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    return dos;
}

}  // namespace

std::vector<std::uint8_t> WriteSingleEntryZip(std::string_view name, std::string_view data, int level,
                                              std::time_t modified, std::string_view context) {
    constexpr std::size_t MAX_32 = std::numeric_limits<std::uint32_t>::max();
    // The sizes go into 32-bit fields and the name's length into a 16-bit one. The largest 32-bit
    // value is refused too, since ZIP reserves it to mean that the real size is in a 64-bit
    // extension.
    if (data.size() >= MAX_32 || name.size() > std::numeric_limits<std::uint16_t>::max()) {
        throw DocumentError(std::string(context) + ": the entry is too large for a ZIP archive");
    }
    std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(libdeflate_alloc_compressor(level));
    if (!compressor) {
        throw std::bad_alloc();
    }
    // The bound is the data's size and a little more, while the stream is a fraction of it: the
    // block comes from malloc, so its pages past the stream's end are never touched, and only the
    // archive's bytes are copied out.
    const std::size_t bound = libdeflate_deflate_compress_bound(compressor.get(), data.size());
    // The name is stored twice, once in each header, so it counts twice in the capacity. A 10-byte
    // name puts the data at 40 and needs 46 + 10 + 22 = 78 bytes after the stream.
    const std::size_t dataAt = LOCAL_HEADER_BYTES + name.size();
    const std::size_t capacity = dataAt + bound + CENTRAL_HEADER_BYTES + name.size() + END_BYTES;
    std::unique_ptr<std::uint8_t, Free> block(static_cast<std::uint8_t*>(std::malloc(capacity)));
    if (!block) {
        throw std::bad_alloc();
    }
    std::uint8_t* const start = block.get();
    std::uint32_t crc = 0;
    // Captures by reference, so crc and data must outlive the thread that may run it.
    auto takeCrc = [&] { crc = static_cast<std::uint32_t>(libdeflate_crc32(0, data.data(), data.size())); };
    std::thread crcThread;
    if (data.size() >= CRC_BESIDE_BYTES) {
        // Failing to start a thread is not an error: crcThread stays unjoinable and the checksum
        // is taken below on this thread instead.
        try {
            crcThread = std::thread(takeCrc);
        } catch (const std::system_error&) {
        }
    }
    const std::size_t compressed =
        libdeflate_deflate_compress(compressor.get(), data.data(), data.size(), start + dataAt, bound);
    // Nothing between the thread's start and this join may throw, because destroying a joinable
    // std::thread ends the process. The join also makes the thread's write to crc visible here.
    if (crcThread.joinable()) {
        crcThread.join();
    } else {
        takeCrc();
    }
    // libdeflate returns 0 when the output does not fit; even empty input yields a non-empty
    // stream, so 0 cannot be a real size.
    if (compressed == 0) {
        throw DocumentError(std::string(context) + ": cannot deflate the entry");
    }
    // The central directory starts at this sum and its offset is stored in 32 bits, so the headers
    // and stream together are checked, not just the data.
    if (dataAt + compressed > MAX_32) {
        throw DocumentError(std::string(context) + ": the entry is too large for a ZIP archive");
    }
    const DosTime when = ToDos(modified);
    const auto nameBytes = static_cast<std::uint16_t>(name.size());
    const auto packedBytes = static_cast<std::uint32_t>(compressed);
    const auto plainBytes = static_cast<std::uint32_t>(data.size());

    // The fixed fields must add up to LOCAL_HEADER_BYTES, or the name would run into the stream
    // already in place at dataAt.
    LittleEndian(start)
        .U32(LOCAL_HEADER_SIGNATURE)
        .U16(VERSION_NEEDED)
        .U16(0)  // flags: the name is plain ASCII, the sizes are known up front
        .U16(METHOD_DEFLATE)
        .U16(when.Time)
        .U16(when.Date)
        .U32(crc)
        .U32(packedBytes)
        .U32(plainBytes)
        .U16(nameBytes)
        .U16(0)  // extra field
        .Bytes(name);
    const std::size_t centralAt = dataAt + compressed;
    // Method, times, checksum and sizes repeat the local header and must agree with it. The chain
    // ends with At(), which gives the archive's true end.
    const std::uint8_t* end = LittleEndian(start + centralAt)
                                  .U32(CENTRAL_HEADER_SIGNATURE)
                                  .U16(VERSION_MADE_BY)
                                  .U16(VERSION_NEEDED)
                                  .U16(0)
                                  .U16(METHOD_DEFLATE)
                                  .U16(when.Time)
                                  .U16(when.Date)
                                  .U32(crc)
                                  .U32(packedBytes)
                                  .U32(plainBytes)
                                  .U16(nameBytes)
                                  .U16(0)  // extra field
                                  .U16(0)  // comment
                                  .U16(0)  // disk
                                  .U16(0)  // internal attributes
                                  .U32(UNIX_REGULAR_FILE << 16)
                                  .U32(0)  // the local header's offset
                                  .Bytes(name)
                                  .U32(END_SIGNATURE)
                                  .U16(0)  // this disk
                                  .U16(0)  // the central directory's disk
                                  .U16(1)  // entries on this disk
                                  .U16(1)  // entries
                                  .U32(static_cast<std::uint32_t>(CENTRAL_HEADER_BYTES + name.size()))
                                  .U32(static_cast<std::uint32_t>(centralAt))
                                  .U16(0)  // comment
                                  .At();
    return std::vector<std::uint8_t>(static_cast<const std::uint8_t*>(start), end);
}

}  // namespace Kelvo3D::Document::Detail
