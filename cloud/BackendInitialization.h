#pragma once
// The cloud's start-up: checks that the configured backend answers and speaks a schema this
// client knows, and only then connects the client and initialises authentication, the database,
// file storage, functions and push messages. A failed check logs one error and connects nothing;
// start-up goes on, and every later cloud operation fails cleanly (see CloudConnection).
//
// The check's answer comes on a channel thread; the services are initialised on the frame thread
// after the wait, so no handle or subscription is ever made off it.

#include <memory>
#include <string>

#include "platform/net/CloudChannel.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::Cloud {

struct BackendOptions {
    // The backend's schema versions this client can work with.
    int MinSchemaVersion = 1;
    int MaxSchemaVersion = 1;
    // For a backend in this process: see CloudConnection::Connect.
    bool Lockstep = false;
};

class BackendInitialization {
public:
    static constexpr const char* FAILURE_SENTENCE = "Could not resolve all cloud backend dependencies: ";

    // Completes when the check has finished, whether it succeeded or not; never throws for the
    // backend's sake. A null channel fails the check ("no-backend").
    static Platform::Task<void> Initialize(std::shared_ptr<Platform::CloudChannel> channel,
                                           BackendOptions options = {});
    // The backend is connected: the check passed in this host.
    static bool IsAvailable();
    // "available", or the name of what failed: "no-backend", "unreachable", "unavailable",
    // "bad-health-reply", "schema-version-<n>-unsupported"; empty before any check.
    static const std::string& Status();
};

}  // namespace Kelvo3D::Cloud
