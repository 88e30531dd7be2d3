/*
 * Converts room messages to and from protobuf packets, and disconnect causes to and from ENet's
 * numeric codes. Encode visits the message, the matching Put overload fills one body of a wire
 * envelope, and the envelope is serialized. Decode goes the other way: it checks the packet's
 * size, parses the envelope and lets a Reader check lengths, counts and ranges while it builds the
 * message. The first failed check ends the reading, and its text is returned in place of a
 * message. Both directions cover the same set of messages, so client and server can share them.
 */
#include "platform/rooms/RoomMessages.h"

#include <google/protobuf/io/coded_stream.h>

#include <type_traits>

#include "platform/rooms/room_protocol.pb.h"

namespace Kelvo3D::Platform::Rooms {
namespace {

namespace wire = kelvo::rooms::wire;

// --- to the wire ---------------------------------------------------------------------------

void Put(const Property& from, wire::Property* to) {
    to->set_key(from.Key);
    // A value is either text or a number. Empty text is still set as text, so the reader sees
    // which kind was chosen and does not report a missing value.
    if (const auto* text = std::get_if<std::string>(&from.Value.Value)) {
        to->set_text(*text);
    } else {
        to->set_number(std::get<std::int32_t>(from.Value.Value));
    }
}

// Takes any repeated field whose Add() returns a new wire property, and appends in the order of
// the list.
template <class Repeated>
void PutAll(const Properties& from, Repeated* to) {
    for (const auto& property : from) Put(property, to->Add());
}

void Put(const PlayerRecord& from, wire::Player* to) {
    to->set_actor(from.Actor);
    to->set_inactive(from.Inactive);
    PutAll(from.CustomProperties, to->mutable_properties());
}

// Fills the request itself, apart from any envelope, because it travels both as a message of its
// own and inside a Redirect.
void Put(const Msg::EnterRoom& from, wire::EnterRoom* to) {
    to->set_mode(static_cast<std::uint32_t>(from.Mode));
    to->set_name(from.Name);
    auto* options = to->mutable_options();
    options->set_max_players(from.Options.MaxPlayers);
    options->set_player_ttl_ms(from.Options.PlayerTtlMs);
    options->set_empty_room_ttl_ms(from.Options.EmptyRoomTtlMs);
    options->set_visible(from.Options.Visible);
    PutAll(from.InitialProperties, to->mutable_properties());
    // Written for every mode. Outside a rejoin, RoomClient leaves these at -1 and empty.
    to->set_actor(from.Actor);
    to->set_rejoin_token(from.RejoinToken);
}

// In this and the following overloads, the mutable_ call is what selects the envelope's body, and
// the reader switches on that choice. An overload must therefore touch exactly one body.
void Put(const Msg::Hello& m, wire::Envelope& e) {
    auto* b = e.mutable_hello();
    b->set_app_id(m.AppId);
    b->set_app_version(m.AppVersion);
    b->set_protocol(m.Protocol);
}
void Put(const Msg::Welcome& m, wire::Envelope& e) {
    auto* b = e.mutable_welcome();
    b->set_server_id(m.ServerId);
    b->set_max_event_bytes(m.MaxEventBytes);
    b->set_max_players(m.MaxPlayers);
}
void Put(const Msg::JoinLobby& m, wire::Envelope& e) { e.mutable_join_lobby()->set_name(m.Name); }
void Put(const Msg::LobbyJoined& m, wire::Envelope& e) { e.mutable_lobby_joined()->set_name(m.Name); }
// An empty list still selects the body, so "no rooms" arrives as a message and not as an empty
// envelope.
void Put(const Msg::RoomList& m, wire::Envelope& e) {
    auto* b = e.mutable_room_list();
    for (const auto& room : m.Rooms) {
        auto* r = b->add_rooms();
        r->set_name(room.Name);
        r->set_visible(room.Visible);
        r->set_player_count(room.PlayerCount);
        r->set_max_players(room.MaxPlayers);
    }
}
void Put(const Msg::EnterRoom& m, wire::Envelope& e) { Put(m, e.mutable_enter_room()); }
void Put(const Msg::RoomJoined& m, wire::Envelope& e) {
    auto* b = e.mutable_room_joined();
    b->set_name(m.Name);
    b->set_visible(m.Visible);
    b->set_actor(m.Actor);
    b->set_master(m.Master);
    for (const auto& player : m.Players) Put(player, b->add_players());
    b->set_created(m.Created);
    b->set_rejoin_token(m.RejoinToken);
    b->set_max_players(m.MaxPlayers);
}
void Put(const Msg::OperationFailed& m, wire::Envelope& e) {
    auto* b = e.mutable_operation_failed();
    b->set_operation(static_cast<std::uint32_t>(m.Operation));
    b->set_code(static_cast<std::int32_t>(m.Code));
    b->set_message(m.Message);
}
void Put(const Msg::Redirect& m, wire::Envelope& e) {
    auto* b = e.mutable_redirect();
    b->set_address(m.Address);
    // The whole request is nested, so the client can send it on to the new address as it stands.
    Put(m.Request, b->mutable_request());
}
void Put(const Msg::LeaveRoom& m, wire::Envelope& e) { e.mutable_leave_room()->set_become_inactive(m.BecomeInactive); }
// There are no fields to fill, but the call is still needed: it selects the body, and without it
// the reader would find no message.
void Put(const Msg::LeftRoom&, wire::Envelope& e) { e.mutable_left_room(); }
void Put(const Msg::PlayerEntered& m, wire::Envelope& e) { Put(m.Player, e.mutable_player_entered()->mutable_player()); }
void Put(const Msg::PlayerLeft& m, wire::Envelope& e) {
    auto* b = e.mutable_player_left();
    b->set_actor(m.Actor);
    b->set_inactive(m.Inactive);
}
void Put(const Msg::SetProperties& m, wire::Envelope& e) {
    auto* b = e.mutable_set_properties();
    b->set_actor(m.Actor);
    PutAll(m.Changed, b->mutable_properties());
}
void Put(const Msg::PropertiesChanged& m, wire::Envelope& e) {
    auto* b = e.mutable_properties_changed();
    b->set_actor(m.Actor);
    PutAll(m.Changed, b->mutable_properties());
}
void Put(const Msg::MasterSwitched& m, wire::Envelope& e) { e.mutable_master_switched()->set_master(m.Master); }
void Put(const Msg::RaiseEvent& m, wire::Envelope& e) {
    auto* b = e.mutable_raise_event();
    b->set_code(m.Code);
    // The field tracks presence. Absent data leaves it unset, while an empty body sets it with
    // length 0, and Reader::Data restores the difference.
    if (m.Data) b->set_data(m.Data->data(), m.Data->size());
    b->set_receivers(static_cast<std::uint32_t>(m.To));
    b->set_caching(static_cast<std::uint32_t>(m.Caching));
}
void Put(const Msg::Event& m, wire::Envelope& e) {
    auto* b = e.mutable_event();
    b->set_sender(m.Sender);
    b->set_code(m.Code);
    // Same rule as in RaiseEvent: an absent body must not turn into an empty one on its way to the
    // other players.
    if (m.Data) b->set_data(m.Data->data(), m.Data->size());
}
void Put(const Msg::EventRefused& m, wire::Envelope& e) {
    auto* b = e.mutable_event_refused();
    b->set_code(m.Code);
    b->set_reason(static_cast<std::int32_t>(m.Reason));
    b->set_message(m.Message);
}

// --- from the wire -------------------------------------------------------------------------

struct Reader {
    // Held by reference, so a Reader must not outlive the limits passed to Decode.
    const DecodeLimits& Limits;
    // Empty until the first failure.
    std::string Error;

    // Keeps the first reason, which lies closest to the cause, and returns false so that a check
    // can be written as "condition || Fail(...)".
    bool Fail(std::string what) {
        if (Error.empty()) Error = std::move(what);
        return false;
    }
    // A name of exactly MaxNameBytes passes, and so does an empty one; Enter tests for an empty
    // room name itself. The error text is built only on failure.
    bool Name(const std::string& value, const char* what) {
        return value.size() <= Limits.MaxNameBytes || Fail(std::string(what) + " longer than " +
                                                           std::to_string(Limits.MaxNameBytes) + " bytes");
    }
    // Checked before the value is narrowed: 255 passes, while 256 would otherwise turn into 0 and
    // name another event.
    bool Byte(std::uint32_t value, const char* what) {
        return value <= 0xFF || Fail(std::string(what) + " " + std::to_string(value) + " is not one byte");
    }
    // Appends to the target, which callers pass in empty. After a failure the target may hold the
    // properties read so far, so the caller must discard the whole message.
    template <class Repeated>
    bool Props(const Repeated& from, Properties& to) {
        if (static_cast<std::size_t>(from.size()) > Limits.MaxProperties)
            return Fail("more than " + std::to_string(Limits.MaxProperties) + " properties");
        // Repeated keys are not merged here; they are kept in the order they came.
        for (const auto& p : from) {
            if (p.key().empty() || p.key().size() > Limits.MaxPropertyKeyBytes)
                return Fail("property key empty or longer than " + std::to_string(Limits.MaxPropertyKeyBytes) + " bytes");
            Property property{p.key(), {}};
            // The value case shows which kind the sender set. A property with neither is refused,
            // so no property passes with a made-up value.
            if (p.value_case() == wire::Property::kText) {
                if (p.text().size() > Limits.MaxPropertyTextBytes)
                    return Fail("property " + p.key() + " longer than " + std::to_string(Limits.MaxPropertyTextBytes) + " bytes");
                property.Value.Value = p.text();
            } else if (p.value_case() == wire::Property::kNumber) {
                property.Value.Value = p.number();
            } else {
                return Fail("property " + p.key() + " has no value");
            }
            to.push_back(std::move(property));
        }
        return true;
    }
    bool Player(const wire::Player& from, PlayerRecord& to) {
        to.Actor = from.actor();
        to.Inactive = from.inactive();
        return Props(from.properties(), to.CustomProperties);
    }
    bool Enter(const wire::EnterRoom& from, Msg::EnterRoom& to) {
        // Tested before the cast, with Rejoin as the highest mode. A mode added after it is
        // refused until this bound is moved.
        if (from.mode() > static_cast<std::uint32_t>(EnterMode::Rejoin)) return Fail("unknown enter mode " + std::to_string(from.mode()));
        to.Mode = static_cast<EnterMode>(from.mode());
        if (!Name(from.name(), "room name")) return false;
        if (from.name().empty()) return Fail("room name empty");
        to.Name = from.name();
        to.Options.MaxPlayers = from.options().max_players();
        to.Options.PlayerTtlMs = from.options().player_ttl_ms();
        to.Options.EmptyRoomTtlMs = from.options().empty_room_ttl_ms();
        to.Options.Visible = from.options().visible();
        to.Actor = from.actor();
        // A fixed bound, not one of Limits; RoomJoined applies the same one to the token it hands
        // out.
        if (from.rejoin_token().size() > 64) return Fail("rejoin token longer than 64 bytes");
        to.RejoinToken = from.rejoin_token();
        return Props(from.properties(), to.InitialProperties);
    }
    // The flag decides, not the length: a present field of 0 bytes gives an empty vector, an
    // absent one gives nullopt.
    std::optional<std::vector<std::uint8_t>> Data(bool has, const std::string& bytes) {
        if (!has) return std::nullopt;
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }

    // An empty result means Fail has recorded why. Fail returns a bool, so some cases use the
    // comma operator to record the reason and then return nullopt.
    std::optional<Message> Read(const wire::Envelope& e) {
        switch (e.body_case()) {
        case wire::Envelope::kHello: {
            const auto& b = e.hello();
            if (!Name(b.app_id(), "application id") || !Name(b.app_version(), "application version")) return {};
            return Msg::Hello{b.app_id(), b.app_version(), b.protocol()};
        }
        case wire::Envelope::kWelcome: {
            // The event size limit is taken as sent. RoomClient combines it with its own default
            // when it receives.
            const auto& b = e.welcome();
            if (!Name(b.server_id(), "server id")) return {};
            return Msg::Welcome{b.server_id(), b.max_event_bytes(), b.max_players()};
        }
        case wire::Envelope::kJoinLobby:
            if (!Name(e.join_lobby().name(), "lobby name")) return {};
            return Msg::JoinLobby{e.join_lobby().name()};
        case wire::Envelope::kLobbyJoined:
            if (!Name(e.lobby_joined().name(), "lobby name")) return {};
            return Msg::LobbyJoined{e.lobby_joined().name()};
        case wire::Envelope::kRoomList: {
            const auto& b = e.room_list();
            // The count is checked before any entry is copied, so a list that is too long is
            // refused without building it.
            if (static_cast<std::size_t>(b.rooms_size()) > Limits.MaxRooms) return Fail("room list too long"), std::nullopt;
            Msg::RoomList m;
            for (const auto& r : b.rooms()) {
                if (!Name(r.name(), "room name")) return {};
                m.Rooms.push_back({r.name(), r.visible(), r.player_count(), r.max_players()});
            }
            return m;
        }
        case wire::Envelope::kEnterRoom: {
            Msg::EnterRoom m;
            if (!Enter(e.enter_room(), m)) return {};
            return m;
        }
        case wire::Envelope::kRoomJoined: {
            const auto& b = e.room_joined();
            if (!Name(b.name(), "room name")) return {};
            // Limits the number of players; each player's properties are then limited separately
            // by Props.
            if (static_cast<std::size_t>(b.players_size()) > Limits.MaxPlayers) return Fail("too many players"), std::nullopt;
            if (b.rejoin_token().size() > 64) return Fail("rejoin token longer than 64 bytes"), std::nullopt;
            Msg::RoomJoined m{b.name(), b.visible(), b.actor(), b.master(), {}, b.created(), b.rejoin_token(), b.max_players()};
            for (const auto& p : b.players()) {
                PlayerRecord player;
                // One bad player rejects the whole message, so a receiver never works with a
                // partly read room.
                if (!Player(p, player)) return {};
                m.Players.push_back(std::move(player));
            }
            return m;
        }
        case wire::Envelope::kOperationFailed: {
            const auto& b = e.operation_failed();
            // The operation travels as an enter mode and has the same upper bound as in Enter.
            if (b.operation() > static_cast<std::uint32_t>(EnterMode::Rejoin)) return Fail("unknown operation"), std::nullopt;
            if (b.message().size() > 1024) return Fail("failure message too long"), std::nullopt;
            // The code is not compared with the known ErrorCode values. RoomClient hands it to the
            // listener as a plain number.
            return Msg::OperationFailed{static_cast<EnterMode>(b.operation()), static_cast<ErrorCode>(b.code()), b.message()};
        }
        case wire::Envelope::kRedirect: {
            const auto& b = e.redirect();
            // Only the length is checked here. Whether the text is a usable address shows when
            // RoomClient parses it in Open.
            if (!Name(b.address(), "address")) return {};
            Msg::Redirect m{b.address(), {}};
            // The nested request passes the same checks as one sent directly.
            if (!Enter(b.request(), m.Request)) return {};
            return m;
        }
        case wire::Envelope::kLeaveRoom: return Msg::LeaveRoom{e.leave_room().become_inactive()};
        case wire::Envelope::kLeftRoom: return Msg::LeftRoom{};
        case wire::Envelope::kPlayerEntered: {
            Msg::PlayerEntered m;
            if (!Player(e.player_entered().player(), m.Player)) return {};
            return m;
        }
        case wire::Envelope::kPlayerLeft: return Msg::PlayerLeft{e.player_left().actor(), e.player_left().inactive()};
        case wire::Envelope::kSetProperties: {
            Msg::SetProperties m{e.set_properties().actor(), {}};
            if (!Props(e.set_properties().properties(), m.Changed)) return {};
            return m;
        }
        case wire::Envelope::kPropertiesChanged: {
            Msg::PropertiesChanged m{e.properties_changed().actor(), {}};
            if (!Props(e.properties_changed().properties(), m.Changed)) return {};
            return m;
        }
        case wire::Envelope::kMasterSwitched: return Msg::MasterSwitched{e.master_switched().master()};
        case wire::Envelope::kRaiseEvent: {
            const auto& b = e.raise_event();
            // The code is a wider integer on the wire, so its range is tested before the cast
            // below.
            if (!Byte(b.code(), "event code")) return {};
            if (b.receivers() > static_cast<std::uint32_t>(Receivers::MasterClient)) return Fail("unknown receivers"), std::nullopt;
            // An absent body reads as 0 bytes and passes. A body of exactly MaxEventBytes passes
            // as well.
            if (b.data().size() > Limits.MaxEventBytes) return Fail("event body over the size limit"), std::nullopt;
            if (!Byte(b.caching(), "caching option")) return {};
            return Msg::RaiseEvent{static_cast<std::uint8_t>(b.code()), Data(b.has_data(), b.data()),
                                   static_cast<Receivers>(b.receivers()), static_cast<EventCaching>(b.caching())};
        }
        case wire::Envelope::kEvent: {
            const auto& b = e.event();
            if (!Byte(b.code(), "event code")) return {};
            if (b.data().size() > Limits.MaxEventBytes) return Fail("event body over the size limit"), std::nullopt;
            return Msg::Event{b.sender(), static_cast<std::uint8_t>(b.code()), Data(b.has_data(), b.data())};
        }
        case wire::Envelope::kEventRefused: {
            const auto& b = e.event_refused();
            if (!Byte(b.code(), "event code")) return {};
            if (b.message().size() > 1024) return Fail("refusal message too long"), std::nullopt;
            return Msg::EventRefused{static_cast<std::uint8_t>(b.code()), static_cast<ErrorCode>(b.reason()), b.message()};
        }
        // Also reached when the sender used a body this build does not know: protobuf keeps it as
        // an unknown field and reports no body.
        case wire::Envelope::BODY_NOT_SET: break;
        }
        Fail("no known message in the packet");
        return {};
    }
};

}  // namespace

// Gives the enumerator's own name, which RoomClient puts into the text of a failed join. Values
// outside the enumeration give "Unknown".
const char* DisconnectCauseName(DisconnectCause cause) {
    switch (cause) {
    case DisconnectCause::None: return "None";
    case DisconnectCause::DisconnectByClientLogic: return "DisconnectByClientLogic";
    case DisconnectCause::DisconnectByServerLogic: return "DisconnectByServerLogic";
    case DisconnectCause::ClientTimeout: return "ClientTimeout";
    case DisconnectCause::ConnectFailed: return "ConnectFailed";
    case DisconnectCause::InvalidApplication: return "InvalidApplication";
    case DisconnectCause::ServerFull: return "ServerFull";
    case DisconnectCause::ProtocolViolation: return "ProtocolViolation";
    case DisconnectCause::HelloTimeout: return "HelloTimeout";
    case DisconnectCause::ReceiverTooSlow: return "ReceiverTooSlow";
    }
    return "Unknown";
}

// The codes start above zero: ENet reports a time-out with 0, and the server always names why.
std::uint32_t DisconnectCode(DisconnectCause cause) { return 0x4B520000u + static_cast<std::uint32_t>(cause); }

// Undoes DisconnectCode. 0x4B520003 has the expected upper half and gives cause 3, provided that
// is not above ReceiverTooSlow. A code such as 5 has another upper half and becomes
// DisconnectByServerLogic, as does 0x4B520000 itself, which would mean no cause. ReceiverTooSlow
// has to remain the highest enumerator for the bound to hold.
DisconnectCause DisconnectCauseFromCode(std::uint32_t code) {
    const std::uint32_t cause = code - 0x4B520000u;
    if ((code & 0xFFFF0000u) != 0x4B520000u || cause == 0 || cause > static_cast<std::uint32_t>(DisconnectCause::ReceiverTooSlow))
        return DisconnectCause::DisconnectByServerLogic;
    return static_cast<DisconnectCause>(cause);
}

std::vector<std::uint8_t> Encode(const Message& message) {
    wire::Envelope envelope;
    // The overload is chosen at compile time for each message type, so a type added without a Put
    // does not build.
    std::visit([&](const auto& m) { Put(m, envelope); }, message);
    // ByteSizeLong also stores the sizes of the nested messages, and the next call relies on them.
    // The envelope must not change between the two.
    std::vector<std::uint8_t> bytes(envelope.ByteSizeLong());
    envelope.SerializeWithCachedSizesToArray(bytes.data());
    return bytes;
}

Decoded Decode(std::span<const std::uint8_t> packet, const DecodeLimits& limits) {
    Decoded result;
    // Comes before parsing, so an oversized packet costs no more than this comparison.
    if (packet.size() > limits.MaxPacketBytes) {
        result.Error = "packet of " + std::to_string(packet.size()) + " bytes over the limit of " +
                       std::to_string(limits.MaxPacketBytes);
        return result;
    }
    wire::Envelope envelope;
    google::protobuf::io::CodedInputStream in(packet.data(), static_cast<int>(packet.size()));
    // Messages written here nest at most three levels below the envelope (redirect, request,
    // property), so 16 leaves ample room and still stops deeply nested input.
    in.SetRecursionLimit(16);
    // Parsing can also stop early with success, at a zero or an end-group tag.
    // ConsumedEntireMessage makes sure it stopped at the end of the packet, so trailing bytes are
    // refused.
    if (!envelope.MergeFromCodedStream(&in) || !in.ConsumedEntireMessage()) {
        result.Error = "packet is not a room message";
        return result;
    }
    Reader reader{limits, {}};
    result.Value = reader.Read(envelope);
    // A failed result carries a text and no value. An empty packet, for example, parses as an
    // envelope without a body and ends here with Read's "no known message in the packet".
    if (!result.Value) result.Error = reader.Error.empty() ? "bad message" : reader.Error;
    return result;
}

// Looks the name up by the variant's index, so the table must follow the order of the alternatives
// in Message.
const char* MessageName(const Message& message) {
    static constexpr const char* NAMES[] = {
        "Hello", "Welcome", "JoinLobby", "LobbyJoined", "RoomList", "EnterRoom", "RoomJoined",
        "OperationFailed", "Redirect", "LeaveRoom", "LeftRoom", "PlayerEntered", "PlayerLeft",
        "SetProperties", "PropertiesChanged", "MasterSwitched", "RaiseEvent", "Event", "EventRefused"};
    // Catches a missing or extra name, but not two names in the wrong order.
    static_assert(std::size(NAMES) == std::variant_size_v<Message>);
    return NAMES[message.index()];
}

}  // namespace Kelvo3D::Platform::Rooms
