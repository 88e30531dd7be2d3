/*
 * Runs an in-process CloudCore behind the CloudChannel interface. Calls become jobs in one queue;
 * worker threads take them, ask the core and run the completion. A subscription is registered with
 * the core on the caller's thread, then its first value is queued as a job of its own. The channel
 * keeps the ids of open subscriptions so that its destructor can end those the client left.
 */
#include "services/cloud/EmbeddedCloudChannel.h"

#include <mutex>
#include <thread>
#include <vector>

#include "platform/net/JobQueue.h"

namespace Kelvo3D::Cloud {
namespace {

using Platform::CloudChannel;
using Platform::CloudReply;
using Platform::CloudRequest;

class EmbeddedCloudChannel final : public CloudChannel {
public:
    EmbeddedCloudChannel(std::shared_ptr<CloudCore> core, int workers) : _core(std::move(core)) {
        // Started in the body, when the queue and the other members exist; a count of 0 or less
        // still gives one worker.
        for (int i = 0; i < std::max(1, workers); ++i) _workers.emplace_back([this] { Work(); });
    }
    ~EmbeddedCloudChannel() override {
        // The queue is stopped first so that the workers leave their loops and can be joined; only
        // then are the unrun jobs answered and the remaining subscriptions ended.
        auto left = _jobs.Stop();
        for (auto& w : _workers) w.join();
        for (auto& job : left)
            if (job.Done) job.Done(CloudReply::Failure(0, "cancelled", "The cloud channel was closed."));
        std::vector<SubscriptionId> ids;
        {
            std::lock_guard lock(_mutex);
            ids.swap(_subscriptions);
        }
        for (const auto id : ids) _core->Unsubscribe(id);
    }

    void Call(CloudRequest request, Completion done) override {
        request.ClientAddress = "local";
        Post({std::move(request), std::move(done), 0});
    }

    SubscriptionId Subscribe(std::string path, std::string sessionToken, ChangeHandler handler) override {
        // The core must know the id before a worker primes it. The first value may arrive before
        // this method returns.
        const auto id = _core->Subscribe(std::move(path), sessionToken, std::move(handler));
        {
            std::lock_guard lock(_mutex);
            _subscriptions.push_back(id);
        }
        Post({{}, {}, id});
        return id;
    }

    void Unsubscribe(SubscriptionId id) override {
        {
            std::lock_guard lock(_mutex);
            std::erase(_subscriptions, id);
        }
        _core->Unsubscribe(id);
    }

private:
    struct Job {
        CloudRequest Request;
        Completion Done;
        SubscriptionId Prime = 0;
    };

    void Post(Job job) {
        // A refused call is answered at once on the caller's thread; a refused prime job has no
        // completion and is dropped.
        if (!_jobs.Push(job) && job.Done) job.Done(CloudReply::Failure(0, "cancelled", "The cloud channel was closed."));
    }

    void Work() {
        Job job;
        while (_jobs.Pop(job)) {
            // 0 marks an ordinary call, so subscription ids have to be nonzero.
            if (job.Prime) {
                _core->Prime(job.Prime);
                continue;
            }
            // The health route is the HTTP face's own; answered here too, so a client checks an
            // embedded backend the way it checks kelvo-cloud.
            const bool health = job.Request.Method == "GET" && job.Request.Path == "/health";
            job.Done(health ? _core->Health() : _core->Handle(job.Request));
        }
    }

    std::shared_ptr<CloudCore> _core;
    std::mutex _mutex;
    std::vector<SubscriptionId> _subscriptions;
    Platform::JobQueue<Job> _jobs;
    std::vector<std::thread> _workers;
};

}  // namespace

std::unique_ptr<CloudChannel> MakeEmbeddedCloudChannel(std::shared_ptr<CloudCore> core, int workers) {
    return std::make_unique<EmbeddedCloudChannel>(std::move(core), workers);
}

}  // namespace Kelvo3D::Cloud
