// Scene document containers as they arrive from the cloud or from a room's master client.

#include "document/DocumentError.h"
#include "document/KelvoSceneParser.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Kelvo3D;
    static const Document::ReadLimits LIMITS = Fuzz::FuzzLimits();
    try {
        if (const auto scene = Document::KelvoSceneParser::Deserialize({data, size}, LIMITS)) {
            Fuzz::CheckRoundTrip(*scene);
        }
    } catch (const Document::DocumentError&) {
        // Rejecting the input is the expected outcome for almost every mutation.
    }
    return 0;
}
