/*
 * Runs keyed media work on worker threads and hands the results to callbacks on the service's own
 * thread. A request either joins the entry already waiting for its key or makes a run and queues
 * it; a worker picks a run, executes it and posts the outcome to finished(), which caches and
 * delivers it. The maps of entries and tickets belong to the service's thread and take no lock,
 * while the queue, the running counts and the export flag are shared with the workers under
 * mutex_. Withdrawing a request removes its map entries first, so a late result finds nobody to go
 * to.
 */
#include "OvenquillApp/Model/MediaTaskService.h"

#include "OvenquillCore/Cancellation.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

namespace ovenquill {

// --- Cache -------------------------------------------------------------------

const std::any* MediaResultCache::find(const QString& key) {
    auto found = entries_.find(key);
    if (found == entries_.end()) return nullptr;
    // Splicing relinks the list node without copying it, so the position kept in the entry stays
    // valid.
    recency_.splice(recency_.begin(), recency_, found->second.position);
    return &found->second.value;
}

void MediaResultCache::store(const QString& key, std::any value, std::size_t bytes) {
    // An earlier value for the key is taken out with its size first, so that bytes_ stays the sum
    // of the kept entries.
    if (auto found = entries_.find(key); found != entries_.end()) {
        bytes_ -= found->second.bytes;
        recency_.erase(found->second.position);
        entries_.erase(found);
    }
    recency_.push_front(key);
    entries_.emplace(key, Entry{std::move(value), bytes, recency_.begin()});
    bytes_ += bytes;
    // The least recently used go first; the one just stored stays, however large.
    while (bytes_ > budget_ && recency_.size() > 1) {
        // With a budget of 100 and entries of 60 (oldest) and 30, storing 50 makes 140; dropping
        // the 60 leaves 80 and the loop ends. Storing 150 instead empties the rest and stays over
        // budget.
        auto victim = entries_.find(recency_.back());
        bytes_ -= victim->second.bytes;
        recency_.pop_back();
        entries_.erase(victim);
    }
}

void MediaResultCache::clear() {
    entries_.clear();
    recency_.clear();
    bytes_ = 0;
}

// --- Ticket ------------------------------------------------------------------

MediaTicket::MediaTicket(MediaTicket&& other) noexcept
    : service_(std::move(other.service_)), id_(std::exchange(other.id_, 0)) {
    other.service_.clear();
}

MediaTicket& MediaTicket::operator=(MediaTicket&& other) noexcept {
    if (this != &other) {
        // The old request is withdrawn after the new one was made. When both ask for the same key,
        // the new ticket has already joined the run, so the run goes on.
        reset();
        service_ = std::move(other.service_);
        other.service_.clear();
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void MediaTicket::reset() {
    // The QPointer is null once the service is gone, so a ticket may outlive it.
    if (id_ != 0 && service_) service_->withdraw(id_);
    service_.clear();
    id_ = 0;
}

// The id stays set after delivery; it is finished() taking the ticket out of the service's map
// that turns this false.
bool MediaTicket::isPending() const { return id_ != 0 && service_ && service_->isWaiting(id_); }

// --- Service -----------------------------------------------------------------

int MediaTaskService::defaultInteractiveThreads() {
    // hardware_concurrency() may return 0 when the count is unknown, which the clamp turns into 1.
    // Six cores give 3 threads, sixteen give 4.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores / 2, 1, 4);
}

MediaTaskService::MediaTaskService(QObject* parent) : MediaTaskService(Budget{}, parent) {}

MediaTaskService::MediaTaskService(Budget budget, QObject* parent)
    : QObject(parent), budget_(budget), cache_(budget.cacheBytes) {
    // A lane with a limit of 0 would never have its runs picked, and waitForIdle() would not end.
    budget_.interactiveThreads = std::max(1, budget_.interactiveThreads);
    budget_.previewThreads = std::max(1, budget_.previewThreads);
    const int threads = budget_.interactiveThreads + budget_.previewThreads;
    workers_.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i) {
        // Workers are not tied to a lane; nextRunnable() keeps the lane limits. They may start
        // before this loop ends, so budget_ must be final by now.
        workers_.emplace_back([this](std::stop_token stop) { work(stop); });
    }
}

MediaTaskService::~MediaTaskService() {
    // Helpers made on the service (they hold tickets) go first.
    const QList<QObject*> helpers = findChildren<QObject*>(Qt::FindDirectChildrenOnly);
    // Their tickets withdraw while the maps still exist; QObject's own destructor would delete the
    // children after these members are gone.
    qDeleteAll(helpers);
    {
        // The stoppable wait in work() still reports true after a stop while something is
        // runnable, so a worker leaves its loop only once the queue offers it nothing.
        std::lock_guard lock(mutex_);
        queue_.clear();
    }
    for (auto& [key, entry] : entries_) entry.run->stop.request_stop();
    entries_.clear();
    tickets_.clear();
    // This token ends a worker's wait; the one stopped above belongs to the run and is what the
    // work itself sees.
    for (std::jthread& worker : workers_) worker.request_stop();
    wake_.notify_all();
    // Joins: work in flight sees its stop token; what it returns is dropped
    // with the queued calls to this object.
    workers_.clear();
}

std::uint64_t MediaTaskService::enqueue(const MediaRequest& request, Erased work, Deliver deliver,
                                        std::function<std::size_t(const std::any&)> bytes) {
    // Ids start at 1, since 0 marks an empty ticket.
    const std::uint64_t ticket = ++nextTicket_;
    tickets_[ticket] = request.key;
    // A joining request adds its callback and nothing else: the lane, priority, cache setting,
    // work and sizing of the first request stand.
    if (auto found = entries_.find(request.key); found != entries_.end()) {
        // Already on its way: this request waits for the same run.
        found->second.waiting.emplace_back(ticket, std::move(deliver));
        return ticket;
    }
    auto run = std::make_shared<Run>();
    run->id = ++nextRun_;
    run->key = request.key;
    run->lane = request.lane;
    run->priority = request.priority;
    // Two plain requests numbered 1 and 2 get orders -1 and -2; two newestFirst ones numbered 3
    // and 4 keep 3 and 4. At equal priority they run 4, 3, 1, 2.
    ++nextOrder_;
    // Larger runs first: older first, or newer first for newestFirst requests.
    run->order = request.newestFirst ? nextOrder_ : -nextOrder_;
    run->work = std::move(work);
    Entry entry;
    entry.run = run;
    entry.waiting.emplace_back(ticket, std::move(deliver));
    entry.bytes = std::move(bytes);
    entry.cache = request.cache;
    entry.openProject = request.openProject;
    entries_.emplace(request.key, std::move(entry));
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(run));
    }
    wake_.notify_all();
    return ticket;
}

void MediaTaskService::withdraw(std::uint64_t ticket) {
    auto found = tickets_.find(ticket);
    if (found == tickets_.end()) return;
    // Copied, because erasing the ticket destroys the string it refers to.
    const QString key = found->second;
    tickets_.erase(found);
    auto entry = entries_.find(key);
    if (entry == entries_.end()) return;
    auto& waiting = entry->second.waiting;
    waiting.erase(std::remove_if(waiting.begin(), waiting.end(), [&](const auto& w) { return w.first == ticket; }),
                  waiting.end());
    if (!waiting.empty()) return;
    // Nobody waits for this run any more.
    stopRun(entry->second.run);
    entries_.erase(entry);
}

void MediaTaskService::stopRun(const std::shared_ptr<Run>& run) {
    {
        std::lock_guard lock(mutex_);
        // Does nothing when a worker has already taken the run; the stop request below covers that
        // case.
        queue_.remove(run);
    }
    run->stop.request_stop();
}

void MediaTaskService::openProjectChanged() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!it->second.openProject) {
            ++it;
            continue;
        }
        // These tickets stop being pending and their callbacks are never called.
        for (const auto& waiting : it->second.waiting) tickets_.erase(waiting.first);
        stopRun(it->second.run);
        it = entries_.erase(it);
    }
}

void MediaTaskService::setExportRunning(bool running) {
    {
        std::lock_guard lock(mutex_);
        exportRunning_ = running;
    }
    // When an export ends, waiting workers must look again, as more of them may now run. When one
    // starts, runs already working are left to finish.
    wake_.notify_all();
}

bool MediaTaskService::isExportRunning() const {
    std::lock_guard lock(mutex_);
    return exportRunning_;
}

std::size_t MediaTaskService::runCount() const {
    std::lock_guard lock(mutex_);
    return runs_;
}

int MediaTaskService::runningCount() const {
    std::lock_guard lock(mutex_);
    return running_[0] + running_[1];
}

int MediaTaskService::peakRunningCount() const {
    std::lock_guard lock(mutex_);
    return peakRunning_;
}

std::list<std::shared_ptr<MediaTaskService::Run>>::iterator MediaTaskService::nextRunnable() {
    const int running = running_[0] + running_[1];
    // During an export a run is offered only when no other is working, whatever its lane.
    if (exportRunning_ && running >= 1) return queue_.end();
    auto best = queue_.end();
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        const Run& run = **it;
        const int lane = run.lane == MediaLane::preview ? 1 : 0;
        const int limit = lane == 1 ? budget_.previewThreads : budget_.interactiveThreads;
        // A full lane is passed over, not waited for: with interactive at its limit, a preview run
        // is taken even if a queued thumbnail has a higher priority.
        if (running_[lane] >= limit) continue;
        if (best == queue_.end() || std::pair(run.priority, run.order) > std::pair((*best)->priority, (*best)->order)) {
            best = it;
        }
    }
    return best;
}

void MediaTaskService::work(std::stop_token stop) {
    while (true) {
        std::shared_ptr<Run> run;
        int lane = 0;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [this] { return nextRunnable() != queue_.end(); })) return;
            // The lock has been held since the predicate succeeded, so this finds a run again.
            auto next = nextRunnable();
            run = std::move(*next);
            queue_.erase(next);
            lane = run->lane == MediaLane::preview ? 1 : 0;
            // Counted under the same lock that took it off the queue, so waitForIdle() cannot see
            // the run as neither queued nor running.
            ++running_[lane];
            ++runs_;
            peakRunning_ = std::max(peakRunning_, running_[0] + running_[1]);
        }
        // Stays empty for a run that was stopped or threw.
        std::optional<std::any> value;
        if (!run->stop.stop_requested()) {
            try {
                value = run->work(run->stop.get_token());
            } catch (const CancellationError&) {
            } catch (const std::exception& error) {
                qWarning("Media work for %s failed: %s", qPrintable(run->key.left(200)), error.what());
            } catch (...) {
                qWarning("Media work for %s failed.", qPrintable(run->key.left(200)));
            }
        }
        if (run->stop.stop_requested()) value.reset();
        run->work = nullptr;  // its inputs go with the worker's turn
        // The result is posted before the slot is given back, so that no run
        // another worker starts in that slot can hand its result over first.
        QMetaObject::invokeMethod(
            this,
            [this, id = run->id, key = run->key, value = std::move(value)]() mutable {
                finished(id, key, std::move(value));
            },
            Qt::QueuedConnection);
        {
            std::lock_guard lock(mutex_);
            --running_[lane];
        }
        wake_.notify_all();
    }
}

void MediaTaskService::finished(std::uint64_t runId, const QString& key, std::optional<std::any> value) {
    // If run 5 was withdrawn and the key asked for again as run 6, the late result of run 5 finds
    // id 6 here and is dropped.
    auto found = entries_.find(key);
    // A run that was withdrawn, or replaced by a newer run of the same key.
    if (found == entries_.end() || found->second.run->id != runId) return;
    // Taken out of the map before any callback runs, because a callback may ask for the same key
    // again and change entries_.
    Entry entry = std::move(found->second);
    entries_.erase(found);
    for (const auto& waiting : entry.waiting) tickets_.erase(waiting.first);
    if (!value) return;
    // Stored before delivery, so a callback can already find it in the cache. Without a sizing
    // function it counts as 0 bytes.
    if (entry.cache) cache_.store(key, *value, entry.bytes ? entry.bytes(*value) : 0);
    for (const auto& waiting : entry.waiting) waiting.second(*value);
}

void MediaTaskService::waitForIdle() {
    // A withdrawn run has no entry but may still occupy a worker, so an empty entries_ is not
    // enough. Call this on the service's thread, which must process the posted results.
    auto busy = [this] {
        std::lock_guard lock(mutex_);
        return !queue_.empty() || running_[0] + running_[1] > 0;
    };
    while (!entries_.empty() || busy()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Results of the last runs are handed over through queued calls.
    QCoreApplication::processEvents();
}

}  // namespace ovenquill
