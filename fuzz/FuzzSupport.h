#pragma once
// What the fuzz targets share: read limits low enough that no input can exhaust the fuzzer's
// memory, and the property every record that was read must keep.

#include "document/DocumentJson.h"
#include "document/ReadLimits.h"

#include <cstdlib>

namespace Kelvo3D::Fuzz {

inline Document::ReadLimits FuzzLimits() {
    Document::ReadLimits limits;
    limits.MaxEntryBytes = 8 * Document::ReadLimits::MIB;
    limits.MaxTotalBytes = 8 * Document::ReadLimits::MIB;
    limits.RatioCheckAboveBytes = Document::ReadLimits::MIB;
    return limits;
}

// A record that was read holds only what JSON can carry, so it must write, and read back equal.
template <typename T>
void CheckRoundTrip(const T& record) {
    const std::string json = Document::ToJson(record);
    if (!(Document::FromJson<T>(json) == record) || Document::ToJson(Document::FromJson<T>(json)) != json) {
        std::abort();
    }
}

}  // namespace Kelvo3D::Fuzz
