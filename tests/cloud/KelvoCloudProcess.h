/*
 * Runs the server binary as a child process with its standard output on a pipe. The constructor
 * blocks on that pipe until the line with the port is complete, and throws if the child ends or 20
 * seconds pass first. Address() is built from the port read there. Stop() ends the child and
 * closes the pipe; the destructor and the constructor's failure paths share it.
 */
#pragma once
// kelvo-cloud started by a test as an operator starts it: on loopback, a free port chosen by the
// system, SQLite in a scratch folder; stopped (and reaped) when the object goes.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace Kelvo3D::Cloud::Testing {

class KelvoCloudProcess {
public:
    explicit KelvoCloudProcess(const std::filesystem::path& folder) {
        int out[2];
        // Close-on-exec drops both pipe ends in the new program; the copy that dup2 puts on stdout
        // does not inherit the flag and stays open.
        if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("test: no pipe");
        const std::string db = "sqlite:" + (folder / "server.sqlite").string();
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            const char* args[] = {KELVO_CLOUD_BINARY, "--listen", "127.0.0.1:0", "--db", db.c_str(), nullptr};
            ::execv(KELVO_CLOUD_BINARY, const_cast<char**>(args));
            ::_exit(127);
        }
        ::close(out[1]);
        _out = out[0];
        // The program prints its port once it answers requests.
        const std::string marker = "listening on 127.0.0.1:";
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const auto started = [&] {
            const auto at = text.find(marker);
            // The newline must be there too, or a port split over two reads would be parsed half.
            return at != std::string::npos && text.find('\n', at) != std::string::npos;
        };
        while (!started()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd readable{_out, POLLIN, 0};
            // The time left is worked out anew on each pass, so a child that keeps printing cannot
            // stretch the limit.
            if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
                // A constructor that throws gets no destructor call, so the child is reaped here.
                Stop();
                throw std::runtime_error("test: kelvo-cloud did not start: " + text);
            }
            char buffer[256];
            const ssize_t n = ::read(_out, buffer, sizeof buffer);
            if (n <= 0) {
                Stop();
                throw std::runtime_error("test: kelvo-cloud ended: " + text);
            }
            text.append(buffer, static_cast<std::size_t>(n));
        }
        const auto at = text.find(marker) + marker.size();
        _port = std::stoi(text.substr(at));
    }
    ~KelvoCloudProcess() { Stop(); }
    KelvoCloudProcess(const KelvoCloudProcess&) = delete;
    KelvoCloudProcess& operator=(const KelvoCloudProcess&) = delete;

    std::string Address() const { return "http://127.0.0.1:" + std::to_string(_port); }

    void Stop() {
        // The guard matters: kill with -1 would signal every process this user may signal. It also
        // makes a second Stop() harmless.
        if (_pid > 0) {
            ::kill(_pid, SIGTERM);
            int status = 0;
            ::waitpid(_pid, &status, 0);
            _pid = -1;
        }
        if (_out >= 0) ::close(_out);
        _out = -1;
    }

private:
    pid_t _pid = -1;
    int _out = -1;
    int _port = 0;
};

}  // namespace Kelvo3D::Cloud::Testing
