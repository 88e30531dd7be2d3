// Single-figure containers as they arrive in the create and duplicate packets of a room. The same
// bytes are read as each figure kind, as a receiver would for the kind the packet names.

#include "document/DocumentError.h"
#include "document/KelvoSceneParser.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

template <typename T>
void ReadAs(std::span<const std::uint8_t> bytes, const Kelvo3D::Document::ReadLimits& limits) {
    using namespace Kelvo3D;
    try {
        if (const auto figure = Document::KelvoSceneParser::Deserialize<T>(bytes, limits)) {
            Fuzz::CheckRoundTrip(*figure);
        }
    } catch (const Document::DocumentError&) {
        // Rejecting the input is the expected outcome for almost every mutation.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Kelvo3D::Document;
    static const ReadLimits LIMITS = Kelvo3D::Fuzz::FuzzLimits();
    const std::span<const std::uint8_t> bytes(data, size);
    ReadAs<KelvoPrimitiveObject>(bytes, LIMITS);
    ReadAs<KelvoSketchObject>(bytes, LIMITS);
    ReadAs<KelvoModelObject>(bytes, LIMITS);
    return 0;
}
