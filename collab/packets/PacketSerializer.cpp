/*
 * Turns packet records into protobuf bytes and back by passing a visitor over their fields with
 * Detail::VisitFields. AsBytes runs a Writer over the record, which appends each field to one
 * buffer and recurses into nested records through a buffer of their own. AsPacket checks the size,
 * then Decode lets an EntryScanner cut the input into entries and offers each entry to the
 * record's fields through a Reader, which calls Decode again for nested records. A dotted path and
 * a byte offset travel down the recursion so that a PacketError can say where it arose.
 */
#include "collab/packets/PacketSerializer.h"

#include "collab/packets/PacketError.h"
#include "collab/packets/PacketFields.h"
#include "document/Utf8.h"

#include <bit>
#include <cstring>
#include <string>

// Sections: record names; writing; reading (entries, then fields); instantiations.

namespace Kelvo3D::Collab {

namespace {

// Writer copies a float's bytes as they are, while EntryScanner::Next puts a fixed32 together low
// byte first; the two agree only on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "floats are copied to the wire as they lie in memory");

// The fixed underlying type lets Next cast any three-bit value, 6 and 7 included, and turn those
// away in its default case.
enum WireType : std::uint32_t { VARINT = 0, FIXED64 = 1, LENGTH = 2, GROUP_START = 3, GROUP_END = 4, FIXED32 = 5 };

// Seven bits per byte: nine bytes carry 63 bits, so a full 64-bit value needs a tenth.
constexpr std::size_t MAX_VARINT_BYTES = 10;
// 29 bits of number and 3 of wire type make a 32-bit tag, so an accepted number fits
// Entry::Number.
constexpr std::uint64_t MAX_FIELD_NUMBER = (std::uint64_t{1} << 29) - 1;

// --- Writing -----------------------------------------------------------------------------------

class Writer {
public:
    // Appends to out without clearing it and keeps only a reference, so out must outlive the
    // Writer. The path serves error messages alone and is never written.
    Writer(Bytes& out, std::string path) : _out(out), _path(std::move(path)) {}

    void Field(std::uint32_t number, std::string_view, const float& value) {
        // -0.0 compares equal to 0 and is left out like it.
        if (value == 0.0f) return;
        Tag(number, FIXED32);
        std::uint8_t raw[4];
        std::memcpy(raw, &value, sizeof raw);
        _out.insert(_out.end(), raw, raw + sizeof raw);
    }
    void Field(std::uint32_t number, std::string_view, const std::int32_t& value) {
        if (value == 0) return;
        Tag(number, VARINT);
        // Sign-extended to 64 bits: a negative value takes ten bytes, as every reader expects.
        Varint(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
    }
    // Goes through the int32 overload, so the enumerator with value 0 is left out as well.
    void Field(std::uint32_t number, std::string_view name, const Document::KelvoMaterialType& value) {
        const auto raw = static_cast<std::int32_t>(value);
        Field(number, name, raw);
    }
    void Field(std::uint32_t number, std::string_view name, const std::string& value) {
        if (value.empty()) return;
        Element(number, name, value);
    }
    // Empty strings are written here, unlike in a single string field: dropping one would change
    // the count and shift the elements after it.
    void Field(std::uint32_t number, std::string_view name, const std::vector<std::string>& values) {
        for (const std::string& value : values) Element(number, name, value);
    }
    // Presence is what counts: a set optional whose record encodes to nothing still goes out as a
    // tag and length 0, which the Reader turns back into a set optional.
    template <typename Nested>
    void Field(std::uint32_t number, std::string_view name, const std::optional<Nested>& value) {
        if (value) Element(number, name, *value);
    }
    template <typename Nested>
    void Field(std::uint32_t number, std::string_view name, const std::vector<Nested>& values) {
        for (const Nested& value : values) Element(number, name, value);
    }
    // The bytes are copied as they stand, with no UTF-8 check; Record plays no part in the body.
    // An empty archive is left out here, but the list overload below keeps empty ones as
    // zero-length entries.
    template <typename Record>
    void Archive(std::uint32_t number, std::string_view, const Bytes& value) {
        if (value.empty()) return;
        Length(number, value.data(), value.size());
    }
    template <typename Record>
    void Archive(std::uint32_t number, std::string_view, const std::vector<Bytes>& values) {
        for (const Bytes& value : values) Length(number, value.data(), value.size());
    }

private:
    void Element(std::uint32_t number, std::string_view name, const std::string& value) {
        if (!Document::Detail::IsValidUtf8(value)) {
            throw PacketError(_path + "." + std::string(name) + " is not valid UTF-8");
        }
        Length(number, value.data(), value.size());
    }
    // The length stands before the payload and is known only once the nested record is encoded,
    // hence the separate buffer. The longer path makes a bad string deep inside report every level
    // above it.
    template <typename Nested>
    void Element(std::uint32_t number, std::string_view name, const Nested& value) {
        Bytes nested;
        Writer writer(nested, _path + "." + std::string(name));
        Detail::VisitFields(value, writer);
        Length(number, nested.data(), nested.size());
    }
    void Length(std::uint32_t number, const void* data, std::size_t size) {
        Tag(number, LENGTH);
        Varint(size);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        _out.insert(_out.end(), bytes, bytes + size);
    }
    // The low three bits hold the wire type: field 2 with LENGTH gives 2 << 3 | 2 = 18, a single
    // byte 0x12. From field 16 on, a tag takes two bytes or more.
    void Tag(std::uint32_t number, WireType type) { Varint((std::uint64_t{number} << 3) | type); }
    // Low seven bits first, with the high bit set on every byte but the last: 300 becomes 0xAC
    // 0x02. Zero still takes one byte, which zero lengths rely on.
    void Varint(std::uint64_t value) {
        while (value >= 0x80) {
            _out.push_back(static_cast<std::uint8_t>(value | 0x80));
            value >>= 7;
        }
        _out.push_back(static_cast<std::uint8_t>(value));
    }

    Bytes& _out;
    std::string _path;
};

// --- Reading -----------------------------------------------------------------------------------

// One field entry of the wire: its number and type, and its value or payload.
struct Entry {
    std::uint32_t Number = 0;
    WireType Type = VARINT;
    std::uint64_t Value = 0;                // VARINT, FIXED32
    std::span<const std::uint8_t> Payload;  // LENGTH
    std::size_t Offset = 0;                 // of the entry's value, from the start of the packet
};

// Declared ahead because Reader's nested fields call Decode, which in turn creates Readers.
template <PacketRecord T>
void Decode(std::span<const std::uint8_t> bytes, std::size_t base, T& record, const std::string& path,
            const PacketLimits& limits);

// Serves a single entry. VisitFields offers it every field of the record, and those with another
// number return at once and keep their value, so fields may arrive in any order. A single value
// that comes twice keeps the last one.
class Reader {
public:
    Reader(const Entry& entry, const std::string& path, const PacketLimits& limits)
        : _entry(entry), _path(path), _limits(limits) {}

    bool Matched() const { return _matched; }

    // Copies the bit pattern, so NaN and infinities come through unchanged; judging them is left
    // to the caller.
    void Field(std::uint32_t number, std::string_view name, float& value) {
        if (!Match(number, name, FIXED32)) return;
        const auto raw = static_cast<std::uint32_t>(_entry.Value);
        std::memcpy(&value, &raw, sizeof value);
    }
    void Field(std::uint32_t number, std::string_view name, std::int32_t& value) {
        // Like every proto reader: the low 32 bits of the varint, whether it was sign-extended or not.
        if (Match(number, name, VARINT)) value = static_cast<std::int32_t>(static_cast<std::uint32_t>(_entry.Value));
    }
    // Starts from the current value because the int32 overload leaves raw alone when the number
    // does not match; starting from 0 would reset the material on every other entry. Numbers
    // without an enumerator are kept as they are.
    void Field(std::uint32_t number, std::string_view name, Document::KelvoMaterialType& value) {
        std::int32_t raw = static_cast<std::int32_t>(value);
        Field(number, name, raw);
        value = static_cast<Document::KelvoMaterialType>(raw);
    }
    void Field(std::uint32_t number, std::string_view name, std::string& value) {
        if (Match(number, name, LENGTH)) value = Text(name);
    }
    // Each entry adds one element, so a list is built up over many entries, and other fields may
    // stand between them.
    void Field(std::uint32_t number, std::string_view name, std::vector<std::string>& values) {
        if (!Match(number, name, LENGTH)) return;
        Room(name, values.size());
        values.push_back(Text(name));
    }
    template <typename Nested>
    void Field(std::uint32_t number, std::string_view name, std::optional<Nested>& value) {
        if (!Match(number, name, LENGTH)) return;
        // A record that comes twice is merged into, as every proto reader does.
        if (!value) value.emplace();
        // The entry's offset becomes the base of the nested scan, so errors inside still count
        // from the start of the packet: a payload at byte 12 with a fault at its byte 3 reports
        // byte 15.
        Decode(_entry.Payload, _entry.Offset, *value, _path + "." + std::string(name), _limits);
    }
    template <typename Nested>
    void Field(std::uint32_t number, std::string_view name, std::vector<Nested>& values) {
        if (!Match(number, name, LENGTH)) return;
        Room(name, values.size());
        // Taken before emplace_back, while size() is still the new element's index: the first
        // element is named [0].
        const std::string path = _path + "." + std::string(name) + "[" + std::to_string(values.size()) + "]";
        Decode(_entry.Payload, _entry.Offset, values.emplace_back(), path, _limits);
    }
    template <typename Record>
    void Archive(std::uint32_t number, std::string_view name, Bytes& value) {
        if (Match(number, name, LENGTH)) value.assign(_entry.Payload.begin(), _entry.Payload.end());
    }
    template <typename Record>
    void Archive(std::uint32_t number, std::string_view name, std::vector<Bytes>& values) {
        if (!Match(number, name, LENGTH)) return;
        Room(name, values.size());
        values.emplace_back(_entry.Payload.begin(), _entry.Payload.end());
    }

private:
    // Returns true only when both number and wire type fit. Callers depend on this before touching
    // Value or Payload, since the same Entry is reused and may still hold the other one from an
    // earlier entry. A known number with the wrong type throws instead of being skipped.
    bool Match(std::uint32_t number, std::string_view name, WireType expected) {
        if (number != _entry.Number) return false;
        _matched = true;
        if (_entry.Type != expected) {
            throw PacketError(_path + ": field " + std::to_string(number) + " (" + std::string(name) +
                              ") has wire type " + std::to_string(_entry.Type) + ", expected " +
                              std::to_string(expected) + " (byte " + std::to_string(_entry.Offset) + ")");
        }
        return true;
    }
    // The check runs on the copy, before the caller stores it, so a bad string never reaches the
    // record.
    std::string Text(std::string_view name) const {
        std::string text(_entry.Payload.begin(), _entry.Payload.end());
        if (!Document::Detail::IsValidUtf8(text)) {
            throw PacketError(_path + "." + std::string(name) + " is not valid UTF-8 (byte " +
                              std::to_string(_entry.Offset) + ")");
        }
        return text;
    }
    // Must be called before the element is added: with a limit of 4, a count of 3 passes and a
    // count of 4 throws, so a list can hold exactly the limit.
    void Room(std::string_view name, std::size_t count) const {
        if (count >= _limits.MaxElements) {
            throw PacketError(_path + "." + std::string(name) + " has more than " +
                              std::to_string(_limits.MaxElements) + " elements");
        }
    }

    const Entry& _entry;
    const std::string& _path;
    const PacketLimits& _limits;
    bool _matched = false;
};

// Walks one record's bytes entry by entry. _at never passes the end of _bytes, which keeps the
// subtractions of _at from the size from wrapping. It holds a view and a reference to the path, so
// both must outlive it.
class EntryScanner {
public:
    EntryScanner(std::span<const std::uint8_t> bytes, std::size_t base, const std::string& path)
        : _bytes(bytes), _base(base), _path(path) {}

    // Returns false only when the input ends exactly between two entries; an end inside an entry
    // throws. It sets only what the entry's type uses, and leaves the rest of entry from the call
    // before.
    bool Next(Entry& entry) {
        if (_at == _bytes.size()) return false;
        const std::size_t tagAt = _at;
        const std::uint64_t tag = Varint("field tag");
        const std::uint64_t number = tag >> 3;
        if (number == 0 || number > MAX_FIELD_NUMBER) {
            Fail("field number " + std::to_string(number) + " is out of range", tagAt);
        }
        entry.Number = static_cast<std::uint32_t>(number);
        entry.Type = static_cast<WireType>(tag & 7);
        switch (entry.Type) {
            case VARINT:
                // Noted before Varint moves _at on, so it points at the value and not behind it.
                entry.Offset = _base + _at;
                entry.Value = Varint("varint");
                break;
            case FIXED64:
                entry.Offset = _base + _at;
                // Stepped over without storing the value, as no Reader field expects FIXED64: an
                // unknown field is skipped, and a known one fails in Match by its type alone.
                Take(8, "fixed64 value");
                break;
            case FIXED32: {
                entry.Offset = _base + _at;
                const std::uint8_t* p = Take(4, "fixed32 value");
                entry.Value = std::uint64_t{p[0]} | std::uint64_t{p[1]} << 8 | std::uint64_t{p[2]} << 16 |
                              std::uint64_t{p[3]} << 24;
                break;
            }
            case LENGTH: {
                const std::size_t lengthAt = _at;
                const std::uint64_t length = Varint("length");
                // Compared with what is left rather than as _at + length, which could wrap for a
                // huge length. With 10 bytes and _at at 4, a length of 6 passes and 7 fails.
                // Passing also means that the casts to size_t below lose nothing.
                if (length > _bytes.size() - _at) {
                    Fail("length " + std::to_string(length) + " runs past the end", lengthAt);
                }
                entry.Offset = _base + _at;
                // A view into the packet, not a copy, so the input must stay alive while the entry
                // is in use.
                entry.Payload = _bytes.subspan(_at, static_cast<std::size_t>(length));
                _at += static_cast<std::size_t>(length);
                break;
            }
            case GROUP_START:
            case GROUP_END:
                // No packet record has groups; skipping one would mean nesting without a bound.
                Fail("field " + std::to_string(number) + " is a group, which no packet record holds", tagAt);
            default:
                Fail("field " + std::to_string(number) + " has the invalid wire type " + std::to_string(tag & 7), tagAt);
        }
        return true;
    }

private:
    // Reverses Writer::Varint: 0xAC 0x02 gives 0x2C | 2 << 7 = 300. The tenth byte is shifted by
    // 63, so only its lowest bit is kept. Errors name the varint's first byte, not the one where
    // reading stopped.
    std::uint64_t Varint(const char* what) {
        const std::size_t start = _at;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < MAX_VARINT_BYTES; ++i) {
            if (_at == _bytes.size()) Fail(std::string("truncated ") + what, start);
            const std::uint8_t byte = _bytes[_at++];
            value |= std::uint64_t{byte & 0x7Fu} << (7 * i);
            if ((byte & 0x80) == 0) return value;
        }
        Fail(std::string(what) + " longer than 10 bytes", start);
    }
    const std::uint8_t* Take(std::size_t n, const char* what) {
        if (_bytes.size() - _at < n) Fail(std::string("truncated ") + what, _at);
        const std::uint8_t* p = _bytes.data() + _at;
        _at += n;
        return p;
    }
    // Positions passed in are relative to this record's bytes; adding _base makes them positions
    // in the whole packet.
    [[noreturn]] void Fail(const std::string& what, std::size_t at) const {
        throw PacketError(_path + ": " + what + " (byte " + std::to_string(_base + at) + ")");
    }

    std::span<const std::uint8_t> _bytes;
    std::size_t _base;
    const std::string& _path;
    std::size_t _at = 0;
};

// Adds to record without resetting it first, which is what lets a repeated optional record merge.
// No bytes at all is valid input and leaves record as it was. On a throw, record may be partly
// filled.
template <PacketRecord T>
void Decode(std::span<const std::uint8_t> bytes, std::size_t base, T& record, const std::string& path,
            const PacketLimits& limits) {
    EntryScanner scanner(bytes, base, path);
    Entry entry;
    while (scanner.Next(entry)) {
        Reader reader(entry, path, limits);
        Detail::VisitFields(record, reader);  // an entry no field claims is an unknown field: skipped
    }
}

}  // namespace

// --- Public operations ---------------------------------------------------------------------------

template <PacketRecord T>
std::string_view RecordName() {
#define KELVO_NAME(R)                         \
    if constexpr (std::same_as<T, R>) {       \
        return #R;                            \
    } else
    // Each expansion ends in else, so the list becomes one if constexpr chain and the braces here
    // are its last branch. A record type that is absent from KELVO_PACKET_RECORDS would get an
    // empty name.
    KELVO_PACKET_RECORDS(KELVO_NAME) {
        return {};
    }
#undef KELVO_NAME
}

template <PacketRecord T>
Bytes PacketSerializer::AsBytes(const T& record) {
    Bytes out;
    Writer writer(out, std::string(RecordName<T>()));
    Detail::VisitFields(record, writer);
    return out;
}

// The size is checked before any decoding starts, and a packet of exactly MaxBytes is accepted.
// The record is local, so a throw midway discards what was read and the caller gets no half-filled
// result.
template <PacketRecord T>
T PacketSerializer::AsPacket(std::span<const std::uint8_t> bytes, const PacketLimits& limits) {
    const std::string path(RecordName<T>());
    if (bytes.size() > limits.MaxBytes) {
        throw PacketError(path + ": " + std::to_string(bytes.size()) + " bytes, more than the " +
                          std::to_string(limits.MaxBytes) + " a packet may hold");
    }
    T record;
    Decode(bytes, 0, record, path, limits);
    return record;
}

#define KELVO_INSTANTIATE(T)                                                                            \
    template std::string_view RecordName<T>();                                                          \
    template Bytes PacketSerializer::AsBytes<T>(const T&);                                              \
    template T PacketSerializer::AsPacket<T>(std::span<const std::uint8_t>, const PacketLimits&);
// The template bodies live in this source file, so other files can link only against the instances
// made here. A new record type must be in this list as well as in the PacketRecord concept.
KELVO_PACKET_RECORDS(KELVO_INSTANTIATE)
#undef KELVO_INSTANTIATE

}  // namespace Kelvo3D::Collab
