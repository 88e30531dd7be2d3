/*
 * Serves a CloudCore over HTTP: an API request becomes a CloudRequest, goes through Handle and
 * returns as a status and a body. A change stream is one long server-sent-events response that
 * drains a Stream's queue; handlers registered with the core fill that queue, and separate
 * subscribe and unsubscribe requests name the stream by its id. The mail pages build core requests
 * from link or form parameters. The constructor binds the port and registers the routes, Run then
 * serves until Stop, and WaitForRequests belongs after Stop. Where two locks are held together,
 * StreamsMutex is taken before a stream's own Mutex.
 */
#include "services/cloud/CloudHttpServer.h"

#include <httplib.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/host/Log.h"
#include "services/cloud/CloudJson.h"
#include "services/cloud/CloudSecrets.h"

namespace Kelvo3D::Cloud {
namespace {

using Platform::CloudChange;
using Platform::CloudReply;
using Platform::CloudRequest;

std::string BearerOf(const httplib::Request& req) {
    // A missing header reads as an empty string, so no header and another scheme both give an
    // empty token. The prefix match is case-sensitive, and 7 is the length of "Bearer " with its
    // space.
    const std::string value = req.get_header_value("Authorization");
    return value.rfind("Bearer ", 0) == 0 ? value.substr(7) : std::string();
}

void Answer(httplib::Response& res, const CloudReply& reply) {
    // A reply whose status was never set goes out as 500, since 0 is no HTTP status.
    res.status = reply.Status == 0 ? 500 : reply.Status;
    // JSON wins when a reply carries both; a reply with neither is sent as an empty octet stream.
    if (!reply.Json.empty()) res.set_content(reply.Json, "application/json");
    else res.set_content(reply.Bytes, "application/octet-stream");
}

// Escapes text for element content and for double-quoted attributes. Single quotes pass unchanged,
// so the result must not be put in a single-quoted attribute.
std::string Html(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// A JSON object of string fields, for the pages that turn a form or a link into a core request.
std::string StringsObject(std::initializer_list<std::pair<const char*, std::string>> fields) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    for (const auto& [key, value] : fields) {
        w.Key(key);
        // The explicit size keeps a value whole even if it holds a NUL byte; the writer does the
        // quoting and escaping.
        w.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
    }
    w.EndObject();
    return {buffer.GetString(), buffer.GetSize()};
}

// One open change stream: events queued by the core's handlers, written by the stream's thread.
struct Stream {
    // Guards Events, Subscriptions and Closed, which the core's handlers, the subscribe requests
    // and the stream's own thread share.
    std::mutex Mutex;
    std::condition_variable Wake;
    // Complete event texts, each ending in the blank line that closes a server-sent event, so they
    // can be joined and written in one go.
    std::deque<std::string> Events;
    // The core subscriptions to end with this stream. Once Closed is set nothing may be added,
    // because CloseStream has already taken the set.
    std::set<Platform::CloudChannel::SubscriptionId> Subscriptions;
    std::string Token;
    bool Closed = false;
};

const char* KindName(CloudChange::Kind kind) {
    switch (kind) {
        case CloudChange::Kind::Value: return "value";
        case CloudChange::Kind::Deleted: return "deleted";
        case CloudChange::Kind::Message: return "message";
        case CloudChange::Kind::Ended: return "ended";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn when a new kind is not handled.
    return "value";
}

}  // namespace

// The server's state and its route handlers. The handlers run on pool threads at the same time, so
// whatever they change needs a lock or an atomic.
struct CloudHttpServer::Impl {
    std::shared_ptr<CloudCore> Core;
    CloudHttpOptions Options;
    std::unique_ptr<httplib::Server> Server;
    int BoundPort = 0;
    // Set by Stop and never cleared, so a stopped server cannot be run again.
    std::atomic<bool> Stopping{false};
    // Inside Run: the library's stop reaches only an accept loop that has begun.
    std::atomic<bool> InRun{false};
    // Requests being answered now; idle keep-alive connections are not counted.
    std::mutex ActiveMutex;
    std::condition_variable ActiveDone;
    int Active = 0;
    std::mutex StreamsMutex;
    // Open streams by id. The map shares ownership with the content provider and the change
    // handlers, so erasing an entry does not destroy a stream still in use.
    std::map<std::string, std::shared_ptr<Stream>> Streams;

    // Sorts the body by its content type: multipart fills Json and Bytes from the parts "json" and
    // "bytes", JSON goes to Json, and the rest goes to Bytes. A multipart part that is absent
    // leaves its field empty.
    CloudRequest From(const httplib::Request& req, std::string path) {
        CloudRequest r;
        r.Method = req.method;
        r.Path = std::move(path);
        r.SessionToken = BearerOf(req);
        r.ClientAddress = req.remote_addr;
        if (req.is_multipart_form_data()) {
            r.Json = req.get_file_value("json").content;
            r.Bytes = req.get_file_value("bytes").content;
        } else if (req.get_header_value("Content-Type").rfind("application/json", 0) == 0) {
            // Only the start of the type is compared, so "application/json; charset=utf-8" also
            // lands here.
            r.Json = req.body;
        } else {
            r.Bytes = req.body;
        }
        return r;
    }

    void HealthCheck(const httplib::Request&, httplib::Response& res) { Answer(res, Core->Health()); }

    void Serve(const httplib::Request& req, httplib::Response& res) {
        Answer(res, Core->Handle(From(req, req.path)));
    }

    // Checks the session by asking the core for the current user, then hands the library a
    // provider that it calls again and again until it returns false. The handler itself returns at
    // once; the connection's pool thread stays busy with the provider for as long as the stream is
    // open.
    void OpenStream(const httplib::Request& req, httplib::Response& res) {
        const std::string token = BearerOf(req);
        CloudRequest probe;
        probe.Method = "GET";
        probe.Path = "/v1/auth/user";
        probe.SessionToken = token;
        probe.ClientAddress = req.remote_addr;
        const CloudReply user = Core->Handle(probe);
        // A refusal is passed on as an ordinary reply, before a stream exists that would need
        // closing.
        if (!user.Ok()) return Answer(res, user);
        auto stream = std::make_shared<Stream>();
        stream->Token = token;
        // Sixteen bytes give the 32 hex digits that the subscribe and unsubscribe routes match.
        const std::string id = RandomHex(16);
        // Queued before the stream is in the map, so no change can come ahead of it and no lock is
        // needed yet. The client learns here which id to use when subscribing.
        stream->Events.push_back("event: ready\ndata: {\"stream\":\"" + id + "\"}\n\n");
        {
            std::lock_guard lock(StreamsMutex);
            Streams[id] = stream;
        }
        res.set_header("Cache-Control", "no-store");
        res.set_chunked_content_provider(
            "text/event-stream",
            [this, stream](size_t, httplib::DataSink& sink) {
                std::unique_lock lock(stream->Mutex);
                // Wakes for an event, for closing or for a stop; otherwise the wait runs out after
                // HeartbeatSeconds with the queue still empty.
                stream->Wake.wait_for(lock, std::chrono::seconds(Options.HeartbeatSeconds),
                                      [&] { return !stream->Events.empty() || stream->Closed || Stopping; });
                if (stream->Closed || Stopping) return false;
                if (stream->Events.empty()) {
                    lock.unlock();
                    // A line starting with a colon is a comment that event-stream clients ignore.
                    // It keeps a quiet connection in use, and a failed write ends the stream when
                    // the client has gone. The 14 is the length of the text: 12 characters and two
                    // line feeds.
                    return sink.write(": keep-alive\n\n", 14);
                }
                std::string out;
                while (!stream->Events.empty()) {
                    out += stream->Events.front();
                    stream->Events.pop_front();
                }
                // The write may block on a slow client; holding the lock meanwhile would block the
                // core's change handlers, which run on the thread that committed the change.
                lock.unlock();
                return sink.write(out.data(), out.size());
            },
            [this, id, stream](bool) { CloseStream(id, stream); });
    }

    void CloseStream(const std::string& id, const std::shared_ptr<Stream>& stream) {
        std::set<Platform::CloudChannel::SubscriptionId> subscriptions;
        {
            std::lock_guard lock(stream->Mutex);
            // Closed is set and the set taken under one lock. A concurrent Subscribe therefore
            // either inserted its id in time to be taken here, or sees Closed and ends its
            // subscription itself.
            stream->Closed = true;
            subscriptions.swap(stream->Subscriptions);
        }
        // Done without the stream's lock: Unsubscribe promises that no handler call runs after it
        // returns, so it may wait for one that is itself waiting for that lock.
        for (const auto s : subscriptions) Core->Unsubscribe(s);
        std::lock_guard lock(StreamsMutex);
        Streams.erase(id);
    }

    std::shared_ptr<Stream> StreamFor(const httplib::Request& req) {
        std::lock_guard lock(StreamsMutex);
        const auto it = Streams.find(req.matches[1]);
        // The id is known only to the stream's opener; each subscription still needs a session
        // of its own with the right to its path, so one stream can outlive a change of user.
        if (it == Streams.end()) return nullptr;
        return it->second;
    }

    // Registers with the core, records the number, ties the subscription to the stream, and only
    // then calls Prime. Nothing is delivered before Prime, so the first event already carries the
    // right number and a closing stream already knows the subscription.
    void Subscribe(const httplib::Request& req, httplib::Response& res) {
        auto stream = StreamFor(req);
        if (!stream) return Answer(res, CloudReply::Failure(404, "not-found", "There is no such change stream."));
        std::string why;
        auto body = ParseJsonObject(req.body, Core->Settings().MaxJsonBytes, Core->Settings().MaxJsonDepth, why);
        auto path = body ? StringField(*body, "path", 1024) : std::nullopt;
        if (!path) return Answer(res, CloudReply::Failure(400, "bad-request", "The body needs a \"path\"."));
        // The handler has to exist before the core returns the id it must report, so both share
        // this cell, which is filled in right after the call.
        auto number = std::make_shared<std::atomic<Platform::CloudChannel::SubscriptionId>>(0);
        const auto id = Core->Subscribe(*path, BearerOf(req), [stream, number](const CloudChange& change) {
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
            w.StartObject();
            w.Key("subscription");
            w.Uint64(number->load());
            w.Key("kind");
            w.String(KindName(change.What));
            w.Key("path");
            w.String(change.Path.c_str(), static_cast<rapidjson::SizeType>(change.Path.size()));
            w.Key("value");
            if (change.Json.empty()) w.Null();
            else w.RawValue(change.Json.c_str(), change.Json.size(), rapidjson::kObjectType);
            w.EndObject();
            std::lock_guard lock(stream->Mutex);
            stream->Events.push_back("event: change\ndata: " + std::string(buffer.GetString(), buffer.GetSize()) + "\n\n");
            stream->Wake.notify_all();
        });
        number->store(id);
        {
            std::lock_guard lock(stream->Mutex);
            if (stream->Closed) {
                Core->Unsubscribe(id);
                return Answer(res, CloudReply::Failure(404, "not-found", "The change stream has closed."));
            }
            stream->Subscriptions.insert(id);
        }
        // Prepared before Prime, but sent only after this handler returns, so the first change may
        // reach the client on the stream before this reply does.
        res.set_content("{\"subscription\":" + std::to_string(id) + "}", "application/json");
        Core->Prime(id);
    }

    void Unsubscribe(const httplib::Request& req, httplib::Response& res) {
        auto stream = StreamFor(req);
        if (!stream) return Answer(res, CloudReply::Failure(404, "not-found", "There is no such change stream."));
        std::string why;
        auto body = ParseJsonObject(req.body, 4096, 4, why);
        // The default iterator is only a placeholder for a body that failed to parse; the test
        // below checks the body first and never looks at it then.
        const auto it = body ? body->FindMember("subscription") : rapidjson::Value::ConstMemberIterator();
        if (!body || !(it != body->MemberEnd()) || !it->value.IsUint64())
            return Answer(res, CloudReply::Failure(400, "bad-request", "The body needs a \"subscription\"."));
        bool mine = false;
        {
            std::lock_guard lock(stream->Mutex);
            // Only ids held by this stream are ended. An unknown or already removed id leaves the
            // core untouched and still gets the empty object, so repeating a request is harmless.
            mine = stream->Subscriptions.erase(it->value.GetUint64()) > 0;
        }
        if (mine) Core->Unsubscribe(it->value.GetUint64());
        res.set_content("{}", "application/json");
    }

    // A mail link can only be opened with GET, while the core takes the confirmation as a POST
    // with JSON, so the token is moved from the query into a body. No session is sent; the token
    // stands for the user.
    void VerifyPage(const httplib::Request& req, httplib::Response& res) {
        CloudRequest r;
        r.Method = "POST";
        r.Path = "/v1/auth/verify-email/confirm";
        r.ClientAddress = req.remote_addr;
        r.Json = StringsObject({{"token", req.get_param_value("token")}});
        const CloudReply reply = Core->Handle(r);
        res.status = reply.Ok() ? 200 : reply.Status;
        res.set_content(reply.Ok() ? "Your e-mail address has been verified." : reply.ErrorMessage(), "text/plain; charset=utf-8");
    }

    // Only shows the form; the token travels on in a hidden field and is not checked until
    // ResetSubmit hands it to the core. The page holds that token, hence no-store.
    void ResetPage(const httplib::Request& req, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_content("<!doctype html><meta charset=utf-8><title>New password</title>"
                        "<form method=post action=/v1/auth/reset><input type=hidden name=token value=\"" +
                            Html(req.get_param_value("token")) +
                            "\"><label>New password <input type=password name=password minlength=6></label>"
                            "<button>Save</button></form>",
                        "text/html; charset=utf-8");
    }

    void ResetSubmit(const httplib::Request& req, httplib::Response& res) {
        CloudRequest r;
        r.Method = "POST";
        r.Path = "/v1/auth/password-reset/confirm";
        r.ClientAddress = req.remote_addr;
        r.Json = StringsObject({{"token", req.get_param_value("token")}, {"password", req.get_param_value("password")}});
        const CloudReply reply = Core->Handle(r);
        res.status = reply.Ok() ? 200 : reply.Status;
        res.set_content(reply.Ok() ? "Your new password has been saved." : reply.ErrorMessage(), "text/plain; charset=utf-8");
    }
};

CloudHttpServer::CloudHttpServer(std::shared_ptr<CloudCore> core, CloudHttpOptions options)
    : _impl(std::make_unique<Impl>()) {
    auto& impl = *_impl;
    impl.Core = std::move(core);
    impl.Options = std::move(options);
    // One of the two files is enough to choose TLS, so a half-given pair ends in the exception
    // below instead of plain HTTP.
    if (!impl.Options.CertFile.empty() || !impl.Options.KeyFile.empty()) {
        auto tls = std::make_unique<httplib::SSLServer>(impl.Options.CertFile.c_str(), impl.Options.KeyFile.c_str());
        if (!tls->is_valid())
            throw std::runtime_error("kelvo-cloud: the certificate " + impl.Options.CertFile + " or key " +
                                     impl.Options.KeyFile + " cannot be loaded");
        impl.Server = std::move(tls);
    } else {
        impl.Server = std::make_unique<httplib::Server>();
    }
    auto& s = *impl.Server;
    const int threads = impl.Options.Threads;
    // The library calls this factory when it starts listening and deletes the pool itself. The
    // count is captured by value because the constructor has returned by then.
    s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    s.set_keep_alive_timeout(impl.Options.KeepAliveSeconds);
    s.set_keep_alive_max_count(100000);
    s.set_read_timeout(15);
    s.set_write_timeout(15);
    // A whole file plus its JSON; anything longer is refused by the library before it is read.
    s.set_payload_max_length(static_cast<size_t>(impl.Core->Settings().MaxFileBytes) + (1u << 20));
    s.set_tcp_nodelay(true);

    // The routes keep this raw pointer. It stays valid because the Impl lives on the heap at a
    // fixed address and owns the server that owns the routes.
    Impl* p = _impl.get();
    // Every route is counted while it runs, so a stopping server knows when only idle
    // connections are left.
    const auto route = [p](void (Impl::*handler)(const httplib::Request&, httplib::Response&)) {
        return [p, handler](const httplib::Request& q, httplib::Response& r) {
            {
                std::lock_guard lock(p->ActiveMutex);
                ++p->Active;
            }
            // Counting down in a destructor keeps Active right even when a handler throws. For a
            // change stream only OpenStream is counted, as the provider runs after the handler has
            // returned; WaitForRequests does not wait for open streams.
            struct Done {
                Impl* Owner;
                ~Done() {
                    std::lock_guard lock(Owner->ActiveMutex);
                    if (--Owner->Active == 0) Owner->ActiveDone.notify_all();
                }
            } done{p};
            (p->*handler)(q, r);
        };
    };
    s.Get("/health", route(&Impl::HealthCheck));
    s.Get("/v1/auth/verify", route(&Impl::VerifyPage));
    s.Get("/v1/auth/reset", route(&Impl::ResetPage));
    s.Post("/v1/auth/reset", route(&Impl::ResetSubmit));
    if (!impl.Options.PagesOnly) {
        // The library takes the first pattern that matches in order of registration, so these and
        // the pages above must come before the catch-all /v1/ routes, which would otherwise
        // swallow them.
        s.Get("/v1/events", route(&Impl::OpenStream));
        s.Post(R"(/v1/events/([0-9a-f]{32})/subscribe)", route(&Impl::Subscribe));
        s.Post(R"(/v1/events/([0-9a-f]{32})/unsubscribe)", route(&Impl::Unsubscribe));
        s.Get("/v1/.*", route(&Impl::Serve));
        s.Put("/v1/.*", route(&Impl::Serve));
        s.Post("/v1/.*", route(&Impl::Serve));
        s.Delete("/v1/.*", route(&Impl::Serve));
    }

    // Port 0 lets the system choose and yields the chosen number; both ways give -1 on failure,
    // which the test below turns into an exception.
    impl.BoundPort = impl.Options.Port == 0 ? s.bind_to_any_port(impl.Options.Host)
                                            : (s.bind_to_port(impl.Options.Host, impl.Options.Port) ? impl.Options.Port : -1);
    if (impl.BoundPort <= 0)
        throw std::runtime_error("kelvo-cloud: cannot listen on " + impl.Options.Host + ":" + std::to_string(impl.Options.Port));
}

// Stop does not wait for Run to return, so the thread inside Run has to be joined before the
// server is destroyed.
CloudHttpServer::~CloudHttpServer() { Stop(); }

int CloudHttpServer::Port() const { return _impl->BoundPort; }

bool CloudHttpServer::Run() {
    // InRun is set before Stopping is read, while Stop sets Stopping before it reads InRun. At
    // least one side thus sees the other: either Run skips listening, or Stop waits for the loop.
    // A Run that finds Stopping set counts as served and returns true.
    _impl->InRun = true;
    const bool served = _impl->Stopping || _impl->Server->listen_after_bind();
    _impl->InRun = false;
    return served;
}

void CloudHttpServer::Stop() {
    _impl->Stopping = true;
    {
        std::lock_guard lock(_impl->StreamsMutex);
        for (auto& [id, stream] : _impl->Streams) {
            // Stopping is not written under this lock, so taking it matters: a stream thread that
            // has just found Stopping false is either already waiting, and gets the notification,
            // or still holds the lock.
            std::lock_guard streamLock(stream->Mutex);
            stream->Wake.notify_all();
        }
    }
    // A stop between Run's start and its accept loop would be lost, and the loop would wait for
    // a connection for ever: wait for the loop (a Run that sees Stopping first never starts it).
    while (_impl->InRun && !_impl->Server->is_running()) std::this_thread::yield();
    _impl->Server->stop();
}

bool CloudHttpServer::WaitForRequests(std::chrono::milliseconds limit) {
    std::unique_lock lock(_impl->ActiveMutex);
    // Returns at once when nothing is active, and false if the count is still above zero when the
    // limit runs out.
    return _impl->ActiveDone.wait_for(lock, limit, [&] { return _impl->Active == 0; });
}

}  // namespace Kelvo3D::Cloud
