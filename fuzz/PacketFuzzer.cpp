// Collaboration packets as they arrive from other players. The first byte is the packet code; the
// rest is read as that code's trigger record, or as every trigger record when the code has none.
// A record that decoded must encode, and decode again to the same encoding.

#include "collab/packets/PacketCheck.h"
#include "collab/packets/PacketError.h"
#include "collab/packets/PacketSerializer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

using namespace Kelvo3D::Collab;

const PacketLimits& FuzzLimits() {
    static const PacketLimits limits = [] {
        PacketLimits l;
        l.MaxBytes = std::size_t{1} << 20;
        l.MaxElements = std::size_t{1} << 16;
        return l;
    }();
    return limits;
}

template <typename T>
void ReadAs(std::span<const std::uint8_t> bytes) {
    T record;
    try {
        record = PacketSerializer::AsPacket<T>(bytes, FuzzLimits());
    } catch (const PacketError&) {
        return;  // rejecting the input is the expected outcome for almost every mutation
    }
    (void)PacketCheck::Problem(record);
    const Bytes encoded = PacketSerializer::AsBytes(record);
    if (PacketSerializer::AsBytes(PacketSerializer::AsPacket<T>(encoded, FuzzLimits())) != encoded) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> content(data + 1, size - 1);
    const auto read = [&]<typename T>(std::type_identity<T>) { ReadAs<T>(content); };
    const auto code = PacketCodeOf(data[0]);
    if (code && VisitTriggerType(*code, read)) return 0;
    for (const PacketCode each : AllPacketCodes()) VisitTriggerType(each, read);
    ReadAs<Orientation>(content);
    ReadAs<SyncPlayerColorTrigger>(content);
    return 0;
}
