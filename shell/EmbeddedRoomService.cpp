/*
 * Hands the net client a callback that starts a room server inside the process, and keeps that
 * server's thread in the current host's state so that later calls return the address of the one
 * already running.
 */
#include "shell/EmbeddedRoomService.h"

#include <memory>

#include "collab/net/NetClient.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "services/rooms/RoomServer.h"

namespace Kelvo3D::Shell {
namespace {

struct ServiceState {
    std::unique_ptr<Services::Rooms::RoomServerThread> Server;
};

}  // namespace

void EmbeddedRoomService::Offer() { Collab::NetClient::SetEmbeddedServer(&EmbeddedRoomService::Start); }

std::optional<std::string> EmbeddedRoomService::Start() {
    auto& state = Platform::Host::Current().State<ServiceState>();
    if (!state.Server) {
        Services::Rooms::RoomServerSettings settings;
        // With port 0 the system picks the port, so the real address can only be read from the
        // started server.
        settings.Listen = "127.0.0.1:0";
        settings.AppId = Collab::NetClient::DEFAULT_APP_ID;
        settings.AppVersion = Collab::NetClient::DEFAULT_APP_VERSION;
        auto server = std::make_unique<Services::Rooms::RoomServerThread>(std::move(settings));
        if (!server->StartError().empty()) {
            Platform::Log::Error("[rooms] the embedded room service cannot listen: " + server->StartError());
            return std::nullopt;
        }
        // Stored only once it listens: after a failure Server stays null and the next call tries
        // again.
        state.Server = std::move(server);
        Platform::Log::Info("[rooms] embedded room service on " + state.Server->Server().Address());
    }
    return state.Server->Server().Address();
}

}  // namespace Kelvo3D::Shell
