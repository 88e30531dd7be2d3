#pragma once
// The meaning check a receiver makes after a packet decoded and before it applies it: every
// number finite and every material one the catalogue can have. Decoding does not check meaning
// (a peer's bytes decode to whatever they say), and what an id refers to is the sync client's
// question, not this one's.

#include "collab/packets/PacketSerializer.h"

#include <optional>
#include <string>

namespace Kelvo3D::Collab {

class PacketCheck {
public:
    PacketCheck() = delete;

    // The first problem, e.g. "TransformFigureTrigger.Location.Y is not a finite number", or none.
    template <PacketRecord T>
    static std::optional<std::string> Problem(const T& record);
};

}  // namespace Kelvo3D::Collab
