#include "services/cloud/EmbeddedCloudChannel.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace Kelvo3D::Cloud {
namespace {

using Platform::CloudChannel;
using Platform::CloudReply;
using Platform::CloudRequest;

class EmbeddedCloudChannel final : public CloudChannel {
public:
    EmbeddedCloudChannel(std::shared_ptr<CloudCore> core, int workers) : _core(std::move(core)) {
        for (int i = 0; i < std::max(1, workers); ++i) _workers.emplace_back([this] { Work(); });
    }
    ~EmbeddedCloudChannel() override {
        std::deque<Job> left;
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
            left.swap(_jobs);
        }
        _wake.notify_all();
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
        {
            std::lock_guard lock(_mutex);
            if (!_stopping) {
                _jobs.push_back(std::move(job));
                job.Done = nullptr;
            }
        }
        if (job.Done) job.Done(CloudReply::Failure(0, "cancelled", "The cloud channel was closed."));
        _wake.notify_one();
    }

    void Work() {
        while (true) {
            Job job;
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [&] { return _stopping || !_jobs.empty(); });
                if (_stopping) return;
                job = std::move(_jobs.front());
                _jobs.pop_front();
            }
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
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    std::vector<SubscriptionId> _subscriptions;
    bool _stopping = false;
    std::vector<std::thread> _workers;
};

}  // namespace

std::unique_ptr<CloudChannel> MakeEmbeddedCloudChannel(std::shared_ptr<CloudCore> core, int workers) {
    return std::make_unique<EmbeddedCloudChannel>(std::move(core), workers);
}

}  // namespace Kelvo3D::Cloud
