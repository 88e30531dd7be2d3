/*
 * Creates, starts and stops a private database server by running PostgreSQL's own tools through
 * the shell. The constructor picks a port, settles which user runs the commands, creates the data
 * folder and starts the server; after that Url() can be connected to. Stop and Start can be called
 * in between to imitate a restart, as port and data stay the same.
 */
#pragma once
// A throwaway PostgreSQL cluster for one test: initdb and pg_ctl from Debian's server package,
// on loopback and a free port, in a scratch folder. PostgreSQL refuses to run as root, so as root
// (CI) the cluster belongs to "nobody" and its commands run through runuser.

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/io/OwnedTemporaryFolder.h"

namespace Kelvo3D::Cloud::Testing {

class PostgresCluster {
public:
    static constexpr const char* BIN = "/usr/lib/postgresql/15/bin";

    static bool Installed() {
        return std::filesystem::exists(std::string(BIN) + "/initdb") && std::filesystem::exists(std::string(BIN) + "/pg_ctl");
    }

    PostgresCluster() : _folder("kelvo-pg") {
        _port = FreePort();
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            // Must come before initdb, which runs as nobody and has to create the data folder in
            // here.
            if (!nobody || chown(_folder.Path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
                throw std::runtime_error("cannot hand the cluster's folder to nobody");
            // Put in front of the PostgreSQL commands below; it stays empty for an ordinary user,
            // who runs them directly.
            _as = "runuser -u nobody -- ";
        }
        // "-A trust" accepts connections without a password, which is why Url() carries none.
        Ok(_as + BIN + "/initdb -D " + Data() + " -A trust -U kelvo --no-sync -E UTF8 --locale=C.UTF-8 >" + Log("initdb") + " 2>&1");
        Start();
    }
    // The body runs before _folder is destroyed, so the server has been told to stop before its
    // files go.
    ~PostgresCluster() { Stop(); }

    void Start() {
        // "-w -t 30" waits up to 30 s for the server to be ready. "-k" puts its Unix socket in the
        // scratch folder, and fsync can be off because the data need not survive a crash.
        Ok(_as + BIN + "/pg_ctl -D " + Data() + " -w -t 30 -l " + Log("server") + " -o \"-p " + std::to_string(_port) +
           " -k " + _folder.Path().string() + " -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=100\" start >/dev/null 2>&1");
    }
    void Stop() {
        // "-m fast" disconnects clients instead of waiting for them to leave. The result is
        // ignored, so stopping a stopped cluster does no harm.
        std::system((_as + BIN + "/pg_ctl -D " + Data() + " -w -t 30 -m fast stop >/dev/null 2>&1").c_str());
    }

    std::string Url() const { return "postgresql://kelvo@127.0.0.1:" + std::to_string(_port) + "/postgres"; }

private:
    static int FreePort() {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        // sin_port is still 0, which makes the system choose a free port; getsockname then reads
        // it back.
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
        close(s);
        return ntohs(a.sin_port);
    }
    std::string Data() const { return (_folder.Path() / "data").string(); }
    std::string Log(const char* name) const { return (_folder.Path() / (std::string(name) + ".log")).string(); }
    void Ok(const std::string& command) {
        if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
    }

    Platform::OwnedTemporaryFolder _folder;
    int _port = 0;
    std::string _as;
};

}  // namespace Kelvo3D::Cloud::Testing
