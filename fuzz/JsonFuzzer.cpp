// The JSON reader on its own, as the material catalogue file uses it and as every container entry
// reaches it. Inside a container the fuzzer would mostly mutate deflate data; here it mutates text.

#include "document/DocumentError.h"
#include "document/DocumentJson.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

template <typename T>
void ReadAs(std::string_view text) {
    using namespace Kelvo3D;
    try {
        Fuzz::CheckRoundTrip(Document::FromJson<T>(text));
    } catch (const Document::DocumentError&) {
        // Rejecting the input is the expected outcome for almost every mutation.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Kelvo3D::Document;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ReadAs<KelvoScene>(text);
    ReadAs<FigureMaterialData>(text);
    return 0;
}
