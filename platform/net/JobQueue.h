#pragma once
// The queue between the callers of a channel and its worker threads: callers push from any
// thread, workers block in Pop until there is work or the queue is stopped. Stop hands back what
// was never taken, so that every job can still be answered (a channel answers "cancelled").

#include <condition_variable>
#include <deque>
#include <mutex>

namespace Kelvo3D::Platform {

template <typename Job>
class JobQueue {
public:
    // False (and the job left with the caller) once the queue is stopped.
    bool Push(Job& job) {
        {
            std::lock_guard lock(_mutex);
            if (_stopped) return false;
            _jobs.push_back(std::move(job));
        }
        _wake.notify_one();
        return true;
    }

    // Waits for the next job; false when the queue is stopped.
    bool Pop(Job& job) {
        std::unique_lock lock(_mutex);
        _wake.wait(lock, [&] { return _stopped || !_jobs.empty(); });
        if (_stopped) return false;
        job = std::move(_jobs.front());
        _jobs.pop_front();
        return true;
    }

    std::deque<Job> Stop() {
        std::deque<Job> left;
        {
            std::lock_guard lock(_mutex);
            _stopped = true;
            left.swap(_jobs);
        }
        _wake.notify_all();
        return left;
    }

private:
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    bool _stopped = false;
};

}  // namespace Kelvo3D::Platform
