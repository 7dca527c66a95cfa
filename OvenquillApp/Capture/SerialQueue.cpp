/*
 * Runs queued jobs in order on one thread, which sleeps until a job or the stop flag arrives.
 */
#include "OvenquillApp/Capture/SerialQueue.h"

#include <future>

#include <pthread.h>

namespace ovenquill {

SerialQueue::SerialQueue(std::string name) {
    thread_ = std::thread([this] { run(); });
    // Linux refuses thread names over 15 characters, so the end is kept: "voiceover.session"
    // becomes "iceover.session".
    if (name.size() > 15) name = name.substr(name.size() - 15);
    pthread_setname_np(thread_.native_handle(), name.c_str());
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SerialQueue::async(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialQueue::drain() {
    std::promise<void> done;
    auto future = done.get_future();
    // Must not be called from a job, which would wait for itself.
    async([&done] { done.set_value(); });
    future.wait();
}

void SerialQueue::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs unlocked, so that a job can queue another.
        job();
    }
}

}  // namespace ovenquill
