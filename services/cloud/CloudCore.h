#pragma once
// The cloud backend itself: accounts, the realtime database, file storage, scenes, functions,
// push messages and analytics, answering the requests of docs/cloud-api.md. Both faces (the
// embedded channel and kelvo-cloud's HTTP server) hand it the same CloudRequest, so the access
// rules and limits hold whichever way a request came.
//
// Thread-safe: any number of threads may call Handle at once. Change handlers run on the thread
// that committed the change (or the store's listener thread), never under a lock of the core.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/net/CloudChannel.h"
#include "services/cloud/AccountMailer.h"
#include "services/cloud/CloudSettings.h"
#include "services/cloud/CloudStore.h"

namespace Kelvo3D::Cloud {

class BlobFolder;

class CloudCore {
public:
    using Clock = std::function<std::int64_t()>;  // unix seconds

    // `mailer` may be null: mails then go to the store's outbox. `clock` may be empty: the
    // system clock. Sweeps blobs that no record names (leftovers of a killed server).
    CloudCore(std::unique_ptr<CloudStore> store, std::filesystem::path blobFolder, CloudSettings settings,
              std::unique_ptr<AccountMailer> mailer = nullptr, Clock clock = {});
    ~CloudCore();
    CloudCore(const CloudCore&) = delete;
    CloudCore& operator=(const CloudCore&) = delete;

    Platform::CloudReply Handle(const Platform::CloudRequest& request);

    // GET /health's answer.
    Platform::CloudReply Health();

    // Registers a change subscription; nothing is delivered until Prime (the current value),
    // so that the caller chooses the thread of the first call.
    Platform::CloudChannel::SubscriptionId Subscribe(std::string path, const std::string& sessionToken,
                                                     Platform::CloudChannel::ChangeHandler handler);
    void Prime(Platform::CloudChannel::SubscriptionId id);
    // No call of the handler runs after this returns (a handler may unsubscribe itself).
    void Unsubscribe(Platform::CloudChannel::SubscriptionId id);

    CloudStore& Store() { return *_store; }
    const CloudSettings& Settings() const { return _settings; }
    // Where the account mails' links point. Only before the first request: the settings are
    // read without a lock (an embedded cloud learns its page server's port after making the core).
    void SetPublicUrl(std::string url) { _settings.PublicUrl = std::move(url); }

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    std::unique_ptr<CloudStore> _store;
    CloudSettings _settings;
};

}  // namespace Kelvo3D::Cloud
