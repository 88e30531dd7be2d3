/*
 * Splits the address into origin and path, then streams the body through a size check into a local
 * string. Each failure returns early with Error set, and Body is filled only after a 2xx answer.
 */
#include "platform/net/HttpFetch.h"

#include <httplib.h>

namespace Kelvo3D::Platform {

HttpFetchResult HttpGet(const std::string& url, const HttpFetchOptions& options) {
    HttpFetchResult result;
    const bool secure = url.rfind("https://", 0) == 0;
    if (!secure && url.rfind("http://", 0) != 0) {
        result.Error = "not an http or https address";
        return result;
    }
    const std::size_t hostStart = url.find("://") + 3;
    const std::size_t pathStart = url.find('/', hostStart);
    const std::string origin = url.substr(0, pathStart);
    const std::string path = pathStart == std::string::npos ? "/" : url.substr(pathStart);
    if (origin.size() <= hostStart) {
        result.Error = "the address names no host";
        return result;
    }
    httplib::Client client(origin);
    if (!client.is_valid()) {
        result.Error = "the address cannot be used";
        return result;
    }
    client.set_connection_timeout(options.Timeout);
    client.set_read_timeout(options.Timeout);
    client.set_follow_location(true);
    if (secure) client.enable_server_certificate_verification(true);
    bool tooLarge = false;
    std::string body;
    auto answer = client.Get(path, [&](const char* data, std::size_t length) {
        // Tested before appending, so the body never grows past MaxBytes.
        if (body.size() + length > options.MaxBytes) {
            tooLarge = true;
            return false;
        }
        body.append(data, length);
        return true;
    });
    // Must precede the test of answer: stopping the receiver also makes the Get fail, which would
    // hide the real reason.
    if (tooLarge) {
        result.Error = "the answer is larger than " + std::to_string(options.MaxBytes) + " bytes";
        return result;
    }
    if (!answer) {
        result.Error = httplib::to_string(answer.error());
        return result;
    }
    result.Status = answer->status;
    if (answer->status < 200 || answer->status >= 300) {
        result.Error = "HTTP " + std::to_string(answer->status);
        return result;
    }
    result.Ok = true;
    result.Body = std::move(body);
    return result;
}

}  // namespace Kelvo3D::Platform
