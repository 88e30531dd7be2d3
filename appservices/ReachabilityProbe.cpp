#include "appservices/ReachabilityProbe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/tasks/Awaitables.h"
#include "platform/util/DeploymentSettings.h"

namespace Kelvo3D::AppServices {
namespace {

struct Endpoint {
    std::string Host;
    int Port = 0;
};

// "host:port", "[v6]:port". The port is a decimal in [0, 65535].
std::optional<Endpoint> ParseAddress(std::string_view address) {
    Endpoint endpoint;
    std::string_view port;
    if (!address.empty() && address.front() == '[') {
        const auto close = address.find(']');
        if (close == std::string_view::npos || close + 1 >= address.size() || address[close + 1] != ':')
            return std::nullopt;
        endpoint.Host = std::string(address.substr(1, close - 1));
        port = address.substr(close + 2);
    } else {
        const auto colon = address.rfind(':');
        if (colon == std::string_view::npos) return std::nullopt;
        endpoint.Host = std::string(address.substr(0, colon));
        port = address.substr(colon + 1);
    }
    if (endpoint.Host.empty() || port.empty()) return std::nullopt;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), endpoint.Port);
    if (error != std::errc() || end != port.data() + port.size() || endpoint.Port < 0 ||
        endpoint.Port > 65535)
        return std::nullopt;
    return endpoint;
}

bool ConnectOne(const addrinfo& info, std::chrono::milliseconds timeout) {
    const int fd =
        ::socket(info.ai_family, info.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, info.ai_protocol);
    if (fd < 0) return false;
    bool connected = false;
    if (::connect(fd, info.ai_addr, info.ai_addrlen) == 0) {
        connected = true;
    } else if (errno == EINPROGRESS) {
        pollfd waiting{fd, POLLOUT, 0};
        if (::poll(&waiting, 1, static_cast<int>(timeout.count())) == 1) {
            int failure = 0;
            socklen_t length = sizeof(failure);
            connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length) == 0 && failure == 0;
        }
    }
    ::close(fd);
    return connected;
}

std::mutex& CheckMutex() {
    static std::mutex mutex;
    return mutex;
}

ReachabilityProbe::Check& InjectedCheck() {
    static ReachabilityProbe::Check check;
    return check;
}

}  // namespace

std::string ReachabilityProbe::ConfiguredAddress() {
    return Platform::DeploymentSettings::Get(ADDRESS_VARIABLE, DEFAULT_ADDRESS);
}

bool ReachabilityProbe::TryConnect(std::string_view address, std::chrono::milliseconds timeout) {
    const auto endpoint = ParseAddress(address);
    if (!endpoint) return false;
    if (endpoint->Port == 0) return true;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(endpoint->Port);
    if (::getaddrinfo(endpoint->Host.c_str(), port.c_str(), &hints, &found) != 0 || !found) return false;
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
    for (const addrinfo* info = found; info; info = info->ai_next)
        if (ConnectOne(*info, timeout)) return true;
    return false;
}

ReachabilityProbe::Check ReachabilityProbe::TcpCheck(std::string address, std::chrono::milliseconds timeout) {
    return [address = std::move(address), timeout](std::function<void(bool)> done) {
        // "No probe" needs no network and no thread: answered at once, so the flows that ask
        // (the designer menu's save) go on in the same frame, the same in every run.
        if (const auto endpoint = ParseAddress(address); endpoint && endpoint->Port == 0) {
            done(true);
            return;
        }
        // Detached: the thread owns copies of everything it touches, and `done` is expected to
        // write to state it shares ownership of, so a host that is gone by then is no concern.
        std::thread([address, timeout, done = std::move(done)] {
            done(TryConnect(address, timeout));
        }).detach();
    };
}

void ReachabilityProbe::SetCheck(Check check) {
    std::lock_guard lock(CheckMutex());
    InjectedCheck() = std::move(check);
}

Platform::Task<bool> ReachabilityProbe::IsReachableAsync() {
    Check check;
    {
        std::lock_guard lock(CheckMutex());
        check = InjectedCheck();
    }
    if (!check) check = TcpCheck(ConfiguredAddress());

    struct Answer {
        std::atomic<bool> Done{false};
        std::atomic<bool> Reachable{false};
    };
    auto answer = std::make_shared<Answer>();
    try {
        check([answer](bool reachable) {
            answer->Reachable.store(reachable);
            answer->Done.store(true, std::memory_order_release);
        });
    } catch (...) {
        co_return false;
    }
    // The answer is a flag polled once per frame rather than work posted to the scheduler: the
    // background thread may outlive this host, and a flag it shares ownership of is always there.
    if (!answer->Done.load(std::memory_order_acquire)) {
        // Named, not a temporary of the co_await expression: g++ 12 can destroy such temporaries
        // twice across the suspension.
        auto answered =
            Platform::WaitUntil([answer] { return answer->Done.load(std::memory_order_acquire); });
        co_await answered;
    }
    co_return answer->Reachable.load();
}

}  // namespace Kelvo3D::AppServices
