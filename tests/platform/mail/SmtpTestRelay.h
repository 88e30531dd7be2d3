/*
 * Runs an SMTP server in a child process for as long as one object lives. The constructor prepares
 * two certificates and a password file, starts the script and blocks until a port file appears;
 * the destructor ends and reaps the child. Test and relay exchange data through files in one
 * temporary folder, and the accessors read them anew at each call, so ask for events or messages
 * once the client has finished.
 */
#pragma once
// A real SMTP relay for tests: tests/platform/mail/smtp_relay.py (aiosmtpd, by Debian's own
// python) on a free loopback port, with a certificate made for it by openssl in a temporary
// folder. Started by the constructor, stopped by the destructor; every wait is bounded.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/io/OwnedTemporaryFolder.h"

// POSIX leaves this declaration to the program; Spawn passes it on so that children get the test's
// own environment.
extern char** environ;

namespace Kelvo3D::Tests {

class SmtpTestRelay {
public:
    enum class Mode { StartTls, Plain, RefuseAuth, Hang };

    static constexpr const char* USER = "sender@kelvo.test";
    static constexpr const char* PASSWORD = "q7Fi7GaM6xEz5GlI";

    explicit SmtpTestRelay(Mode mode) : _folder("kelvo-smtp-test") {
        // Made out to 127.0.0.1 only: reached as "localhost", the relay's name does not match.
        MakeCertificate("relay", "IP:127.0.0.1");
        // Same address as in the relay's certificate but another key, so a client given this one
        // as its CA can object to the signer only, not to the name.
        MakeCertificate("stranger", "IP:127.0.0.1");
        // The unnamed stream closes at the end of the statement, so the whole password is on disk
        // before the script starts. No line end is written after it.
        std::ofstream(Path("password")) << PASSWORD;
        const char* modeName = mode == Mode::StartTls ? "starttls"
                             : mode == Mode::Plain    ? "plain"
                             : mode == Mode::RefuseAuth ? "refuse-auth"
                                                        : "hang";
        std::vector<std::string> arguments = {"/usr/bin/python3",
                                              std::string(KELVO_SOURCE_DIR) + "/tests/platform/mail/smtp_relay.py",
                                              "--folder", _folder.Path().string(),
                                              "--mode", modeName,
                                              "--cert", Path("relay.pem"),
                                              "--key", Path("relay.key"),
                                              "--user", USER,
                                              "--password-file", Path("password"),
                                              "--lifetime", "120"};
        _pid = Spawn(arguments);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The port file doubles as the ready signal, so it has to be looked for before _port can
        // be read.
        while (!std::filesystem::exists(Path("port"))) {
            int status = 0;
            // With WNOHANG the call gives 0 while the relay runs and its pid once it has ended, so
            // an early death is reported at the next poll and not after 20 s.
            if (::waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                throw std::runtime_error("smtp test relay: the relay ended before it listened");
            }
            if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("smtp test relay: no port in 20 s");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::ifstream(Path("port")) >> _port;
    }

    ~SmtpTestRelay() {
        if (_pid <= 0) return;
        ::kill(_pid, SIGTERM);
        // 250 polls 20 ms apart leave about 5 s for an orderly end. After that comes SIGKILL,
        // which a process cannot ignore, and the blocking wait reaps it so that no zombie stays
        // behind.
        for (int i = 0; i < 250; ++i) {
            int status = 0;
            if (::waitpid(_pid, &status, WNOHANG) == _pid) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(_pid, SIGKILL);
        int status = 0;
        ::waitpid(_pid, &status, 0);
    }

    // A copy would signal and reap the same pid a second time.
    SmtpTestRelay(const SmtpTestRelay&) = delete;
    SmtpTestRelay& operator=(const SmtpTestRelay&) = delete;

    int Port() const { return _port; }
    // The relay's own certificate: the CA file that makes it trusted.
    std::string CaFile() const { return Path("relay.pem"); }
    // A certificate that did not sign the relay's.
    std::string StrangerCaFile() const { return Path("stranger.pem"); }
    std::filesystem::path Folder() const { return _folder.Path(); }

    // The commands the relay saw, in order ("EHLO", "STARTTLS", "AUTH PLAIN", "CREDENTIALS u right").
    std::vector<std::string> Events() const { return Lines(Path("events")); }
    bool SawAuth() const {
        // rfind with position 0 tests for a prefix, so "AUTH PLAIN" counts as well as "CREDENTIALS
        // u right".
        for (const std::string& event : Events())
            if (event.rfind("AUTH", 0) == 0 || event.rfind("CREDENTIALS", 0) == 0) return true;
        return false;
    }
    // The messages received, as sent (CRLF line ends).
    std::vector<std::string> Messages() const {
        std::vector<std::string> messages;
        // Stops at the first number without a file: with messages 1, 2 and 4 on disk, two are
        // returned.
        for (int n = 1; std::filesystem::exists(Path("message-" + std::to_string(n) + ".eml")); ++n)
            messages.push_back(Read(Path("message-" + std::to_string(n) + ".eml")));
        return messages;
    }
    // MAIL FROM, then the RCPT TO addresses, of message n (1-based).
    std::vector<std::string> Envelope(int n) const { return Lines(Path("envelope-" + std::to_string(n) + ".txt")); }

    // A loopback port nobody listens on (it was free a moment ago).
    static int FreePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        // The port stays 0 from the zeroed struct, which lets the kernel choose one at bind;
        // getsockname then reads the choice back.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

    // Base64 text back to bytes; line breaks and other non-alphabet characters are skipped.
    static std::string DecodeBase64(std::string_view encoded) {
        static constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string bytes;
        unsigned buffer = 0;
        int bits = 0;
        for (char c : encoded) {
            // Padding ends the text and leftover bits are dropped: "TQ==" gives 'M' (77) from the
            // first 8 of its 12 bits.
            if (c == '=') break;
            const auto at = ALPHABET.find(c);
            if (at == std::string_view::npos) continue;
            // Six bits enter at the bottom and a byte leaves as soon as eight are waiting. For
            // "TWFu" (19, 22, 5, 46) the second character makes 12 bits, emits 77 'M' and keeps 4;
            // the third emits 'a', the fourth 'n' with 0 left. Old bits run off the top, which is
            // well defined for unsigned.
            buffer = (buffer << 6) | static_cast<unsigned>(at);
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                bytes += static_cast<char>((buffer >> bits) & 0xff);
            }
        }
        return bytes;
    }

    // Binary mode keeps CRLF as it is; a file that cannot be opened reads as an empty string.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string Path(const std::string& name) const { return (_folder.Path() / name).string(); }

    // A file that does not exist yet gives an empty list, not an error.
    static std::vector<std::string> Lines(const std::string& path) {
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Takes the arguments by value because argv needs writable pointers, which must stay valid
    // until the spawn call returns. The caller has to reap the returned pid.
    static pid_t Spawn(std::vector<std::string> arguments, bool quiet = false) {
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        if (quiet) ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        // A bare name such as "openssl" is looked up in PATH, a path with a slash is used as it
        // stands. Failure comes back as the return value, not through errno.
        const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        ::posix_spawn_file_actions_destroy(&actions);
        if (failed != 0)
            throw std::runtime_error("smtp test relay: cannot start " + arguments[0]);
        return pid;
    }

    // Waits for openssl to finish, so both files exist on return. -x509 makes the certificate
    // self-signed, which is why the .pem can serve as its own CA file; -nodes leaves the key
    // without a passphrase.
    void MakeCertificate(const std::string& name, const std::string& names) {
        const pid_t pid = Spawn({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                 "-nodes", "-keyout", Path(name + ".key"), "-out", Path(name + ".pem"), "-days", "2",
                                 "-subj", "/CN=" + name, "-addext", "subjectAltName=" + names}, true);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) != pid) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                throw std::runtime_error("smtp test relay: openssl took over 20 s");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A child ended by a signal has no exit code, so WIFEXITED is asked first.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("smtp test relay: openssl could not make the " + name + " certificate");
    }

    // Members are destroyed after the destructor's body, so the folder object outlives the relay
    // that works in it.
    Platform::OwnedTemporaryFolder _folder;
    // Values up to 0 mean no child. They must not reach kill, where 0 and -1 address whole groups
    // of processes.
    pid_t _pid = -1;
    int _port = 0;
};

}  // namespace Kelvo3D::Tests
