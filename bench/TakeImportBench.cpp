// Importing a 1 GiB take the way take import does it: the source is checked
// as a movie, copied into the take folder under a hidden name while it is
// hashed (one pass), the copy is checked again and moved into place. In the
// same run and on the same file, the reference is `cp` followed by
// `openssl dgst -sha256` on the copy (two passes).
//
//   counters: ours_s       seconds per import
//             reference_s seconds per cp + openssl
//             ratio        ours / reference; the aim is at most 0.8
//
// The take is a real movie of a few frames followed by 1 GiB of random bytes
// in a "free" box, so that every byte is on the disk (no sparse file) and the
// movie still opens. It lives in a temporary folder that is removed at the end.

#include "OvenquillApp/Model/FilmingActions.h"
#include "OvenquillCore/FileIntegrity.h"
#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillCore/Uuid.h"

#include "FileBenchSupport.h"

#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint64_t padding = uint64_t{1} << 30;

fs::path benchFolder;
fs::path source;

// A few frames of the test picture as a fragmented QuickTime movie.
void recordMovie(const fs::path& file) {
    gst_init(nullptr, nullptr);
    std::string description =
        "videotestsrc num-buffers=30 ! video/x-raw,width=160,height=90,framerate=30/1 ! x264enc ! "
        "qtmux fragment-duration=200 ! filesink location=\"" +
        file.string() + "\"";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (!pipeline) throw std::runtime_error(error ? error->message : "no pipeline");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message =
        gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    bool ended = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message) gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    if (!ended) throw std::runtime_error("the test movie was not written");
}

// Appends a "free" box of `bytes` random bytes (64-bit box size).
void appendPadding(const fs::path& file, uint64_t bytes) {
    std::FILE* out = std::fopen(file.c_str(), "ab");
    if (!out) throw std::runtime_error("cannot open " + file.string());
    uint64_t size = bytes + 16;
    std::array<unsigned char, 16> header{0, 0, 0, 1, 'f', 'r', 'e', 'e'};
    for (int i = 0; i < 8; ++i) header[8 + i] = static_cast<unsigned char>(size >> (56 - 8 * i));
    std::fwrite(header.data(), 1, header.size(), out);
    std::vector<uint64_t> block(1 << 17);
    std::mt19937_64 random(20261216);
    for (uint64_t written = 0; written < bytes; written += block.size() * sizeof(uint64_t)) {
        for (auto& word : block) word = random();
        if (std::fwrite(block.data(), sizeof(uint64_t), block.size(), out) != block.size()) {
            std::fclose(out);
            throw std::runtime_error("cannot write " + file.string());
        }
    }
    if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + file.string());
}

// The import's file work, as the model's import job does it.
std::string importTake(const fs::path& folder) {
    using ovenquill::FilmingActions;
    FilmingActions::validatedRecordingDuration(source);
    fs::create_directories(folder);
    fs::path temporary = folder / (".importing-" + ovenquill::Uuid::random().toString() + ".mov");
    std::string sha256 = ovenquill::FileIntegrity::copyAndSha256(source, temporary);
    FilmingActions::validatedRecordingDuration(temporary);
    ovenquill::ProjectPackageStore::moveItemWithoutReplacing(temporary, folder / "take-001-imported.mov");
    return sha256;
}

// Each iteration imports once and runs the reference once, in alternating
// order, and removes both copies afterwards.
void ImportOneGiBTakeAgainstCpAndOpenssl(benchmark::State& state) {
    ovenquill::bench::AlternatingRuns runs;
    fs::path package = benchFolder / "Bench.ovenquill";
    fs::path folder = package / "media/originals/step-001-hook";
    fs::path copied = benchFolder / "copied.mov";
    for (auto _ : state) {
        std::string a, b;
        runs.run([&] { a = importTake(folder); },
                 [&] {
                     ovenquill::bench::runCommand({"cp", source.string(), copied.string()});
                     b = ovenquill::bench::opensslDigest(copied);
                 });
        fs::remove_all(package);
        fs::remove(copied);
        if (!runs.countWhenDigestsAgree(state, a, b)) break;
    }
    const double ours = runs.oursSeconds(), reference = runs.referenceSeconds();
    auto n = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(source)));
    state.counters["ours_s"] = benchmark::Counter(ours / n);
    state.counters["reference_s"] = benchmark::Counter(reference / n);
    state.counters["ratio"] = benchmark::Counter(reference > 0 ? ours / reference : 0);
}

BENCHMARK(ImportOneGiBTakeAgainstCpAndOpenssl)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

// Makes the padded take; a failure is reported by the caller.
void prepare(const fs::path& folder) {
    benchFolder = folder;
    source = benchFolder / "Take.mov";
    recordMovie(source);
    appendPadding(source, padding);
    // The take must still open as a movie of about a second.
    double seconds = ovenquill::FilmingActions::validatedRecordingDuration(source);
    if (seconds < 0.5 || seconds > 1.5) throw std::runtime_error("the padded take does not read as a movie");
}

}  // namespace

int main(int argc, char** argv) {
    return ovenquill::bench::runBenchmarksInTemporaryFolder(argc, argv, "ovenquill-take-import-bench", prepare);
}
