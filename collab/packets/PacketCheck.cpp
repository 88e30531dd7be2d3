/*
 * Walks a decoded record's fields and reports the first one whose value has no usable meaning.
 * Problem starts a Checker at the record's name, VisitFields feeds it the fields in list order,
 * and nested records get a Checker of their own with a longer path. The first problem found is
 * kept and later ones are dropped, so the answer follows field order.
 */
#include "collab/packets/PacketCheck.h"

#include "collab/packets/PacketFields.h"

#include <cmath>

namespace Kelvo3D::Collab {
namespace {

class Checker {
public:
    explicit Checker(std::string path) : _path(std::move(path)) {}

    const std::optional<std::string>& Found() const { return _problem; }

    void Field(std::uint32_t, std::string_view name, const float& value) {
        if (!std::isfinite(value)) Note(std::string(name) + " is not a finite number");
    }
    void Field(std::uint32_t, std::string_view name, const Document::KelvoMaterialType& value) {
        if (!Document::IsListedMaterialType(value)) {
            Note(std::string(name) + " " + std::to_string(static_cast<std::int32_t>(value)) +
                 " is not a known material");
        }
    }
    // Whole numbers and strings have no bad values at this level. The string list needs its own
    // overload, or the template below would take it and walk a string as a record.
    void Field(std::uint32_t, std::string_view, const std::int32_t&) {}
    void Field(std::uint32_t, std::string_view, const std::string&) {}
    void Field(std::uint32_t, std::string_view, const std::vector<std::string>&) {}
    template <typename Nested>
    void Field(std::uint32_t, std::string_view name, const std::optional<Nested>& value) {
        if (value) CheckNested(std::string(name), *value);
    }
    template <typename Nested>
    void Field(std::uint32_t, std::string_view name, const std::vector<Nested>& values) {
        // Stops at the first bad element; the third vertex of a mesh is named as
        // FigureMesh.Vertices[2].
        for (std::size_t i = 0; i < values.size() && !_problem; ++i) {
            CheckNested(std::string(name) + "[" + std::to_string(i) + "]", values[i]);
        }
    }
    template <typename Record, typename Member>
    void Archive(std::uint32_t, std::string_view, const Member&) {}  // read and checked as documents

private:
    template <typename Nested>
    void CheckNested(const std::string& name, const Nested& value) {
        if (_problem) return;
        Checker inner(_path + "." + name);
        Detail::VisitFields(value, inner);
        // The guard above made sure nothing was found yet, so this copy cannot erase an earlier
        // problem.
        _problem = inner._problem;
    }
    void Note(const std::string& what) {
        if (!_problem) _problem = _path + "." + what;
    }

    std::string _path;
    std::optional<std::string> _problem;
};

}  // namespace

template <PacketRecord T>
std::optional<std::string> PacketCheck::Problem(const T& record) {
    Checker checker{std::string(RecordName<T>())};
    Detail::VisitFields(record, checker);
    return checker.Found();
}

#define KELVO_INSTANTIATE(T) template std::optional<std::string> PacketCheck::Problem<T>(const T&);
KELVO_PACKET_RECORDS(KELVO_INSTANTIATE)
#undef KELVO_INSTANTIATE

}  // namespace Kelvo3D::Collab
