#pragma once
// A room server on its own thread on a free loopback port, for the tests that drive it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "services/rooms/RoomServer.h"

namespace Kelvo3D::Tests::Rooms {

class RoomServerFixture : public ::testing::Test {
protected:
    void StartServer(Services::Rooms::RoomServerSettings settings) {
        settings.Listen = "127.0.0.1:0";
        _server = std::make_unique<Services::Rooms::RoomServerThread>(std::move(settings));
        ASSERT_EQ(_server->StartError(), "");
    }
    std::string Address() { return _server->Server().Address(); }
    std::uint16_t Port() { return _server->Server().Port(); }
    Services::Rooms::RoomServerMetrics Metrics() { return _server->Server().Snapshot(); }

    std::unique_ptr<Services::Rooms::RoomServerThread> _server;
};

}  // namespace Kelvo3D::Tests::Rooms
