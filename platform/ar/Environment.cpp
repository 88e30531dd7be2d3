/*
 * Turns a JSON description of a room into a checked Environment, and an Environment into scene
 * objects. LoadEnvironment bounds the file's size and passes the text to ParseEnvironment, where
 * RapidJSON builds a tree that Parser walks; the first problem throws std::runtime_error, so a
 * caller gets a complete environment or none. Planes are read before prints, because a sheet has
 * to find its plane by id and lie inside it. The plane geometry works in a flat (x, z) frame and
 * relies on the convex, clockwise boundary that ReadBoundary produces. BuildEnvironmentScene hangs
 * the shapes and sheets under one root object and gives the planes to an ink layer.
 */
#include "platform/ar/Environment.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <numbers>
#include <set>
#include <stdexcept>
#include <string>

#include "platform/ar/InkLayer.h"
#include "platform/host/Resources.h"
#include "platform/host/SceneObject.h"
#include "platform/mesh/MeshBuilder.h"
#include "platform/mesh/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

// The file is read into a RapidJSON tree and then walked field by field. Every object is read
// through a FieldReader that rejects duplicate and unknown keys, so a misspelt field is an error
// naming it rather than a silently defaulted value. Nesting is bounded while RapidJSON parses, so
// a hostile file never builds a deep tree.

namespace Kelvo3D::Platform {
namespace {

using JsonValue = rapidjson::Value;

// 4 MiB (4194304 bytes). LoadEnvironment applies it twice, to the reported size and again to the
// bytes as they arrive.
constexpr std::uintmax_t MAX_FILE_BYTES = 4u << 20;
constexpr unsigned MAX_DEPTH = 16;  // the format needs 4
// Applies to either sign, and not only to positions: boundary points, light direction components,
// sheet centres and the sides of boxes and quads are held to it too.
constexpr float MAX_COORDINATE = 1000.0f;
// Ten full turns either way for each angle, so rotations need not be normalised to one turn but
// stay in a range where float still resolves them well.
constexpr float MAX_ANGLE = 3600.0f;
constexpr std::size_t MAX_BOUNDARY_POINTS = 256;
constexpr std::size_t MAX_PLANES = 256;
constexpr std::size_t MAX_SHAPES = 4096;
constexpr std::size_t MAX_NAME_BYTES = 128;
constexpr std::size_t MAX_PRINTS = 64;
constexpr std::size_t MAX_PRINT_SHAPES = 64;
constexpr float MIN_SHEET_SIDE = 0.01f;
constexpr float MAX_SHEET_SIDE = 4.0f;
// A quarter of this size is 0.00125, still above MIN_PRINT_LINE, so the range of line widths
// allowed for a shape is never empty. Changing one of the two constants means checking the other.
constexpr float MIN_PRINT_SIZE = 0.005f;
constexpr float MIN_PRINT_LINE = 0.0005f;
constexpr float DEFAULT_PRINT_LINE = 0.003f;
// Sheets lie this far above their plane: under any ink (which is lifted further) and clear of the
// surface the plane stands for, so neither flickers against the other.
constexpr float PRINT_LIFT = 0.0005f;
// Shared by several checks: the gap between neighbouring boundary points, the sides of shapes, and
// the distance from the device to the point it looks at.
constexpr float MIN_EDGE = 1e-3f;
// The area of a square with sides of 0.01. It catches slivers whose edges are each long enough to
// pass MIN_EDGE.
constexpr float MIN_AREA = 1e-4f;
// How far (as the sine of the angle) a plane's normal may stray from its alignment.
constexpr float ALIGNMENT_TOLERANCE = 0.01f;

// Forwards SAX events to the document, refusing to descend past MAX_DEPTH.
class DepthLimitedBuilder {
public:
    // Keeps a reference, so the document must outlive the builder. In Parse both live within the
    // one generator call.
    explicit DepthLimitedBuilder(rapidjson::Document& document) : _document(document) {}

    bool Null() { return _document.Null(); }
    bool Bool(bool b) { return _document.Bool(b); }
    bool Int(int i) { return _document.Int(i); }
    bool Uint(unsigned i) { return _document.Uint(i); }
    bool Int64(std::int64_t i) { return _document.Int64(i); }
    bool Uint64(std::uint64_t i) { return _document.Uint64(i); }
    bool Double(double d) { return _document.Double(d); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool copy) {
        return _document.RawNumber(text, length, copy);
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy) {
        return _document.String(text, length, copy);
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) {
        return _document.Key(text, length, copy);
    }
    // The depth check runs first, so the document is never told of a container that is refused. A
    // false result from a handler makes the RapidJSON reader stop with a termination error.
    bool StartObject() { return Enter() && _document.StartObject(); }
    bool EndObject(rapidjson::SizeType count) {
        // Closing a container gives its level back, so the limit is on containers open at once,
        // not on their total: [[],[]] reaches depth 2, however many siblings it has.
        --_depth;
        return _document.EndObject(count);
    }
    bool StartArray() { return Enter() && _document.StartArray(); }
    bool EndArray(rapidjson::SizeType count) {
        --_depth;
        return _document.EndArray(count);
    }

    // Lets Parse tell a refusal by Enter from other parse errors, since the reader's own code says
    // only that a handler stopped it.
    bool TooDeep() const { return _tooDeep; }

private:
    // Counts the container being opened and then compares, so 16 open containers pass and the 17th
    // is refused. The count is not rolled back on refusal, because parsing ends there.
    bool Enter() {
        if (++_depth > MAX_DEPTH) {
            _tooDeep = true;
            return false;
        }
        return true;
    }

    rapidjson::Document& _document;
    unsigned _depth = 0;
    bool _tooDeep = false;
};

// Holds just the source name used in messages. The position within the document travels as the
// field argument of each read method, built up on the way down, so an error can give a full path
// such as prints[0].shapes[2].size.
class Parser {
public:
    explicit Parser(std::string_view source) : _source(source) {}

    // Always throws. Callers rely on that and carry on after a check as though it had passed;
    // ReadPrint, for one, dereferences the plane pointer right after its null test. The text reads
    // like "room.json: planes[2].id: missing".
    [[noreturn]] void Fail(const std::string& field, const std::string& problem) const {
        throw std::runtime_error(_source + ": " + field + ": " + problem);
    }

    // Reads one object's members by name. Duplicate keys and keys the format does not know are
    // rejected up front, so a misspelt field is reported as itself, not as a missing one.
    class FieldReader {
    public:
        // Keeps references to the parser and the JSON value, so both must outlive the reader. The
        // list of known names is used only during construction and is not stored, since its
        // backing array does not last beyond the call.
        FieldReader(const Parser& parser, const JsonValue& value, std::string field,
                    std::initializer_list<std::string_view> known)
            : _parser(parser), _value(value), _field(std::move(field)) {
            if (!value.IsObject()) _parser.Fail(_field, "expected an object");
            // The views point into the document's own strings, which stay put while the tree is
            // being read, so no key is copied.
            std::set<std::string_view> seen;
            for (const auto& member : value.GetObject()) {
                const std::string_view key(member.name.GetString(), member.name.GetStringLength());
                if (std::find(known.begin(), known.end(), key) == known.end())
                    _parser.Fail(Child(key), "unknown field");
                if (!seen.insert(key).second) _parser.Fail(Child(key), "duplicate field");
            }
        }

        // Returns null only when the key is absent. A key present with a JSON null is returned
        // like any other value and then fails its type check, so "light": null is an error and not
        // a way to ask for the defaults.
        const JsonValue* Optional(std::string_view key) const {
            for (const auto& member : _value.GetObject())
                if (std::string_view(member.name.GetString(), member.name.GetStringLength()) == key)
                    return &member.value;
            return nullptr;
        }
        const JsonValue& Required(std::string_view key) const {
            const JsonValue* value = Optional(key);
            if (!value) _parser.Fail(Child(key), "missing");
            return *value;
        }
        // The root reader has an empty field, so its children are plain names such as "format";
        // deeper ones are joined with a dot, as in "device.position".
        std::string Child(std::string_view key) const {
            return _field.empty() ? std::string(key) : _field + "." + std::string(key);
        }

    private:
        const Parser& _parser;
        const JsonValue& _value;
        std::string _field;
    };

    Environment Parse(std::string_view json) {
        rapidjson::Document document;
        rapidjson::ParseResult result;
        bool tooDeep = false;
        // Populate calls this with the document as the event target. The outcome is carried out
        // through result and tooDeep, because the builder and reader are gone when the call
        // returns.
        auto generate = [&](rapidjson::Document& target) {
            DepthLimitedBuilder builder(target);
            rapidjson::MemoryStream memory(json.data(), json.size());
            // The memory stream works from pointer and length, so the text needs no terminating
            // zero. The encoded wrapper skips a UTF-8 byte order mark if there is one.
            rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(memory);
            rapidjson::Reader reader;
            // The flag makes malformed UTF-8 inside strings a parse error, so names reaching Text
            // are well-formed. Without the stop-when-done flag, anything but white space after the
            // root value is an error as well.
            result = reader.Parse<rapidjson::kParseValidateEncodingFlag>(stream, builder);
            tooDeep = builder.TooDeep();
            return !result.IsError();
        };
        // The root value is moved into the document only if the generator returned true. After a
        // failure there is no tree to read, which is why the result is tested before the root
        // reader is made.
        document.Populate(generate);
        if (result.IsError()) {
            // A depth refusal gets its own wording, because RapidJSON's message would speak only
            // of termination.
            const std::string problem = tooDeep ? "nested deeper than " + std::to_string(MAX_DEPTH)
                                                : rapidjson::GetParseError_En(result.Code());
            throw std::runtime_error(_source + ": JSON error at byte " + std::to_string(result.Offset()) +
                                     ": " + problem);
        }

        Environment environment;
        environment.Source = _source;
        FieldReader root(*this, document, "", {"format", "name", "device", "light", "planes", "geometry", "prints"});
        const JsonValue& format = root.Required("format");
        if (!format.IsInt()) Fail("format", "expected an integer");
        // Tested before any other value is read, so a file of another version is reported as such
        // and not through some value whose meaning differs.
        if (format.GetInt() != Environment::FORMAT)
            Fail("format", "version " + std::to_string(format.GetInt()) + " is not supported (expected " +
                               std::to_string(Environment::FORMAT) + ")");
        environment.Name = Text(root.Required("name"), "name");

        FieldReader device(*this, root.Required("device"), "device", {"position", "lookAt"});
        environment.DevicePosition =
            Vector(device.Required("position"), "device.position", 3, MAX_COORDINATE);
        environment.DeviceLookAt = Vector(device.Required("lookAt"), "device.lookAt", 3, MAX_COORDINATE);
        // A look-at point on top of the position would leave the device without a direction to
        // face.
        if (glm::distance(environment.DevicePosition, environment.DeviceLookAt) < MIN_EDGE)
            Fail("device.lookAt", "must differ from device.position");

        if (const JsonValue* light = root.Optional("light")) environment.Light = ReadLight(*light);

        // The key has to be there, but the array may be empty: a room without planes is valid,
        // though any print in it would then fail for want of a plane.
        const JsonValue& planes = root.Required("planes");
        ArrayOf(planes, "planes", MAX_PLANES);
        std::set<std::string> ids;
        for (rapidjson::SizeType i = 0; i < planes.Size(); ++i) {
            const std::string field = "planes[" + std::to_string(i) + "]";
            EnvironmentPlane plane = ReadPlane(planes[i], field);
            // Ids must be unique because FindPlane returns the first match, and a print naming a
            // repeated id would silently land on the earlier plane.
            if (!ids.insert(plane.Id).second) Fail(field + ".id", "duplicate id '" + plane.Id + "'");
            environment.Planes.push_back(std::move(plane));
        }

        if (const JsonValue* geometry = root.Optional("geometry")) {
            ArrayOf(*geometry, "geometry", MAX_SHAPES);
            for (rapidjson::SizeType i = 0; i < geometry->Size(); ++i)
                environment.Geometry.push_back(
                    ReadShape((*geometry)[i], "geometry[" + std::to_string(i) + "]"));
        }

        // Has to come after the planes: ReadPrint looks up the sheet's plane in the environment
        // built so far.
        if (const JsonValue* prints = root.Optional("prints")) {
            ArrayOf(*prints, "prints", MAX_PRINTS);
            for (rapidjson::SizeType i = 0; i < prints->Size(); ++i)
                environment.Prints.push_back(
                    ReadPrint((*prints)[i], "prints[" + std::to_string(i) + "]", environment));
        }
        return environment;
    }

private:
    // Checks the type and the upper limit before any element is read. Empty arrays pass;
    // ReadBoundary, which needs three points, adds its own lower limit.
    void ArrayOf(const JsonValue& value, const std::string& field, std::size_t maxCount) const {
        if (!value.IsArray()) Fail(field, "expected an array");
        if (value.Size() > maxCount) Fail(field, "more than " + std::to_string(maxCount) + " entries");
    }

    // Accepts integers as well as decimals. The range is tested on the double, before narrowing,
    // so 1e300 is refused here and never overflows in the cast to float.
    float Number(const JsonValue& value, const std::string& field, float min, float max) const {
        if (!value.IsNumber()) Fail(field, "expected a number");
        const double number = value.GetDouble();
        if (!std::isfinite(number) || number < min || number > max)
            Fail(field, "must be between " + Format(min) + " and " + Format(max));
        return static_cast<float>(number);
    }

    // Reads a short array into a four-component vector, whatever its length. The caller picks out
    // the components it asked for; maxCount must not exceed 4, or the indexing would run past the
    // vector.
    Vector4 Numbers(const JsonValue& value, const std::string& field, rapidjson::SizeType minCount,
                    rapidjson::SizeType maxCount, float min, float max) const {
        if (!value.IsArray() || value.Size() < minCount || value.Size() > maxCount) {
            const std::string count = minCount == maxCount
                                          ? std::to_string(minCount)
                                          : std::to_string(minCount) + " or " + std::to_string(maxCount);
            Fail(field, "expected an array of " + count + " numbers");
        }
        // Components the array does not supply stay 1. That is what makes a colour of three
        // numbers opaque: [0.5, 0.5, 0.5] becomes (0.5, 0.5, 0.5, 1).
        Vector4 result(1.0f);
        for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
            result[static_cast<int>(i)] = Number(value[i], field + "[" + std::to_string(i) + "]", min, max);
        return result;
    }

    // Each component must lie within plus or minus bound. Count is expected to be 3, since with
    // fewer the rest would be filled with 1 by Numbers.
    Vector3 Vector(const JsonValue& value, const std::string& field, rapidjson::SizeType count,
                   float bound) const {
        return Vector3(Numbers(value, field, count, count, -bound, bound));
    }

    Vector4 Color(const JsonValue& value, const std::string& field) const {
        return Numbers(value, field, 3, 4, 0.0f, 1.0f);
    }

    // The length limit counts bytes, not characters, so names with non-ASCII letters reach it
    // sooner. Taking the string with its length keeps an embedded zero byte, which the control
    // character test then finds.
    std::string Text(const JsonValue& value, const std::string& field) const {
        if (!value.IsString()) Fail(field, "expected a string");
        const std::string text(value.GetString(), value.GetStringLength());
        if (text.empty()) Fail(field, "must not be empty");
        if (text.size() > MAX_NAME_BYTES)
            Fail(field, "longer than " + std::to_string(MAX_NAME_BYTES) + " bytes");
        // The cast to unsigned matters where char is signed: bytes from 0x80 up, which make up
        // non-ASCII UTF-8 characters, would otherwise be negative and be taken for control
        // characters.
        for (const char c : text)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                Fail(field, "contains a control character");
        return text;
    }

    // Applies the rules of Text first, so an id is also non-empty and at most 128 bytes. Both
    // plane ids and the references to them in prints go through here, so they are held to the same
    // alphabet.
    std::string Identifier(const JsonValue& value, const std::string& field) const {
        std::string id = Text(value, field);
        for (const char c : id)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
                Fail(field, "'" + id + "' may hold only letters, digits, '-', '_' and '.'");
        return id;
    }

    // Every field is optional by itself; one that is absent keeps the value EnvironmentLight
    // starts with.
    EnvironmentLight ReadLight(const JsonValue& value) const {
        FieldReader reader(*this, value, "light", {"direction", "color", "ambient"});
        EnvironmentLight light;
        if (const JsonValue* direction = reader.Optional("direction")) {
            const Vector3 d = Vector(*direction, "light.direction", 3, MAX_COORDINATE);
            // Normalising a zero vector would divide by zero and put NaN into the light. The file
            // may give any other length, because only the direction is kept.
            if (glm::length(d) < 1e-3f) Fail("light.direction", "must not be zero");
            light.Direction = glm::normalize(d);
        }
        if (const JsonValue* color = reader.Optional("color"))
            light.Color = Vector3(Numbers(*color, "light.color", 3, 3, 0.0f, 1.0f));
        if (const JsonValue* ambient = reader.Optional("ambient"))
            light.Ambient = Vector3(Numbers(*ambient, "light.ambient", 3, 3, 0.0f, 1.0f));
        return light;
    }

    EnvironmentPlane ReadPlane(const JsonValue& value, const std::string& field) const {
        FieldReader reader(*this, value, field,
                           {"id", "name", "alignment", "position", "rotation", "boundary"});
        EnvironmentPlane plane;
        plane.Id = Identifier(reader.Required("id"), field + ".id");
        const JsonValue* name = reader.Optional("name");
        // The name is for display and may repeat between planes; without one the id stands in.
        plane.Name = name ? Text(*name, field + ".name") : plane.Id;

        const JsonValue& alignment = reader.Required("alignment");
        const std::string alignmentText = alignment.IsString() ? alignment.GetString() : "";
        if (alignmentText == "horizontal-up") {
            plane.Alignment = PlaneAlignment::HorizontalUp;
        } else if (alignmentText == "vertical") {
            plane.Alignment = PlaneAlignment::Vertical;
        } else {
            Fail(field + ".alignment", "expected \"horizontal-up\" or \"vertical\"");
        }
        // Rotation must be stored before the pose check below, because Normal() is computed from
        // EulerDegrees.
        plane.Position = Vector(reader.Required("position"), field + ".position", 3, MAX_COORDINATE);
        plane.EulerDegrees = Vector(reader.Required("rotation"), field + ".rotation", 3, MAX_ANGLE);

        // A pose that contradicts the alignment would make detection and raycasts disagree
        // with what the product was told about the plane.
        const float upness = glm::dot(plane.Normal(), VECTOR_UP);
        // Upness is the cosine of the normal's angle from straight up, so a bound of 0.99 admits a
        // tilt of about 8 degrees.
        if (plane.Alignment == PlaneAlignment::HorizontalUp && upness < 1.0f - ALIGNMENT_TOLERANCE)
            Fail(field + ".rotation", "a horizontal-up plane's normal must point up");
        // Here upness is the sine of the lean away from vertical, so 0.01 admits about 0.6
        // degrees, to either side.
        if (plane.Alignment == PlaneAlignment::Vertical && std::abs(upness) > ALIGNMENT_TOLERANCE)
            Fail(field + ".rotation", "a vertical plane's normal must be horizontal");

        plane.Boundary = ReadBoundary(reader.Required("boundary"), field + ".boundary");
        return plane;
    }

    // Takes the points in either winding and returns them clockwise from the front, convex and
    // with a real area. ContainsLocal depends on all of that. One pass over the corners gathers
    // the signed area, the sum of the turning angles and the direction of turning, and the tests
    // follow.
    std::vector<Vector2> ReadBoundary(const JsonValue& value, const std::string& field) const {
        ArrayOf(value, field, MAX_BOUNDARY_POINTS);
        if (value.Size() < 3) Fail(field, "expected at least 3 points");
        std::vector<Vector2> points;
        for (rapidjson::SizeType i = 0; i < value.Size(); ++i) {
            const Vector4 p = Numbers(value[i], field + "[" + std::to_string(i) + "]", 2, 2, -MAX_COORDINATE,
                                      MAX_COORDINATE);
            points.emplace_back(p.x, p.y);
        }
        const std::size_t n = points.size();
        // Twice the signed area, by the shoelace formula. For (0,0), (1,0), (1,1), (0,1) the edges
        // add 0, 1, 1 and 0, giving 2, so the area is 1; being positive, the order is reversed at
        // the end.
        double area2 = 0.0;
        double turning = 0.0;
        int turnSign = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // The indices wrap round, so the closing edge and the corners at both ends are checked
            // like the rest. A last point that repeats the first is therefore refused too: the
            // list must not close itself.
            const Vector2 a = points[i], b = points[(i + 1) % n], c = points[(i + 2) % n];
            if (glm::distance(a, b) < MIN_EDGE)
                Fail(field + "[" + std::to_string((i + 1) % n) + "]", "repeats the point before it");
            area2 += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
            const Vector2 e1 = b - a, e2 = c - b;
            const float cross = e1.x * e2.y - e1.y * e2.x;
            const float dot = glm::dot(e1, e2);
            // Adds the signed angle between one edge and the next. Each corner of a square gives a
            // quarter turn and the four make one full turn; a five-pointed star drawn in one
            // stroke turns 144 degrees five times, which is two full turns.
            turning += std::atan2(static_cast<double>(cross), static_cast<double>(dot));
            // A cross product near zero means the corner is straight. Such points count as neither
            // direction, so extra points along an edge are allowed.
            const int sign = cross > 1e-9f ? 1 : (cross < -1e-9f ? -1 : 0);
            if (sign != 0 && turnSign != 0 && sign != turnSign) Fail(field, "the polygon is not convex");
            if (sign != 0) turnSign = sign;
        }
        if (std::abs(area2) * 0.5 < MIN_AREA) Fail(field, "the polygon has no area");
        // Turns all one way can still wind twice round (a star); a simple convex polygon turns once.
        if (std::abs(std::abs(turning) - 2.0 * std::numbers::pi) > 1e-3)
            Fail(field, "the polygon crosses itself");
        // Clockwise seen from the front (+y) is a negative signed area in (x, z).
        if (area2 > 0.0) std::reverse(points.begin(), points.end());
        return points;
    }

    EnvironmentShape ReadShape(const JsonValue& value, const std::string& field) const {
        FieldReader reader(*this, value, field,
                           {"name", "shape", "position", "rotation", "size", "color", "surface"});
        EnvironmentShape shape;
        shape.Name = Text(reader.Required("name"), field + ".name");
        const JsonValue& kind = reader.Required("shape");
        const std::string kindText = kind.IsString() ? kind.GetString() : "";
        if (kindText == "box") {
            shape.Kind = ShapeKind::Box;
        } else if (kindText == "quad") {
            shape.Kind = ShapeKind::Quad;
        } else {
            Fail(field + ".shape", "expected \"box\" or \"quad\"");
        }
        shape.Position = Vector(reader.Required("position"), field + ".position", 3, MAX_COORDINATE);
        if (const JsonValue* rotation = reader.Optional("rotation"))
            shape.EulerDegrees = Vector(*rotation, field + ".rotation", 3, MAX_ANGLE);
        // A box has three sides. A quad has two, its extents along local x and z.
        const rapidjson::SizeType sizeCount = shape.Kind == ShapeKind::Box ? 3 : 2;
        const Vector4 size =
            Numbers(reader.Required("size"), field + ".size", sizeCount, sizeCount, MIN_EDGE, MAX_COORDINATE);
        // The second number of a quad belongs to z, not y: a size of [4, 3] becomes (4, 0, 3), a
        // flat sheet facing local +y. ShapeMesh expects this layout.
        shape.Size = shape.Kind == ShapeKind::Box ? Vector3(size) : Vector3(size.x, 0.0f, size.y);
        shape.Color = Color(reader.Required("color"), field + ".color");
        if (const JsonValue* surface = reader.Optional("surface")) {
            const std::string text = surface->IsString() ? surface->GetString() : "";
            if (text == "plain") {
                shape.Surface = SurfaceKind::Plain;
            } else if (text == "wood") {
                shape.Surface = SurfaceKind::Wood;
            } else if (text == "carpet") {
                shape.Surface = SurfaceKind::Carpet;
            } else if (text == "plaster") {
                shape.Surface = SurfaceKind::Plaster;
            } else {
                Fail(field + ".surface", "expected \"plain\", \"wood\", \"carpet\" or \"plaster\"");
            }
        }
        return shape;
    }

    // Takes the partly read environment to resolve the plane reference. The sheet's centre, size
    // and rotation are filled in before its corners are tested, and before the shapes, which are
    // checked against the sheet's size.
    PrintedSheet ReadPrint(const JsonValue& value, const std::string& field, const Environment& environment) const {
        FieldReader reader(*this, value, field, {"name", "plane", "center", "size", "rotation", "shapes"});
        PrintedSheet sheet;
        sheet.Name = Text(reader.Required("name"), field + ".name");
        sheet.PlaneId = Identifier(reader.Required("plane"), field + ".plane");
        // Points into the environment's plane list, which no longer changes at this stage, so the
        // pointer holds for the whole method.
        const EnvironmentPlane* plane = environment.FindPlane(sheet.PlaneId);
        if (!plane) Fail(field + ".plane", "names no plane ('" + sheet.PlaneId + "')");
        const Vector4 center =
            Numbers(reader.Required("center"), field + ".center", 2, 2, -MAX_COORDINATE, MAX_COORDINATE);
        sheet.Center = Vector2(center.x, center.y);
        const Vector4 size = Numbers(reader.Required("size"), field + ".size", 2, 2, MIN_SHEET_SIDE, MAX_SHEET_SIDE);
        sheet.Size = Vector2(size.x, size.y);
        // Optional, but it must be read ahead of the corner test, since turning a sheet can push a
        // corner over the plane's edge. As planes are convex, having the corners inside is enough
        // to have the whole sheet inside.
        if (const JsonValue* rotation = reader.Optional("rotation"))
            sheet.RotationDegrees = Number(*rotation, field + ".rotation", -MAX_ANGLE, MAX_ANGLE);
        // A sheet hanging past its surface's edge would float in the air over nothing.
        for (const Vector2& corner : sheet.Corners())
            if (!plane->ContainsLocal(sheet.ToPlane(corner)))
                Fail(field, "the sheet does not lie within plane '" + sheet.PlaneId + "'");

        const JsonValue& shapes = reader.Required("shapes");
        ArrayOf(shapes, field + ".shapes", MAX_PRINT_SHAPES);
        for (rapidjson::SizeType i = 0; i < shapes.Size(); ++i)
            sheet.Shapes.push_back(ReadPrintedShape(shapes[i], field + ".shapes[" + std::to_string(i) + "]", sheet));
        return sheet;
    }

    PrintedShape ReadPrintedShape(const JsonValue& value, const std::string& field, const PrintedSheet& sheet) const {
        FieldReader reader(*this, value, field, {"shape", "center", "size", "lineWidth", "rotation"});
        PrintedShape shape;
        const JsonValue& kind = reader.Required("shape");
        const std::string kindText = kind.IsString() ? kind.GetString() : "";
        bool known = false;
        // Compares with the names ToString gives, so the accepted words cannot drift from the
        // printed ones. A new kind has to be added to this list and to the message below.
        for (const PrintedShapeKind candidate : {PrintedShapeKind::Circle, PrintedShapeKind::Square,
                                                 PrintedShapeKind::Triangle, PrintedShapeKind::Star,
                                                 PrintedShapeKind::Heart})
            if (kindText == ToString(candidate)) {
                shape.Kind = candidate;
                known = true;
            }
        if (!known)
            Fail(field + ".shape", "expected \"circle\", \"square\", \"triangle\", \"star\" or \"heart\"");
        const Vector4 center = Numbers(reader.Required("center"), field + ".center", 2, 2, -MAX_SHEET_SIDE, MAX_SHEET_SIDE);
        shape.Center = Vector2(center.x, center.y);
        shape.Size = Number(reader.Required("size"), field + ".size", MIN_PRINT_SIZE, MAX_SHEET_SIDE);
        // The default has to respect the limit of a quarter of the size as well, so it serves only
        // shapes of 0.012 and up. At a size of 0.01 the limit is 0.0025, and the file must give a
        // width itself.
        shape.LineWidth = DEFAULT_PRINT_LINE;
        if (const JsonValue* line = reader.Optional("lineWidth"))
            shape.LineWidth = Number(*line, field + ".lineWidth", MIN_PRINT_LINE, shape.Size * 0.25f);
        else if (shape.LineWidth > shape.Size * 0.25f)
            Fail(field + ".lineWidth", "the default of " + Format(DEFAULT_PRINT_LINE) +
                                           " is too wide for the shape's size; give one up to " +
                                           Format(shape.Size * 0.25f));
        if (const JsonValue* rotation = reader.Optional("rotation"))
            shape.RotationDegrees = Number(*rotation, field + ".rotation", -MAX_ANGLE, MAX_ANGLE);
        // Part of a shape off the paper would be printed onto nothing, and cut open.
        const Vector2 inner = sheet.Size * 0.5f - Vector2(shape.LineWidth * 0.5f);
        // Coordinates run from the middle of the sheet. The limit is pulled in by half the line
        // width to leave room for the stroke: on a sheet 0.2 wide with a 0.003 line, outline
        // points may reach 0.0985 from the middle.
        for (const Vector2& p : PrintedShapeOutline(shape))
            if (std::abs(p.x) > inner.x || std::abs(p.y) > inner.y) Fail(field, "reaches past the sheet's edge");
        return shape;
    }

    // Makes limits readable in messages. std::to_string writes six decimals, so "0.010000" becomes
    // "0.01", while "1000.000000" loses its zeros and then the bare point to give "1000".
    static std::string Format(float value) {
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.') text.pop_back();
        return text;
    }

    std::string _source;
};

// Clockwise seen from the front, as the mesh's winding convention wants: (b-a) x (c-a) = normal.
void AddFace(std::vector<Vector3>& vertices, std::vector<Vector3>& normals, std::vector<Vector2>& uvs,
             std::vector<int>& triangles, const Vector3& center, const Vector3& u, const Vector3& v) {
    // The vectors u and v run from the face's centre to the middle of its sides. They must not be
    // zero or parallel, or the normal would be NaN. Their order decides which way the face looks.
    const Vector3 normal = glm::normalize(glm::cross(u, v));
    // Indices are relative to the vertices already present, so several faces can share one set of
    // arrays. Each face has its own four vertices, which keeps the normals flat and the box edges
    // sharp.
    const int first = static_cast<int>(vertices.size());
    const Vector3 corners[4] = {center - u - v, center + u - v, center + u + v, center - u + v};
    const float lengthU = 2.0f * glm::length(u), lengthV = 2.0f * glm::length(v);
    const Vector2 uv[4] = {{0.0f, 0.0f}, {lengthU, 0.0f}, {lengthU, lengthV}, {0.0f, lengthV}};
    for (int i = 0; i < 4; ++i) {
        vertices.push_back(corners[i]);
        normals.push_back(normal);
        uvs.push_back(uv[i]);  // in metres, so surface textures keep their scale on every shape
    }
    // Splits the face along the diagonal from corner 0 to corner 2. For the first triangle the
    // product is 2u x (2u + 2v) = 4(u x v), which points along the normal as required.
    for (const int index : {0, 1, 2, 0, 2, 3}) triangles.push_back(first + index);
}

// Builds the mesh around the local origin at full size, so the scene object needs a position and
// rotation but no scale.
std::shared_ptr<Mesh> ShapeMesh(const EnvironmentShape& shape) {
    std::vector<Vector3> vertices, normals;
    std::vector<Vector2> uvs;
    std::vector<int> triangles;
    const Vector3 h = shape.Size * 0.5f;
    const Vector3 x(h.x, 0, 0), y(0, h.y, 0), z(0, 0, h.z);
    if (shape.Kind == ShapeKind::Quad) {
        // z x x is +y, so the quad is visible from above in its own frame; it has no back face.
        AddFace(vertices, normals, uvs, triangles, Vector3(0.0f), z, x);
    } else {
        // In each call the second and third vectors are ordered so that their cross product points
        // along the first, outwards. Swapping a pair would turn that face inside out. The six
        // faces give 24 vertices and 12 triangles.
        AddFace(vertices, normals, uvs, triangles, x, y, z);
        AddFace(vertices, normals, uvs, triangles, -x, z, y);
        AddFace(vertices, normals, uvs, triangles, y, z, x);
        AddFace(vertices, normals, uvs, triangles, -y, x, z);
        AddFace(vertices, normals, uvs, triangles, z, x, y);
        AddFace(vertices, normals, uvs, triangles, -z, y, x);
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->Name = shape.Name;
    mesh->SetVertices(std::move(vertices));
    mesh->SetNormals(std::move(normals));
    mesh->SetUv0(std::move(uvs));
    mesh->SetTriangles(std::move(triangles));
    mesh->RecalculateTangents();
    return mesh;
}

// Deterministic value noise in [0, 1) for surface textures: the same picture on every run.
float Hash(int x, int y, int seed) {
    // The casts to unsigned make the multiplications wrap, where signed overflow would be
    // undefined.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Keeps 16 bits and divides by 65536, so the largest result is 65535/65536 and 1 is never
    // reached.
    return static_cast<float>((h ^ (h >> 16)) & 0xffffu) / 65536.0f;
}

// A grey pattern around white that the material's colour tints, one metre per repeat (the shape
// meshes carry uv in metres). Plain surfaces get none.
std::shared_ptr<Texture> SurfaceTexture(SurfaceKind kind) {
    // A null result means no texture at all; the scene builder stores it and hands it on to the
    // material as it is.
    if (kind == SurfaceKind::Plain) return nullptr;
    constexpr int SIZE = 128;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(SIZE) * SIZE * 4);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            float shade = 1.0f;
            switch (kind) {
                case SurfaceKind::Wood: {
                    // Grain along u: stripes that wander a little with v.
                    const float wander =
                        3.0f * std::sin(static_cast<float>(x) * 0.09f) + Hash(0, y / 4, 7) * 2.0f;
                    // The stripes repeat every 2 pi / 0.6, about 10.5 rows, or some 8 cm at 128
                    // rows to the metre. The sine in x sways them by up to 3 rows, and the hash
                    // shifts every band of four rows by up to 2 more.
                    const float grain = std::sin((static_cast<float>(y) + wander) * 0.6f);
                    // Stays between 0.72 and 0.98, so the tint is darkened a little and never
                    // clipped. The seeds differ between uses so that the patterns do not line up.
                    shade = 0.82f + 0.1f * grain + 0.06f * Hash(x, y, 1);
                    break;
                }
                case SurfaceKind::Carpet:
                    shade = 0.78f + 0.22f * Hash(x, y, 2);
                    break;
                case SurfaceKind::Plaster:
                    // Two layers of noise: blocks of 3 by 3 texels for the coarse mottling and
                    // single texels for the fine grain. Together they stay between 0.9 and 1.
                    shade = 0.9f + 0.06f * Hash(x / 3, y / 3, 3) + 0.04f * Hash(x, y, 4);
                    break;
                case SurfaceKind::Plain:
                    break;
            }
            // Adding 0.5 rounds instead of truncating. The clamp keeps the product within a byte,
            // since converting an out-of-range float to an integer is undefined.
            const auto value = static_cast<std::uint8_t>(std::clamp(shade, 0.0f, 1.0f) * 255.0f + 0.5f);
            std::uint8_t* pixel =
                &rgba[(static_cast<std::size_t>(y) * SIZE + static_cast<std::size_t>(x)) * 4];
            pixel[0] = pixel[1] = pixel[2] = value;
            pixel[3] = 255;
        }
    return std::make_shared<Texture>(SIZE, SIZE, std::move(rgba),
                                     "Environment/" + std::string(ToString(kind)));
}

}  // namespace

// Gives the same words that ReadPlane accepts for the alignment.
std::string_view ToString(PlaneAlignment alignment) {
    return alignment == PlaneAlignment::HorizontalUp ? "horizontal-up" : "vertical";
}

std::string_view ToString(ShapeKind kind) {
    return kind == ShapeKind::Box ? "box" : "quad";
}

// Used for the names of textures and materials; the words match those ReadShape accepts. With no
// default case, compilers can warn when a new kind is left out of the switch.
std::string_view ToString(SurfaceKind kind) {
    switch (kind) {
        case SurfaceKind::Plain:
            return "plain";
        case SurfaceKind::Wood:
            return "wood";
        case SurfaceKind::Carpet:
            return "carpet";
        case SurfaceKind::Plaster:
            return "plaster";
    }
    return "plain";
}

// Worked out from the angles on each call and not cached, so a change to EulerDegrees takes effect
// at once in all the methods that build on it.
Quaternion EnvironmentPlane::Rotation() const {
    return EulerToQuaternion(EulerDegrees);
}

// The front of a plane is its local +y turned into the world. Normalising again removes the small
// error the rotation may leave in the length.
Vector3 EnvironmentPlane::Normal() const {
    return glm::normalize(Rotation() * VECTOR_UP);
}

// The second component of a local point is z: (1, 2) stands for (1, 0, 2), which is then rotated
// and moved. RaycastPolygon undoes exactly this mapping.
Vector3 EnvironmentPlane::ToWorld(const Vector2& local) const {
    return Position + Rotation() * Vector3(local.x, 0.0f, local.y);
}

Vector2 EnvironmentPlane::LocalCenter() const {
    if (Boundary.empty()) return Vector2(0.0f);
    // Area centroid of the fan from the first point; for a degenerate polygon the vertex mean.
    double area = 0.0, cx = 0.0, cz = 0.0;
    for (std::size_t i = 1; i + 1 < Boundary.size(); ++i) {
        const Vector2 a = Boundary[0], b = Boundary[i], c = Boundary[i + 1];
        // Signed, and negative for the clockwise order the reader produces. The sign cancels in
        // the final division: (0,0), (0,2), (4,2), (4,0) gives two triangles of -4, sums of -16
        // and -8, and so the centre (2, 1).
        const double triangle = 0.5 * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
        area += triangle;
        cx += triangle * (a.x + b.x + c.x) / 3.0;
        cz += triangle * (a.y + b.y + c.y) / 3.0;
    }
    // Also reached with one or two points, where the loop above adds nothing. The empty case has
    // already returned, so this division by the count is never by zero.
    if (std::abs(area) < 1e-12) {
        Vector2 sum(0.0f);
        for (const Vector2& p : Boundary) sum += p;
        return sum / static_cast<float>(Boundary.size());
    }
    return Vector2(static_cast<float>(cx / area), static_cast<float>(cz / area));
}

Vector3 EnvironmentPlane::WorldCenter() const {
    return ToWorld(LocalCenter());
}

// Passes through Position, which need not lie inside the boundary or at its centre.
Plane EnvironmentPlane::InfinitePlane() const {
    return Plane::FromNormalAndPoint(Normal(), Position);
}

// Ignores the boundary. The sign test also turns away rays parallel to the plane, whose dot
// product is zero. A result is the distance along the ray, to be used with GetPoint.
std::optional<float> EnvironmentPlane::RaycastInfinite(const Ray& ray) const {
    // Seen from behind a surface is not a surface the camera sees.
    if (glm::dot(ray.Direction, Normal()) >= 0.0f) return std::nullopt;
    return InfinitePlane().Raycast(ray);
}

// Finds the hit on the endless plane first and then asks whether it lies within the outline, so
// facing and distance follow the same rules as in RaycastInfinite.
std::optional<float> EnvironmentPlane::RaycastPolygon(const Ray& ray) const {
    const std::optional<float> distance = RaycastInfinite(ray);
    if (!distance) return std::nullopt;
    // The inverse of ToWorld: subtract the position, then undo the rotation. The hit lies in the
    // plane, so its local y is zero up to rounding and can be dropped.
    const Vector3 local = glm::inverse(Rotation()) * (ray.GetPoint(*distance) - Position);
    if (!ContainsLocal(Vector2(local.x, local.z))) return std::nullopt;
    return distance;
}

// Needs the winding that ReadBoundary establishes; a counter-clockwise list would reject its own
// interior. Points on an edge count as inside, and fewer than three points contain nothing.
bool EnvironmentPlane::ContainsLocal(const Vector2& local) const {
    if (Boundary.size() < 3) return false;
    // Convex and clockwise from the front: the point is on the same side of every edge.
    for (std::size_t i = 0; i < Boundary.size(); ++i) {
        const Vector2 a = Boundary[i], b = Boundary[(i + 1) % Boundary.size()];
        // Positive when the point is to the left of the edge, which is outside for a clockwise
        // outline. For the edge (0,0) to (0,1), the point (0.5, 0.5) gives -0.5 and passes, while
        // (-1, 0.5) gives 1 and fails. The small tolerance absorbs rounding at the edges.
        const float cross = (b.x - a.x) * (local.y - a.y) - (b.y - a.y) * (local.x - a.x);
        if (cross > 1e-6f) return false;
    }
    return true;
}

// Returns null when no plane has the id. The pointer refers into Planes and is invalid once that
// vector is changed or the environment is gone.
const EnvironmentPlane* Environment::FindPlane(std::string_view id) const {
    for (const EnvironmentPlane& plane : Planes)
        if (plane.Id == id) return &plane;
    return nullptr;
}

// The source name appears in error messages and is stored in the environment; it need not be a
// file. Throws std::runtime_error on malformed or invalid input.
Environment ParseEnvironment(std::string_view json, std::string_view sourceName) {
    return Parser(sourceName).Parse(json);
}

Environment LoadEnvironment(const std::filesystem::path& path) {
    const std::string name = path.string();
    std::error_code error;
    // The overload with an error code does not throw filesystem_error for a missing file, so the
    // failure can be reported as the same std::runtime_error as the rest.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) throw std::runtime_error(name + ": cannot read: " + error.message());
    if (size > MAX_FILE_BYTES)
        throw std::runtime_error(name + ": larger than " + std::to_string(MAX_FILE_BYTES) + " bytes");
    std::ifstream stream(path, std::ios::binary);
    if (!stream) throw std::runtime_error(name + ": cannot open");
    std::string text;
    text.reserve(static_cast<std::size_t>(size));
    // Bounded again while reading: the file may have grown since it was measured.
    std::istreambuf_iterator<char> it(stream), end;
    for (; it != end; ++it) {
        // Tested before a further byte is added, so a file of exactly the limit still loads and
        // one byte more is refused.
        if (text.size() >= MAX_FILE_BYTES)
            throw std::runtime_error(name + ": larger than " + std::to_string(MAX_FILE_BYTES) + " bytes");
        text.push_back(*it);
    }
    if (stream.bad()) throw std::runtime_error(name + ": read failed");
    return ParseEnvironment(text, name);
}

// Only composes a path, without looking whether the file exists: "room" gives
// environments/room.json under the data path.
std::filesystem::path EnvironmentPath(std::string_view name) {
    return Resources::DataPath() / "environments" / (std::string(name) + ".json");
}

// Returns the new root, with the shapes, the sheets and the ink layer under or on it. The layer is
// set on each object separately as it is created.
SceneObject& BuildEnvironmentScene(const Environment& environment, SceneObject* parent) {
    SceneObject& root = SceneObject::Create("Environment", parent);
    root.SetLayer(ENVIRONMENT_LAYER);
    std::map<SurfaceKind, std::shared_ptr<Texture>> textures;  // one per kind, shared by the shapes
    for (const EnvironmentShape& shape : environment.Geometry) {
        SceneObject& object = SceneObject::Create(shape.Name, &root);
        object.SetLayer(ENVIRONMENT_LAYER);
        object.GetTransform().SetLocalPosition(shape.Position);
        object.GetTransform().SetLocalEulerAngles(shape.EulerDegrees);
        object.AddComponent<MeshFilter>().SetSharedMesh(ShapeMesh(shape));
        // Each shape gets its own material because colour and transparency differ between shapes;
        // only the textures are shared.
        auto material = std::make_shared<Material>();
        material->Name = shape.Name + " (" + std::string(ToString(shape.Surface)) + ")";
        material->Shader = ShaderKind::Standard;
        material->Color = shape.Color;
        // Any alpha below 1 selects blending. Colours given with three numbers have alpha 1 and so
        // are opaque.
        material->Mode = shape.Color.w < 1.0f ? RenderingMode::Fade : RenderingMode::Opaque;
        material->Smoothness = shape.Surface == SurfaceKind::Wood ? 0.35f : 0.1f;
        // The entry is made even when the texture turns out to be null, as for plain surfaces.
        // Testing added and not the pointer means each kind is generated at most once.
        auto [texture, added] = textures.try_emplace(shape.Surface);
        if (added) texture->second = SurfaceTexture(shape.Surface);
        material->MainTexture = texture->second;
        auto& renderer = object.AddComponent<MeshRenderer>();
        renderer.SetMaterial(std::move(material));
        // Furniture casts (a table shades the floor under it); the room's shell of quads, the
        // key light's own room, only receives.
        renderer.CastShadows = shape.Kind == ShapeKind::Box;
    }
    for (const PrintedSheet& sheet : environment.Prints) {
        const EnvironmentPlane* plane = environment.FindPlane(sheet.PlaneId);
        if (!plane) continue;  // the reader refuses such sheets; a hand-made environment may not
        // Moves the sheet along the plane's normal, so the offset is right for walls as well as
        // for tables and floors.
        const Vector3 lift = plane->Normal() * PRINT_LIFT;
        const std::vector<Vector2> corners = sheet.Corners();  // counter-clockwise from the front
        MeshBuilder builder;
        // The corners go in the order 0, 3, 2, 1 to turn the counter-clockwise list into the
        // clockwise winding that faces the viewer. The texture coordinates are listed in that same
        // changed order, so corner 1 still gets (1, 0); reordering one list without the other
        // would mirror or turn the print.
        builder.AddQuad(sheet.ToWorld(*plane, corners[0]) + lift, sheet.ToWorld(*plane, corners[3]) + lift,
                        sheet.ToWorld(*plane, corners[2]) + lift, sheet.ToWorld(*plane, corners[1]) + lift,
                        {Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0)});
        SceneObject& object = SceneObject::Create(sheet.Name, &root);
        object.SetLayer(ENVIRONMENT_LAYER);
        // The vertices already include the plane's pose, so unlike the shapes this object is given
        // no position or rotation; setting them would apply the pose twice.
        object.AddComponent<MeshFilter>().SetSharedMesh(builder.Build(sheet.Name));
        auto material = std::make_shared<Material>();
        material->Name = sheet.Name + " (print)";
        material->Shader = ShaderKind::Standard;
        material->Smoothness = 0.15f;
        material->MainTexture = PrintedSheetTexture(sheet);
        auto& renderer = object.AddComponent<MeshRenderer>();
        renderer.SetMaterial(std::move(material));
        // The sheet lies almost on its surface, so a shadow from it would have nowhere useful to
        // fall.
        renderer.CastShadows = false;
    }
    // The ink layer is given the planes and not the drawn shapes, so its surfaces are the same
    // ones that raycasts are tested against.
    root.AddComponent<InkLayer>().SetSurfaces(environment.Planes);
    return root;
}

}  // namespace Kelvo3D::Platform
