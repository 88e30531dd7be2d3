#include "document/JsonReader.h"

#include "document/DocumentError.h"
#include "document/RecordFields.h"
#include "document/Utf8.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

// A SAX handler that fills records as the tokens arrive; no tree is ever built. The handler keeps
// a stack of what it is filling (a record, an array of records or of numbers, a triple, or an
// unknown value being skipped) and resolves each key once through the record's field list. The
// hot path is a number inside a float array: one from_chars and one push_back.
//
// Numbers come from RapidJSON as raw text (parsed in place, so the text is not copied) and are
// converted with std::from_chars, which is exact for floats and range-checked for integers.
// Nesting is bounded in StartObject/StartArray, before RapidJSON descends, so hostile nesting
// neither builds anything nor deepens the parser's recursion past the limit.

namespace Kelvo3D::Document::Detail {

namespace {

// Past this RapidJSON's recursive descent would need an unreasonable stack; a document needs 8.
constexpr std::uint32_t DEPTH_CAP = 1000;

enum class ValueKind : std::uint8_t {
    Skip,  // unknown key: the value is checked for syntax and dropped
    Int,
    Enum,
    Float,
    Bool,
    String,
    Float3,
    FloatArray,
    IntArray,
    Record,
    RecordArray,
    FloatElement,  // an element of a float array or triple
    IntElement,    // an element of an int array
};

struct Target;

struct RecordOps {
    bool (*Lookup)(void* record, std::string_view key, Target& out);
    void (*Reset)(void* record);
};

struct ArrayOps {
    const RecordOps* Element;
    void* (*Append)(void* vector);
    void (*Clear)(void* vector);
};

struct EnumOps {
    void (*Set)(void* field, std::int32_t value);
};

// The place a value goes: its kind, the field, how to handle it and its key for messages.
struct Target {
    ValueKind Kind = ValueKind::Skip;
    void* Field = nullptr;
    const void* Ops = nullptr;
    const char* Key = nullptr;
};

template <DocumentRecord R>
bool LookupField(void* record, std::string_view key, Target& out);

template <DocumentRecord R>
void ResetRecord(void* record) {
    *static_cast<R*>(record) = R{};
}

template <DocumentRecord R>
constexpr RecordOps RECORD_OPS{&LookupField<R>, &ResetRecord<R>};

template <DocumentRecord R>
void* AppendRecord(void* vector) {
    return &static_cast<std::vector<R>*>(vector)->emplace_back();
}

template <DocumentRecord R>
void ClearRecords(void* vector) {
    static_cast<std::vector<R>*>(vector)->clear();
}

template <DocumentRecord R>
constexpr ArrayOps ARRAY_OPS{&RECORD_OPS<R>, &AppendRecord<R>, &ClearRecords<R>};

template <DocumentEnum E>
void SetEnum(void* field, std::int32_t value) {
    // The underlying type is int32_t, so every value read is a valid value of the enumeration.
    *static_cast<E*>(field) = static_cast<E>(value);
}

template <DocumentEnum E>
constexpr EnumOps ENUM_OPS{&SetEnum<E>};

Target MakeTarget(std::int32_t& field) { return {ValueKind::Int, &field, nullptr, nullptr}; }
template <DocumentEnum E>
Target MakeTarget(E& field) {
    return {ValueKind::Enum, &field, &ENUM_OPS<E>, nullptr};
}
Target MakeTarget(float& field) { return {ValueKind::Float, &field, nullptr, nullptr}; }
Target MakeTarget(bool& field) { return {ValueKind::Bool, &field, nullptr, nullptr}; }
Target MakeTarget(std::string& field) { return {ValueKind::String, &field, nullptr, nullptr}; }
Target MakeTarget(Float3& field) { return {ValueKind::Float3, &field, nullptr, nullptr}; }
Target MakeTarget(std::vector<float>& field) { return {ValueKind::FloatArray, &field, nullptr, nullptr}; }
Target MakeTarget(std::vector<std::int32_t>& field) { return {ValueKind::IntArray, &field, nullptr, nullptr}; }
template <DocumentRecord R>
Target MakeTarget(R& field) {
    return {ValueKind::Record, &field, &RECORD_OPS<R>, nullptr};
}
template <DocumentRecord R>
Target MakeTarget(std::vector<R>& field) {
    return {ValueKind::RecordArray, &field, &ARRAY_OPS<R>, nullptr};
}

struct FieldFinder {
    std::string_view Key;
    Target& Out;
    bool Found = false;

    template <typename T>
    void operator()(std::string_view name, T& field) {
        if (!Found && name == Key) {
            Found = true;
            Out = MakeTarget(field);
            Out.Key = name.data();  // the field lists name their keys with string literals
        }
    }
};

template <DocumentRecord R>
bool LookupField(void* record, std::string_view key, Target& out) {
    FieldFinder finder{key, out};
    VisitFields(finder, *static_cast<R*>(record));
    return finder.Found;
}

const char* Expected(ValueKind kind) {
    switch (kind) {
    case ValueKind::Int:
    case ValueKind::Enum:
    case ValueKind::IntElement:
        return "an integer";
    case ValueKind::Float:
    case ValueKind::FloatElement:
        return "a number";
    case ValueKind::Bool:
        return "true or false";
    case ValueKind::String:
        return "a string";
    case ValueKind::Float3:
        return "an array of 3 numbers";
    case ValueKind::FloatArray:
        return "an array of numbers";
    case ValueKind::IntArray:
        return "an array of integers";
    case ValueKind::Record:
        return "an object";
    case ValueKind::RecordArray:
        return "an array of objects";
    case ValueKind::Skip:
        break;
    }
    return "nothing";
}

enum class NumberResult { Ok, NotAnInteger, OutOfRange };

NumberResult ParseInt(const char* text, std::size_t length, std::int32_t& value) {
    const auto [end, error] = std::from_chars(text, text + length, value);
    if (error == std::errc::result_out_of_range) {
        return NumberResult::OutOfRange;
    }
    if (error != std::errc() || end != text + length) {
        return NumberResult::NotAnInteger;  // a fraction or an exponent
    }
    return NumberResult::Ok;
}

// Whether a JSON number that from_chars found out of float range is tiny rather than huge: its
// decimal exponent (position of the first significant digit plus the written exponent) is
// negative. Only reached on the rare out-of-range path.
bool IsTinyMagnitude(const char* text, std::size_t length) {
    const char* p = text;
    const char* end = text + length;
    if (p < end && *p == '-') {
        ++p;
    }
    long long position = 0;  // decimal exponent of the first significant digit, plus one
    bool seenSignificant = false;
    bool inFraction = false;
    for (; p < end && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            inFraction = true;
        } else if (!seenSignificant && *p == '0') {
            if (inFraction) {
                --position;
            }
        } else {
            seenSignificant = true;
            if (!inFraction) {
                ++position;
            }
        }
    }
    if (!seenSignificant) {
        return true;  // zero with a huge exponent is still zero
    }
    long long exponent = 0;
    if (p < end) {
        ++p;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
        for (; p < end; ++p) {
            exponent = std::min(exponent * 10 + (*p - '0'), 1'000'000'000LL);
        }
        if (negative) {
            exponent = -exponent;
        }
    }
    return position + exponent <= 0;
}

NumberResult ParseFloat(const char* text, std::size_t length, float& value) {
    const auto [end, error] = std::from_chars(text, text + length, value);
    if (error == std::errc() && end == text + length) [[likely]] {
        return NumberResult::Ok;
    }
    if (error == std::errc::result_out_of_range) {
        if (IsTinyMagnitude(text, length)) {
            // Too small for a float: the nearest float is zero, as a writer rounding would give.
            value = text[0] == '-' ? -0.0f : 0.0f;
            return NumberResult::Ok;
        }
        return NumberResult::OutOfRange;
    }
    return NumberResult::NotAnInteger;  // cannot happen after RapidJSON's grammar check
}

// A number from the document as it may appear in a message: its text, cut when long.
std::string ShownNumber(const char* text, std::size_t length) {
    constexpr std::size_t MAX_SHOWN = 24;
    return length <= MAX_SHOWN ? std::string(text, length) : std::string(text, MAX_SHOWN) + "...";
}

std::string ShownNumber(float value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

class Handler {
public:
    Handler(Target root, const ReadLimits& limits)
        : _root(root),
          _maxDepth(std::min(limits.MaxDepth, DEPTH_CAP)),
          _maxRecords(limits.MaxRecords),
          _recordsLeft(limits.MaxRecords),
          _maxArrayElements(limits.MaxArrayElements),
          _maxTotalNumbers(limits.MaxTotalNumbers),
          _numbersLeft(limits.MaxTotalNumbers),
          _maxTransformMagnitude(limits.MaxTransformMagnitude) {
        _frames.reserve(std::min<std::uint32_t>(_maxDepth, 64) + 1);
    }

    const std::string& Error() const { return _error; }

    // --- RapidJSON SAX interface ---

    bool Null() {
        const Target slot = Slot();
        if (_frames.empty()) {
            return Mismatch(slot, "null");
        }
        switch (slot.Kind) {
        case ValueKind::Skip:
            return true;
        case ValueKind::Int:
            *static_cast<std::int32_t*>(slot.Field) = 0;
            return true;
        case ValueKind::Enum:
            static_cast<const EnumOps*>(slot.Ops)->Set(slot.Field, 0);
            return true;
        case ValueKind::Float:
            *static_cast<float*>(slot.Field) = 0.0f;
            return true;
        case ValueKind::Bool:
            *static_cast<bool*>(slot.Field) = false;
            return true;
        case ValueKind::String:
            static_cast<std::string*>(slot.Field)->clear();
            return true;
        case ValueKind::Float3:
            *static_cast<Float3*>(slot.Field) = Float3{};
            return true;
        case ValueKind::FloatArray:
            static_cast<std::vector<float>*>(slot.Field)->clear();
            return true;
        case ValueKind::IntArray:
            static_cast<std::vector<std::int32_t>*>(slot.Field)->clear();
            return true;
        case ValueKind::Record:
            if (slot.Field == nullptr) {
                return Mismatch(slot, "null");  // elements of record arrays are objects
            }
            static_cast<const RecordOps*>(slot.Ops)->Reset(slot.Field);
            return true;
        case ValueKind::RecordArray:
            static_cast<const ArrayOps*>(slot.Ops)->Clear(slot.Field);
            return true;
        case ValueKind::FloatElement:
        case ValueKind::IntElement:
            return Mismatch(slot, "null");
        }
        return true;
    }

    bool Bool(bool value) {
        const Target slot = Slot();
        if (slot.Kind == ValueKind::Bool) {
            *static_cast<bool*>(slot.Field) = value;
            return true;
        }
        return Mismatch(slot, "true or false");
    }

    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        if (!_frames.empty()) [[likely]] {
            Frame& top = _frames.back();
            if (top.Kind == ValueKind::FloatArray) [[likely]] {
                if (top.Count >= _maxArrayElements || _numbersLeft == 0) [[unlikely]] {
                    ++top.Count;
                    return TooManyElements(top);
                }
                --_numbersLeft;
                float value;
                if (ParseFloat(text, length, value) != NumberResult::Ok) [[unlikely]] {
                    ++top.Count;
                    return Fail(ElementTarget(top), "is outside the single-precision range");
                }
                static_cast<std::vector<float>*>(top.Field)->push_back(value);
                ++top.Count;
                return true;
            }
            if (top.Kind == ValueKind::IntArray) {
                if (top.Count >= _maxArrayElements || _numbersLeft == 0) [[unlikely]] {
                    ++top.Count;
                    return TooManyElements(top);
                }
                --_numbersLeft;
                ++top.Count;
                std::int32_t value;
                const NumberResult result = ParseInt(text, length, value);
                if (result != NumberResult::Ok) [[unlikely]] {
                    return IntFailure(ElementTarget(top), result);
                }
                static_cast<std::vector<std::int32_t>*>(top.Field)->push_back(value);
                return true;
            }
            if (top.Kind == ValueKind::Float3) {
                float value;
                ++top.Count;
                if (top.Count > _maxArrayElements) {
                    return TooManyElements(top);
                }
                if (ParseFloat(text, length, value) != NumberResult::Ok) {
                    return Fail(ElementTarget(top), "is outside the single-precision range");
                }
                if (top.Count <= 3) {
                    if (!(std::fabs(value) <= _maxTransformMagnitude)) {
                        return Fail(ElementTarget(top), "= " + ShownNumber(text, length) + " lies beyond ±" +
                                                            ShownNumber(_maxTransformMagnitude) +
                                                            ", the most a transform's number may be");
                    }
                    (*static_cast<Float3*>(top.Field))[top.Count - 1] = value;
                }
                return true;  // a longer array is accepted; only the first three carry meaning
            }
        }
        const Target slot = Slot();
        switch (slot.Kind) {
        case ValueKind::Skip:
            return true;
        case ValueKind::Int:
        case ValueKind::Enum: {
            std::int32_t value;
            const NumberResult result = ParseInt(text, length, value);
            if (result != NumberResult::Ok) {
                return IntFailure(slot, result);
            }
            if (slot.Kind == ValueKind::Int) {
                *static_cast<std::int32_t*>(slot.Field) = value;
            } else {
                static_cast<const EnumOps*>(slot.Ops)->Set(slot.Field, value);
            }
            return true;
        }
        case ValueKind::Float:
            if (ParseFloat(text, length, *static_cast<float*>(slot.Field)) != NumberResult::Ok) {
                return Fail(slot, "is outside the single-precision range");
            }
            return true;
        default:
            return Mismatch(slot, "a number");
        }
    }

    bool String(const char* text, rapidjson::SizeType length, bool) {
        const Target slot = Slot();
        if (slot.Kind == ValueKind::String) {
            const std::string_view value(text, length);
            // RapidJSON checks the raw bytes; this also catches a lone surrogate written as an
            // escape (\udc00), which it would decode into bytes that are not UTF-8.
            if (!IsValidUtf8(value)) {
                return Fail(slot, "is not valid UTF-8");
            }
            static_cast<std::string*>(slot.Field)->assign(value);
            return true;
        }
        if (slot.Kind == ValueKind::Skip) {
            return true;
        }
        return Mismatch(slot, "a string");
    }

    bool StartObject() {
        if (!CheckDepth()) {
            return false;
        }
        Target slot = Slot();
        if (slot.Kind == ValueKind::Record) {
            if (slot.Field == nullptr) {
                // An element of an array of records: it exists once its object starts.
                if (_frames.back().Count > _maxArrayElements) {
                    return TooManyElements(_frames.back());
                }
                if (_recordsLeft == 0) {
                    return Fail(slot, "is one record too many; a document holds at most " +
                                          std::to_string(_maxRecords) + " records");
                }
                --_recordsLeft;
                Frame& array = _frames.back();
                slot.Field = static_cast<const ArrayOps*>(array.Ops)->Append(array.Field);
            } else {
                // A key given twice: the later object replaces the earlier, as for any field.
                static_cast<const RecordOps*>(slot.Ops)->Reset(slot.Field);
            }
            _frames.push_back({ValueKind::Record, slot.Field, slot.Ops, slot.Key, 0});
            return true;
        }
        if (slot.Kind == ValueKind::Skip) {
            _frames.push_back({ValueKind::Skip, nullptr, nullptr, nullptr, 0});
            return true;
        }
        return Mismatch(slot, "an object");
    }

    bool Key(const char* text, rapidjson::SizeType length, bool) {
        Frame& top = _frames.back();
        if (top.Kind != ValueKind::Record) {
            return true;  // inside a skipped object
        }
        _pending = Target{};
        static_cast<const RecordOps*>(top.Ops)->Lookup(top.Field, std::string_view(text, length), _pending);
        return true;
    }

    bool EndObject(rapidjson::SizeType) {
        _frames.pop_back();
        return true;
    }

    bool StartArray() {
        if (!CheckDepth()) {
            return false;
        }
        const Target slot = Slot();
        switch (slot.Kind) {
        case ValueKind::Skip:
            break;
        case ValueKind::Float3:
            *static_cast<Float3*>(slot.Field) = Float3{};
            break;
        case ValueKind::FloatArray:
            static_cast<std::vector<float>*>(slot.Field)->clear();
            break;
        case ValueKind::IntArray:
            static_cast<std::vector<std::int32_t>*>(slot.Field)->clear();
            break;
        case ValueKind::RecordArray:
            static_cast<const ArrayOps*>(slot.Ops)->Clear(slot.Field);
            break;
        default:
            return Mismatch(slot, "an array");
        }
        _frames.push_back({slot.Kind, slot.Field, slot.Ops, slot.Key, 0});
        return true;
    }

    bool EndArray(rapidjson::SizeType) {
        const Frame top = _frames.back();
        if (top.Kind == ValueKind::Float3 && top.Count > 0 && top.Count < 3) {
            _frames.pop_back();
            const Target slot{ValueKind::Float3, nullptr, nullptr, top.Key};
            return Fail(slot, "holds " + std::to_string(top.Count) + " numbers; it needs 3");
        }
        _frames.pop_back();
        return true;
    }

    // With raw numbers requested RapidJSON reports every number through RawNumber; these exist
    // because its parser names them.
    bool Int(int) { return Unreachable(); }
    bool Uint(unsigned) { return Unreachable(); }
    bool Int64(std::int64_t) { return Unreachable(); }
    bool Uint64(std::uint64_t) { return Unreachable(); }
    bool Double(double) { return Unreachable(); }

private:
    struct Frame {
        ValueKind Kind;
        void* Field;
        const void* Ops;
        const char* Key;     // the key this value stands under; null for the root and elements
        std::uint32_t Count;  // elements started so far, for arrays
    };

    // Where the value that starts now goes.
    Target Slot() {
        if (_frames.empty()) {
            if (_rootTaken) {
                return Target{};
            }
            _rootTaken = true;
            return _root;
        }
        Frame& top = _frames.back();
        switch (top.Kind) {
        case ValueKind::Record: {
            const Target slot = _pending;
            _pending = Target{};
            return slot;
        }
        case ValueKind::RecordArray: {
            ++top.Count;
            const ArrayOps* ops = static_cast<const ArrayOps*>(top.Ops);
            return Target{ValueKind::Record, nullptr, ops->Element, nullptr};
        }
        case ValueKind::Float3:
        case ValueKind::FloatArray:
        case ValueKind::IntArray: {
            // Numbers take the fast path in RawNumber; anything else in here is the wrong type.
            ++top.Count;
            return ElementTarget(top);
        }
        default:
            return Target{};
        }
    }

    Target ElementTarget(const Frame& array) const {
        return Target{array.Kind == ValueKind::IntArray ? ValueKind::IntElement : ValueKind::FloatElement, nullptr,
                      nullptr, nullptr};
    }

    bool CheckDepth() {
        if (_frames.size() >= _maxDepth) {
            _error = "nesting deeper than " + std::to_string(_maxDepth) + " levels";
            return false;
        }
        return true;
    }

    bool Mismatch(const Target& slot, std::string_view found) {
        if (slot.Kind == ValueKind::Skip) {
            return true;
        }
        if (_frames.empty()) {
            _error = "the document is not a JSON object";
            return false;
        }
        return Fail(slot, std::string("expects ") + Expected(slot.Kind) + ", found " + std::string(found));
    }

    bool IntFailure(const Target& slot, NumberResult result) {
        return Fail(slot, result == NumberResult::OutOfRange ? "is outside the 32-bit integer range"
                                                             : "is not an integer");
    }

    bool Fail(const Target& slot, std::string_view what) {
        _error = PathText(slot);
        _error += ' ';
        _error += what;
        return false;
    }

    // The element just counted in array is past a bound: its own array's, or (for numbers) the
    // document's. Checked as each element arrives, so a hostile array costs no more than the bound.
    bool TooManyElements(const Frame& array) {
        if (array.Count > _maxArrayElements) {
            return Fail(ElementTarget(array), "is one element too many; an array holds at most " +
                                                  std::to_string(_maxArrayElements) + " elements");
        }
        return Fail(ElementTarget(array), "is one number too many; a document holds at most " +
                                              std::to_string(_maxTotalNumbers) + " numbers in its arrays");
    }

    bool Unreachable() {
        _error = "unexpected number event";
        return false;
    }

    // The path of the value about to go into slot, e.g. "kelvoPrimitives[2].renderer.mesh".
    // The slot is the pending key of the innermost record, or the last element of the innermost
    // array.
    std::string PathText(const Target& slot) const {
        std::string path;
        for (std::size_t i = 0; i < _frames.size(); ++i) {
            const Frame& frame = _frames[i];
            if (i > 0) {
                AppendSegment(path, _frames[i - 1], frame.Key);
            }
        }
        if (!_frames.empty()) {
            AppendSegment(path, _frames.back(), slot.Key);
        }
        return path.empty() ? std::string("the document") : path;
    }

    static void AppendSegment(std::string& path, const Frame& parent, const char* key) {
        if (parent.Kind == ValueKind::Record) {
            if (key != nullptr) {
                if (!path.empty()) {
                    path += '.';
                }
                path += key;
            }
        } else {
            path += '[';
            path += std::to_string(parent.Count == 0 ? 0 : parent.Count - 1);
            path += ']';
        }
    }

    Target _root;
    bool _rootTaken = false;
    std::uint32_t _maxDepth;
    std::uint32_t _maxRecords;
    std::uint32_t _recordsLeft;
    std::uint32_t _maxArrayElements;
    std::uint32_t _maxTotalNumbers;
    std::uint32_t _numbersLeft;
    float _maxTransformMagnitude;
    std::vector<Frame> _frames;
    Target _pending;
    std::string _error;
};

[[noreturn]] void Throw(std::string_view context, std::size_t offset, std::string_view what) {
    std::string message(context);
    message += ": at byte ";
    message += std::to_string(offset);
    message += ": ";
    message += what;
    throw DocumentError(message);
}

}  // namespace

template <DocumentRecord T>
void ParseJsonInPlace(char* text, std::size_t size, T& out, const ReadLimits& limits, std::string_view context) {
    std::memset(text + size, 0, JSON_PADDING);
    if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
        Throw(context, 0, "starts with a byte-order mark");
    }
    out = T{};
    Handler handler(MakeTarget(out), limits);
    rapidjson::InsituStringStream stream(text);
    rapidjson::Reader reader;
    constexpr unsigned FLAGS =
        rapidjson::kParseInsituFlag | rapidjson::kParseValidateEncodingFlag | rapidjson::kParseNumbersAsStringsFlag;
    const rapidjson::ParseResult result = reader.Parse<FLAGS>(stream, handler);
    if (result.IsError()) {
        if (result.Code() == rapidjson::kParseErrorTermination && !handler.Error().empty()) {
            Throw(context, result.Offset(), handler.Error());
        }
        std::string what = rapidjson::GetParseError_En(result.Code());
        if (!what.empty() && what.back() == '.') {
            what.pop_back();
        }
        if (!what.empty()) {
            what[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(what[0])));
        }
        Throw(context, result.Offset(), what);
    }
    // The in-place stream ends at the first NUL; text that goes on past one is not one document.
    const std::size_t consumed = stream.Tell();
    if (consumed != size) {
        Throw(context, consumed, "a NUL byte outside a string");
    }
}

#define KELVO_INSTANTIATE(T) \
    template void ParseJsonInPlace<T>(char*, std::size_t, T&, const ReadLimits&, std::string_view);
KELVO_FOR_EACH_DOCUMENT_RECORD(KELVO_INSTANTIATE)
#undef KELVO_INSTANTIATE

}  // namespace Kelvo3D::Document::Detail
