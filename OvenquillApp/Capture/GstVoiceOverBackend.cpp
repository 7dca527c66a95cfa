/*
 * Records a microphone into an audio file and plays a file back for preview, each through its own
 * GStreamer pipeline. A session is first configured, which proves that the microphone delivers
 * sound and remembers its id, and then started. Stopping sends the end of the stream into the
 * pipeline and waits for it on a worker queue. A recording's pipeline is torn down in one place,
 * whether it was stopped, failed or was released early, and the result is reported there.
 * GStreamer's own threads enter through the static bus handlers and the probe, which share state
 * with the other methods under a mutex.
 */
#include "OvenquillApp/Capture/CaptureAudioLevel.h"
#include "OvenquillApp/Capture/GstCaptureBackend.h"
#include "OvenquillApp/Capture/SerialQueue.h"
#include "OvenquillExport/MediaDecoder.h"

#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <stdexcept>

namespace ovenquill {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// How long the job queued by stopRecording waits for the end of the stream before it tears the
// recording down and reports a timeout.
constexpr auto finishTimeout = 10s;

// Looks only in GStreamer's registry; no element is created. The factory found comes with a
// reference, which is released here.
bool hasElement(const char* name) {
    GstElementFactory* factory = gst_element_factory_find(name);
    if (!factory) return false;
    gst_object_unref(factory);
    return true;
}

// startRecording picks its encoder by the same two names, so that the extension fits the
// container: m4a with mp4mux, wav with wavenc. A change to one choice needs the same change in the
// other.
bool aacAvailable() { return hasElement("avenc_aac") || hasElement("voaacenc"); }

// Records one microphone: source → float samples (metered) → AAC in an
// MPEG-4 audio file, or WAV where no AAC encoder is present. The pipeline is
// built for each recording and torn down when it ends.
class GstVoiceOverSession : public VoiceOverSession {
public:
    // The worker queue exists so that neither the caller of stopRecording nor a GStreamer thread
    // has to wait for a recording to end.
    GstVoiceOverSession(std::shared_ptr<GstDeviceCatalog> catalog, VoiceOverSessionCallbacks callbacks)
        : catalog_(std::move(catalog)),
          callbacks_(std::move(callbacks)),
          internal_(std::make_unique<SerialQueue>("voiceover")) {}

    ~GstVoiceOverSession() override {
        // The pipeline ends before the queue does, so no GStreamer thread can queue a job on a
        // destroyed queue. A stop job still waiting is woken, sees that pipeline_ is null and
        // returns.
        finish("The microphone was released before the recording finished.");
        internal_.reset();
    }

    std::string fileExtension() const override { return aacAvailable() ? "m4a" : "wav"; }

    // Opens the microphone briefly: it must deliver sound before a
    // recording replaces anything.
    void configure(const std::string& microphoneID) override {
        GstElement* source = catalog_->makeAudioSource(microphoneID);
        if (!source) throw std::runtime_error("The microphone is not connected.");
        GstElement* pipeline = gst_pipeline_new("voiceover-check");
        GstElement* sink = gst_element_factory_make("fakesink", nullptr);
        // The sink ends the stream after one buffer, so an end of stream below means that sound
        // arrived. Without sync the buffer is not held back until its clock time.
        g_object_set(sink, "sync", FALSE, "num-buffers", 1, nullptr);
        gst_bin_add_many(GST_BIN(pipeline), source, sink, nullptr);
        gst_element_link(source, sink);
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        GstBus* bus = gst_element_get_bus(pipeline);
        // Blocks the calling thread for up to five seconds; a null message means that neither
        // sound nor an error came in that time.
        GstMessage* message =
            gst_bus_timed_pop_filtered(bus, 5 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        std::optional<std::string> failure;
        if (!message) {
            failure = "The microphone did not deliver sound.";
        } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            failure = error && error->message ? error->message : "The microphone could not be opened.";
            if (error) g_error_free(error);
        }
        if (message) gst_message_unref(message);
        gst_object_unref(bus);
        // An element must be in the NULL state before its last reference goes. This also closes
        // the microphone, so that startRecording can open it again.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        // Thrown only after everything above is released. The id is stored after this line, so a
        // failed check leaves the earlier microphone in place.
        if (failure) throw std::runtime_error(*failure);
        microphoneID_ = microphoneID;
    }

    void startRecording(const fs::path& file) override {
        // Held until the pipeline has started, so that an error arriving meanwhile cannot have it
        // torn down half built: finish waits for this mutex on the worker queue. Failures here are
        // reported through the callback, not thrown.
        std::lock_guard guard(finishMutex_);
        GstElement* source = microphoneID_.empty() ? nullptr : catalog_->makeAudioSource(microphoneID_);
        if (!source) {
            report(file, "The microphone is not connected.");
            return;
        }
        std::string encoder = hasElement("avenc_aac")  ? "avenc_aac bitrate=128000 ! aacparse ! mp4mux"
                              : hasElement("voaacenc") ? "voaacenc bitrate=128000 ! aacparse ! mp4mux"
                                                       : "wavenc";
        // The fixed F32LE interleaved format is what meterProbe relies on when it reads the
        // samples. The queue puts the encoder and the file writing on a thread of their own, and
        // the second audioconvert turns the floats into a format the encoder takes.
        std::string description =
            "audioconvert ! audio/x-raw,format=F32LE,layout=interleaved ! identity name=meter ! "
            "queue ! audioconvert ! " +
            encoder + " ! filesink name=file async=false";
        GError* error = nullptr;
        // TRUE gives the bin a ghost pad for its unlinked input, so that it links to the source
        // like a single element.
        GstElement* tail = gst_parse_bin_from_description(description.c_str(), TRUE, &error);
        if (error) {
            std::string text = error->message;
            g_error_free(error);
            if (tail) gst_object_unref(tail);
            // No pipeline owns the source yet, so its floating reference is taken over and dropped
            // here.
            gst_object_unref(gst_object_ref_sink(source));
            report(file, text);
            return;
        }
        GstElement* pipeline = gst_pipeline_new("voiceover");
        // The pipeline now owns both parts; releasing it releases them too.
        gst_bin_add_many(GST_BIN(pipeline), source, tail, nullptr);
        gst_element_link(source, tail);
        GstElement* sink = gst_bin_get_by_name(GST_BIN(tail), "file");
        g_object_set(sink, "location", file.c_str(), nullptr);
        gst_object_unref(sink);
        GstElement* meter = gst_bin_get_by_name(GST_BIN(tail), "meter");
        GstPad* pad = gst_element_get_static_pad(meter, "src");
        // The probe gets a bare pointer to this session. That holds because finishLocked stops the
        // pipeline, and the destructor goes through it before the members go.
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &GstVoiceOverSession::meterProbe, this, nullptr);
        gst_object_unref(pad);
        gst_object_unref(meter);
        {
            // These are set before the pipeline plays, because the probe and the bus handler can
            // run on other threads from then on. Clearing error_ and eos_ keeps the end of an
            // earlier take from ending this one.
            std::lock_guard lock(mutex_);
            pipeline_ = pipeline;
            file_ = file;
            started_ = false;
            eos_ = false;
            error_.reset();
        }
        GstBus* bus = gst_element_get_bus(pipeline);
        gst_bus_set_sync_handler(bus, &GstVoiceOverSession::busHandler, this, nullptr);
        gst_object_unref(bus);
        // A failed start may already have put its error through the bus handler, so that text is
        // preferred. The handler has then queued a finish as well; it finds pipeline_ null and
        // reports nothing more.
        if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            std::optional<std::string> reason;
            {
                std::lock_guard lock(mutex_);
                reason = error_;
            }
            // finishMutex_ is already held and is not recursive, so finish would deadlock here.
            finishLocked(reason.value_or("The microphone could not be started."));
        }
    }

    void stopRecording() override {
        GstElement* pipeline;
        {
            std::lock_guard lock(mutex_);
            pipeline = pipeline_;
            // Nothing to stop, or a stop is under way. The flag is cleared when the pipeline is
            // torn down.
            if (!pipeline || stopping_) return;
            stopping_ = true;
        }
        // The end of the stream passes through the encoder and the muxer, which lets them write
        // out what they hold and complete the file. Going straight to NULL would leave an MPEG-4
        // file without its index.
        gst_element_send_event(pipeline, gst_event_new_eos());
        internal_->async([this] {
            std::optional<std::string> reason;
            {
                std::unique_lock lock(mutex_);
                bool ended =
                    wake_.wait_for(lock, finishTimeout, [this] { return eos_ || error_.has_value() || !pipeline_; });
                // Another path has ended and reported this recording while the job waited.
                if (!pipeline_) return;
                if (error_) {
                    reason = error_;
                } else if (!ended) {
                    reason = "The recording did not finish in time.";
                }
            }
            finish(reason);
        });
    }

    // Nothing stays open between recordings: configure closes its own pipeline and finishLocked
    // closes the recording's.
    void stop() override {}

private:
    // Called with finishMutex_ held. The receiver must therefore not start a recording or destroy
    // the session from inside the callback; VoiceOverRecorder only posts work to its own thread.
    // An empty error means success.
    void report(const fs::path& file, const std::optional<std::string>& error) {
        if (callbacks_.recordingFinished) callbacks_.recordingFinished(file, error);
    }

    // For callers that do not hold finishMutex_: the destructor and the jobs on the worker queue.
    void finish(const std::optional<std::string>& reason) {
        std::lock_guard guard(finishMutex_);
        finishLocked(reason);
    }

    // The caller holds finishMutex_. Taking pipeline_ out under the lock makes the first caller do
    // the teardown, and later ones return at once, so one recording is reported once.
    void finishLocked(std::optional<std::string> reason) {
        GstElement* pipeline;
        fs::path file;
        {
            std::lock_guard lock(mutex_);
            pipeline = std::exchange(pipeline_, nullptr);
            if (!pipeline) return;
            file = file_;
            // A reason from the caller goes before the one from the bus; finish(std::nullopt)
            // after an error relies on this to pick up error_.
            if (!reason && error_) reason = error_;
            stopping_ = false;
        }
        // Done without mutex_: going to NULL waits for the streaming threads, and these take
        // mutex_ in the probe and the bus handler, so holding it could deadlock.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        GstBus* bus = gst_element_get_bus(pipeline);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(pipeline);
        // Wakes a stop job that is still waiting for the end of the stream.
        wake_.notify_all();
        // Comes last, when the file is closed, so that the receiver can measure or delete it.
        report(file, reason);
    }

    // Runs on whichever thread posts the message, often a streaming thread, so it only records
    // what happened and wakes the waiting stop job.
    static GstBusSyncReply busHandler(GstBus*, GstMessage* message, gpointer data) {
        auto* self = static_cast<GstVoiceOverSession*>(data);
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
            std::lock_guard lock(self->mutex_);
            self->eos_ = true;
            self->wake_.notify_all();
        } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            bool first = false;
            {
                std::lock_guard lock(self->mutex_);
                // The first error is kept, since those that follow are often its consequences. It
                // alone queues a teardown.
                if (!self->error_) {
                    self->error_ = error && error->message ? error->message : "The microphone stopped.";
                    first = true;
                }
                self->wake_.notify_all();
            }
            if (error) g_error_free(error);
            // The teardown must not run here: a streaming thread that sets its own pipeline to
            // NULL would wait for itself.
            if (first) self->internal_->async([self] { self->finish(std::nullopt); });
        }
        return GST_BUS_DROP;
    }

    // Sees each buffer on the streaming thread and lets all of them through unchanged. Slow
    // callbacks would hold up the recording.
    static GstPadProbeReturn meterProbe(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
        auto* self = static_cast<GstVoiceOverSession*>(data);
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (buffer && self->callbacks_.recordingStarted) {
            std::optional<fs::path> first;
            {
                std::lock_guard lock(self->mutex_);
                // The first buffer marks the real start, which comes later than the call to
                // startRecording because the microphone has to open. The callback gets the file
                // too, so that the receiver can tell takes apart, and is called outside the lock.
                if (!self->started_) {
                    self->started_ = true;
                    first = self->file_;
                }
            }
            if (first) self->callbacks_.recordingStarted(*first, std::chrono::steady_clock::now());
        }
        if (!buffer || !self->callbacks_.channelPowers) return GST_PAD_PROBE_OK;
        GstCaps* caps = gst_pad_get_current_caps(pad);
        GstAudioInfo audio;
        bool ok = caps && gst_audio_info_from_caps(&audio, caps);
        if (caps) gst_caps_unref(caps);
        if (!ok) return GST_PAD_PROBE_OK;
        // The sample format is fixed by the filter in startRecording; only the channel count
        // depends on the microphone, so it is read from the pad.
        AudioSampleDescription description{true, true, false, 32, audio.channels};
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return GST_PAD_PROBE_OK;
        // The mapped bytes are valid only until the unmap below, so the powers are computed before
        // it and handed on after it.
        auto powers =
            channelAveragePowers(description, std::span(reinterpret_cast<const std::byte*>(map.data), map.size));
        gst_buffer_unmap(buffer, &map);
        self->callbacks_.channelPowers(powers);
        return GST_PAD_PROBE_OK;
    }

    std::shared_ptr<GstDeviceCatalog> catalog_;
    VoiceOverSessionCallbacks callbacks_;
    std::unique_ptr<SerialQueue> internal_;
    // Not guarded by a mutex: configure and startRecording must not run at the same time.
    // VoiceOverRecorder calls both on one serial queue.
    std::string microphoneID_;

    // Serialises starting and tearing down. Where both mutexes are needed, this one is taken
    // before mutex_.
    std::mutex finishMutex_;
    // Guards the fields below, which GStreamer's threads, the worker queue and the callers share.
    std::mutex mutex_;
    std::condition_variable wake_;
    // Set while a recording runs; whoever exchanges it for null must release it.
    GstElement* pipeline_ = nullptr;
    fs::path file_;
    bool started_ = false;
    bool eos_ = false;
    bool stopping_ = false;
    std::optional<std::string> error_;
};

// Plays a file through playbin into the chosen audio sink.
class GstPreviewPlayer : public AudioPreviewPlayer {
public:
    // Blocks until the file is opened and ready to play, and throws when that fails.
    GstPreviewPlayer(const fs::path& file, const std::string& audioSink, double duration,
                     std::function<void()> finished)
        : duration_(duration), finished_(std::move(finished)) {
        playbin_ = gst_element_factory_make("playbin", nullptr);
        if (!playbin_) throw std::runtime_error("Audio playback is not available.");
        // No bin owns the playbin, so the player claims the floating reference itself; teardown
        // drops it.
        gst_object_ref_sink(playbin_);
        gchar* uri = gst_filename_to_uri(file.c_str(), nullptr);
        g_object_set(playbin_, "uri", uri, nullptr);
        g_free(uri);
        // Sound only.
        g_object_set(playbin_, "flags", 0x2, nullptr);
        GstElement* sink = gst_element_factory_make(audioSink.c_str(), nullptr);
        // If the named sink cannot be made, playbin picks one itself.
        if (sink) g_object_set(playbin_, "audio-sink", sink, nullptr);
        GstBus* bus = gst_element_get_bus(playbin_);
        gst_bus_set_sync_handler(bus, &GstPreviewPlayer::busHandler, this, nullptr);
        gst_object_unref(bus);
        gst_element_set_state(playbin_, GST_STATE_PAUSED);
        GstState state = GST_STATE_NULL;
        // Reaching PAUSED means that the first sound is decoded. A file still not ready after five
        // seconds leaves another state here and counts as a failure too.
        if (gst_element_get_state(playbin_, &state, nullptr, 5 * GST_SECOND) == GST_STATE_CHANGE_FAILURE ||
            state != GST_STATE_PAUSED) {
            std::string reason;
            {
                std::lock_guard lock(mutex_);
                reason = error_.value_or("The file could not be opened for playback.");
            }
            // A destructor does not run when its constructor throws, so the playbin is released by
            // hand.
            teardown();
            throw std::runtime_error(reason);
        }
    }
    ~GstPreviewPlayer() override { teardown(); }

    double duration() const override { return duration_; }
    void setCurrentTime(double seconds) override {
        // GStreamer counts in nanoseconds: 1.5 seconds becomes 1500000000. The flush drops sound
        // already queued from the old position.
        gst_element_seek_simple(playbin_, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                static_cast<gint64>(seconds * GST_SECOND));
        // A flushing seek finishes later on other threads; waiting up to two seconds lets play
        // start from the new position.
        gst_element_get_state(playbin_, nullptr, nullptr, 2 * GST_SECOND);
    }
    void play() override { gst_element_set_state(playbin_, GST_STATE_PLAYING); }
    void pause() override { gst_element_set_state(playbin_, GST_STATE_PAUSED); }
    void stop() override { gst_element_set_state(playbin_, GST_STATE_NULL); }

private:
    void teardown() {
        if (!playbin_) return;
        // Stopped first, so that no playback thread is still using this object when the handler is
        // removed.
        gst_element_set_state(playbin_, GST_STATE_NULL);
        GstBus* bus = gst_element_get_bus(playbin_);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(playbin_);
        playbin_ = nullptr;
    }

    static GstBusSyncReply busHandler(GstBus*, GstMessage* message, gpointer data) {
        auto* self = static_cast<GstPreviewPlayer*>(data);
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
            // Called on a GStreamer thread. The receiver must not destroy the player here, as
            // teardown would wait for this very thread.
            if (self->finished_) self->finished_();
        } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            std::lock_guard lock(self->mutex_);
            // Kept for the constructor, which throws with this text when the file does not open.
            if (!self->error_) self->error_ = error && error->message ? error->message : "Playback failed.";
            if (error) g_error_free(error);
        }
        return GST_BUS_DROP;
    }

    GstElement* playbin_ = nullptr;
    double duration_;
    std::function<void()> finished_;
    std::mutex mutex_;
    std::optional<std::string> error_;
};

}  // namespace

GstVoiceOverBackend::GstVoiceOverBackend(std::shared_ptr<GstDeviceCatalog> catalog, std::string audioSink)
    : catalog_(std::move(catalog)), audioSink_(std::move(audioSink)) {
    // Comes before any session or player of this backend makes an element.
    ensureGStreamer();
}

std::shared_ptr<GstVoiceOverBackend> GstVoiceOverBackend::system() {
    return std::make_shared<GstVoiceOverBackend>(makeSystemDeviceCatalog());
}

std::vector<CaptureDevice> GstVoiceOverBackend::microphones() { return catalog_->microphones(); }

// Asks the catalog again, so a microphone unplugged since the last listing is noticed.
bool GstVoiceOverBackend::hasMicrophone(const std::string& id) {
    for (const CaptureDevice& device : catalog_->microphones()) {
        if (device.id == id) return true;
    }
    return false;
}

CaptureAuthorizationState GstVoiceOverBackend::authorizationStatus() {
    return catalog_->authorizationStatus(CaptureMediaType::audio);
}

// Shows no prompt; it only reads the present state.
bool GstVoiceOverBackend::requestAccess() { return authorizationStatus() == CaptureAuthorizationState::authorized; }

std::unique_ptr<VoiceOverSession> GstVoiceOverBackend::makeSession(VoiceOverSessionCallbacks callbacks) {
    return std::make_unique<GstVoiceOverSession>(catalog_, std::move(callbacks));
}

std::unique_ptr<AudioPreviewPlayer> GstVoiceOverBackend::makePlayer(const fs::path& file,
                                                                    std::function<void()> finished) {
    // An unknown duration becomes 0, and VoiceOverRecorder then starts playback at 0 whatever
    // position is asked for.
    double duration = fileDuration(file).value_or(0);
    return std::make_unique<GstPreviewPlayer>(file, audioSink_, duration, std::move(finished));
}

std::optional<double> GstVoiceOverBackend::fileDuration(const fs::path& file) {
    try {
        MediaInfo info = probeMedia(file, file.filename().string());
        // The audio track's length goes first, with the whole file's as a fallback: 0 for the
        // track and 3.2 for the file gives 3.2, and 0 for both gives none.
        double seconds = info.audio ? info.audio->duration : info.duration;
        if (seconds <= 0) seconds = info.duration;
        if (!std::isfinite(seconds) || seconds <= 0) return std::nullopt;
        return seconds;
    } catch (const std::exception&) {
        // A file that cannot be read simply has no duration; the recorder uses that to decide
        // whether a failed take is worth keeping.
        return std::nullopt;
    }
}

}  // namespace ovenquill
