// The cloud core's request entry point, as both faces reach it: a method, a path and a JSON body
// from the network. The input is "METHOD PATH\nJSON"; the core runs on a scratch folder with one
// guest session, so database, file and function routes get past authentication.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/host/Log.h"
#include "platform/io/OwnedTemporaryFolder.h"
#include "services/cloud/CloudCore.h"
#include "services/cloud/CloudJson.h"
#include "services/cloud/CloudPaths.h"
#include "services/cloud/SqliteCloudStore.h"

namespace {

using namespace Kelvo3D;

struct Backend {
    Platform::OwnedTemporaryFolder Folder{"kelvo-cloud-fuzz"};
    std::unique_ptr<Cloud::CloudCore> Core;
    std::string Token;
    std::string Uid;

    Backend() {
        Platform::Log::SetConsoleEnabled(false);
        Cloud::CloudSettings settings;
        settings.RequestsPerSecond = 0;
        settings.MaxFileBytes = 1 << 16;
        Core = std::make_unique<Cloud::CloudCore>(Cloud::OpenSqliteCloudStore(Folder.Path() / "cloud.db"),
                                                  Folder.Path() / "blobs", settings);
        Platform::CloudRequest guest;
        guest.Method = "POST";
        guest.Path = "/v1/auth/guest";
        const auto reply = Core->Handle(guest);
        Token = reply.Json.substr(reply.Json.find("\"token\":\"") + 9, 64);
        const auto at = reply.Json.find("\"uid\":\"") + 7;
        Uid = reply.Json.substr(at, reply.Json.find('"', at) - at);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Backend backend;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto newline = input.find('\n');
    const std::string_view head = input.substr(0, newline);
    const std::string_view body = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
    const auto space = head.find(' ');
    if (space == std::string_view::npos) return 0;

    std::string path(head.substr(space + 1));
    // "$" stands for the session's own uid, so mutations explore the user's space.
    for (std::size_t at; (at = path.find('$')) != std::string::npos;) path.replace(at, 1, backend.Uid);

    std::string why;
    if (const auto segments = Cloud::SplitPath(path, &why))
        for (const auto& s : *segments)
            if (!Cloud::IsValidSegment(s) || s == "..") std::abort();
    (void)Cloud::CheckAccess(backend.Uid, path, true);
    (void)Cloud::ParseJsonObject(body, 1 << 16, 32, why);

    Platform::CloudRequest request;
    request.Method = std::string(head.substr(0, space));
    request.Path = path;
    request.SessionToken = backend.Token;
    request.Json = std::string(body);
    request.ClientAddress = "fuzz";
    const auto reply = backend.Core->Handle(request);
    // Every answer is a status with a body a client can read.
    if (reply.Status < 200 || reply.Status > 599 || (reply.Json.empty() && !reply.Ok())) std::abort();
    return 0;
}
