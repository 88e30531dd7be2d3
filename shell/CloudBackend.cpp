#include "shell/CloudBackend.h"

#include <fstream>
#include <optional>
#include <thread>

#include "appservices/JsonLinesAnalyticsSink.h"
#include "appservices/KelvoAnalytics.h"
#include "appservices/RichDevice.h"
#include "appservices/StartupSteps.h"
#include "cloud/BackendAnalyticsSink.h"
#include "cloud/BackendInitialization.h"
#include "cloud/KelvoAuth.h"
#include "cloud/KelvoSceneApi.h"
#include "platform/host/Log.h"
#include "platform/host/Resources.h"
#include "platform/io/AtomicFile.h"
#include "platform/util/DeploymentSettings.h"
#include "services/cloud/CloudCore.h"
#include "services/cloud/CloudHttpServer.h"
#include "services/cloud/EmbeddedCloudChannel.h"
#include "services/cloud/MailboxFolderMailer.h"
#include "services/cloud/SmtpAccountMailer.h"
#include "services/cloud/SqliteCloudStore.h"

namespace Kelvo3D::Shell {

std::filesystem::path EmbeddedCloudFolder() { return Platform::Resources::PersistentDataPath() / "cloud"; }

namespace {

// The embedded core's channel with the page server its mails link to; the server stops first.
struct EmbeddedCloud {
    std::shared_ptr<Platform::CloudChannel> Channel;
    std::unique_ptr<Cloud::CloudHttpServer> Pages;
    std::thread Serving;

    ~EmbeddedCloud() {
        if (!Pages) return;
        Pages->Stop();
        if (Serving.joinable()) Serving.join();
    }
};

// The port the pages were last served on: the account mails already sent link to it, so a link
// opened after the next start still reaches the pages while the port is free.
std::optional<int> RememberedPagesPort(const std::filesystem::path& file) {
    std::ifstream in(file);
    int port = 0;
    if (in >> port && port >= 1024 && port <= 65535) return port;
    return std::nullopt;
}

std::unique_ptr<Cloud::CloudHttpServer> StartPages(const std::shared_ptr<Cloud::CloudCore>& core,
                                                   const std::filesystem::path& folder) {
    Cloud::CloudHttpOptions pages;
    pages.PagesOnly = true;
    pages.Threads = 2;
    pages.KeepAliveSeconds = 5;
    const std::filesystem::path portFile = folder / "pages-port";
    std::unique_ptr<Cloud::CloudHttpServer> server;
    if (const auto remembered = RememberedPagesPort(portFile)) {
        pages.Port = *remembered;
        try {
            server = std::make_unique<Cloud::CloudHttpServer>(core, pages);
        } catch (const std::exception&) {
            Platform::Log::Warning("cloud: port " + std::to_string(*remembered) +
                                   " of the account pages is taken; links in earlier mails will not open");
        }
    }
    if (!server) {
        pages.Port = 0;
        server = std::make_unique<Cloud::CloudHttpServer>(core, pages);
    }
    if (const std::string error = Platform::AtomicFile::Replace(portFile, std::to_string(server->Port())); !error.empty())
        Platform::Log::Warning("cloud: " + error);
    return server;
}

}  // namespace

std::shared_ptr<Platform::CloudChannel> MakeEmbeddedCloud(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    Cloud::CloudSettings settings;
    // One user on one device: no request bound to trip over.
    settings.RequestsPerSecond = 0;
    // Without a relay the account mails land in the user's own mailbox folder.
    std::unique_ptr<Cloud::AccountMailer> mailer;
    if (auto mail = Cloud::SmtpMailerSettings::Configured()) mailer = Cloud::MakeSmtpMailer(std::move(*mail));
    else mailer = Cloud::MakeMailboxFolderMailer(folder / "mailbox");
    auto core = std::make_shared<Cloud::CloudCore>(Cloud::OpenSqliteCloudStore(folder / "cloud.sqlite"),
                                                   folder / "blobs", settings, std::move(mailer));
    auto cloud = std::make_shared<EmbeddedCloud>();
    // The verification and password pages on loopback, so that the mails' links open in a
    // browser; nothing else of the cloud is on the port.
    try {
        cloud->Pages = StartPages(core, folder);
        core->SetPublicUrl("http://127.0.0.1:" + std::to_string(cloud->Pages->Port()));
        cloud->Serving = std::thread([server = cloud->Pages.get()] { server->Run(); });
    } catch (const std::exception& error) {
        cloud->Pages.reset();
        Platform::Log::Warning(std::string("cloud: the links of account mails will not open: ") + error.what());
    }
    cloud->Channel = Cloud::MakeEmbeddedCloudChannel(std::move(core));
    return {cloud, cloud->Channel.get()};
}

std::shared_ptr<Platform::CloudChannel> MakeConfiguredCloudChannel() {
    try {
        if (const auto address = Platform::DeploymentSettings::Get(CLOUD_ADDRESS_SETTING)) {
            Platform::HttpCloudChannelOptions options;
            options.Address = *address;
            options.CaFile = Platform::DeploymentSettings::Get(CLOUD_CA_FILE_SETTING, "");
            Platform::Log::Info("cloud: kelvo-cloud at " + *address);
            return Platform::MakeHttpCloudChannel(options);
        }
        return MakeEmbeddedCloud(EmbeddedCloudFolder());
    } catch (const std::exception& error) {
        Platform::Log::Error(std::string("cloud: no backend: ") + error.what());
        return nullptr;
    }
}

void AddCloudSteps() {
    using AppServices::MainPlace;
    using AppServices::ScenePlace;
    using AppServices::StartupSteps;
    StartupSteps::Add(MainPlace::Backend, "cloud backend", []() -> Platform::Task<void> {
        Cloud::BackendOptions options;
        // The embedded core answers within the frame; kelvo-cloud in its own time.
        options.Lockstep = !Platform::DeploymentSettings::Get(CLOUD_ADDRESS_SETTING).has_value();
        co_await Cloud::BackendInitialization::Initialize(MakeConfiguredCloudChannel(), options);
        // Installed either way: without a backend its operations fail cleanly, one by one.
        Document::KelvoSceneApi::Install(std::make_shared<Cloud::KelvoSceneApi>());
    });
    StartupSteps::Add(MainPlace::Analytics, "analytics", []() -> Platform::Task<void> {
        using AppServices::JsonLinesAnalyticsSink;
        AppServices::KelvoAnalytics::AddSink(
            std::make_shared<Cloud::BackendAnalyticsSink>(AppServices::RichDevice::UniqueId()));
        // The product analytics and the host's own, as JSON lines under the user's data folder;
        // the host's keeps no user properties.
        const auto folder = Platform::Resources::PersistentDataPath() / "analytics";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        AppServices::KelvoAnalytics::AddSink(std::make_shared<JsonLinesAnalyticsSink>(
            folder / "product-analytics.jsonl", JsonLinesAnalyticsSink::Properties::Kept));
        AppServices::KelvoAnalytics::AddSink(std::make_shared<JsonLinesAnalyticsSink>(folder / "host-analytics.jsonl"));
        AppServices::KelvoAnalytics::Initialize();
        co_return;
    });
    StartupSteps::Add(ScenePlace::MainClosing, "sign-in listeners",
                      [](AppServices::StartupContext&) { Cloud::KelvoAuth::RemoveAllListeners(); });
}

}  // namespace Kelvo3D::Shell
