#pragma once
// A kelvo-cloud started as an operator starts it, on loopback and a free port, stopped (or
// killed) by the test.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Kelvo3D::Cloud::Testing {

class CloudServerProcess {
public:
    // The arguments of a server on loopback that keeps its data in SQLite in `folder`.
    static std::vector<std::string> OnSqliteIn(const std::filesystem::path& folder) {
        return {"--listen", "127.0.0.1:0", "--db", "sqlite:" + (folder / "cloud.db").string()};
    }

    explicit CloudServerProcess(std::vector<std::string> args) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        _pid = fork();
        if (_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            std::vector<char*> argv;
            std::string binary = KELVO_CLOUD_BINARY;
            argv.push_back(binary.data());
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(binary.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        // Kept open while the server runs, so that a later line of its output cannot end it.
        _out = out[0];
        // The program says its port once it answers; give up after 20 s.
        const std::string marker = "listening on ";
        std::string text;
        const auto said = [&] {
            const auto at = text.find(marker);
            return at != std::string::npos && text.find('\n', at) != std::string::npos;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!said() && std::chrono::steady_clock::now() < deadline) {
            pollfd p{_out, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char buffer[256];
            const ssize_t n = read(_out, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        const auto begin = text.find(marker);
        const std::string line = said() ? text.substr(begin, text.find('\n', begin) - begin) : text;
        const auto colon = line.rfind(':', line.find(" ("));
        if (!said() || colon == std::string::npos) {
            Kill();
            throw std::runtime_error("kelvo-cloud did not start: " + text);
        }
        Port = std::stoi(line.substr(colon + 1));
    }
    ~CloudServerProcess() { Kill(); }
    CloudServerProcess(const CloudServerProcess&) = delete;
    CloudServerProcess& operator=(const CloudServerProcess&) = delete;

    void Kill(int signal = SIGKILL) {
        if (_pid > 0) {
            kill(_pid, signal);
            int status = 0;
            waitpid(_pid, &status, 0);
            _pid = -1;
        }
        CloseOutput();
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
        CloseOutput();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string Address(const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(Port);
    }

    int Port = 0;

private:
    void CloseOutput() {
        if (_out >= 0) close(_out);
        _out = -1;
    }

    pid_t _pid = -1;
    int _out = -1;
};

}  // namespace Kelvo3D::Cloud::Testing
