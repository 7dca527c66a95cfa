#pragma once

// One worker thread that runs jobs one at a time in the order they were
// queued. The capture controller does all device work on one, so the GUI
// thread never waits for a camera.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace ovenquill {

class SerialQueue {
public:
    explicit SerialQueue(std::string name);
    // Runs the jobs still queued, then ends the thread.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> job);
    // Blocks until every job queued before this call has run.
    void drain();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace ovenquill
