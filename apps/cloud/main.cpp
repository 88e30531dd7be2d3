// kelvo-cloud: the cloud backend served over HTTP.
//   kelvo-cloud --listen ADDR:PORT --db sqlite:PATH|postgresql://… [--blobs DIR] [--cert FILE --key FILE]
// Secrets come from the environment (KELVO_CLOUD_ADMIN_KEY), never from the command line.

#include <pthread.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "platform/host/Log.h"
#include "services/cloud/CloudHttpServer.h"
#include "services/cloud/PostgresCloudStore.h"
#include "services/cloud/SmtpAccountMailer.h"
#include "services/cloud/SqliteCloudStore.h"

namespace {

using namespace Kelvo3D;

int Usage(const std::string& why) {
    std::cerr << "kelvo-cloud: " << why << "\n"
              << "usage: kelvo-cloud --listen ADDR:PORT --db sqlite:PATH|postgresql://... [--blobs DIR] [--cert FILE --key FILE]\n"
              << "       [--public-url URL] [--session-days N] [--max-devices N] [--max-file-mib N] [--quota-mib N]\n";
    return 2;
}

long Number(const std::string& text, long low, long high) {
    std::size_t used = 0;
    const long value = std::stol(text, &used);
    if (used != text.size() || value < low || value > high) throw std::out_of_range(text);
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    std::string listen = "127.0.0.1:8470", db, blobs, cert, key;
    Cloud::CloudSettings settings;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
                return argv[++i];
            };
            if (arg == "--listen") listen = value();
            else if (arg == "--db") db = value();
            else if (arg == "--blobs") blobs = value();
            else if (arg == "--cert") cert = value();
            else if (arg == "--key") key = value();
            else if (arg == "--public-url") settings.PublicUrl = value();
            else if (arg == "--session-days") settings.SessionLifetimeSeconds = Number(value(), 1, 3650) * 86400;
            else if (arg == "--max-devices") settings.MaxDevices = static_cast<int>(Number(value(), 1, 1000));
            else if (arg == "--max-file-mib") settings.MaxFileBytes = Number(value(), 1, 1024) * (1LL << 20);
            else if (arg == "--quota-mib") settings.QuotaBytes = Number(value(), 1, 1 << 20) * (1LL << 20);
            else if (arg == "--help") return Usage("help"), 0;
            else return Usage("unknown option " + arg);
        }
    } catch (const std::exception& e) {
        return Usage(e.what());
    }
    if (cert.empty() != key.empty()) return Usage("--cert and --key go together");
    if (const char* admin = std::getenv("KELVO_CLOUD_ADMIN_KEY")) settings.AdminKey = admin;

    const auto colon = listen.rfind(':');
    if (colon == std::string::npos) return Usage("--listen needs ADDR:PORT");
    Cloud::CloudHttpOptions options;
    options.Host = listen.substr(0, colon);
    if (options.Host.size() > 2 && options.Host.front() == '[') options.Host = options.Host.substr(1, options.Host.size() - 2);
    try {
        options.Port = static_cast<int>(Number(listen.substr(colon + 1), 0, 65535));
    } catch (const std::exception&) {
        return Usage("bad port in --listen " + listen);
    }
    options.CertFile = cert;
    options.KeyFile = key;

    std::unique_ptr<Cloud::CloudStore> store;
    try {
        if (db.rfind("sqlite:", 0) == 0) {
            const std::filesystem::path file = db.substr(7);
            if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
            store = Cloud::OpenSqliteCloudStore(file);
            if (blobs.empty()) blobs = (file.parent_path() / "blobs").string();
        } else if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0) {
            // Instances sharing the database share the file bytes too: --blobs names one folder for all.
            if (blobs.empty()) return Usage("--db postgresql://… needs --blobs DIR (one folder shared by the instances)");
            store = Cloud::OpenPostgresCloudStore(db);
        } else {
            return Usage("--db must be sqlite:PATH or postgresql://…");
        }
    } catch (const std::exception& e) {
        std::cerr << "kelvo-cloud: " << e.what() << "\n";
        return 1;
    }

    try {
        // Account mails go to a relay when one is configured, else they wait in the outbox.
        std::unique_ptr<Cloud::AccountMailer> mailer;
        if (auto mail = Cloud::SmtpMailerSettings::Configured()) mailer = Cloud::MakeSmtpMailer(std::move(*mail));
        auto core = std::make_shared<Cloud::CloudCore>(std::move(store), blobs, settings, std::move(mailer));
        // SIGINT and SIGTERM are taken by one thread with sigwait, outside any handler, so that
        // stopping may lock; every thread made after this inherits the mask.
        std::signal(SIGPIPE, SIG_IGN);
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGINT);
        sigaddset(&stopSignals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
        Cloud::CloudHttpServer server(core, options);
        std::thread stopper([&] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            server.Stop();
            // Requests being answered get their replies; idle keep-alive connections would hold
            // the server until their time-out, so the process ends without them. Every write is
            // durable by then (atomic files, committed transactions).
            const bool drained = server.WaitForRequests(std::chrono::seconds(15));
            Platform::Log::Info(std::string("kelvo-cloud: stopped") + (drained ? "" : " with requests still open"));
            std::cout.flush();
            std::_Exit(drained ? 0 : 1);
        });
        // The line tests and scripts wait for: the port is bound and requests are answered.
        std::cout << "kelvo-cloud listening on " << options.Host << ":" << server.Port()
                  << (cert.empty() ? " (http)" : " (https)") << std::endl;
        // Run returns only after the stopper's Stop, and the stopper ends the process.
        if (!server.Run()) {
            std::cerr << "kelvo-cloud: serving failed\n";
            std::_Exit(1);
        }
        stopper.join();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "kelvo-cloud: " << e.what() << "\n";
        return 1;
    }
}
