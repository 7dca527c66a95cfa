#pragma once

// The media work the views ask for (take thumbnails, slide stills, waveforms,
// card pictures, drawn previews, the transition preview movie) runs here, on
// one small set of worker threads, never on a thread a view starts.
//
// - A request names what it asks for by a key (the file with its size and
//   modification time, the size asked for, a hash of the parameters). One
//   run serves every request for a key; a finished result is kept in one
//   cache bounded in bytes and served from it at once afterwards.
// - request() returns a move-only ticket. Results are handed to the ticket's
//   callback on the service's thread (the GUI thread), in the order the runs
//   end. Dropping or replacing the ticket withdraws the request: a run nobody
//   waits for any more is taken off the queue, or stopped through its
//   std::stop_token, and what it still returns is dropped. So a slower,
//   earlier result never lands on a view that asked again since.
// - Requests bound to the open project lose their result when the project
//   changes before the run ends.
// - Lanes: interactive (thumbnails, stills, waveforms, pictures) on a few
//   threads, preview renders on one. While an export runs, media work runs on
//   one thread at most, so that the export has the processor.
//
// The work itself must not touch the model or a widget: it gets its inputs by
// value and returns its result. A run that throws delivers nothing (a
// CancellationError is a stop; anything else is logged).

#include <QObject>
#include <QPointer>
#include <QString>

#include <any>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace ovenquill {

class MediaTaskService;

// The cache of finished results, bounded in bytes; the least recently used
// go first, never the one just stored. Used on one thread.
class MediaResultCache {
public:
    explicit MediaResultCache(std::size_t byteBudget) : budget_(byteBudget) {}

    // The value for `key`, marked as recently used; nothing when not kept.
    const std::any* find(const QString& key);
    bool contains(const QString& key) const { return entries_.count(key) > 0; }
    void store(const QString& key, std::any value, std::size_t bytes);
    void clear();

    std::size_t bytes() const { return bytes_; }
    std::size_t count() const { return entries_.size(); }
    std::size_t budget() const { return budget_; }

private:
    struct Entry {
        std::any value;
        std::size_t bytes = 0;
        std::list<QString>::iterator position;
    };
    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::list<QString> recency_;  // most recent first
    std::unordered_map<QString, Entry> entries_;
};

// A request in flight. Move-only; dropping it (or assigning another ticket)
// withdraws the request.
class MediaTicket {
public:
    MediaTicket() = default;
    MediaTicket(MediaTicket&& other) noexcept;
    MediaTicket& operator=(MediaTicket&& other) noexcept;
    MediaTicket(const MediaTicket&) = delete;
    MediaTicket& operator=(const MediaTicket&) = delete;
    ~MediaTicket() { reset(); }

    // Withdraws the request; nothing is delivered for it afterwards.
    void reset();
    // True until the result was delivered or the request withdrawn.
    bool isPending() const;

private:
    friend class MediaTaskService;
    MediaTicket(MediaTaskService* service, std::uint64_t id) : service_(service), id_(id) {}
    QPointer<MediaTaskService> service_;
    std::uint64_t id_ = 0;
};

enum class MediaLane { interactive, preview };

struct MediaRequest {
    // What is asked for; requests with the same key share one run and one
    // cached result.
    QString key;
    MediaLane lane = MediaLane::interactive;
    // Higher runs first. Within one priority requests run in the order asked,
    // except that `newestFirst` requests (cards just scrolled into view) run
    // before the older ones still waiting.
    int priority = 0;
    bool newestFirst = false;
    // Keep the result in the cache.
    bool cache = true;
    // Drop the result when the open project changes before the run ends.
    bool openProject = false;
};

class MediaTaskService final : public QObject {
    Q_OBJECT

public:
    struct Budget {
        int interactiveThreads = defaultInteractiveThreads();
        int previewThreads = 1;
        std::size_t cacheBytes = defaultCacheBytes;
    };
    // clamp(cores / 2, 1, 4).
    static int defaultInteractiveThreads();
    // 256 MiB of decoded pictures and waveforms.
    static constexpr std::size_t defaultCacheBytes = 256u * 1024u * 1024u;

    explicit MediaTaskService(QObject* parent = nullptr);
    explicit MediaTaskService(Budget budget, QObject* parent = nullptr);
    // Withdraws every request, stops running work and waits for it.
    ~MediaTaskService() override;

    // The cached result for `key` when it is there and of type T.
    template <class T>
    std::optional<T> cached(const QString& key);

    // Asks for `key`. When its result is cached, `deliver` runs at once and
    // the ticket is empty; else the result is delivered later unless the
    // ticket is dropped first. `bytes` sizes a result for the cache (0 when
    // not given).
    template <class T>
    [[nodiscard]] MediaTicket request(const MediaRequest& request, std::function<T(std::stop_token)> work,
                                      std::function<void(const T&)> deliver,
                                      std::function<std::size_t(const T&)> bytes = {});

    // While an export runs, media work keeps to one thread.
    void setExportRunning(bool running);
    bool isExportRunning() const;
    // The open project changed: results of open-project requests still
    // running are dropped, and their runs stopped.
    void openProjectChanged();

    // Forgets every cached result.
    void clearCache() { cache_.clear(); }
    std::size_t cachedBytes() const { return cache_.bytes(); }
    std::size_t cachedCount() const { return cache_.count(); }
    std::size_t byteBudget() const { return cache_.budget(); }
    const Budget& budget() const { return budget_; }

    // How many runs started since the service was made.
    std::size_t runCount() const;
    // Runs working now, and the most that ever worked at once.
    int runningCount() const;
    int peakRunningCount() const;
    // Requests waiting for a result (queued or running).
    std::size_t pendingCount() const { return entries_.size(); }

    // Processes events until no request waits any more (tests, benchmarks
    // and shutdown).
    void waitForIdle();

private:
    friend class MediaTicket;

    using Erased = std::function<std::any(std::stop_token)>;
    using Deliver = std::function<void(const std::any&)>;

    struct Run {
        std::uint64_t id = 0;
        QString key;
        MediaLane lane = MediaLane::interactive;
        int priority = 0;
        std::int64_t order = 0;
        Erased work;
        std::stop_source stop;
    };
    struct Entry {
        std::shared_ptr<Run> run;
        std::vector<std::pair<std::uint64_t, Deliver>> waiting;  // ticket, callback
        std::function<std::size_t(const std::any&)> bytes;
        bool cache = true;
        bool openProject = false;
    };

    std::uint64_t enqueue(const MediaRequest& request, Erased work, Deliver deliver,
                          std::function<std::size_t(const std::any&)> bytes);
    void withdraw(std::uint64_t ticket);
    bool isWaiting(std::uint64_t ticket) const { return tickets_.count(ticket) > 0; }
    void stopRun(const std::shared_ptr<Run>& run);
    void finished(std::uint64_t runId, const QString& key, std::optional<std::any> value);
    void work(std::stop_token stop);
    // Under the lock: the queued run a free worker may take now, if any.
    std::list<std::shared_ptr<Run>>::iterator nextRunnable();

    Budget budget_;
    MediaResultCache cache_;

    // GUI thread only.
    std::map<QString, Entry> entries_;
    std::unordered_map<std::uint64_t, QString> tickets_;  // ticket → key
    std::uint64_t nextTicket_ = 0;
    std::uint64_t nextRun_ = 0;
    std::int64_t nextOrder_ = 0;

    // Shared with the workers.
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    std::list<std::shared_ptr<Run>> queue_;
    int running_[2] = {0, 0};
    int peakRunning_ = 0;
    std::size_t runs_ = 0;
    bool exportRunning_ = false;
    std::vector<std::jthread> workers_;
};

template <class T>
std::optional<T> MediaTaskService::cached(const QString& key) {
    const std::any* value = cache_.find(key);
    if (!value) return std::nullopt;
    if (const T* typed = std::any_cast<T>(value)) return *typed;
    return std::nullopt;
}

template <class T>
MediaTicket MediaTaskService::request(const MediaRequest& request, std::function<T(std::stop_token)> work,
                                      std::function<void(const T&)> deliver,
                                      std::function<std::size_t(const T&)> bytes) {
    if (request.cache) {
        if (std::optional<T> value = cached<T>(request.key)) {
            if (deliver) deliver(*value);
            return {};
        }
    }
    Erased erased = [work = std::move(work)](std::stop_token stop) -> std::any { return std::any(work(stop)); };
    Deliver typedDeliver = [deliver = std::move(deliver)](const std::any& value) {
        if (const T* typed = std::any_cast<T>(&value); typed && deliver) deliver(*typed);
    };
    std::function<std::size_t(const std::any&)> typedBytes;
    if (bytes) {
        typedBytes = [bytes = std::move(bytes)](const std::any& value) -> std::size_t {
            const T* typed = std::any_cast<T>(&value);
            return typed ? bytes(*typed) : 0;
        };
    }
    return MediaTicket(this, enqueue(request, std::move(erased), std::move(typedDeliver), std::move(typedBytes)));
}

}  // namespace ovenquill
