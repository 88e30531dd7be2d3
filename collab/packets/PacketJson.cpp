/*
 * Turns a packet's content bytes into JSON text and back. PacketToJson decodes the bytes into the
 * code's trigger record and lets a Printer write its fields; PacketFromJson parses the text, lets
 * a Parser fill the record and encodes that. Both classes are visitors for VisitFields, start a
 * fresh visitor for a nested record, and carry a dotted path that error messages quote. Archived
 * records pass through the document's own JSON functions, whose errors are rethrown as PacketError
 * with the path in front.
 */
#include "collab/packets/PacketJson.h"

#include "collab/packets/PacketError.h"
#include "collab/packets/PacketFields.h"
#include "collab/packets/RecordArchive.h"
#include "document/DocumentError.h"
#include "document/DocumentJson.h"
#include "platform/util/JsonDepth.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <set>

// Sections: printing; reading; the public operations.

namespace Kelvo3D::Collab {
namespace {

// Nesting of the JSON text, archived records included; a scene needs 8.
constexpr int MAX_JSON_DEPTH = 64;

std::string Qualified(const std::string& path, std::string_view name) { return path + "." + std::string(name); }

// --- Printing ----------------------------------------------------------------------------------

std::string NumberText(float value) {
    // JSON has no literal for these three values, so they become strings, which Parser::Number
    // reads back.
    if (std::isnan(value)) return "\"NaN\"";
    if (std::isinf(value)) return value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    char text[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same float, so
    // 0.1f gives 0.1. It adds no terminator; result.ptr marks the end.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

class Printer {
public:
    explicit Printer(std::string path) : _path(std::move(path)) {}

    std::string Text() const { return "{" + _text + "}"; }

    void Field(std::uint32_t, std::string_view name, const float& value) {
        // NaN differs from 0 and is printed, while -0 equals 0 and is left out.
        if (value != 0.0f) Key(name) += NumberText(value);
    }
    void Field(std::uint32_t, std::string_view name, const std::int32_t& value) {
        if (value != 0) Key(name) += std::to_string(value);
    }
    void Field(std::uint32_t, std::string_view name, const Document::KelvoMaterialType& value) {
        // The field number 0 is ignored by the called overload. The material prints as its
        // integer, so one with the value 0 is left out.
        Field(0, name, static_cast<std::int32_t>(value));
    }
    void Field(std::uint32_t, std::string_view name, const std::string& value) {
        if (!value.empty()) Key(name) += Document::JsonQuote(value);
    }
    void Field(std::uint32_t, std::string_view name, const std::vector<std::string>& values) {
        List(name, values, [](const std::string& value, std::size_t) { return Document::JsonQuote(value); });
    }
    template <typename Nested>
    void Field(std::uint32_t, std::string_view name, const std::optional<Nested>& value) {
        // A present record whose fields are all 0 prints as {}, which keeps it apart from an
        // absent one, which gets no key.
        if (value) Key(name) += NestedText(Qualified(_path, name), *value);
    }
    template <typename Nested>
    void Field(std::uint32_t, std::string_view name, const std::vector<Nested>& values) {
        List(name, values, [&](const Nested& value, std::size_t i) {
            return NestedText(Qualified(_path, name) + "[" + std::to_string(i) + "]", value);
        });
    }
    template <typename Record>
    void Archive(std::uint32_t, std::string_view name, const Bytes& value) {
        if (!value.empty()) Key(name) += ArchiveText<Record>(Qualified(_path, name), value);
    }
    template <typename Record>
    void Archive(std::uint32_t, std::string_view name, const std::vector<Bytes>& values) {
        List(name, values, [&](const Bytes& value, std::size_t i) {
            return ArchiveText<Record>(Qualified(_path, name) + "[" + std::to_string(i) + "]", value);
        });
    }

private:
    // Starts a new member and returns the whole text, so the caller must append the value at once.
    // The comma is added only when a member is already there.
    std::string& Key(std::string_view name) {
        if (!_text.empty()) _text += ", ";
        _text += "\"" + std::string(name) + "\": ";
        return _text;
    }
    template <typename Element, typename Show>
    void List(std::string_view name, const std::vector<Element>& values, Show show) {
        // Returning before Key matters: a key already written would be left without a value.
        if (values.empty()) return;
        std::string& text = Key(name);
        text += "[";
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) text += ", ";
            text += show(values[i], i);
        }
        text += "]";
    }
    template <typename Nested>
    static std::string NestedText(const std::string& path, const Nested& value) {
        Printer inner(path);
        Detail::VisitFields(value, inner);
        return inner.Text();
    }
    template <typename Record>
    static std::string ArchiveText(const std::string& path, const Bytes& bytes) {
        try {
            const std::optional<Record> record = UnpackRecord<Record>(bytes);
            return record ? Document::ToJson(*record) : "null";
        } catch (const Document::DocumentError& error) {
            throw PacketError(path + ": " + error.what());
        }
    }

    std::string _path;
    std::string _text;
};

// --- Reading -----------------------------------------------------------------------------------

class Parser {
public:
    // Keeps a reference, so the parsed document must outlive the parser. The object test comes
    // first because Find and CheckKeys use calls that rapidjson allows on objects alone.
    Parser(const rapidjson::Value& object, std::string path) : _object(object), _path(std::move(path)) {
        if (!object.IsObject()) Fail(_path, "must be an object");
    }

    // After the fields: any key none of them took is a mistake of the text, not something to skip.
    void CheckKeys() const {
        // Relies on VisitFields having run, as Find fills _taken; called earlier, this would
        // reject the first key it met.
        for (const auto& member : _object.GetObject()) {
            const std::string key(member.name.GetString(), member.name.GetStringLength());
            if (!_taken.contains(key)) Fail(_path, "has no field \"" + key + "\"");
        }
    }

    void Field(std::uint32_t, std::string_view name, float& value) {
        // A missing key keeps the record's default, the counterpart of Printer leaving out a 0.
        if (const rapidjson::Value* v = Find(name)) value = Number(*v, Qualified(_path, name));
    }
    void Field(std::uint32_t, std::string_view name, std::int32_t& value) {
        if (const rapidjson::Value* v = Find(name)) value = Integer(*v, Qualified(_path, name));
    }
    void Field(std::uint32_t, std::string_view name, Document::KelvoMaterialType& value) {
        if (const rapidjson::Value* v = Find(name)) {
            value = static_cast<Document::KelvoMaterialType>(Integer(*v, Qualified(_path, name)));
        }
    }
    void Field(std::uint32_t, std::string_view name, std::string& value) {
        if (const rapidjson::Value* v = Find(name)) value = Text(*v, Qualified(_path, name));
    }
    void Field(std::uint32_t, std::string_view name, std::vector<std::string>& values) {
        Each(name, [&](const rapidjson::Value& v, const std::string& path) { values.push_back(Text(v, path)); });
    }
    template <typename Nested>
    void Field(std::uint32_t, std::string_view name, std::optional<Nested>& value) {
        // Null does not count as absent here: Read wants an object, so a Location of null fails.
        if (const rapidjson::Value* v = Find(name)) value = Read<Nested>(*v, Qualified(_path, name));
    }
    template <typename Nested>
    void Field(std::uint32_t, std::string_view name, std::vector<Nested>& values) {
        Each(name, [&](const rapidjson::Value& v, const std::string& path) { values.push_back(Read<Nested>(v, path)); });
    }
    template <typename Record>
    void Archive(std::uint32_t, std::string_view name, Bytes& value) {
        const rapidjson::Value* v = Find(name);
        // Null and a missing key both leave the bytes empty.
        if (v != nullptr && !v->IsNull()) value = Packed<Record>(*v, Qualified(_path, name));
    }
    template <typename Record>
    void Archive(std::uint32_t, std::string_view name, std::vector<Bytes>& values) {
        Each(name, [&](const rapidjson::Value& v, const std::string& path) { values.push_back(Packed<Record>(v, path)); });
    }

    template <typename Record>
    static Record Read(const rapidjson::Value& value, const std::string& path) {
        Record record;
        Parser parser(value, path);
        Detail::VisitFields(record, parser);
        parser.CheckKeys();
        return record;
    }

private:
    [[noreturn]] static void Fail(const std::string& path, const std::string& what) {
        throw PacketError(path + " " + what);
    }

    const rapidjson::Value* Find(std::string_view name) {
        // Noted before the lookup, so the set holds the names the record knows, present in the
        // text or not. With a repeated key, FindMember gives the first match.
        _taken.emplace(name);
        const auto member = _object.FindMember(rapidjson::StringRef(name.data(), name.size()));
        return member == _object.MemberEnd() ? nullptr : &member->value;
    }
    template <typename Add>
    void Each(std::string_view name, Add add) {
        const rapidjson::Value* v = Find(name);
        if (v == nullptr) return;
        const std::string path = Qualified(_path, name);
        // A missing list stays empty, but null is refused because it is not an array.
        if (!v->IsArray()) Fail(path, "must be a list");
        for (rapidjson::SizeType i = 0; i < v->Size(); ++i) add((*v)[i], path + "[" + std::to_string(i) + "]");
    }

    static float Number(const rapidjson::Value& v, const std::string& path) {
        // Other strings fall through and fail the number test below, "nan" in lower case among
        // them.
        if (v.IsString()) {
            const std::string_view text(v.GetString(), v.GetStringLength());
            if (text == "NaN") return std::numeric_limits<float>::quiet_NaN();
            if (text == "Infinity") return std::numeric_limits<float>::infinity();
            if (text == "-Infinity") return -std::numeric_limits<float>::infinity();
        }
        if (!v.IsNumber()) Fail(path, "must be a number (or \"NaN\", \"Infinity\", \"-Infinity\")");
        const double value = v.GetDouble();
        // Tested as a double before narrowing, since converting a value outside float's range is
        // undefined: 1e38 passes, 1e39 fails.
        if (std::abs(value) > std::numeric_limits<float>::max()) Fail(path, "is beyond single precision");
        return static_cast<float>(value);
    }
    static std::int32_t Integer(const rapidjson::Value& v, const std::string& path) {
        // IsInt depends on how the number was written as well as its range: 7 passes, 7.0 and
        // 3000000000 do not.
        if (!v.IsInt()) Fail(path, "must be a 32-bit integer");
        return v.GetInt();
    }
    static std::string Text(const rapidjson::Value& v, const std::string& path) {
        if (!v.IsString()) Fail(path, "must be a string");
        return std::string(v.GetString(), v.GetStringLength());
    }
    template <typename Record>
    static Bytes Packed(const rapidjson::Value& v, const std::string& path) {
        // The single-value Archive has already dealt with null; as a list element, null fails
        // here.
        if (!v.IsObject()) Fail(path, "must be a record");
        // Document::FromJson takes text, so the parsed subtree is written out again, turned into a
        // document record and packed as an archive.
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> writer(text);
        v.Accept(writer);  // the depth was bounded before parsing
        try {
            return PackRecord(Document::FromJson<Record>(std::string_view(text.GetString(), text.GetSize())));
        } catch (const Document::DocumentError& error) {
            throw PacketError(path + ": " + error.what());
        }
    }

    const rapidjson::Value& _object;
    std::string _path;
    std::set<std::string, std::less<>> _taken;
};

}  // namespace

// --- Public operations ---------------------------------------------------------------------------

std::string PacketToJson(PacketCode code, std::span<const std::uint8_t> content, const PacketLimits& limits) {
    std::string text;
    // The flag is needed because the text cannot tell: a record with no field set prints as {},
    // while a code without a record must reach the checks below.
    const bool carries = VisitTriggerType(code, [&]<typename T>(std::type_identity<T>) {
        const T record = PacketSerializer::AsPacket<T>(content, limits);
        Printer printer{std::string(RecordName<T>())};
        Detail::VisitFields(record, printer);
        text = printer.Text();
    });
    if (carries) return text;
    // The dereference relies on code being a listed one, such as PacketCodeOf returns.
    const std::string name(*PacketCodeName(static_cast<std::uint8_t>(code)));
    // Comes before the content test, so CreateModel is refused even with no bytes, while
    // DeselectAllFigures with none gives null.
    if (code == PacketCode::CreateModel) throw PacketError(name + " packets are reserved and carry no record");
    if (!content.empty()) {
        throw PacketError(name + " packets carry no content, but this one holds " + std::to_string(content.size()) +
                          " bytes");
    }
    return "null";
}

std::optional<Bytes> PacketFromJson(PacketCode code, std::string_view json) {
    // Done before parsing because Parser and the writer in Packed recurse into nested values. A
    // depth of 64 passes and 65 is refused.
    if (Platform::JsonDepth(json, MAX_JSON_DEPTH) > MAX_JSON_DEPTH) {
        throw PacketError("packet JSON nests deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels");
    }
    rapidjson::Document document;
    // Malformed UTF-8 becomes a parse error, and the iterative parser keeps nesting off the call
    // stack.
    document.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(json.data(), json.size());
    if (document.HasParseError()) {
        throw PacketError(std::string("packet JSON: ") + rapidjson::GetParseError_En(document.GetParseError()) +
                          " (byte " + std::to_string(document.GetErrorOffset()) + ")");
    }
    std::optional<Bytes> content;
    const bool carries = VisitTriggerType(code, [&]<typename T>(std::type_identity<T>) {
        // Sets content even if the encoded bytes are empty, so a record of defaults stays distinct
        // from the none returned for a code without content.
        content = PacketSerializer::AsBytes(Parser::Read<T>(document, std::string(RecordName<T>())));
    });
    if (carries) return content;
    const std::string name(*PacketCodeName(static_cast<std::uint8_t>(code)));
    if (code == PacketCode::CreateModel) throw PacketError(name + " packets are reserved and carry no record");
    // Even an empty object is refused: the text has to be null, matching what PacketToJson prints.
    if (!document.IsNull()) throw PacketError(name + " packets carry no content: their JSON form is null");
    return std::nullopt;
}

}  // namespace Kelvo3D::Collab
