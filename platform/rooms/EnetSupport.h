#pragma once
// What the room server, its client and their tools share about ENet: one process-wide
// initialisation, "HOST:PORT" addresses, and the host limits a scene-sized event needs.

#include <enet/enet.h>

#include <cstddef>
#include <optional>
#include <string>

namespace Kelvo3D::Platform::Rooms {

// Holds ENet initialised while any instance lives; thread-safe.
class EnetLibrary {
public:
    EnetLibrary();
    ~EnetLibrary();
    EnetLibrary(const EnetLibrary&) = delete;
    EnetLibrary& operator=(const EnetLibrary&) = delete;
};

// "127.0.0.1:5055", "localhost:0", "[::1]" is not served (ENet 1.3 speaks IPv4). Empty on a
// malformed address or one that does not resolve.
std::optional<ENetAddress> ParseAddress(const std::string& text);
std::string FormatAddress(const ENetAddress& address);

// ENet refuses a packet above the host's maximumPacketSize (32 MiB by default) and a peer's
// reassembly above maximumWaitingData; both follow the largest event a host must carry, so a
// bigger one is dropped by ENet before it is buffered whole.
void SetPacketLimits(ENetHost* host, std::size_t maxEventBytes);
constexpr std::size_t ENVELOPE_SLACK = 4096;  // the message around an event's body

}  // namespace Kelvo3D::Platform::Rooms
