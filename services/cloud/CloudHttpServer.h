#pragma once
// kelvo-cloud's HTTP face: the core's routes over HTTP/1.1 with keep-alive (TLS when given a
// certificate and key), /health, the change stream as server-sent events, and the pages the
// mail links open. The HTTP library stays inside CloudHttpServer.cpp.

#include <chrono>
#include <memory>
#include <string>

#include "services/cloud/CloudCore.h"

namespace Kelvo3D::Cloud {

struct CloudHttpOptions {
    std::string Host = "127.0.0.1";
    int Port = 0;  // 0: any free port, see Port()
    std::string CertFile;
    std::string KeyFile;
    int Threads = 96;  // a keep-alive connection or an open change stream holds one
    int KeepAliveSeconds = 30;
    int HeartbeatSeconds = 15;
    // Only /health and the pages the account mails link to: what an embedded cloud shows the
    // user's browser, with none of the API on the port.
    bool PagesOnly = false;
};

class CloudHttpServer {
public:
    // Binds at once; throws std::runtime_error when the address cannot be bound or the
    // certificate or key cannot be loaded.
    CloudHttpServer(std::shared_ptr<CloudCore> core, CloudHttpOptions options);
    ~CloudHttpServer();
    CloudHttpServer(const CloudHttpServer&) = delete;
    CloudHttpServer& operator=(const CloudHttpServer&) = delete;

    int Port() const;
    // Serves until Stop; returns false when serving failed.
    bool Run();
    // Thread-safe; ends open change streams too. Run returns once every connection has ended,
    // idle keep-alive ones only after their time-out.
    void Stop();
    // After Stop: waits until no request is being answered, at most `limit`; false if some still are.
    bool WaitForRequests(std::chrono::milliseconds limit);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Kelvo3D::Cloud
