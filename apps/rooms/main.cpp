// kelvo-rooms: the room service as a standalone server. One line per event on stdout
// (key=value), a Prometheus metrics page on request, loopback unless told an address.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "services/rooms/RedisRoomDirectory.h"
#include "services/rooms/RoomServer.h"

namespace {

using namespace Kelvo3D::Services::Rooms;

std::atomic<bool> stopRequested{false};
// Does no more than set the flag, as little else is allowed inside a signal handler. The loop in
// main sees it after the current Poll and does the stopping itself.
void HandleStop(int) { stopRequested = true; }

const char* USAGE =
    "usage: kelvo-rooms [--listen ADDR:PORT] [--public ADDR:PORT] [--metrics ADDR:PORT]\n"
    "                   [--app-id ID] [--app-version V] [--redis HOST:PORT]\n"
    "                   [--max-peers N] [--max-rooms N] [--max-players N] [--max-event-bytes N]\n"
    "                   [--events-per-second N] [--player-ttl-max-ms N] [--empty-room-ttl-max-ms N]\n"
    "                   [--peer-timeout-ms N] [--hello-timeout-ms N] [--shutdown-wait-ms N]\n"
    "                   [--max-queued-bytes N] [--slow-peer-grace-ms N]\n"
    "                   [--gather-ms N (0: off)] [--gather-from-peers N]\n"
    "                   [--redis-entry-ttl-ms N] [--directory-heartbeat-ms N]\n"
    "Defaults: --listen 127.0.0.1:5055, application kelvo3d 1, the room directory in-process.\n"
    "The Redis password, if any, is read from KELVO_ROOMS_REDIS_PASSWORD.\n"
    "The socket asks a 4 MiB receive buffer; the kernel caps it at net.core.rmem_max, and the\n"
    "listening line's receive_buffer says what was granted (a full server needs a few MiB).\n"
    "SIGTERM or SIGINT: every client is told the server is going, then it exits.\n";

// Digits only: std::stoull alone would skip leading spaces and accept "-1", wrapping it to a huge
// value. A number too big for the type makes it throw, which gives false here. On failure out
// keeps its old value.
bool Number(const std::string& text, unsigned long long& out) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    try {
        out = std::stoull(text);
    } catch (...) {
        return false;
    }
    return true;
}

std::string Timestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder within the current second: 1234567 ms since the epoch leave 567, and %03d
    // prints 7 as "007". The other fields come from gmtime_r, so the time is UTC, as the Z says.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms));
    return buffer;
}

}  // namespace

int main(int argc, char** argv) {
    RoomServerSettings settings;
    std::string metricsAddress, redisAddress;
    Kelvo3D::Services::Rooms::RedisDirectorySettings redis;
    std::mutex logMutex;
    // The lock keeps lines whole when several threads log at once, and the flush lets a reader of
    // a pipe see each line immediately. The lambda refers to logMutex, which is declared ahead of
    // the server and so outlives it.
    settings.Log = [&](const std::string& line) {
        std::lock_guard lock(logMutex);
        std::cout << "time=" << Timestamp() << ' ' << line << '\n' << std::flush;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            std::cout << USAGE;
            return 0;
        }
        // Apart from help, every option takes a value, so this is checked before the option is
        // recognised: an unknown word at the end is reported as lacking its value.
        if (i + 1 >= argc) {
            std::cerr << "kelvo-rooms: " << flag << " needs a value\n" << USAGE;
            return 2;
        }
        const std::string value = argv[++i];
        unsigned long long n = 0;
        // Accepts 1 to 4294967295 and converts to the field's own type. On anything else it ends
        // the process with status 2, so the option chain below needs no error path.
        const auto number = [&](auto& field) {
            if (!Number(value, n) || n == 0 || n > 0xFFFFFFFFull) {
                std::cerr << "kelvo-rooms: " << flag << " wants a positive number, not '" << value << "'\n";
                std::exit(2);
            }
            field = static_cast<std::remove_reference_t<decltype(field)>>(n);
        };
        if (flag == "--listen") settings.Listen = value;
        else if (flag == "--public") settings.PublicAddress = value;
        else if (flag == "--metrics") metricsAddress = value;
        else if (flag == "--app-id") settings.AppId = value;
        else if (flag == "--app-version") settings.AppVersion = value;
        else if (flag == "--redis") redisAddress = value;
        else if (flag == "--redis-entry-ttl-ms") number(redis.EntryTtlMs);
        else if (flag == "--directory-heartbeat-ms") number(settings.DirectoryHeartbeatMs);
        else if (flag == "--max-peers") number(settings.MaxPeers);
        else if (flag == "--max-rooms") number(settings.MaxRooms);
        else if (flag == "--max-players") number(settings.MaxPlayersPerRoom);
        else if (flag == "--max-event-bytes") number(settings.MaxEventBytes);
        else if (flag == "--events-per-second") {
            number(settings.EventsPerSecond);
            // The burst follows the rate and has to be set after it: 50 events per second allow a
            // burst of 100.
            settings.EventBurst = 2 * settings.EventsPerSecond;
        } else if (flag == "--player-ttl-max-ms") number(settings.MaxPlayerTtlMs);
        else if (flag == "--empty-room-ttl-max-ms") number(settings.MaxEmptyRoomTtlMs);
        else if (flag == "--peer-timeout-ms") number(settings.PeerTimeoutMs);
        else if (flag == "--hello-timeout-ms") number(settings.HelloTimeoutMs);
        else if (flag == "--shutdown-wait-ms") number(settings.ShutdownWaitMs);
        else if (flag == "--max-queued-bytes") number(settings.MaxQueuedBytesPerPeer);
        else if (flag == "--slow-peer-grace-ms") number(settings.SlowPeerGraceMs);
        else if (flag == "--gather-ms") {
            // Zero switches gathering off and needs its own case, because number refuses 0.
            if (value == "0") settings.GatherMs = 0;
            else number(settings.GatherMs);
        } else if (flag == "--gather-from-peers") number(settings.GatherFromPeers);
        else {
            std::cerr << "kelvo-rooms: unknown option " << flag << "\n" << USAGE;
            return 2;
        }
    }

    std::shared_ptr<RoomDirectory> directory;
    // Without an address the pointer stays null, and the server is given no directory from
    // outside.
    if (!redisAddress.empty()) {
        const char* password = std::getenv("KELVO_ROOMS_REDIS_PASSWORD");
        redis.Address = redisAddress;
        // getenv returns null for an unset variable, from which a string must not be built.
        redis.Password = password ? password : "";
        std::string error;
        directory = MakeRedisRoomDirectory(redis, error);
        if (!directory) {
            std::cerr << "kelvo-rooms: " << error << '\n';
            return 1;
        }
    }
    RoomServer server(settings, directory);
    // An empty text means that the server started. This comes before the metrics page, whose
    // handler reads from the running server.
    if (const auto error = server.Start(); !error.empty()) {
        std::cerr << "kelvo-rooms: " << error << '\n';
        return 1;
    }

    std::unique_ptr<httplib::Server> metrics;
    std::thread metricsThread;
    if (!metricsAddress.empty()) {
        // Split at the last colon, so colons within the host part do no harm: "localhost:9100"
        // gives "localhost" and 9100.
        const auto colon = metricsAddress.rfind(':');
        int port = -1;
        try {
            // stoi throws when there are no digits or the number is out of range. The empty catch
            // then leaves port at -1, which the range check below refuses, just as it does an
            // address without a colon.
            port = colon == std::string::npos ? -1 : std::stoi(metricsAddress.substr(colon + 1));
        } catch (...) {
        }
        if (port < 0 || port > 65535) {
            std::cerr << "kelvo-rooms: cannot read the metrics address " << metricsAddress << '\n';
            return 2;
        }
        metrics = std::make_unique<httplib::Server>();
        // Runs on the HTTP server's threads while the main thread is in Poll, so Snapshot must
        // stay callable from another thread.
        metrics->Get("/metrics", [&](const httplib::Request&, httplib::Response& response) {
            response.set_content(FormatMetrics(server.Snapshot()), "text/plain; version=0.0.4");
        });
        const std::string host = metricsAddress.substr(0, colon);
        // Port 0 asks for any free port. In both cases bound ends as the real port number, which
        // the log line shows, or as a negative value on failure.
        const int bound = port == 0 ? metrics->bind_to_any_port(host) : (metrics->bind_to_port(host, port) ? port : -1);
        if (bound < 0) {
            std::cerr << "kelvo-rooms: cannot serve metrics on " << metricsAddress << '\n';
            return 1;
        }
        settings.Log("event=metrics address=" + host + ":" + std::to_string(bound));
        // Binding was done on the main thread so that a failure could still end the program with
        // status 1. Only the listening blocks, and so only that gets a thread.
        metricsThread = std::thread([&] { metrics->listen_after_bind(); });
    }

    // Installed once everything is running; a signal before this point has its default effect and
    // ends the process at once.
    std::signal(SIGINT, HandleStop);
    std::signal(SIGTERM, HandleStop);
    while (!stopRequested) server.Poll(5);
    settings.Log("event=stopping");
    // The metrics page is stopped after this, so it can still be read while the clients are being
    // told.
    server.Shutdown();
    if (metrics) {
        // Makes listen_after_bind return, without which the join would wait forever. The join is
        // needed too: destroying a thread that is still joinable terminates the program.
        metrics->stop();
        metricsThread.join();
    }
    return 0;
}
