/*
 * Lets a test drive a cloud core step by step without sleeping or parsing replies by hand. A
 * request built by Req goes through CallSync, which turns the channel's callback into a returned
 * reply, and SessionOf or Str pick the values for the next request out of its JSON. Mails and
 * subscription changes may arrive on other threads, so both are collected under a mutex.
 */
#pragma once
// What the cloud tests share: a core on a scratch folder with a clock the test drives, mails
// caught in memory, and calls made synchronously through any channel.

#include <rapidjson/document.h>

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "platform/io/OwnedTemporaryFolder.h"
#include "platform/net/CloudChannel.h"
#include "services/cloud/CloudCore.h"
#include "services/cloud/SqliteCloudStore.h"

namespace Kelvo3D::Cloud::Testing {

class CapturingMailer final : public AccountMailer {
public:
    // The vector is shared with the test, which can go on reading it after the mailer itself has
    // been handed to a core.
    explicit CapturingMailer(std::shared_ptr<std::vector<AccountMail>> mails) : _mails(std::move(mails)) {}
    bool Send(const AccountMail& mail) override {
        std::lock_guard lock(Mutex());
        _mails->push_back(mail);
        return true;
    }
    // One lock for all instances, so a test can take it without having the mailer at hand. Take it
    // to read the vector while a core may still send.
    static std::mutex& Mutex() {
        static std::mutex m;
        return m;
    }

private:
    std::shared_ptr<std::vector<AccountMail>> _mails;
};

// The one-time token in a mail's link.
inline std::string TokenOf(const AccountMail& mail) {
    // The token starts 6 characters after the match, the length of "token=", and at most 64
    // characters are taken. A body without the marker gives an empty string.
    const auto at = mail.Body.find("token=");
    return at == std::string::npos ? std::string() : mail.Body.substr(at + 6, 64);
}

inline Platform::CloudReply CallSync(Platform::CloudChannel& channel, Platform::CloudRequest request) {
    // Shared with the callback, because an answer may come after the 60 s wait has given up and
    // this function has returned. set_value throws on a second call, so a request may be answered
    // only once.
    auto promise = std::make_shared<std::promise<Platform::CloudReply>>();
    auto future = promise->get_future();
    channel.Call(std::move(request), [promise](Platform::CloudReply reply) { promise->set_value(std::move(reply)); });
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
        return Platform::CloudReply::Failure(0, "test-timeout", "no answer within 60 s");
    return future.get();
}

inline Platform::CloudRequest Req(std::string method, std::string path, std::string token = {}, std::string json = {},
                                  std::string bytes = {}) {
    Platform::CloudRequest r;
    r.Method = std::move(method);
    r.Path = std::move(path);
    r.SessionToken = std::move(token);
    r.Json = std::move(json);
    r.Bytes = std::move(bytes);
    return r;
}

inline rapidjson::Document Parse(const std::string& json) {
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    return doc;
}

inline std::string Str(const std::string& json, const char* field) {
    auto doc = Parse(json);
    // A missing field, a field that is not a string and text that is not a JSON object all give an
    // empty string.
    return doc.IsObject() && doc.HasMember(field) && doc[field].IsString() ? doc[field].GetString() : std::string();
}

struct Session {
    std::string Token;
    std::string Uid;
};

inline Session SessionOf(const Platform::CloudReply& reply) {
    auto doc = Parse(reply.Json);
    // A failed reply gives an empty Session, so tests check Token before using it. Once "token" is
    // there, user.uid is read unchecked.
    if (!reply.Ok() || !doc.IsObject() || !doc.HasMember("token")) return {};
    return {doc["token"].GetString(), doc["user"]["uid"].GetString()};
}

// A test clock: starts at a fixed time and moves only when told.
struct TestClock {
    std::shared_ptr<std::atomic<std::int64_t>> Now = std::make_shared<std::atomic<std::int64_t>>(1'800'000'000);
    CloudCore::Clock Function() const {
        // Captures the shared counter, not the TestClock, so Advance also moves the time of a core
        // that was built earlier: after Advance(60) it reads 1800000060.
        return [now = Now] { return now->load(); };
    }
    void Advance(std::int64_t seconds) { *Now += seconds; }
};

// What a subscription delivered, for a test to wait on.
struct ChangeLog {
    std::mutex Mutex;
    std::condition_variable Wake;
    std::vector<Platform::CloudChange> Changes;
    void Add(const Platform::CloudChange& c) {
        std::lock_guard lock(Mutex);
        Changes.push_back(c);
        Wake.notify_all();
    }
    bool WaitFor(std::size_t count) {
        std::unique_lock lock(Mutex);
        // `count` is the total since the log was made, not the number of new changes. The
        // condition is tested before sleeping, so changes that came earlier count too; false means
        // 20 s went by.
        return Wake.wait_for(lock, std::chrono::seconds(20), [&] { return Changes.size() >= count; });
    }
    Platform::CloudChange At(std::size_t i) {
        std::lock_guard lock(Mutex);
        return Changes.at(i);
    }
};

}  // namespace Kelvo3D::Cloud::Testing
