// The channel to a kelvo-cloud over HTTP: a few workers, each with one keep-alive connection,
// and one long-lived event stream that carries every change subscription. The HTTP library
// stays inside this file.

#include <httplib.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/host/Log.h"
#include "platform/net/CloudChannel.h"
#include "platform/net/JobQueue.h"

namespace Kelvo3D::Platform {
namespace {

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// Ordinary calls go through _jobs to the workers, each with its own client. Subscriptions live in
// _handlers and are served by one stream thread, which starts a helper thread per stream to
// register them with the server. _mutex guards _handlers, _stopping and each Subscription's
// Stream. A subscription's Calling lock is never taken while _mutex is held, because a handler
// runs under Calling and may itself call Subscribe or Unsubscribe, which need _mutex.
class HttpCloudChannel final : public CloudChannel {
public:
    // Throws std::invalid_argument for an unusable address. Both checks come before the first
    // worker starts, since destroying a running std::thread during unwinding would end the
    // process.
    explicit HttpCloudChannel(const HttpCloudChannelOptions& options) : _options(options) {
        if (options.Address.rfind("http://", 0) != 0 && options.Address.rfind("https://", 0) != 0)
            throw std::invalid_argument("cloud address must start with http:// or https://: " + options.Address);
        if (!MakeClient()->is_valid()) throw std::invalid_argument("cloud address cannot be used: " + options.Address);
        // A Workers value of zero or less still gives one worker, otherwise pushed jobs would
        // never be taken.
        for (int i = 0; i < std::max(1, options.Workers); ++i) _workers.emplace_back([this] { Work(); });
    }

    // Waits for requests already in progress, so it can take as long as their timeouts allow.
    // Their completions still run on the workers before the join returns.
    ~HttpCloudChannel() override {
        // Comes first so that Push refuses from here on and idle workers leave Pop. The jobs
        // nobody took are kept for the last line.
        auto left = _jobs.Stop();
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
            _handlers.clear();
        }
        _wake.notify_all();
        {
            std::lock_guard lock(_streamMutex);
            // Closes the socket under the Get that blocks the stream thread. The lock keeps the
            // client alive meanwhile, as StreamLoop clears this pointer under it before destroying
            // the client.
            if (_streamClient) _streamClient->stop();
        }
        for (auto& w : _workers) w.join();
        if (_streamThread.joinable()) _streamThread.join();
        // Runs on the destroying thread after the joins, so no worker is still active when these
        // completions are called.
        for (auto& job : left) job.Done(CloudReply::Failure(0, "cancelled", "The cloud channel was closed."));
    }

    // Returns without waiting for the network. The completion runs on a worker thread, or right
    // here on the caller's thread when the channel is already closed.
    void Call(CloudRequest request, Completion done) override {
        request.ClientAddress.clear();
        Job job{std::move(request), std::move(done)};
        // Push moves the job out only when it accepts it, so after a refusal Done is still here to
        // be called.
        if (!_jobs.Push(job)) job.Done(CloudReply::Failure(0, "cancelled", "The cloud channel was closed."));
    }

    // Returns before the server knows of the subscription. The id is local and differs from the
    // server's number in Remote; a later refusal by the server reaches the handler as an Ended
    // change.
    SubscriptionId Subscribe(std::string path, std::string sessionToken, ChangeHandler handler) override {
        auto sub = std::make_shared<Subscription>();
        sub->Path = std::move(path);
        sub->Token = std::move(sessionToken);
        sub->Handler = std::move(handler);
        const SubscriptionId id = _nextId++;
        {
            std::lock_guard lock(_mutex);
            _handlers[id] = sub;
            // The stream thread starts with the first subscription and stays joinable until the
            // destructor, so it is created once. Checking under _mutex keeps two first subscribers
            // from both starting it, and _stopping keeps one from starting after the destructor
            // has begun.
            if (!_streamThread.joinable() && !_stopping) _streamThread = std::thread([this] { StreamLoop(); });
        }
        // Both StreamLoop and its addAll helper may be asleep on _wake, hence all are notified.
        _wake.notify_all();
        return id;
    }

    // Once this returns, the handler does not run again: taking Calling waits for a delivery in
    // progress on another thread, and clearing Active turns away later ones. An unknown or already
    // removed id does nothing.
    void Unsubscribe(SubscriptionId id) override {
        std::shared_ptr<Subscription> sub;
        std::string stream;
        {
            std::lock_guard lock(_mutex);
            const auto it = _handlers.find(id);
            if (it == _handlers.end()) return;
            sub = it->second;
            // Copied here because Stream may be changed by the stream thread as soon as _mutex is
            // released.
            stream = sub->Stream;
            _handlers.erase(it);
        }
        std::lock_guard calling(sub->Calling);
        sub->Active = false;
        const auto remote = sub->Remote.load();
        // Remote is 0 until the server has numbered the subscription, and Stream is empty between
        // two streams. In both cases there is no number and stream to name in a request.
        if (remote && !stream.empty()) {
            CloudRequest r;
            r.Method = "POST";
            r.Path = "/v1/events/" + stream + "/unsubscribe";
            r.SessionToken = sub->Token;
            r.Json = "{\"subscription\":" + std::to_string(remote) + "}";
            // The answer is ignored, since the local side is already finished.
            Call(std::move(r), [](CloudReply) {});
        }
    }

private:
    struct Job {
        CloudRequest Request;
        Completion Done;
    };
    // Held by shared_ptr because _handlers, the stream's number map and lists of pending work can
    // all refer to it. One removed from _handlers therefore stays valid for a delivery that has
    // already looked it up.
    struct Subscription {
        // Held while the handler runs. It is recursive so that a handler can unsubscribe itself on
        // the same thread without deadlock.
        std::recursive_mutex Calling;
        // Guarded by Calling. Once false it is never set back.
        bool Active = true;
        std::string Path;
        std::string Token;
        ChangeHandler Handler;
        std::string Stream;                   // the stream it was added to
        std::atomic<SubscriptionId> Remote{0};  // the server's number for it
    };

    // Each thread that talks to the server makes its own client, so a slow request holds up only
    // its own connection.
    std::unique_ptr<httplib::Client> MakeClient() const {
        auto client = std::make_unique<httplib::Client>(_options.Address);
        client->set_keep_alive(true);
        client->set_connection_timeout(std::chrono::milliseconds(_options.ConnectTimeoutMs));
        client->set_read_timeout(std::chrono::milliseconds(_options.ReadTimeoutMs));
        client->set_write_timeout(std::chrono::milliseconds(_options.ReadTimeoutMs));
        client->set_tcp_nodelay(true);
        if (_options.Address.rfind("https://", 0) == 0) {
            client->enable_server_certificate_verification(true);
            // With no CaFile the library's default certificate lookup stays in use.
            if (!_options.CaFile.empty()) client->set_ca_cert_path(_options.CaFile);
        }
        return client;
    }

    // Sends one request and blocks for the answer. GET and DELETE ignore Json and Bytes; a method
    // other than GET, DELETE and PUT goes out as POST.
    static CloudReply Send(httplib::Client& client, const CloudRequest& r) {
        httplib::Headers headers;
        if (!r.SessionToken.empty()) headers.emplace("Authorization", "Bearer " + r.SessionToken);
        httplib::Result result{nullptr, httplib::Error::Unknown};
        if (r.Method == "GET") {
            result = client.Get(r.Path, headers);
        } else if (r.Method == "DELETE") {
            result = client.Delete(r.Path, headers);
        } else if (!r.Json.empty() && !r.Bytes.empty()) {
            // With both Json and Bytes set, they travel as two multipart parts named "json" and
            // "bytes", of which only the second has a file name.
            httplib::MultipartFormDataItems items{{"json", r.Json, "", "application/json"},
                                                  {"bytes", r.Bytes, "bytes", "application/octet-stream"}};
            result = r.Method == "PUT" ? client.Put(r.Path, headers, items) : client.Post(r.Path, headers, items);
        } else {
            // Bytes alone go out as an octet stream. Json alone, or no body at all, goes out as
            // JSON, and in the empty case the body is "{}".
            const bool json = !r.Json.empty() || r.Bytes.empty();
            // The conditional yields a temporary string, whose life this const reference extends
            // to the end of the block.
            const std::string& body = json ? (r.Json.empty() ? std::string("{}") : r.Json) : r.Bytes;
            const char* type = json ? "application/json" : "application/octet-stream";
            result = r.Method == "PUT" ? client.Put(r.Path, headers, body, type) : client.Post(r.Path, headers, body, type);
        }
        // No HTTP answer arrived at all, which callers recognise by status 0. An HTTP error such
        // as 404 is a normal reply below, with its status and body.
        if (!result) {
            CloudReply reply = CloudReply::Failure(0, "unreachable",
                                                   "The cloud backend could not be reached: " + httplib::to_string(result.error()));
            return reply;
        }
        CloudReply reply;
        reply.Status = result->status;
        // Compares only the start, because the header may go on with parameters such as ";
        // charset=utf-8".
        if (result->get_header_value("Content-Type").rfind("application/json", 0) == 0) reply.Json = std::move(result->body);
        else reply.Bytes = std::move(result->body);
        return reply;
    }

    // The client outlives the loop so its connection can serve many jobs. A completion runs on
    // this thread, so a slow one delays the next job of this worker.
    void Work() {
        auto client = MakeClient();
        Job job;
        while (_jobs.Pop(job)) job.Done(Send(*client, job.Request));
    }

    // The single way to a handler. Deliveries come from the stream thread and the addAll helper,
    // and Calling keeps them from overlapping for one subscription.
    void Deliver(const std::shared_ptr<Subscription>& sub, const CloudChange& change) {
        std::lock_guard calling(sub->Calling);
        if (!sub->Active) return;
        // Set before the handler runs, so that nothing can follow an Ended change.
        if (change.What == CloudChange::Kind::Ended) sub->Active = false;
        sub->Handler(change);
    }

    // One "change" event of the stream.
    void HandleEvent(const std::string& data, const std::map<SubscriptionId, std::shared_ptr<Subscription>>& byRemote) {
        rapidjson::Document doc;
        doc.Parse(data.data(), data.size());
        // The types are checked first because RapidJSON's getters assert on a mismatch. Malformed
        // events are dropped and the stream goes on.
        if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("subscription") || !doc["subscription"].IsUint64())
            return;
        // Looks up the server's number, not the local id. The caller must hold the lock of
        // byRemote.
        const auto it = byRemote.find(doc["subscription"].GetUint64());
        if (it == byRemote.end()) return;
        CloudChange change;
        const std::string kind = doc.HasMember("kind") && doc["kind"].IsString() ? doc["kind"].GetString() : "";
        // A missing or unknown kind counts as Value.
        change.What = kind == "deleted"   ? CloudChange::Kind::Deleted
                      : kind == "message" ? CloudChange::Kind::Message
                      : kind == "ended"   ? CloudChange::Kind::Ended
                                          : CloudChange::Kind::Value;
        change.Path = it->second->Path;
        // The value is written out again as compact text, so {"a": 1} arrives as {"a":1}. A
        // missing or null value leaves Json empty.
        if (doc.HasMember("value") && !doc["value"].IsNull()) {
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
            doc["value"].Accept(w);
            change.Json.assign(buffer.GetString(), buffer.GetSize());
        }
        Deliver(it->second, change);
    }

    // Keeps one event stream open while there are subscriptions; reopens it (and adds every
    // subscription again) when it drops.
    void StreamLoop() {
        while (true) {
            std::string token;
            {
                std::unique_lock lock(_mutex);
                // Sleeps without a connection while nobody is subscribed.
                _wake.wait(lock, [&] { return _stopping || !_handlers.empty(); });
                if (_stopping) return;
                // The stream is opened with the token of the lowest id. Other subscriptions still
                // send their own token when they are added to it.
                token = _handlers.begin()->second->Token;
            }
            auto client = MakeClient();
            // Replaces the ordinary read timeout, as a stream may be quiet between changes. After
            // 60 seconds without data the Get fails and the loop opens a new stream.
            client->set_read_timeout(std::chrono::seconds(60));
            {
                std::lock_guard lock(_streamMutex);
                _streamClient = client.get();
            }
            // These last for one stream only: the server's numbers are looked up within the stream
            // that gave them.
            std::string buffer, stream;
            std::map<SubscriptionId, std::shared_ptr<Subscription>> byRemote;
            std::mutex byRemoteMutex;
            bool open = true;  // under _mutex
            // Adds every subscription not yet on this stream, also those made while it is open.
            auto addAll = [&] {
                // A second connection is needed because the first is occupied by the open Get.
                auto adder = MakeClient();
                while (true) {
                    std::vector<std::shared_ptr<Subscription>> subs;
                    {
                        std::unique_lock lock(_mutex);
                        const auto pending = [&] {
                            return std::any_of(_handlers.begin(), _handlers.end(),
                                               [&](const auto& h) { return h.second->Stream != stream; });
                        };
                        // Woken by Subscribe, by the end of the stream and by the destructor.
                        _wake.wait(lock, [&] { return _stopping || !open || pending(); });
                        if (_stopping || !open) return;
                        for (auto& [id, sub] : _handlers)
                            if (sub->Stream != stream) {
                                // Marked before the request is sent, so the next round does not
                                // pick the same subscription again. The requests then go out
                                // without _mutex, which would otherwise block Subscribe and
                                // Unsubscribe for a whole network round trip.
                                sub->Stream = stream;
                                subs.push_back(sub);
                            }
                    }
                    for (auto& sub : subs) {
                        CloudRequest r;
                        r.Method = "POST";
                        r.Path = "/v1/events/" + stream + "/subscribe";
                        r.SessionToken = sub->Token;
                        r.Json = "{\"path\":" + JsonString(sub->Path) + "}";
                        // Its first events may come before this answer: they wait for this lock.
                        std::lock_guard lock(byRemoteMutex);
                        const CloudReply reply = Send(*adder, r);
                        rapidjson::Document doc;
                        // An empty or broken body leaves the document null, so the IsObject test
                        // below fails.
                        doc.Parse(reply.Json.data(), reply.Json.size());
                        if (reply.Ok() && doc.IsObject() && doc.HasMember("subscription") && doc["subscription"].IsUint64()) {
                            // Atomic because Unsubscribe reads it without byRemoteMutex.
                            sub->Remote = doc["subscription"].GetUint64();
                            byRemote[sub->Remote] = sub;
                        } else if (reply.Status != 0) {
                            // The server answered but gave no number, so the handler gets Ended
                            // with the answer's JSON. With status 0 nothing is delivered and the
                            // subscription stays in _handlers for the next stream.
                            Deliver(sub, {CloudChange::Kind::Ended, sub->Path, reply.Json});
                        }
                    }
                }
            };
            // Declared outside the callback so that it can be joined after the Get has returned.
            std::thread adderThread;
            httplib::Headers headers{{"Authorization", "Bearer " + token}, {"Accept", "text/event-stream"}};
            auto result = client->Get("/v1/events", headers, [&](const char* data, size_t size) {
                // Chunks do not follow event borders. After "event: change\nda" no blank line is
                // found and the text waits; "ta: {}\n\n" then completes one event with the name
                // "change" and the payload "{}".
                buffer.append(data, size);
                std::size_t end;
                while ((end = buffer.find("\n\n")) != std::string::npos) {
                    const std::string event = buffer.substr(0, end);
                    buffer.erase(0, end + 2);
                    std::string name, payload;
                    std::size_t start = 0;
                    while (start < event.size()) {
                        std::size_t nl = event.find('\n', start);
                        // The last line has no newline, as the separator was cut off with the
                        // event.
                        if (nl == std::string::npos) nl = event.size();
                        const std::string line = event.substr(start, nl - start);
                        // The offsets 7 and 6 are the lengths of the two prefixes. Lines with
                        // neither prefix are skipped.
                        if (line.rfind("event: ", 0) == 0) name = line.substr(7);
                        else if (line.rfind("data: ", 0) == 0) payload += line.substr(6);
                        start = nl + 1;
                    }
                    if (name == "ready") {
                        rapidjson::Document doc;
                        doc.Parse(payload.data(), payload.size());
                        if (doc.IsObject() && doc.HasMember("stream") && doc["stream"].IsString()) {
                            // The subscribe path needs this name, so nothing can be added before
                            // "ready". It is written before the helper starts, which lets addAll
                            // read it without a lock.
                            stream = doc["stream"].GetString();
                            adderThread = std::thread(addAll);
                        }
                    } else if (name == "change") {
                        // Waits while addAll is registering a subscription, so that its number is
                        // in byRemote before the event is looked up.
                        std::lock_guard lock(byRemoteMutex);
                        HandleEvent(payload, byRemote);
                    }
                }
                std::lock_guard lock(_mutex);
                // Returning false makes the library abandon the Get.
                return !_stopping;
            });
            {
                std::lock_guard lock(_mutex);
                // Changed under _mutex so that addAll cannot check it, miss the change and then
                // sleep through the notification.
                open = false;
            }
            _wake.notify_all();
            // The helper uses this round's locals by reference, so it must be finished before they
            // are destroyed or Stream is reset.
            if (adderThread.joinable()) adderThread.join();
            {
                std::lock_guard lock(_streamMutex);
                _streamClient = nullptr;
            }
            {
                std::lock_guard lock(_mutex);
                if (_stopping) return;
                // An empty Stream differs from the next stream's name, so addAll will add each
                // subscription again. Until then Unsubscribe has nothing to send.
                for (auto& [id, sub] : _handlers) sub->Stream.clear();
            }
            // Only a real answer with another status counts as a refusal. A failed connection, or
            // a 200 stream that ended, goes to the pause below and is tried again.
            if (result && result->status != 200) {
                // The session cannot open a stream: end what it watches rather than retry for ever.
                std::vector<std::shared_ptr<Subscription>> ending;
                {
                    std::lock_guard lock(_mutex);
                    // Removes just the subscriptions with the refused token. With tokens A and B
                    // waiting and A refused, the next round can open the stream with B.
                    for (auto it = _handlers.begin(); it != _handlers.end();)
                        if (it->second->Token == token) {
                            ending.push_back(it->second);
                            it = _handlers.erase(it);
                        } else {
                            ++it;
                        }
                }
                // Called without _mutex, because a handler may subscribe again from here.
                for (auto& s : ending) Deliver(s, {CloudChange::Kind::Ended, s->Path, result->body});
                continue;
            }
            std::unique_lock lock(_mutex);
            // Pauses a second before reconnecting. Notifications from Subscribe do not shorten it,
            // since the predicate looks only at _stopping.
            _wake.wait_for(lock, std::chrono::seconds(1), [&] { return _stopping; });
        }
    }

    HttpCloudChannelOptions _options;
    std::mutex _mutex;
    std::condition_variable _wake;
    JobQueue<Job> _jobs;
    bool _stopping = false;
    std::vector<std::thread> _workers;
    std::map<SubscriptionId, std::shared_ptr<Subscription>> _handlers;
    // Starts at 1, so 0 is not the first id. Atomic because Subscribe increments it before taking
    // _mutex.
    std::atomic<SubscriptionId> _nextId{1};
    std::thread _streamThread;
    std::mutex _streamMutex;
    // Does not own the client, which belongs to the current round of StreamLoop. It is null
    // between rounds and guarded by _streamMutex.
    httplib::Client* _streamClient = nullptr;
};

}  // namespace

// Callers see only the CloudChannel interface. The constructor's std::invalid_argument passes
// through to them.
std::unique_ptr<CloudChannel> MakeHttpCloudChannel(const HttpCloudChannelOptions& options) {
    return std::make_unique<HttpCloudChannel>(options);
}

}  // namespace Kelvo3D::Platform
