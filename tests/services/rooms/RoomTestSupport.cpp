/*
 * Puts a faulty network and a separate process under a test's control. The relay's thread reads
 * datagrams from two loopback sockets, drops some, holds the others in a queue ordered by due time
 * and sends them on when they are due. The child part starts a program with its standard output
 * tied to a pipe, and the test takes lines from that pipe through a buffer kept between calls.
 * Both destructors end what was started before they close the descriptors.
 */
#include "tests/services/rooms/RoomTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <random>
#include <stdexcept>

extern char** environ;

namespace Kelvo3D::Tests::Rooms {
namespace {

// The port in the address stays 0, so bind picks a free one, and getsockname reads it back for the
// caller in host byte order.
int BoundSocket(std::uint16_t& port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) throw std::runtime_error("relay: bind");
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

UdpRelay::UdpRelay(std::uint16_t serverPort, Faults faults) : _serverPort(serverPort), _faults(faults) {
    _clientSide = BoundSocket(_port);
    std::uint16_t unused = 0;
    // Nobody needs this port number, because the server answers to whatever address a datagram
    // came from.
    _serverSide = BoundSocket(unused);
    _thread = std::thread([this] { Run(); });
}

UdpRelay::~UdpRelay() {
    _stop = true;
    // Run must have ended before the sockets close, or it would poll descriptors that are no
    // longer its own.
    _thread.join();
    close(_clientSide);
    close(_serverSide);
}

void UdpRelay::Run() {
    struct Datagram {
        bool ToServer;
        std::vector<char> Bytes;
    };
    std::mt19937 random(_faults.Seed);
    std::uniform_real_distribution<double> chance(0, 1);
    std::uniform_int_distribution<int> delay(0, std::max(0, _faults.MaxDelayMs));
    // Keyed by due time, so the earliest is always first. A datagram arriving at 0 ms with a delay
    // of 15 is due at 15; one arriving at 5 ms with a delay of 2 is due at 7 and overtakes it.
    std::multimap<std::chrono::steady_clock::time_point, Datagram> waiting;
    sockaddr_in client{};
    bool haveClient = false;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(_serverPort);
    std::vector<char> buffer(65536);
    while (!_stop) {
        pollfd fds[2] = {{_clientSide, POLLIN, 0}, {_serverSide, POLLIN, 0}};
        // The 1 ms limit keeps the loop turning without traffic, so that held datagrams leave on
        // time and _stop is noticed.
        poll(fds, 2, 1);
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const auto got = recvfrom(fds[i].fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (got <= 0) continue;
            if (i == 0) {
                // The client's address is learned from its own datagrams, even from one that is
                // dropped just below, and answers go to the latest sender.
                client = from;
                haveClient = true;
            }
            // The draw lies in [0, 1), so a rate of 0 drops nothing and a rate of 1 drops
            // everything. A cut affects new arrivals only: datagrams already waiting are still
            // sent.
            if (_cut || chance(random) < _faults.DropRate) {
                ++_dropped;
                continue;
            }
            waiting.emplace(std::chrono::steady_clock::now() + std::chrono::milliseconds(delay(random)),
                            Datagram{i == 0, std::vector<char>(buffer.begin(), buffer.begin() + got)});
        }
        const auto now = std::chrono::steady_clock::now();
        while (!waiting.empty() && waiting.begin()->first <= now) {
            auto& d = waiting.begin()->second;
            if (d.ToServer) sendto(_serverSide, d.Bytes.data(), d.Bytes.size(), 0, reinterpret_cast<sockaddr*>(&server), sizeof server);
            else if (haveClient)
                sendto(_clientSide, d.Bytes.data(), d.Bytes.size(), 0, reinterpret_cast<sockaddr*>(&client), sizeof client);
            waiting.erase(waiting.begin());
        }
    }
}

Child::Child(std::vector<std::string> args) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    // These pointers refer to the strings in args, which live until the constructor returns and so
    // outlast the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // A failed spawn does not throw. It leaves _pid at -1, which every other method takes as not
    // running.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    _pid = pid;
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its write end, or read would never report the end of output after
    // the child exits.
    close(pipeFds[1]);
    _out = pipeFds[0];
}

Child::~Child() {
    Kill(SIGKILL);
    close(_out);
}

int Child::Kill(int signal) {
    Signal(signal);
    return Wait();
}

void Child::Signal(int signal) {
    // The guard matters: kill with a pid of -1 would signal every process the user may signal.
    if (_pid > 0) kill(_pid, signal);
}

int Child::Wait() {
    if (_pid <= 0) return -1;
    int status = 0;
    waitpid(_pid, &status, 0);
    // Once reaped, the pid may be reused by the system, so it is forgotten here and a second Wait
    // returns -1.
    _pid = -1;
    return status;
}

std::optional<std::string> Child::WaitLine(const std::regex& pattern, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        for (auto newline = _buffer.find('\n'); newline != std::string::npos; newline = _buffer.find('\n')) {
            const std::string line = _buffer.substr(0, newline);
            // Lines are consumed whether they match or not, so a later call cannot find one that
            // was skipped. Tests must wait for lines in the order they are printed.
            _buffer.erase(0, newline + 1);
            std::smatch match;
            if (std::regex_search(line, match, pattern)) return match.size() > 1 ? match[1].str() : line;
        }
        pollfd fd{_out, POLLIN, 0};
        if (poll(&fd, 1, 20) > 0) {
            char chunk[4096];
            const auto got = read(_out, chunk, sizeof chunk);
            // End of output gives up at once instead of using the rest of the limit. A last line
            // without a newline is never matched.
            if (got <= 0) return std::nullopt;
            _buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }
    return std::nullopt;
}

}  // namespace Kelvo3D::Tests::Rooms
