// The room server's message decoder, as every packet from a peer reaches it. A message that
// decodes must encode and decode again to the same bytes: nothing half-read slips through.

#include "platform/rooms/RoomMessages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Kelvo3D::Platform::Rooms;
    DecodeLimits limits;
    limits.MaxPacketBytes = 1024 * 1024;
    limits.MaxEventBytes = 512 * 1024;
    const auto decoded = Decode({data, size}, limits);
    if (!decoded.Value) return 0;
    const auto bytes = Encode(*decoded.Value);
    const auto again = Decode(bytes, limits);
    if (!again.Value || Encode(*again.Value) != bytes) std::abort();
    return 0;
}
