/*
 * Captures camera and microphone through GStreamer: a catalog lists devices and makes source
 * elements, and a session builds one live pipeline from them. A video tee feeds the scaled preview
 * and, during a take, a recording bin that is added and removed while the pipeline keeps running;
 * an audio tee feeds the take's sound. Pad probes and bus handlers run on GStreamer's threads and
 * hand results over under mutex_ and the wake_ condition. A build must succeed before a recording
 * or a photo, and release finishes a running take before it stops the pipeline.
 */
#include "OvenquillApp/Capture/GstCaptureBackend.h"

#include "OvenquillApp/Capture/CaptureAudioLevel.h"
#include "OvenquillApp/Capture/SerialQueue.h"
#include "OvenquillExport/MediaDecoder.h"

#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <set>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace ovenquill {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A camera that does not reach the playing state or deliver a first picture
// within this time has failed to start; a take that does not finish within it
// after its stop is closed as failed.
constexpr auto startTimeout = 10s;
// Not a limit on the whole finish: stopRecording waits this long at a time and starts again while
// buffers still reach the file.
constexpr auto finishTimeout = 10s;
// Limits only the wait for a camera picture; the JPEG encoding after it has its own limit of 5
// seconds.
constexpr auto photoTimeout = 5s;
// The preview pictures are scaled to fit this box.
constexpr int previewMaxWidth = 960;
constexpr int previewMaxHeight = 540;

// Owns one reference to a GstObject. It adopts the pointer it is given without adding a reference
// and drops it on reset or destruction. Copying is disabled because two owners of one reference
// would drop it twice; a move leaves the source null.
template <class T>
struct GstRef {
    T* ptr = nullptr;
    GstRef() = default;
    explicit GstRef(T* p) : ptr(p) {}
    ~GstRef() { reset(); }
    GstRef(const GstRef&) = delete;
    GstRef& operator=(const GstRef&) = delete;
    GstRef(GstRef&& o) noexcept : ptr(std::exchange(o.ptr, nullptr)) {}
    GstRef& operator=(GstRef&& o) noexcept {
        // Without this check, moving an object onto itself would drop its reference and leave it
        // null.
        if (this != &o) {
            reset();
            ptr = std::exchange(o.ptr, nullptr);
        }
        return *this;
    }
    void reset(T* p = nullptr) {
        if (ptr) gst_object_unref(ptr);
        ptr = p;
    }
    T* get() const { return ptr; }
    explicit operator bool() const { return ptr != nullptr; }
};

// Accepts a null error or one without a message and gives an empty string, which callers replace
// with a text of their own. The error stays the caller's to free.
std::string errorText(GError* error) { return error && error->message ? std::string(error->message) : std::string(); }

// Looks the factory up in the registry without creating an element. The lookup returns a
// reference, which has to be dropped again.
bool elementExists(const char* name) {
    GstElementFactory* factory = gst_element_factory_find(name);
    if (!factory) return false;
    gst_object_unref(factory);
    return true;
}

// Builds a bin from a launch-style description; null means failure, with the reason in error if
// the caller passed one. With ghostUnlinkedPads the open ends of the chain become pads of the bin,
// so sources and preview link like a single element. The recording bin turns this off and gets its
// pads in linkRecordingBranch.
GstElement* parseBin(const std::string& description, std::string* error, bool ghostUnlinkedPads = true) {
    GError* parseError = nullptr;
    GstElement* bin = gst_parse_bin_from_description(description.c_str(), ghostUnlinkedPads, &parseError);
    // GStreamer can return a bin and still report a recoverable error. That counts as failure
    // here, so the half-usable bin has to be dropped too.
    if (parseError) {
        if (error) *error = errorText(parseError);
        g_error_free(parseError);
        if (bin) gst_object_unref(bin);
        return nullptr;
    }
    return bin;
}

// A missing structure, a missing key and an empty value all give nullopt, so callers can chain
// fallbacks. The text is copied, so it outlives the structure.
std::optional<std::string> stringProperty(GstStructure* props, const char* key) {
    if (!props) return std::nullopt;
    const char* value = gst_structure_get_string(props, key);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

// The frame-rate ranges a caps field allows.
void collectRates(const GValue* value, std::vector<CaptureFrameRateRange>& out) {
    if (!value) return;
    // A single rate becomes a range with equal ends: 30/1 gives 30 to 30. A zero denominator is
    // skipped, as it cannot be divided by.
    if (GST_VALUE_HOLDS_FRACTION(value)) {
        int n = gst_value_get_fraction_numerator(value);
        int d = gst_value_get_fraction_denominator(value);
        if (d > 0) out.push_back({double(n) / d, double(n) / d});
    } else if (GST_VALUE_HOLDS_FRACTION_RANGE(value)) {
        const GValue* lo = gst_value_get_fraction_range_min(value);
        const GValue* hi = gst_value_get_fraction_range_max(value);
        int ld = gst_value_get_fraction_denominator(lo), hd = gst_value_get_fraction_denominator(hi);
        if (ld > 0 && hd > 0) {
            out.push_back(
                {double(gst_value_get_fraction_numerator(lo)) / ld, double(gst_value_get_fraction_numerator(hi)) / hd});
        }
    } else if (GST_VALUE_HOLDS_LIST(value)) {
        // A list may mix single rates and ranges, so each entry goes through this function again.
        // Values of other types add nothing.
        for (guint i = 0; i < gst_value_list_get_size(value); ++i)
            collectRates(gst_value_list_get_value(value, i), out);
    }
}

// ---- the system's devices ----

struct SystemCamera {
    CaptureDevice device;
    std::string path;                        // the device node now
    std::set<std::pair<int, int>> rawSizes;  // sizes offered uncompressed
};

// Lists the real devices through a monitor that runs as long as the catalog. The lists are read
// afresh on each call, so an ID is matched with the device node it has now. handler_ is guarded by
// mutex_ because the bus handler reads it on GStreamer's threads.
class SystemDeviceCatalog : public GstDeviceCatalog {
public:
    SystemDeviceCatalog() {
        monitor_.reset(gst_device_monitor_new());
        gst_device_monitor_add_filter(monitor_.get(), "Video/Source", nullptr);
        gst_device_monitor_add_filter(monitor_.get(), "Audio/Source", nullptr);
        GstBus* bus = gst_device_monitor_get_bus(monitor_.get());
        // A sync handler runs on the posting thread, so device changes are heard without a main
        // loop. It is installed before the monitor starts, so it also gets the messages of the
        // start itself.
        gst_bus_set_sync_handler(bus, &SystemDeviceCatalog::busHandler, this, nullptr);
        gst_object_unref(bus);
        gst_device_monitor_start(monitor_.get());
    }
    ~SystemDeviceCatalog() override {
        // The bus handler holds a raw pointer to this object, so the monitor is stopped and the
        // handler removed while the members still exist. monitor_ drops its reference afterwards.
        gst_device_monitor_stop(monitor_.get());
        GstBus* bus = gst_device_monitor_get_bus(monitor_.get());
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
    }

    std::vector<CaptureDevice> cameras() override {
        std::vector<CaptureDevice> out;
        for (const SystemCamera& camera : scanCameras()) out.push_back(camera.device);
        return out;
    }

    std::vector<CaptureDevice> microphones() override {
        std::vector<CaptureDevice> out;
        std::set<std::string> seen;
        GList* devices = gst_device_monitor_get_devices(monitor_.get());
        for (GList* item = devices; item; item = item->next) {
            GstDevice* device = GST_DEVICE(item->data);
            if (!gst_device_has_classes(device, "Audio/Source")) continue;
            std::string id = microphoneID(device);
            // Keeps the first device of each ID and skips a device without one, so an ID names one
            // entry. makeAudioSource also tries the first match first.
            if (id.empty() || !seen.insert(id).second) continue;
            gchar* name = gst_device_get_display_name(device);
            out.push_back({id, name ? name : id, {}});
            g_free(name);
        }
        g_list_free_full(devices, gst_object_unref);
        return out;
    }

    CaptureAuthorizationState authorizationStatus(CaptureMediaType type) override {
        // Only cameras are checked; for sound the answer is fixed.
        if (type == CaptureMediaType::audio) return CaptureAuthorizationState::authorized;
        // Cameras the user may not open (not in the video group) are refused.
        auto cameras = scanCameras();
        // With no camera attached there is nothing to refuse. The state stays authorized, and
        // build reports the absence as noCamera.
        if (cameras.empty()) return CaptureAuthorizationState::authorized;
        for (const SystemCamera& camera : cameras) {
            // One camera that can be opened for reading and writing is enough; denied needs the
            // check to fail for each camera in the list.
            if (camera.path.empty() || access(camera.path.c_str(), R_OK | W_OK) == 0) {
                return CaptureAuthorizationState::authorized;
            }
        }
        return CaptureAuthorizationState::denied;
    }

    void setDevicesChangedHandler(std::function<void()> handler) override {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }

    // Asks the camera for exactly this size, uncompressed when the camera offers that and as JPEG
    // otherwise. For example 1920x1080 at 30, with no such raw size, gives
    // "image/jpeg,width=1920,height=1080,framerate=30/1 ! jpegdec ! videoconvert". Without fps the
    // rate is left to negotiation. Null means that the camera is gone or the bin could not be
    // built.
    GstElement* makeVideoSource(const std::string& cameraID, int width, int height, std::optional<int> fps) override {
        for (const SystemCamera& camera : scanCameras()) {
            if (camera.device.id != cameraID) continue;
            bool raw = camera.rawSizes.count({width, height}) > 0;
            std::string size = ",width=" + std::to_string(width) + ",height=" + std::to_string(height);
            if (fps) size += ",framerate=" + std::to_string(*fps) + "/1";
            std::string description =
                "v4l2src name=camera ! " +
                (raw ? "video/x-raw" + size + " ! videoconvert" : "image/jpeg" + size + " ! jpegdec ! videoconvert");
            GstElement* bin = parseBin(description, nullptr);
            if (!bin) return nullptr;
            GstElement* src = gst_bin_get_by_name(GST_BIN(bin), "camera");
            // The path is set as a property and not written into the description, so its
            // characters need no quoting for the parser.
            g_object_set(src, "device", camera.path.c_str(), nullptr);
            gst_object_unref(src);
            return bin;
        }
        return nullptr;
    }

    GstElement* makeAudioSource(const std::string& microphoneID) override {
        GstElement* found = nullptr;
        GList* devices = gst_device_monitor_get_devices(monitor_.get());
        for (GList* item = devices; item && !found; item = item->next) {
            GstDevice* device = GST_DEVICE(item->data);
            if (!gst_device_has_classes(device, "Audio/Source") || microphoneID != this->microphoneID(device)) continue;
            GstElement* source = gst_device_create_element(device, nullptr);
            // A device that cannot make its element does not end the search; a later one with the
            // same ID may still work.
            if (!source) continue;
            GstElement* bin = gst_bin_new(nullptr);
            GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
            // From here on the bin owns both elements, so neither is unreferenced separately.
            gst_bin_add_many(GST_BIN(bin), source, convert, nullptr);
            gst_element_link(source, convert);
            GstPad* pad = gst_element_get_static_pad(convert, "src");
            // The ghost pad makes the converter's output the bin's own, so the session can link
            // the bin as if it were one element.
            gst_element_add_pad(bin, gst_ghost_pad_new("src", pad));
            gst_object_unref(pad);
            found = bin;
        }
        g_list_free_full(devices, gst_object_unref);
        return found;
    }

private:
    static GstBusSyncReply busHandler(GstBus*, GstMessage* message, gpointer data) {
        auto* self = static_cast<SystemDeviceCatalog*>(data);
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_DEVICE_ADDED ||
            GST_MESSAGE_TYPE(message) == GST_MESSAGE_DEVICE_REMOVED) {
            // The handler is copied under the lock and called after it is released, so it may
            // itself set another handler without deadlocking on mutex_.
            std::function<void()> handler;
            {
                std::lock_guard lock(self->mutex_);
                handler = self->handler_;
            }
            if (handler) handler();
        }
        // Nothing reads this bus, so messages that were passed on would pile up in its queue.
        return GST_BUS_DROP;
    }

    // Finds an identifier by falling back step by step: node.name, device.name, the device
    // property of the source element, and last the display name. Two microphones that share a
    // display name and have nothing better get the same ID, and then only the first is listed.
    static std::string microphoneID(GstDevice* device) {
        GstStructure* props = gst_device_get_properties(device);
        std::optional<std::string> id = stringProperty(props, "node.name");
        if (!id) id = stringProperty(props, "device.name");
        if (props) gst_structure_free(props);
        if (id) return *id;
        // The source name the element is opened with.
        GstElement* element = gst_device_create_element(device, nullptr);
        std::string name;
        if (element) {
            // Not every source element has a device property, and reading an unknown one makes
            // GLib log a warning.
            if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "device")) {
                gchar* value = nullptr;
                g_object_get(element, "device", &value, nullptr);
                if (value) name = value;
                g_free(value);
            }
            gst_object_unref(element);
        }
        if (name.empty()) {
            gchar* display = gst_device_get_display_name(device);
            if (display) name = display;
            g_free(display);
        }
        return name;
    }

    // Reads the monitor's video sources into cameras with a stable ID, a node path and one format
    // per picture size. The other camera methods start from this list, so they agree on IDs and
    // order.
    std::vector<SystemCamera> scanCameras() {
        std::vector<SystemCamera> out;
        std::set<std::string> seen;
        GList* devices = gst_device_monitor_get_devices(monitor_.get());
        for (GList* item = devices; item; item = item->next) {
            GstDevice* device = GST_DEVICE(item->data);
            if (!gst_device_has_classes(device, "Video/Source")) continue;
            GstStructure* props = gst_device_get_properties(device);
            SystemCamera camera;
            // The same facts come under two sets of property names, depending on which device
            // provider reports the camera. The first name found wins, and a missing fact becomes
            // an empty text.
            camera.path =
                stringProperty(props, "api.v4l2.path").value_or(stringProperty(props, "device.path").value_or(""));
            std::string bus = stringProperty(props, "api.v4l2.cap.bus_info")
                                  .value_or(stringProperty(props, "v4l2.device.bus_info").value_or(""));
            std::string card = stringProperty(props, "api.v4l2.cap.card")
                                   .value_or(stringProperty(props, "v4l2.device.card").value_or(""));
            if (props) gst_structure_free(props);
            gchar* display = gst_device_get_display_name(device);
            camera.device.name = display ? display : card;
            g_free(display);
            // Bus "usb-1" and card "Webcam" give "v4l2:usb-1:Webcam". The node path is not part of
            // the ID, so a saved choice still matches when the camera returns under another
            // /dev/video number. Without a bus the name has to do.
            camera.device.id = !bus.empty() ? "v4l2:" + bus + ":" + card : "v4l2:" + camera.device.name;
            // A camera without a node path could not be opened by makeVideoSource, and one that is
            // reported twice under the same ID is listed once.
            if (camera.path.empty() || !seen.insert(camera.device.id).second) continue;
            GstCaps* caps = gst_device_get_caps(device);
            std::map<std::pair<int, int>, CaptureVideoFormat> formats;
            for (guint i = 0; caps && i < gst_caps_get_size(caps); ++i) {
                GstStructure* s = gst_caps_get_structure(caps, i);
                bool raw = gst_structure_has_name(s, "video/x-raw");
                if (!raw && !gst_structure_has_name(s, "image/jpeg")) continue;
                int w = 0, h = 0;
                // Only fixed sizes are read; an entry that gives its width or height as a range or
                // a list is skipped.
                if (!gst_structure_get_int(s, "width", &w) || !gst_structure_get_int(s, "height", &h)) continue;
                // Raw and JPEG entries of one size share a format, so its rate ranges come from
                // both. rawSizes records separately which sizes exist uncompressed.
                auto& format = formats[{w, h}];
                format.width = w;
                format.height = h;
                collectRates(gst_structure_get_value(s, "framerate"), format.frameRateRanges);
                if (raw) camera.rawSizes.insert({w, h});
            }
            if (caps) gst_caps_unref(caps);
            for (auto& [size, format] : formats) camera.device.formats.push_back(format);
            // Largest first: the default format a camera opens with.
            std::stable_sort(camera.device.formats.begin(), camera.device.formats.end(),
                             [](const CaptureVideoFormat& a, const CaptureVideoFormat& b) {
                                 // Compares areas, so 1920x1080 comes before 1280x720. Equal areas
                                 // keep the map's order, narrower first.
                                 return a.width * a.height > b.width * b.height;
                             });
            out.push_back(std::move(camera));
        }
        g_list_free_full(devices, gst_object_unref);
        return out;
    }

    GstRef<GstDeviceMonitor> monitor_;
    std::mutex mutex_;
    std::function<void()> handler_;
};

}  // namespace

// The static local runs the initialisation once, even when several threads arrive together, and
// keeps the result. A failure is therefore not retried.
bool ensureGStreamer() {
    static const bool ready = [] {
        GError* error = nullptr;
        bool ok = gst_init_check(nullptr, nullptr, &error);
        if (error) g_error_free(error);
        return ok;
    }();
    return ready;
}

std::shared_ptr<GstDeviceCatalog> makeSystemDeviceCatalog() {
    // Has to come first: the catalog's constructor already creates a GStreamer device monitor.
    ensureGStreamer();
    return std::make_shared<SystemDeviceCatalog>();
}

// ---- synthetic devices ----

SyntheticDeviceCatalog::SyntheticDeviceCatalog(std::vector<SyntheticCamera> cameras,
                                               std::vector<SyntheticMicrophone> microphones)
    : cameras_(std::move(cameras)), microphones_(std::move(microphones)) {
    // A catalog can be used without a backend, so it initialises GStreamer itself before it has to
    // make any source.
    ensureGStreamer();
}

// One camera with two sizes and one microphone. The rates reach 60, but a source made without a
// requested rate runs at 30, as makeVideoSource caps it.
std::shared_ptr<SyntheticDeviceCatalog> SyntheticDeviceCatalog::standard() {
    SyntheticCamera camera{
        "synthetic-camera-1", "Synthetic Camera", {{1920, 1080, {{1, 60}}}, {1280, 720, {{1, 60}}}}, "smpte"};
    SyntheticMicrophone microphone{"synthetic-microphone-1", "Synthetic Microphone"};
    return std::make_shared<SyntheticDeviceCatalog>(std::vector{camera}, std::vector{microphone});
}

std::vector<CaptureDevice> SyntheticDeviceCatalog::cameras() {
    std::lock_guard lock(mutex_);
    std::vector<CaptureDevice> out;
    for (const SyntheticCamera& c : cameras_) out.push_back({c.id, c.name, c.formats});
    return out;
}

std::vector<CaptureDevice> SyntheticDeviceCatalog::microphones() {
    std::lock_guard lock(mutex_);
    std::vector<CaptureDevice> out;
    for (const SyntheticMicrophone& m : microphones_) out.push_back({m.id, m.name, {}});
    return out;
}

CaptureAuthorizationState SyntheticDeviceCatalog::authorizationStatus(CaptureMediaType type) {
    std::lock_guard lock(mutex_);
    return type == CaptureMediaType::video ? cameraAuthorization_ : microphoneAuthorization_;
}

void SyntheticDeviceCatalog::setDevicesChangedHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

// Must be called without mutex_ held, because it locks the mutex itself. The handler runs after
// the lock is released, so it can ask the catalog for its new lists.
void SyntheticDeviceCatalog::changed() {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        handler = handler_;
    }
    if (handler) handler();
}

void SyntheticDeviceCatalog::addCamera(const SyntheticCamera& camera) {
    {
        std::lock_guard lock(mutex_);
        // IDs are not checked for duplicates; when two cameras share one, makeVideoSource uses the
        // one added last.
        cameras_.push_back(camera);
    }
    changed();
}

// Changes only the list: a pipeline already built from this camera keeps delivering pictures. To
// make a running camera fail, use setCameraFailsAfterFrames before its source is made. The handler
// is called even when no camera had this ID.
void SyntheticDeviceCatalog::removeCamera(const std::string& id) {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(cameras_, [&](const SyntheticCamera& c) { return c.id == id; });
    }
    changed();
}

void SyntheticDeviceCatalog::addMicrophone(const SyntheticMicrophone& microphone) {
    {
        std::lock_guard lock(mutex_);
        microphones_.push_back(microphone);
    }
    changed();
}

void SyntheticDeviceCatalog::removeMicrophone(const std::string& id) {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(microphones_, [&](const SyntheticMicrophone& m) { return m.id == id; });
    }
    changed();
}

// Does not call the change handler; the new state is seen at the next authorizationStatus call.
void SyntheticDeviceCatalog::setAuthorization(CaptureMediaType type, CaptureAuthorizationState state) {
    std::lock_guard lock(mutex_);
    (type == CaptureMediaType::video ? cameraAuthorization_ : microphoneAuthorization_) = state;
}

// Applies to sources made afterwards, because makeVideoSource copies the count into the probe's
// own state. Zero makes the camera fail at its first picture, and nullopt removes the setting.
void SyntheticDeviceCatalog::setCameraFailsAfterFrames(const std::string& id, std::optional<int> frames) {
    std::lock_guard lock(mutex_);
    if (frames) {
        failAfter_[id] = *frames;
    } else {
        failAfter_.erase(id);
    }
}

namespace {

// Belongs to one source: the pad probe owns it and deletes it when the probe goes away, so a
// rebuilt source starts with the full count.
struct FailingSourceState {
    int remaining;
    bool failed = false;
};

// Lets the remaining pictures pass, then posts one error and drops the rest. With remaining at 2,
// pictures one and two pass, the third posts the error and is dropped, and the fourth is only
// dropped.
GstPadProbeReturn failingSourceProbe(GstPad* pad, GstPadProbeInfo*, gpointer data) {
    auto* state = static_cast<FailingSourceState*>(data);
    if (state->remaining > 0) {
        --state->remaining;
        return GST_PAD_PROBE_OK;
    }
    if (!state->failed) {
        state->failed = true;
        GstElement* element = gst_pad_get_parent_element(pad);
        // A read error is not among the codes that build turns into its own kinds, so during a
        // build it surfaces as a platform error with this text.
        GError* error =
            g_error_new_literal(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ, "The camera was disconnected.");
        gst_element_post_message(element, gst_message_new_error(GST_OBJECT(element), error, "synthetic camera lost"));
        g_error_free(error);
        gst_object_unref(element);
    }
    return GST_PAD_PROBE_DROP;
}

}  // namespace

// Counts over all sources made for this ID since the catalog was created, not just the current
// one. An ID that no source was requested for gives 0.
long long SyntheticDeviceCatalog::framesDelivered(const std::string& id) {
    std::lock_guard lock(mutex_);
    auto found = frameCounters_.find(id);
    return found == frameCounters_.end() ? 0 : found->second->load();
}

GstElement* SyntheticDeviceCatalog::makeVideoSource(const std::string& cameraID, int width, int height,
                                                    std::optional<int> fps) {
    std::optional<SyntheticCamera> camera;
    std::optional<int> failAfter;
    std::shared_ptr<std::atomic<long long>> counter;
    {
        std::lock_guard lock(mutex_);
        // The counter is shared by pointer. The probe keeps it alive and increments it without
        // mutex_, and a rebuilt source continues the same count.
        auto& slot = frameCounters_[cameraID];
        if (!slot) slot = std::make_shared<std::atomic<long long>>(0);
        counter = slot;
        for (const SyntheticCamera& c : cameras_) {
            if (c.id == cameraID) camera = c;
        }
        if (auto f = failAfter_.find(cameraID); f != failAfter_.end()) failAfter = f->second;
    }
    if (!camera) return nullptr;
    // The camera's own frame rate when none is asked for: the fastest of its
    // format's ranges up to 30.
    std::string rate;
    if (fps) {
        rate = ",framerate=" + std::to_string(*fps) + "/1";
    } else {
        for (const CaptureVideoFormat& format : camera->formats) {
            if (format.width != width || format.height != height || format.frameRateRanges.empty()) continue;
            double best = 0;
            // Each range offers its maximum, but no more than 30: 1 to 60 gives 30, while single
            // rates of 15 and 24 give 24.
            for (const auto& range : format.frameRateRanges) best = std::max(best, std::min(range.maximum, 30.0));
            if (best > 0) rate = ",framerate=" + std::to_string(static_cast<int>(std::round(best))) + "/1";
        }
    }
    // is-live paces the pictures by the clock; without it the source would run as fast as the
    // branches accept data.
    std::string description =
        "videotestsrc is-live=true name=camera pattern=" + camera->pattern +
        " ! capsfilter caps=\"video/x-raw,format=I420,pixel-aspect-ratio=1/1,width=" + std::to_string(width) +
        ",height=" + std::to_string(height) + rate + "\"";
    GstElement* bin = parseBin(description, nullptr);
    if (bin) {
        GstElement* src = gst_bin_get_by_name(GST_BIN(bin), "camera");
        GstPad* pad = gst_element_get_static_pad(src, "src");
        // Each picture is stamped with the moment it was made, as a real
        // camera stamps its capture time: a test source that falls behind
        // on a busy machine then delivers fewer pictures over the true time,
        // as a camera does, instead of a timeline that runs slow.
        gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad* pad, GstPadProbeInfo* info, gpointer data) {
                // The probe's data is a shared_ptr on the heap, so one dereference reaches the
                // shared_ptr and the second the counter.
                ++**static_cast<std::shared_ptr<std::atomic<long long>>*>(data);
                GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
                GstElement* element = gst_pad_get_parent_element(pad);
                // An element has no clock until its pipeline has given it one. Until then the
                // picture passes with the time the source gave it.
                GstClock* clock = element ? gst_element_get_clock(element) : nullptr;
                if (buffer && clock) {
                    GstClockTime now = gst_clock_get_time(clock);
                    GstClockTime base = gst_element_get_base_time(element);
                    if (now >= base) {
                        // Another holder may share the buffer, in which case this returns a copy
                        // and gives up the old reference. The result must therefore go back into
                        // the probe info below, or the pipeline would go on with a buffer it no
                        // longer owns.
                        buffer = gst_buffer_make_writable(buffer);
                        // Clock time minus base time is the running time: a clock at 5.0 s and a
                        // base of 3.0 s stamp the picture 2.0 s. The check above keeps the
                        // unsigned subtraction from wrapping.
                        GST_BUFFER_PTS(buffer) = now - base;
                        GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
                        GST_PAD_PROBE_INFO_DATA(info) = buffer;
                    }
                }
                if (clock) gst_object_unref(clock);
                if (element) gst_object_unref(element);
                return GST_PAD_PROBE_OK;
            },
            new std::shared_ptr<std::atomic<long long>>(counter),
            [](gpointer p) { delete static_cast<std::shared_ptr<std::atomic<long long>>*>(p); });
        gst_object_unref(pad);
        gst_object_unref(src);
    }
    if (bin && failAfter) {
        GstElement* src = gst_bin_get_by_name(GST_BIN(bin), "camera");
        GstPad* pad = gst_element_get_static_pad(src, "src");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, failingSourceProbe, new FailingSourceState{*failAfter},
                          [](gpointer p) { delete static_cast<FailingSourceState*>(p); });
        gst_object_unref(pad);
        gst_object_unref(src);
    }
    return bin;
}

GstElement* SyntheticDeviceCatalog::makeAudioSource(const std::string& microphoneID) {
    std::optional<SyntheticMicrophone> microphone;
    {
        std::lock_guard lock(mutex_);
        for (const SyntheticMicrophone& m : microphones_) {
            if (m.id == microphoneID) microphone = m;
        }
    }
    if (!microphone) return nullptr;
    // Any wave other than "square" or "silence" becomes a sine, so an unknown name cannot break
    // the description.
    std::string wave = microphone->wave == "square" ? "square" : microphone->wave == "silence" ? "silence" : "sine";
    // 480 samples are 10 ms at 48 kHz, so sound and meter levels arrive in short steps.
    std::string description = "audiotestsrc is-live=true samplesperbuffer=480 wave=" + wave +
                              " volume=" + std::to_string(microphone->volume) +
                              " ! capsfilter caps=\"audio/x-raw,layout=interleaved,format=" + microphone->sampleFormat +
                              ",rate=" + std::to_string(microphone->sampleRate) +
                              ",channels=" + std::to_string(microphone->channels) + "\"";
    return parseBin(description, nullptr);
}

// ---- the capture session ----

namespace {

// Translates GStreamer's audio format into the description that captureMeterLevel reads; nullopt
// when the format is not known.
std::optional<AudioSampleDescription> describe(const GstAudioInfo& info) {
    if (!info.finfo) return std::nullopt;
    AudioSampleDescription d;
    d.linearPCM = true;
    d.isFloat = GST_AUDIO_FORMAT_INFO_IS_FLOAT(info.finfo);
    d.isSignedInteger = GST_AUDIO_FORMAT_INFO_IS_INTEGER(info.finfo) && GST_AUDIO_FORMAT_INFO_IS_SIGNED(info.finfo);
    // The width is the storage size of a sample, not its precision: 24-bit sound kept in 32-bit
    // words gives 32.
    d.bitsPerChannel = GST_AUDIO_FORMAT_INFO_WIDTH(info.finfo);
    d.channelsPerFrame = info.channels;
    // Only native byte order is read.
    if (GST_AUDIO_FORMAT_INFO_ENDIANNESS(info.finfo) != G_BYTE_ORDER && d.bitsPerChannel > 8) d.linearPCM = false;
    return d;
}

// An exact match wins; otherwise the camera's largest size by area is used. Asking for 4K from a
// camera with 1920x1080 and 1280x720 gives 1920x1080. A device that lists no formats is asked for
// the wanted size as it is.
PixelSize chooseSize(const CaptureDevice& device, CaptureResolution resolution) {
    PixelSize wanted = pixelSize(resolution);
    const CaptureVideoFormat* largest = nullptr;
    for (const CaptureVideoFormat& format : device.formats) {
        if (format.width == wanted.width && format.height == wanted.height) return wanted;
        if (!largest || format.width * format.height > largest->width * largest->height) largest = &format;
    }
    if (largest) return {largest->width, largest->height};
    return wanted;
}

// Answers the requested rate only if a range of the chosen size contains it: 30 fits 1 to 60,
// while 60 does not fit 30 to 30. nullopt is no failure, it leaves the rate to the camera.
std::optional<int> chooseRate(const CaptureDevice& device, PixelSize size, double requested) {
    for (const CaptureVideoFormat& format : device.formats) {
        if (format.width != size.width || format.height != size.height) continue;
        for (const CaptureFrameRateRange& range : format.frameRateRanges) {
            if (range.minimum <= requested && range.maximum >= requested)
                return static_cast<int>(std::lround(requested));
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// One live pipeline with at most one take. mutex_ guards the state shared with GStreamer's
// threads, and recordingMutex_ keeps the start and the end of a take from overlapping; where both
// are needed, recordingMutex_ is locked first. The callbacks that report the end of a take run
// with recordingMutex_ held, so they must not call startRecording directly.
class GstCaptureSession : public CaptureSession {
public:
    GstCaptureSession(std::shared_ptr<GstDeviceCatalog> catalog, CaptureSessionCallbacks callbacks)
        : catalog_(std::move(catalog)),
          callbacks_(std::move(callbacks)),
          internal_(std::make_unique<SerialQueue>("capture.finish")) {}

    ~GstCaptureSession() override {
        // A running take is finished by a task on internal_, so the queue has to exist until
        // release returns. It is then destroyed ahead of the other members, because its tasks use
        // them.
        release();
        internal_.reset();
    }

    // Replaces whatever ran before with a new pipeline and returns once the first picture has
    // arrived. Any failure is thrown as a CaptureError and leaves the session without a pipeline,
    // because the old one is released first.
    CaptureActiveFormat build(const CaptureSessionRequest& request) override {
        release();
        std::optional<CaptureDevice> camera;
        for (const CaptureDevice& device : catalog_->cameras()) {
            if (device.id == request.cameraID) camera = device;
        }
        if (request.cameraID.empty() || !camera) throw CaptureError(CaptureError::Kind::noCamera);
        PixelSize size = chooseSize(*camera, request.resolution);
        std::optional<int> rate = chooseRate(*camera, size, request.frameRate);
        GstElement* videoSource = catalog_->makeVideoSource(camera->id, size.width, size.height, rate);
        if (!videoSource) throw CaptureError(CaptureError::Kind::noCamera);

        GstElement* pipeline = gst_pipeline_new("capture");
        gst_bin_add(GST_BIN(pipeline), videoSource);
        GstElement* videoTee = gst_element_factory_make("tee", "videotee");
        g_object_set(videoTee, "allow-not-linked", TRUE, nullptr);
        gst_bin_add(GST_BIN(pipeline), videoTee);
        gst_element_link(videoSource, videoTee);

        // The preview branch: scaled pictures for the view, late ones dropped.
        int pw = size.width, ph = size.height;
        // Shrinks to fit the box and keeps the shape; smaller pictures are not enlarged. 1920x1080
        // has scale 0.5 and gives 960x540; 1600x1200 takes the smaller of 0.6 and 0.45 and gives
        // 720x540.
        if (pw > previewMaxWidth || ph > previewMaxHeight) {
            double scale = std::min(double(previewMaxWidth) / pw, double(previewMaxHeight) / ph);
            // Clearing the lowest bit makes the sizes even, and the maximum keeps a very narrow
            // picture from shrinking to zero.
            pw = std::max(2, int(std::lround(pw * scale)) & ~1);
            ph = std::max(2, int(std::lround(ph * scale)) & ~1);
        }
        // The leaky queue and the dropping sink keep a slow view from holding up the tee, and with
        // it the recording. sync=false shows a picture as soon as it arrives, and async=false lets
        // the pipeline start without waiting for the preview. BGRx is the memory layout that
        // previewSample hands to QImage.
        std::string previewDescription =
            "queue leaky=downstream max-size-buffers=2 max-size-bytes=0 max-size-time=0 ! videoscale ! videoconvert ! "
            "video/x-raw,format=BGRx,pixel-aspect-ratio=1/1,width=" +
            std::to_string(pw) + ",height=" + std::to_string(ph) +
            " ! appsink name=preview sync=false async=false drop=true max-buffers=1 enable-last-sample=false";
        GstElement* preview = parseBin(previewDescription, nullptr);
        gst_bin_add(GST_BIN(pipeline), preview);
        linkTee(videoTee, preview);
        GstElement* appsink = gst_bin_get_by_name(GST_BIN(preview), "preview");
        GstAppSinkCallbacks sinkCallbacks{};
        sinkCallbacks.new_sample = &GstCaptureSession::previewSample;
        // The callbacks get a bare pointer to the session. That holds because release stops the
        // pipeline before the session is gone.
        gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &sinkCallbacks, this, nullptr);
        gst_object_unref(appsink);

        GstElement* audioTee = nullptr;
        if (request.microphoneID) {
            // A microphone that cannot be opened does not fail the build: the session runs without
            // sound, and hasAudio tells the caller.
            if (GstElement* audioSource = catalog_->makeAudioSource(*request.microphoneID)) {
                gst_bin_add(GST_BIN(pipeline), audioSource);
                audioTee = gst_element_factory_make("tee", "audiotee");
                // Between takes the audio tee has no branch at all. Without this setting the
                // source would be told that nothing is linked and would stop with an error.
                g_object_set(audioTee, "allow-not-linked", TRUE, nullptr);
                gst_bin_add(GST_BIN(pipeline), audioTee);
                gst_element_link(audioSource, audioTee);
                GstPad* sink = gst_element_get_static_pad(audioTee, "sink");
                // Placed before the tee, so the meter works whether or not a take is running.
                gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_BUFFER, &GstCaptureSession::meterProbe, this, nullptr);
                gst_object_unref(sink);
            }
        }
        {
            GstPad* sink = gst_element_get_static_pad(videoTee, "sink");
            // Placed before the tee as well, so photos are taken from the camera's full-size
            // picture and not from the scaled preview.
            gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_BUFFER, &GstCaptureSession::videoProbe, this, nullptr);
            gst_object_unref(sink);
        }

        {
            // Set before the pipeline starts, because probes and bus handler can run as soon as it
            // does. While building_ is true, handleError keeps an error for this call instead of
            // reporting it through the runtimeError callback.
            std::lock_guard lock(mutex_);
            pipeline_ = pipeline;
            videoTee_ = videoTee;
            audioTee_ = audioTee;
            building_ = true;
            buildError_.reset();
            firstFrame_ = false;
            runtimeReported_ = false;
            runtimeError_.reset();
        }
        GstBus* bus = gst_element_get_bus(pipeline);
        gst_bus_set_sync_handler(bus, &GstCaptureSession::busHandler, this, nullptr);
        gst_object_unref(bus);

        GstStateChangeReturn change = gst_element_set_state(pipeline, GST_STATE_PLAYING);
        std::optional<std::pair<GQuark, int>> failureCode;
        std::string failure;
        {
            std::unique_lock lock(mutex_);
            // A successful state change does not prove that the camera delivers, so only a picture
            // counts as a start. An error ends the wait early.
            bool done = wake_.wait_for(lock, startTimeout, [this] { return firstFrame_ || buildError_.has_value(); });
            building_ = false;
            // An error wins even if a picture has arrived as well.
            if (buildError_) {
                failure = buildError_->message;
                failureCode = std::make_pair(buildError_->domain, buildError_->code);
            } else if (!done) {
                failure = "The camera did not deliver a picture within 10 seconds.";
            }
        }
        if (failure.empty() && change == GST_STATE_CHANGE_FAILURE) failure = "The camera could not be started.";
        if (!failure.empty()) {
            // The pipeline goes before the throw, so a failed build leaves the device free for the
            // next attempt.
            release();
            // Only a busy device and a missing one have kinds of their own; other errors keep the
            // framework's text.
            if (failureCode && failureCode->first == GST_RESOURCE_ERROR) {
                if (failureCode->second == GST_RESOURCE_ERROR_BUSY)
                    throw CaptureError(CaptureError::Kind::cannotAddCamera);
                if (failureCode->second == GST_RESOURCE_ERROR_NOT_FOUND)
                    throw CaptureError(CaptureError::Kind::noCamera);
            }
            throw CaptureError::platform(failure);
        }
        // Remembered only after success, as the base for swapCamera. release clears it again.
        request_ = request;
        CaptureActiveFormat format;
        // Reads the format agreed on the tee's input, so the caller learns what the camera really
        // delivers, which may differ from the request.
        GstPad* pad = gst_element_get_static_pad(videoTee, "sink");
        GstCaps* caps = gst_pad_get_current_caps(pad);
        GstVideoInfo info;
        if (caps && gst_video_info_from_caps(&info, caps)) {
            format.width = GST_VIDEO_INFO_WIDTH(&info);
            format.height = GST_VIDEO_INFO_HEIGHT(&info);
            if (GST_VIDEO_INFO_FPS_D(&info) > 0)
                format.frameRate = double(GST_VIDEO_INFO_FPS_N(&info)) / GST_VIDEO_INFO_FPS_D(&info);
        }
        if (caps) gst_caps_unref(caps);
        gst_object_unref(pad);
        format.hasAudio = audioTee != nullptr;
        return format;
    }

    CaptureActiveFormat swapCamera(const std::string& cameraID) override {
        // Has to be a copy: build starts with release, which clears request_.
        std::optional<CaptureSessionRequest> previous = request_;
        if (!previous) throw CaptureError(CaptureError::Kind::notConfigured);
        CaptureSessionRequest next = *previous;
        next.cameraID = cameraID;
        // If the new camera fails, the previous request is built again. A failure of that attempt
        // is swallowed, so the caller gets the error of the camera that was asked for; the session
        // may then be without a pipeline.
        try {
            return build(next);
        } catch (...) {
            try {
                build(*previous);
            } catch (...) {}
            throw;
        }
    }

    // May be called at any time and more than once; without a pipeline it only clears the request.
    // build and the destructor rely on that.
    void release() override {
        // Must come before the pointers are cleared, because the take can only be closed properly
        // while its pipeline still runs.
        finishRunningTake();
        GstElement* pipeline = nullptr;
        {
            std::lock_guard lock(mutex_);
            pipeline = std::exchange(pipeline_, nullptr);
            videoTee_ = nullptr;
            audioTee_ = nullptr;
        }
        request_.reset();
        if (!pipeline) return;
        // Going to NULL stops the streaming threads, so no probe calls into the session after this
        // line. Only then are the bus handler and the last reference dropped.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        GstBus* bus = gst_element_get_bus(pipeline);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(pipeline);
    }

    // Reports problems through the recordingFinished callback instead of throwing. A successful
    // return means only that the branch is in place; the take begins with its first picture.
    // recordingMutex_ is held to the end, so an error that arrives meanwhile cannot take the
    // branch down while it is being built.
    void startRecording(const fs::path& file) override {
        std::lock_guard recording(recordingMutex_);
        GstElement *pipeline, *videoTee, *audioTee;
        {
            std::lock_guard lock(mutex_);
            pipeline = pipeline_;
            videoTee = videoTee_;
            audioTee = audioTee_;
        }
        // A start while another take exists is refused with the same text, and the running take is
        // left alone.
        if (!pipeline || recBin_) {
            if (callbacks_.recordingFinished) callbacks_.recordingFinished(file, "The capture session is not running.");
            return;
        }
        GstVideoInfo info;
        gst_video_info_init(&info);
        {
            GstPad* pad = gst_element_get_static_pad(videoTee, "sink");
            GstCaps* caps = gst_pad_get_current_caps(pad);
            if (caps) gst_video_info_from_caps(&info, caps), gst_caps_unref(caps);
            gst_object_unref(pad);
        }
        double fps = info.fps_d > 0 ? double(info.fps_n) / info.fps_d : 30;
        // The take keeps the camera's frame rate: a picture the camera (or a
        // busy machine) did not deliver in time repeats the one before.
        std::string rate;
        // A rate of 0/1 means that the camera has no fixed rate. Then no videorate is put in and
        // the pictures keep their own times, while the encoder settings assume 30.
        if (info.fps_n > 0 && info.fps_d > 0) {
            rate = "videorate skip-to-first=true ! video/x-raw,framerate=" + std::to_string(info.fps_n) + "/" +
                   std::to_string(info.fps_d) + " ! ";
        }
        // The queue is limited by time alone: 3000000000 ns let the encoder fall 3 seconds behind
        // before the camera is held up. The muxer writes a fragment each 250 ms, which is what a
        // take that is cut off keeps. async=false lets the file sink join the running pipeline
        // without making it wait for a first buffer.
        std::string description =
            "queue name=videoqueue max-size-buffers=0 max-size-bytes=0 max-size-time=3000000000 ! " + rate +
            GstCaptureBackend::videoEncoderDescription(info.width, info.height, fps) +
            " ! qtmux name=mux fragment-duration=250 ! filesink name=file async=false";
        // This starts a second chain in the same description; the closing "mux." links it to the
        // muxer named above.
        if (audioTee) {
            description += " queue name=audioqueue max-size-buffers=0 max-size-bytes=0 max-size-time=3000000000 ! " +
                           GstCaptureBackend::audioEncoderDescription() + " ! mux.";
        }
        // A file that cannot be created fails the take before the pipeline
        // is touched.
        {
            // Opening the file here gives the system's own reason through errno. A file that
            // already exists at this path is emptied.
            int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) {
                std::string reason =
                    "Could not open file \"" + file.string() + "\" for writing: " + std::strerror(errno);
                if (callbacks_.recordingFinished) callbacks_.recordingFinished(file, reason);
                return;
            }
            ::close(fd);
        }
        std::string error;
        GstElement* bin = parseBin(description, &error, false);
        if (!bin) {
            if (callbacks_.recordingFinished)
                callbacks_.recordingFinished(file, error.empty() ? "The recording could not be prepared." : error);
            return;
        }
        // The preview never reaches its end during a take, so the pipeline as a whole reports
        // none. With this setting the bin passes on its own elements' end messages, wrapped as
        // GstBinForwarded, and busHandler waits for that.
        g_object_set(bin, "message-forward", TRUE, nullptr);
        bool countsPictures = watchRecordingBin(bin, file);
        // The branch opens at the next picture: that picture and the sound
        // from its time on make the take.
        auto gate = std::make_shared<TakeGate>();
        // Called from gateVideo on the streaming thread when the first picture passes, so the
        // reported time is that of the picture and not of this call.
        gate->started = [this] {
            if (callbacks_.recordingStarted) callbacks_.recordingStarted(std::chrono::steady_clock::now());
        };
        {
            std::unique_lock lock(mutex_);
            // The pipeline failed before the take could join it (a camera
            // lost as Record was pressed): no picture would ever reach the
            // branch, so the take ends now with the session's reason. Checked
            // under the lock that admits the branch, so an error either finds
            // the branch and ends the take, or is seen here.
            if (runtimeReported_) {
                std::string reason = runtimeError_.value_or("The capture session is not running.");
                lock.unlock();
                // The bin has no owner yet. Taking over its floating reference and dropping it
                // frees the bin.
                gst_object_unref(gst_object_ref_sink(bin));
                if (callbacks_.recordingFinished) callbacks_.recordingFinished(file, reason);
                return;
            }
            recBin_ = bin;
            recFile_ = file;
            recGate_ = gate;
            recError_.reset();
            recEos_ = false;
            recStopping_ = false;
            recWithoutSound_ = false;
            recWritten_ = 0;
            // Without a way to count them the take is never judged empty.
            recPictures_ = countsPictures ? 0 : std::numeric_limits<unsigned long long>::max();
        }
        // The pipeline now owns the bin. recBin_ is a borrowed pointer that stays valid until
        // finishLocked removes the bin.
        gst_bin_add(GST_BIN(pipeline), bin);
        // The branch is brought to the running state before anything is linked to it, because pads
        // that are not active refuse data.
        if (gst_element_sync_state_with_parent(bin) == GST_STATE_CHANGE_FAILURE) {
            std::optional<std::string> reason;
            {
                std::lock_guard lock(mutex_);
                reason = recError_;
            }
            // finishRecording would lock recordingMutex_ a second time, so the variant for callers
            // that hold it is used.
            finishLocked(reason.value_or("The recording file could not be opened."));
            return;
        }
        // Sound first: its gate takes the offset from the video gate.
        if (audioTee) {
            recAudioPad_ = linkRecordingBranch(audioTee, bin, "audioqueue", &GstCaptureSession::gateAudio, gate);
            // Set before the video branch is linked, because gateVideo reads it at the first
            // picture.
            gate->audioPad = recAudioPad_;
        }
        recVideoPad_ = linkRecordingBranch(videoTee, bin, "videoqueue", &GstCaptureSession::gateVideo, gate);
    }

    // Returns without waiting for the file. The take ends in one of three ways: empty without a
    // picture, empty without sound, or by sending the end of the stream through the branch and
    // waiting on internal_. A second stop finds recStopping_ set and does nothing.
    void stopRecording() override {
        std::shared_ptr<TakeGate> gate;
        {
            std::lock_guard lock(mutex_);
            if (!recBin_ || recStopping_) return;
            recStopping_ = true;
            gate = recGate_;
        }
        // Stopped before its first picture: no picture enters the take any
        // more and there is nothing to finish, so it ends now, as empty.
        if (gate && gate->closeBeforeFirstPicture()) {
            finishRecording(std::nullopt);
            return;
        }
        // Stopped at its first picture, before any sound came in: a movie
        // whose sound track holds not one sample does not open, so the take
        // ends now as empty too, and no sound enters it any more.
        if (gate && gate->closeBeforeFirstSound()) {
            {
                std::lock_guard lock(mutex_);
                recWithoutSound_ = true;
            }
            finishRecording(std::nullopt);
            return;
        }
        for (GstPad* pad : {recVideoPad_, recAudioPad_}) {
            if (!pad) continue;
            // An idle probe runs when no buffer is passing through the pad, so the branch is never
            // cut off in the middle of one. The camera and the preview go on running.
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_IDLE, &GstCaptureSession::unlinkForEos, nullptr, nullptr);
        }
        // Waits for the end of the file (or an error) off the caller's
        // thread, for as long as the file keeps growing: a busy machine only
        // makes the end take longer. A recording that stops making progress
        // is cut off: its file keeps the fragments written so far.
        internal_->async([this] {
            std::optional<std::string> reason;
            bool cutOff = false;
            {
                std::unique_lock lock(mutex_);
                // Counts as progress any buffer that reached the file during the last wait. With
                // 200 at the start and 260 after ten seconds it waits again; if 260 is still the
                // count ten seconds later, the take is cut off.
                unsigned long long seen = recWritten_;
                for (;;) {
                    bool ended = wake_.wait_for(lock, finishTimeout,
                                                [this] { return recEos_ || recError_.has_value() || !recBin_; });
                    // Something else has ended the take in the meantime, such as an error; it has
                    // then been taken care of already.
                    if (!recBin_) return;
                    if (ended) break;
                    if (recWritten_ == seen) {
                        cutOff = true;
                        break;
                    }
                    seen = recWritten_;
                }
                if (recError_) reason = recError_;
            }
            // A known error goes before the cut-off, so the take is then reported with its reason.
            finishRecording(reason, cutOff && !reason);
        });
    }

    // Sets photoWanted_ and waits until videoProbe has kept the next camera picture, then encodes
    // that as JPEG. Blocks the caller for both steps and throws if either fails.
    std::vector<uint8_t> capturePhoto() override {
        GstSample* sample = nullptr;
        {
            std::unique_lock lock(mutex_);
            if (!pipeline_) throw CaptureError(CaptureError::Kind::notConfigured);
            // Drops a picture left from an earlier request, so the photo is taken after this call.
            if (photoSample_) gst_sample_unref(photoSample_), photoSample_ = nullptr;
            photoWanted_ = true;
            wake_.wait_for(lock, photoTimeout, [this] { return photoSample_ != nullptr || !pipeline_; });
            photoWanted_ = false;
            // Takes the reference out of the member, so from here on this method has to drop it.
            sample = std::exchange(photoSample_, nullptr);
        }
        if (!sample) throw CaptureError::platform("The camera did not deliver a picture for the photo.");
        GstCaps* jpeg = gst_caps_new_empty_simple("image/jpeg");
        GError* error = nullptr;
        // Encoded after mutex_ is released: videoProbe needs the lock for each picture, so holding
        // it here would stall the stream.
        GstSample* converted = gst_video_convert_sample(sample, jpeg, 5 * GST_SECOND, &error);
        gst_caps_unref(jpeg);
        gst_sample_unref(sample);
        if (!converted) {
            std::string text = errorText(error);
            if (error) g_error_free(error);
            throw CaptureError::platform(text.empty() ? "The photo could not be encoded." : text);
        }
        std::vector<uint8_t> bytes;
        GstBuffer* buffer = gst_sample_get_buffer(converted);
        GstMapInfo map;
        // If the buffer cannot be read the result is empty and nothing is thrown, so the caller
        // has to check the size.
        if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            bytes.assign(map.data, map.data + map.size);
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(converted);
        return bytes;
    }

private:
    // Points the bin's file sink at the take's file and counts what reaches
    // the file (the finish waits while that grows) and the pictures that
    // reach the movie; false when the pictures cannot be counted.
    bool watchRecordingBin(GstElement* bin, const fs::path& file) {
        GstElement* sink = gst_bin_get_by_name(GST_BIN(bin), "file");
        g_object_set(sink, "location", file.c_str(), nullptr);
        GstPad* written = gst_element_get_static_pad(sink, "sink");
        // Counts buffers, not bytes, and a whole list counts as one. That is enough, because
        // stopRecording only asks whether the number has grown.
        gst_pad_add_probe(
            written, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
            [](GstPad*, GstPadProbeInfo*, gpointer data) {
                auto* self = static_cast<GstCaptureSession*>(data);
                std::lock_guard lock(self->mutex_);
                ++self->recWritten_;
                return GST_PAD_PROBE_OK;
            },
            this, nullptr);
        gst_object_unref(written);
        gst_object_unref(sink);

        GstElement* mux = gst_bin_get_by_name(GST_BIN(bin), "mux");
        GstPad* pictures = nullptr;
        // The parser has already linked the encoders, so the muxer's input pads exist and their
        // names begin with the kind of track. The list lends its pads, so the one that is kept
        // gets a reference of its own.
        for (GList* pad = GST_ELEMENT(mux)->sinkpads; pad && !pictures; pad = pad->next) {
            if (g_str_has_prefix(GST_PAD_NAME(pad->data), "video")) pictures = GST_PAD(gst_object_ref(pad->data));
        }
        const bool counted = pictures != nullptr;
        if (pictures) {
            // Counted behind the encoder: a picture that entered the branch but never came out
            // encoded leaves the count at zero, and the take is judged empty.
            gst_pad_add_probe(
                pictures, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                [](GstPad*, GstPadProbeInfo*, gpointer data) {
                    auto* self = static_cast<GstCaptureSession*>(data);
                    std::lock_guard lock(self->mutex_);
                    ++self->recPictures_;
                    return GST_PAD_PROBE_OK;
                },
                this, nullptr);
            gst_object_unref(pictures);
        }
        gst_object_unref(mux);
        return counted;
    }

    // Used for the preview, whose tee pad is never given back and lives as long as the tee. The
    // two calls at the end drop only the local references.
    static void linkTee(GstElement* tee, GstElement* branch) {
        GstPad* src = gst_element_request_pad_simple(tee, "src_%u");
        GstPad* sink = gst_element_get_static_pad(branch, "sink");
        gst_pad_link(src, sink);
        gst_object_unref(sink);
        gst_object_unref(src);
    }

    // Where a take begins: the first picture that reaches the recording
    // branch after the start. Its timestamp becomes the take's zero on both
    // branches, and sound from before it is left out. It is taken from the
    // pictures themselves, not read from the pipeline clock: a camera's
    // timestamps lag the clock by its own latency (and a source that falls
    // behind on a busy machine lags further), so a start read from the clock
    // would leave out every picture of a short take.
    struct TakeGate {
        // Each gate leaves waiting once, to open or to closed, and never changes again. The
        // exchange decides when a stop and the first buffer arrive together: exactly one of them
        // wins, and the other sees that it came too late.
        enum Phase { waiting, open, closed };
        GstPad* audioPad = nullptr;  // the sound's tee pad, owned by the session
        std::atomic<GstClockTime> start{GST_CLOCK_TIME_NONE};
        std::atomic<int> phase{waiting};
        std::atomic<int> soundPhase{waiting};
        std::atomic<unsigned> laterPictures{0};  // pictures after the first
        std::function<void()> started;

        // Shuts a gate that no picture has passed yet, for good; false
        // once the first picture is in.
        bool closeBeforeFirstPicture() {
            int expected = waiting;
            return phase.compare_exchange_strong(expected, closed);
        }
        // The same for the sound of a take that has sound and no picture
        // yet but its first; false once the first sound is in, or when the
        // take has no sound.
        bool closeBeforeFirstSound() {
            // Once a second picture is in, the take is finished in the normal way even if no sound
            // has arrived.
            if (!audioPad || laterPictures.load() > 0) return false;
            int expected = waiting;
            return soundPhase.compare_exchange_strong(expected, closed);
        }
    };

    // Probe on the recording branch's video tee pad. The first picture with a timestamp opens the
    // take and sets its zero; later ones pass and are counted.
    static GstPadProbeReturn gateVideo(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
        TakeGate& gate = **static_cast<std::shared_ptr<TakeGate>*>(data);
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (gate.start.load() != GST_CLOCK_TIME_NONE) {
            gate.laterPictures.fetch_add(1);
            return GST_PAD_PROBE_OK;
        }
        // A picture without a time cannot mark the start, so the take waits for the next one.
        if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer)) return GST_PAD_PROBE_DROP;
        int expected = TakeGate::waiting;
        // Fails if a stop has closed the gate, and then the picture stays out.
        if (!gate.phase.compare_exchange_strong(expected, TakeGate::open)) return GST_PAD_PROBE_DROP;
        GstClockTime start = GST_BUFFER_PTS(buffer);
        // The offsets move the take's running time to zero; the segments
        // that carry them go out again before this picture.
        gst_pad_set_offset(pad, -static_cast<gint64>(start));
        if (gate.audioPad) gst_pad_set_offset(gate.audioPad, -static_cast<gint64>(start));
        // Stored after the offsets are set, because gateAudio lets sound through as soon as it
        // sees a start; the other way round, sound could enter with its old time.
        gate.start.store(start);
        if (gate.started) gate.started();
        return GST_PAD_PROBE_OK;
    }

    // Probe on the recording branch's audio tee pad. It drops sound until gateVideo has set the
    // start, and afterwards any buffer that ends before it.
    static GstPadProbeReturn gateAudio(GstPad*, GstPadProbeInfo* info, gpointer data) {
        TakeGate& gate = **static_cast<std::shared_ptr<TakeGate>*>(data);
        GstClockTime start = gate.start.load();
        if (start == GST_CLOCK_TIME_NONE) return GST_PAD_PROBE_DROP;
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (buffer && GST_BUFFER_PTS_IS_VALID(buffer)) {
            // With a start at 12.500 s, a 10 ms buffer from 12.480 s ends at 12.490 s and is
            // dropped, while one from 12.495 s reaches past the start and passes whole. A buffer
            // without a duration is judged by its beginning.
            GstClockTime end =
                GST_BUFFER_PTS(buffer) + (GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0);
            if (end <= start) return GST_PAD_PROBE_DROP;
        }
        // The first sound opens the sound's gate, unless a stop shut it.
        int expected = TakeGate::waiting;
        // For later buffers the exchange fails without any effect, and the line below reads what
        // the gate has become.
        gate.soundPhase.compare_exchange_strong(expected, TakeGate::open);
        return gate.soundPhase.load() == TakeGate::open ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
    }

    // Links a new tee pad, gated by the probe, to the branch's queue;
    // returns the tee pad (owned).
    static GstPad* linkRecordingBranch(GstElement* tee, GstElement* bin, const char* queueName,
                                       GstPadProbeCallback probe, const std::shared_ptr<TakeGate>& gate) {
        GstPad* src = gst_element_request_pad_simple(tee, "src_%u");
        // The probe holds its own share of the gate, so the gate stays valid for the streaming
        // thread after finishLocked has reset recGate_.
        gst_pad_add_probe(src, GST_PAD_PROBE_TYPE_BUFFER, probe, new std::shared_ptr<TakeGate>(gate),
                          [](gpointer p) { delete static_cast<std::shared_ptr<TakeGate>*>(p); });
        GstElement* queue = gst_bin_get_by_name(GST_BIN(bin), queueName);
        GstPad* inner = gst_element_get_static_pad(queue, "sink");
        // The bin was parsed without ghost pads, so the queue's input is made reachable from
        // outside here, under a name of its own for each branch.
        GstPad* queueSink = gst_ghost_pad_new((std::string(queueName) + "_sink").c_str(), inner);
        gst_object_unref(inner);
        // The bin is already running when this pad is added, so the pad has to be activated by
        // hand to accept data.
        gst_pad_set_active(queueSink, TRUE);
        gst_element_add_pad(bin, queueSink);
        // Comes last, because pictures or sound may flow as soon as the pads are linked.
        gst_pad_link(src, queueSink);
        gst_object_unref(queue);
        return src;
    }

    // Detaches the branch and sends the end of the stream into it alone. The muxer can close the
    // movie once each of its tracks has ended, so this runs for sound and picture. Removing the
    // probe makes it a one-time step.
    static GstPadProbeReturn unlinkForEos(GstPad* pad, GstPadProbeInfo*, gpointer) {
        GstPad* peer = gst_pad_get_peer(pad);
        if (peer) {
            gst_pad_unlink(pad, peer);
            gst_pad_send_event(peer, gst_event_new_eos());
            gst_object_unref(peer);
        }
        return GST_PAD_PROBE_REMOVE;
    }

    // A take still running when the session goes away ends as a stop ends
    // it: the end of the stream goes through the muxer, so the file is
    // whole, and this waits until the take has been reported.
    void finishRunningTake() {
        {
            std::lock_guard lock(mutex_);
            if (!recBin_) return;
        }
        stopRecording();
        // Also covers a take that was already stopping, for which the call above does nothing.
        // There is no time limit here: the wait in stopRecording gives up once the file stops
        // growing.
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !recBin_; });
    }

    // Ends the take (once): takes the recording bin out of the pipeline and
    // reports the file with the reason it failed, if it did.
    void finishRecording(const std::optional<std::string>& reason, bool cutOff = false) {
        std::lock_guard recording(recordingMutex_);
        finishLocked(reason, cutOff);
    }

    // Requires recordingMutex_. A stop, an error and a cut-off may each ask for the end; the first
    // one clears recBin_ and the others return early, so a take is reported once.
    void finishLocked(const std::optional<std::string>& reason, bool cutOff = false) {
        GstElement* bin;
        GstElement *videoTee, *audioTee, *pipeline;
        fs::path file;
        std::optional<std::string> failure = reason;
        bool empty = false;
        {
            std::lock_guard lock(mutex_);
            bin = recBin_;
            if (!bin) return;
            file = recFile_;
            pipeline = pipeline_;
            videoTee = videoTee_;
            audioTee = audioTee_;
            // A reason from the caller goes first; otherwise an error that was noted during the
            // take still makes it fail.
            if (!failure && recError_) failure = recError_;
            empty = recPictures_ == 0 || recWithoutSound_;
        }
        for (auto [pad, tee] : {std::pair{recVideoPad_, videoTee}, std::pair{recAudioPad_, audioTee}}) {
            if (!pad) continue;
            if (GstPad* peer = gst_pad_get_peer(pad)) {
                gst_pad_unlink(pad, peer);
                gst_object_unref(peer);
            }
            // The tee gets its pad back, or it would gain new ones with each take. The unref below
            // then drops the session's own reference.
            if (tee) gst_element_release_request_pad(tee, pad);
            gst_object_unref(pad);
        }
        recVideoPad_ = recAudioPad_ = nullptr;
        // Closes the file before it is reported, and stops the branch's threads before the bin is
        // removed and freed.
        gst_element_set_state(bin, GST_STATE_NULL);
        if (pipeline) gst_bin_remove(GST_BIN(pipeline), bin);
        {
            std::lock_guard lock(mutex_);
            recBin_ = nullptr;
            recFile_.clear();
            recGate_.reset();
        }
        // Wakes finishRunningTake and a waiting stop task, both of which watch for recBin_ to
        // become null.
        wake_.notify_all();
        if (empty) {
            // Without a picture the file is no movie: it does not open, and
            // nothing in it could be recovered.
            std::error_code ignored;
            fs::remove(file, ignored);
            // An empty take that also failed falls through and is reported with its reason,
            // although its file is gone.
            if (!failure && callbacks_.recordingEmpty) {
                callbacks_.recordingEmpty(file);
                return;
            }
        }
        if (cutOff && !empty && callbacks_.recordingCutOff) {
            callbacks_.recordingCutOff(file);
        } else if (callbacks_.recordingFinished) {
            callbacks_.recordingFinished(file, failure);
        }
    }

    // Runs on whichever thread posted the message. It deals with errors and with the end of the
    // recording branch and ignores the rest.
    static GstBusSyncReply busHandler(GstBus*, GstMessage* message, gpointer data) {
        auto* self = static_cast<GstCaptureSession*>(data);
        switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_ERROR: {
                GError* error = nullptr;
                gst_message_parse_error(message, &error, nullptr);
                self->handleError(GST_MESSAGE_SRC(message), error);
                if (error) g_error_free(error);
                break;
            }
            case GST_MESSAGE_ELEMENT: {
                const GstStructure* s = gst_message_get_structure(message);
                if (s && gst_structure_has_name(s, "GstBinForwarded")) {
                    GstMessage* inner = nullptr;
                    gst_structure_get(s, "message", GST_TYPE_MESSAGE, &inner, nullptr);
                    if (inner && GST_MESSAGE_TYPE(inner) == GST_MESSAGE_EOS) {
                        std::lock_guard lock(self->mutex_);
                        // Only a message from the current recording bin counts, so nothing else
                        // can mark the take as finished.
                        if (self->recBin_ && GST_MESSAGE_SRC(message) == GST_OBJECT(self->recBin_))
                            self->recEos_ = true;
                        self->wake_.notify_all();
                    }
                    if (inner) gst_message_unref(inner);
                }
                break;
            }
            default:
                break;
        }
        // Nothing reads the pipeline's bus, so the messages are dropped here rather than queued
        // up.
        return GST_BUS_DROP;
    }

    // Sorts an error by where and when it happened. During a build it is kept for build to throw;
    // from the running session it is reported once; from inside the recording bin it fails the
    // take alone, and the session goes on.
    void handleError(GstObject* source, GError* error) {
        std::string text = errorText(error);
        bool fromRecording = false;
        bool runtime = false;
        bool recording = false;
        {
            std::lock_guard lock(mutex_);
            fromRecording =
                recBin_ && (source == GST_OBJECT(recBin_) || gst_object_has_as_ancestor(source, GST_OBJECT(recBin_)));
            recording = recBin_ != nullptr;
            if (building_ && !fromRecording) {
                // The first error is kept, and later ones do not replace it. The codes are stored
                // too, since build chooses the kind of CaptureError by them.
                if (!buildError_) buildError_ = BuildError{text, error ? error->domain : 0, error ? error->code : 0};
            } else if (!fromRecording && !runtimeReported_) {
                runtimeReported_ = true;
                if (!text.empty()) runtimeError_ = text;
                runtime = true;
            }
            // A lost camera or microphone ends the take as well, not only an error of the
            // recording branch itself.
            if (recording && !recError_) recError_ = text.empty() ? std::string("The recording failed.") : text;
        }
        wake_.notify_all();
        if (recording) {
            // The take ends as failed whether or not a stop was asked for.
            internal_->async([this] { finishRecording(std::nullopt); });
        }
        if (runtime && callbacks_.runtimeError) {
            callbacks_.runtimeError(text.empty() ? std::nullopt : std::optional<std::string>(text));
        }
    }

    // Sees each camera picture before the tee. It announces the first one to build and keeps one
    // for capturePhoto when asked; the picture itself passes unchanged.
    static GstPadProbeReturn videoProbe(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
        auto* self = static_cast<GstCaptureSession*>(data);
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        bool notify = false;
        {
            std::lock_guard lock(self->mutex_);
            if (!self->firstFrame_) self->firstFrame_ = notify = true;
            if (self->photoWanted_ && !self->photoSample_ && buffer) {
                GstCaps* caps = gst_pad_get_current_caps(pad);
                // The sample takes its own references to buffer and caps, so the picture is kept
                // without copying its pixels and the local caps can be dropped.
                self->photoSample_ = gst_sample_new(buffer, caps, nullptr, nullptr);
                if (caps) gst_caps_unref(caps);
                notify = true;
            }
        }
        // Signalled only when something has changed, not for each picture, and after the lock is
        // released.
        if (notify) self->wake_.notify_all();
        return GST_PAD_PROBE_OK;
    }

    // Measures the level of each sound buffer on the audio thread. Every path lets the buffer
    // pass, so sound that cannot be measured is still recorded.
    static GstPadProbeReturn meterProbe(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
        auto* self = static_cast<GstCaptureSession*>(data);
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (!buffer || !self->callbacks_.level) return GST_PAD_PROBE_OK;
        GstCaps* caps = gst_pad_get_current_caps(pad);
        GstAudioInfo audio;
        bool ok = caps && gst_audio_info_from_caps(&audio, caps);
        if (caps) gst_caps_unref(caps);
        if (!ok) return GST_PAD_PROBE_OK;
        auto description = describe(audio);
        if (!description) return GST_PAD_PROBE_OK;
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return GST_PAD_PROBE_OK;
        std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(map.data), map.size);
        // The whole buffer goes to the meter as a single block of samples.
        std::span<const std::byte> blocks[] = {bytes};
        std::optional<double> level = captureMeterLevel(*description, blocks);
        gst_buffer_unmap(buffer, &map);
        if (level) self->callbacks_.level(*level);
        return GST_PAD_PROBE_OK;
    }

    static GstFlowReturn previewSample(GstAppSink* sink, gpointer data) {
        auto* self = static_cast<GstCaptureSession*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        // No sample is left once the sink has stopped or reached its end; that is not an error.
        if (!sample) return GST_FLOW_OK;
        GstVideoInfo info;
        GstCaps* caps = gst_sample_get_caps(sample);
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (caps && buffer && gst_video_info_from_caps(&info, caps) && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // Only wraps the mapped memory, so copy() is needed before the buffer is unmapped. The
            // stride is passed along because rows may be padded.
            QImage image(map.data, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                         GST_VIDEO_INFO_PLANE_STRIDE(&info, 0), QImage::Format_RGB32);
            if (self->callbacks_.frame) self->callbacks_.frame(image.copy());
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }

    struct BuildError {
        std::string message;
        GQuark domain;
        int code;
    };

    std::shared_ptr<GstDeviceCatalog> catalog_;
    CaptureSessionCallbacks callbacks_;
    std::unique_ptr<SerialQueue> internal_;
    // The last request that was built successfully; empty while there is no session to swap the
    // camera of.
    std::optional<CaptureSessionRequest> request_;

    // Guards the state below that GStreamer's threads share. It is held only briefly, because the
    // video probe takes it for each picture.
    std::mutex mutex_;
    std::condition_variable wake_;
    GstElement* pipeline_ = nullptr;
    GstElement* videoTee_ = nullptr;
    GstElement* audioTee_ = nullptr;
    bool building_ = false;
    std::optional<BuildError> buildError_;
    bool firstFrame_ = false;
    bool runtimeReported_ = false;
    std::optional<std::string> runtimeError_;  // the reason of the first runtime error
    bool photoWanted_ = false;
    // An owned reference, set by videoProbe and taken over by capturePhoto.
    GstSample* photoSample_ = nullptr;

    // Held through the whole start and the whole end of a take, so neither sees the other half
    // done.
    std::mutex recordingMutex_;
    // Null means that there is no take; the waits and the early returns above rely on this.
    GstElement* recBin_ = nullptr;
    fs::path recFile_;
    std::optional<std::string> recError_;
    bool recEos_ = false;
    bool recStopping_ = false;
    unsigned long long recWritten_ = 0;   // buffers that reached the file
    unsigned long long recPictures_ = 0;  // encoded pictures that reached the movie
    bool recWithoutSound_ = false;        // stopped before its first sound: nothing to keep
    std::shared_ptr<TakeGate> recGate_;
    // Owned references to the two tee pads of the take, given back in finishLocked. The audio pad
    // stays null without sound.
    GstPad* recVideoPad_ = nullptr;
    GstPad* recAudioPad_ = nullptr;
};

}  // namespace

GstCaptureBackend::GstCaptureBackend(std::shared_ptr<GstDeviceCatalog> catalog) : catalog_(std::move(catalog)) {
    ensureGStreamer();
}

std::shared_ptr<GstCaptureBackend> GstCaptureBackend::system() {
    return std::make_shared<GstCaptureBackend>(makeSystemDeviceCatalog());
}

std::vector<CaptureDevice> GstCaptureBackend::cameras() { return catalog_->cameras(); }
std::vector<CaptureDevice> GstCaptureBackend::microphones() { return catalog_->microphones(); }
CaptureAuthorizationState GstCaptureBackend::authorizationStatus(CaptureMediaType type) {
    return catalog_->authorizationStatus(type);
}
// Shows no prompt and changes nothing: it answers with the present state, so notDetermined counts
// as a refusal.
bool GstCaptureBackend::requestAccess(CaptureMediaType type) {
    return catalog_->authorizationStatus(type) == CaptureAuthorizationState::authorized;
}
void GstCaptureBackend::setDevicesChangedHandler(std::function<void()> handler) {
    catalog_->setDevicesChangedHandler(std::move(handler));
}
std::unique_ptr<CaptureSession> GstCaptureBackend::makeSession(CaptureSessionCallbacks callbacks) {
    // The session shares the catalog, so it stays usable for swapping cameras even if the backend
    // is gone.
    return std::make_unique<GstCaptureSession>(catalog_, std::move(callbacks));
}

// Describes the chain from raw pictures to H.264, with x264enc where it is installed and
// openh264enc otherwise. A frame rate of zero or less is treated as 30.
std::string GstCaptureBackend::videoEncoderDescription(int width, int height, double framesPerSecond) {
    double fps = framesPerSecond > 0 ? framesPerSecond : 30;
    // About 0.17 bits per pixel: 1080p30 gets some 10 Mbit/s.
    long long kbps = std::clamp<long long>(std::llround(double(width) * height * fps * 0.17 / 1000.0), 1000, 60000);
    // One key picture per second of video, so 30 at 30 pictures a second and never less than 1.
    int keyInterval = std::max(1, int(std::lround(fps)));
    std::string convert = "videoconvert ! video/x-raw,format=I420 ! ";
    if (elementExists("x264enc")) {
        return convert + "x264enc speed-preset=veryfast tune=zerolatency bitrate=" + std::to_string(kbps) +
               " key-int-max=" + std::to_string(keyInterval) + " ! video/x-h264,profile=high ! h264parse";
    }
    // This encoder takes its rate in bits per second and x264enc in kilobits, hence the factor:
    // 10575 becomes 10575000.
    return convert + "openh264enc bitrate=" + std::to_string(kbps * 1000) + " gop-size=" + std::to_string(keyInterval) +
           " ! h264parse";
}

// Describes the chain from raw sound to AAC. Sound is resampled to 48 kHz whatever the microphone
// delivers, and both encoders get the same 192 kbit/s, so takes do not depend on which one is
// installed for their rate.
std::string GstCaptureBackend::audioEncoderDescription() {
    std::string encoder = elementExists("avenc_aac") ? "avenc_aac bitrate=192000" : "voaacenc bitrate=192000";
    return "audioconvert ! audioresample ! audio/x-raw,rate=48000 ! " + encoder + " ! aacparse";
}

}  // namespace ovenquill
