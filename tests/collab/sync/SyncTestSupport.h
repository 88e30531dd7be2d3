/*
 * Runs a room server inside the test process and publishes its address in an environment variable.
 * That variable is process-wide, so keep one server object alive at a time and make it before any
 * client connects.
 */
#pragma once
// What the sync client's tests share: a room server of their own on loopback, which the room
// client is pointed at while it lives, and a primitive's record.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "collab/net/NetClient.h"
#include "document/KelvoAssetObject.h"
#include "platform/math/Math.h"
#include "services/rooms/RoomServer.h"
#include "tests/figures/FigureTestSupport.h"

namespace Kelvo3D::Collab::Testing {

class LoopbackRoomServer {
public:
    LoopbackRoomServer() {
        Services::Rooms::RoomServerSettings settings;
        // Port 0 lets the system pick a free port, so test processes running side by side don't
        // collide.
        settings.Listen = "127.0.0.1:0";
        settings.LobbyUpdateMs = 20;
        _server = std::make_unique<Services::Rooms::RoomServerThread>(settings);
        // EXPECT records a failure without leaving the constructor, so callers still need to check
        // Started().
        EXPECT_EQ(_server->StartError(), "");
        ::setenv(NetClient::ADDRESS_SETTING, _server->Server().Address().c_str(), 1);
    }
    // Runs before _server is destroyed, so the setting goes first; it is removed, not put back to
    // an earlier value.
    ~LoopbackRoomServer() { ::unsetenv(NetClient::ADDRESS_SETTING); }
    LoopbackRoomServer(const LoopbackRoomServer&) = delete;
    LoopbackRoomServer& operator=(const LoopbackRoomServer&) = delete;

    bool Started() const { return _server->StartError().empty(); }
    std::string Address() const { return _server->Server().Address(); }

private:
    std::unique_ptr<Services::Rooms::RoomServerThread> _server;
};

inline Document::KelvoPrimitiveObject PrimitiveRecord(const std::string& id,
                                                      Platform::Vector3 position = Platform::Vector3(0.0f)) {
    auto record = Figures::Testing::FlatRecord<Document::KelvoPrimitiveObject>(id, true);
    record.KelvoPrimitiveType = Document::KelvoPrimitiveType::Cube;
    record.Transform.LocalPosition = {position.x, position.y, position.z};
    return record;
}

}  // namespace Kelvo3D::Collab::Testing
