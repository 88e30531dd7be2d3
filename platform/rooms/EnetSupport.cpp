/*
 * Counts the users of ENet so that the first starts the library and the last shuts it down, and
 * converts addresses and sets host limits for them.
 */
#include "platform/rooms/EnetSupport.h"

#include <charconv>
#include <mutex>
#include <stdexcept>

namespace Kelvo3D::Platform::Rooms {
namespace {
std::mutex initMutex;
int users = 0;
}  // namespace

EnetLibrary::EnetLibrary() {
    std::lock_guard lock(initMutex);
    // The count rises only after a successful start, so a failed constructor leaves it at 0 and
    // the next instance tries again.
    if (users == 0 && enet_initialize() != 0) throw std::runtime_error("ENet: initialisation failed");
    ++users;
}

EnetLibrary::~EnetLibrary() {
    std::lock_guard lock(initMutex);
    if (--users == 0) enet_deinitialize();
}

std::optional<ENetAddress> ParseAddress(const std::string& text) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
    const std::string host = text.substr(0, colon);
    unsigned port = 0;
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, port);
    // Rejects trailing characters, as in 80x, and ports from 65536 up; port 0 is accepted.
    if (error != std::errc() || end != last || port > 65535) return std::nullopt;
    ENetAddress address{};
    // A numeric address is tried first; only other names go to a resolver lookup, which can block.
    if (enet_address_set_host_ip(&address, host.c_str()) != 0 && enet_address_set_host(&address, host.c_str()) != 0)
        return std::nullopt;
    address.port = static_cast<enet_uint16>(port);
    return address;
}

std::string FormatAddress(const ENetAddress& address) {
    char host[64] = {};
    if (enet_address_get_host_ip(&address, host, sizeof host) != 0) return "?:" + std::to_string(address.port);
    return std::string(host) + ":" + std::to_string(address.port);
}

void SetPacketLimits(ENetHost* host, std::size_t maxEventBytes) {
    // For 1,000,000-byte events the packet limit is 1,004,096 and the waiting limit 2,008,192.
    host->maximumPacketSize = maxEventBytes + ENVELOPE_SLACK;
    // Room for one whole event being reassembled and another queued behind it.
    host->maximumWaitingData = 2 * (maxEventBytes + ENVELOPE_SLACK);
}

}  // namespace Kelvo3D::Platform::Rooms
