#pragma once
// One bounded HTTP(S) GET, for pictures other services host (a user's photo address). Blocking:
// callers run it off the frame thread. Only http and https addresses; TLS certificates are
// checked; the body is refused past `MaxBytes` while it arrives, never after.

#include <chrono>
#include <cstddef>
#include <string>

namespace Kelvo3D::Platform {

struct HttpFetchOptions {
    std::chrono::milliseconds Timeout{10'000};
    std::size_t MaxBytes = 16 * 1024 * 1024;
};

struct HttpFetchResult {
    bool Ok = false;      // a 2xx answer whose body is whole
    int Status = 0;       // 0: no answer
    std::string Body;
    std::string Error;    // empty when Ok
};

HttpFetchResult HttpGet(const std::string& url, const HttpFetchOptions& options = {});

}  // namespace Kelvo3D::Platform
