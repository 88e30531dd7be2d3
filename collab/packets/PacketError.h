#pragma once
// The failure of the packet codec: bytes that are not the expected record's encoding, a record
// that cannot be encoded faithfully, or a packet's JSON form that does not describe one. The
// message names the record and field and, for bytes, the offset, e.g.
// "TransformFigureTrigger.Location: field 1 (X) has wire type 0, expected 5 (byte 4)".

#include <stdexcept>

namespace Kelvo3D::Collab {

class PacketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Kelvo3D::Collab
