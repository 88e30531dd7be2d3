#pragma once
// A kelvo-cloud started as an operator starts it, on loopback and a free port, stopped (or
// killed) by the test.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Kelvo3D::Cloud::Testing {

class CloudServerProcess {
public:
    explicit CloudServerProcess(std::vector<std::string> args) {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        _pid = fork();
        if (_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv;
            std::string binary = KELVO_CLOUD_BINARY;
            argv.push_back(binary.data());
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(binary.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        // The program says its port once it answers; give up after 20 s.
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char buffer[256];
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            line.append(buffer, static_cast<std::size_t>(n));
        }
        close(out[0]);
        const auto colon = line.rfind(':', line.find(" ("));
        if (line.find("listening on") == std::string::npos || colon == std::string::npos) {
            Kill();
            throw std::runtime_error("kelvo-cloud did not start: " + line);
        }
        Port = std::stoi(line.substr(colon + 1));
    }
    ~CloudServerProcess() { Kill(); }
    CloudServerProcess(const CloudServerProcess&) = delete;
    CloudServerProcess& operator=(const CloudServerProcess&) = delete;

    void Kill(int signal = SIGKILL) {
        if (_pid <= 0) return;
        kill(_pid, signal);
        int status = 0;
        waitpid(_pid, &status, 0);
        _pid = -1;
    }

    // Asks the server to stop and waits at most `limit` for it; the exit status, or nullopt
    // if it was still running (then it is killed).
    std::optional<int> Terminate(std::chrono::milliseconds limit) {
        if (_pid <= 0) return std::nullopt;
        kill(_pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (waitpid(_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                Kill();
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        _pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string Address(const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(Port);
    }

    int Port = 0;

private:
    pid_t _pid = -1;
};

}  // namespace Kelvo3D::Cloud::Testing
