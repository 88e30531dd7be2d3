#pragma once
// The room service inside the app, for set-ups that configure no room address: the same server
// as kelvo-rooms, on loopback with a free port, on a thread of its own. It starts at the first
// Team connection and stops with the host.

#include <optional>
#include <string>

namespace Kelvo3D::Shell {

class EmbeddedRoomService {
public:
    // Lets the room client start it when it finds no configured address.
    static void Offer();
    // Starts it once; its address, or none (logged) when it cannot listen.
    static std::optional<std::string> Start();
};

}  // namespace Kelvo3D::Shell
