/*
 * Turns an audio file into a limited number of bar heights without keeping the decoded sound in
 * memory. loadWaveformSamples sends the first audio stream packet by packet through the decoder,
 * and each decoded buffer is cut into chunks whose loudest samples go to a WaveformPeaks. That
 * store stays bounded by merging neighbours whenever it is full, and reduce() finally spreads it
 * over the requested bars. The result also says how much of the file was decoded, so a damaged
 * file still yields bars for its readable part.
 */
#include "OvenquillApp/Views/Audio/AudioWaveformDecoder.h"

#include "OvenquillExport/FFmpegSupport.h"

extern "C" {
#include <libavutil/avstring.h>
}

#include <cmath>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

// The capacity is rounded down to an even number and is at least 2, so 7 becomes 6 and 1 becomes
// 2. fold() depends on that: a full list of odd length would leave its last element without a
// partner.
WaveformPeaks::WaveformPeaks(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 2) & ~std::size_t(1)) {
    stored_.reserve(capacity_);
}

// Runs only from addPeak, when the list is full. Peaks 3, 9, 4, 1 at weight 1 become 9, 4 at
// weight 2. Writing in place works because index j is never ahead of the 2j it reads.
void WaveformPeaks::fold() {
    // Every element is complete here: pairs become one element of twice the
    // weight.
    std::size_t half = stored_.size() / 2;
    for (std::size_t j = 0; j < half; ++j) stored_[j] = std::max(stored_[2 * j], stored_[2 * j + 1]);
    stored_.resize(half);
    weight_ *= 2;
}

// Each element holds the largest of weight_ successive peaks. With capacity 4 the fifth peak finds
// the list full, so four elements fold into two of weight 2 and the peak starts element 4 / 2 = 2;
// the sixth has 5 / 2 = 2 and merges into it.
void WaveformPeaks::addPeak(uint16_t peak) {
    if (count_ % weight_ == 0) {
        if (stored_.size() == capacity_) fold();
    }
    std::size_t element = count_ / weight_;
    if (element == stored_.size()) {
        stored_.push_back(peak);
    } else {
        stored_[element] = std::max(stored_[element], peak);
    }
    ++count_;
}

void WaveformPeaks::addBuffer(const int16_t* samples, std::size_t byteCount) {
    if (byteCount < 2) return;
    const std::size_t n = byteCount / 2;
    const std::size_t chunk = waveformChunkSamples(byteCount);
    for (std::size_t i = 0; i < n; i += chunk) {
        const std::size_t end = std::min(i + chunk, n);
        int peak = 0;
        for (std::size_t k = i; k < end; ++k) {
            int v = samples[k];
            // The sample is widened to int first, because -32768 has no positive 16-bit
            // counterpart; the resulting 32768 is capped to 32767 below.
            v = v < 0 ? -v : v;
            if (v > peak) peak = v;
        }
        addPeak(static_cast<uint16_t>(std::min(peak, 32767)));
    }
}

// Returns at most target values, and fewer when the peaks run out: 9 peaks for 4 bars give a
// bucket of ceil(9 / 4) = 3 and so 3 values. Each lies between 0.03, which also stands for
// silence, and 1.
std::vector<double> WaveformPeaks::reduce(int target) const {
    std::vector<double> values;
    if (count_ == 0 || target <= 0) return values;
    const std::size_t bucket =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(static_cast<double>(count_) / target)));
    for (int k = 0; k < target; ++k) {
        const std::size_t start = static_cast<std::size_t>(k) * bucket;
        if (start >= count_) break;
        const std::size_t end = std::min(start + bucket, count_);
        // The elements whose first peak lies in the bucket; at least the one
        // holding the bucket's first peak.
        std::size_t first = (start + weight_ - 1) / weight_;
        std::size_t last = (end + weight_ - 1) / weight_;  // exclusive
        // A bucket narrower than an element may contain no element start. With weight 4, peaks 9
        // to 11 give first = last = 3, so element 9 / 4 = 2, which covers peaks 8 to 11, is used.
        if (first >= last) {
            first = start / weight_;
            last = first + 1;
        }
        last = std::min(last, stored_.size());
        uint16_t peak = 0;
        for (std::size_t j = first; j < last; ++j) peak = std::max(peak, stored_[j]);
        values.push_back(std::max(peak / 32767.0, 0.03));
    }
    return values;
}

namespace {

using namespace ovenquill::ffmpeg;

// The containers the media reader accepts; anything else (playlists,
// concatenation lists, images) is refused before it is parsed.
constexpr const char* formatWhitelist = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,mp3,wav,aac,flac,ogg,aiff,caf";

InputPtr openAudioInput(const fs::path& file) {
    quietLibraryLog();
    std::error_code ec;
    fs::path absolute = fs::absolute(file, ec);
    if (ec || !fs::is_regular_file(absolute, ec)) return nullptr;
    const std::string url = fileUrl(absolute.string());
    AVFormatContext* context = avformat_alloc_context();
    if (!context) return nullptr;
    // The first option keeps the library from following references in the file to anything but
    // local files; the second limits which demuxers may be tried.
    Options options{{"protocol_whitelist", "file"}, {"format_whitelist", formatWhitelist}};
    if (avformat_open_input(&context, url.c_str(), nullptr, options.get()) < 0) return nullptr;  // frees the context
    InputPtr input(context);
    if (!input->iformat || av_match_list(input->iformat->name, formatWhitelist, ',') <= 0) return nullptr;
    if (avformat_find_stream_info(context, nullptr) < 0) return nullptr;
    return input;
}

// Maps 0 to 1 onto 0 to 32767, so 0.5 becomes 16384. Values just below 1 can round up to 32768,
// hence the cap; infinity and overdriven sound take the first branch.
uint16_t floatPeak(float magnitude) {
    if (!(magnitude < 1.0f)) return magnitude >= 1.0f ? 32767 : 0;  // NaN: silence
    long v = std::lrintf(magnitude * 32768.0f);
    return static_cast<uint16_t>(std::min<long>(v, 32767));
}

uint16_t shortPeak(int magnitude) { return static_cast<uint16_t>(std::min(magnitude, 32767)); }

// The chunk peaks of one decoded buffer given as `planes` sample planes of
// `frames` samples each (one plane holding every channel interleaved, or one
// plane per channel), chunked over the interleaved order as the 16-bit
// buffer would be.
template <class Sample, class Magnitude, class Peak>
void addPlanes(WaveformPeaks& peaks, const Sample* const* planes, std::size_t planeCount, std::size_t frames,
               Magnitude magnitude, Peak toPeak) {
    // n counts the samples of all planes together, and doubling it gives the byte size the same
    // sound would have as 16-bit, so the chunks fall at the same places for each format.
    const std::size_t n = frames * planeCount;
    if (n == 0) return;
    const std::size_t chunk = waveformChunkSamples(n * 2);
    for (std::size_t a = 0; a < n; a += chunk) {
        const std::size_t e = std::min(a + chunk, n);
        decltype(magnitude(Sample{})) m{};
        for (std::size_t k = 0; k < planeCount; ++k) {
            // Samples t of plane k with a ≤ t·planes + k < e.
            std::size_t t0 = a > k ? (a - k + planeCount - 1) / planeCount : 0;
            // Both limits are divisions rounded up. For two planes with a = 5 and e = 10, plane 0
            // gives samples 3 and 4 and plane 1 samples 2 to 4, which are the interleaved
            // positions 6, 8 and 5, 7, 9. The comparison with k keeps the unsigned subtraction
            // from wrapping.
            std::size_t t1 = e > k ? (e - k + planeCount - 1) / planeCount : 0;
            const Sample* plane = planes[k];
            for (std::size_t t = t0; t < t1; ++t) {
                auto v = magnitude(plane[t]);
                if (v > m) m = v;
            }
        }
        peaks.addPeak(toPeak(m));
    }
}

}  // namespace

WaveformSamples loadWaveformSamples(const fs::path& file, int target, std::stop_token stop) {
    WaveformSamples result;
    result.coveredFraction = 0;
    InputPtr input = openAudioInput(file);
    if (!input) return result;
    int streamIndex = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            streamIndex = static_cast<int>(i);
            break;
        }
    }
    if (streamIndex < 0) return result;
    // Only the sound is read.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (static_cast<int>(i) != streamIndex) input->streams[i]->discard = AVDISCARD_ALL;
    }
    AVStream* stream = input->streams[streamIndex];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) return result;
    CodecContextPtr codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0) return result;
    codec->pkt_timebase = stream->time_base;
    codec->thread_count = 1;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return result;

    double duration = 0;
    // The stream's own length is preferred, counted in its time base: 441000 ticks of 1/44100 s
    // are 10 s. If neither length is known, duration stays 0 and the test for a partial decode is
    // skipped.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        duration = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    } else if (input->duration != AV_NOPTS_VALUE && input->duration > 0) {
        duration = static_cast<double>(input->duration) / AV_TIME_BASE;
    }

    WaveformPeaks peaks;
    ResamplerPtr resampler;
    std::vector<int16_t> converted;
    int64_t decodedFrames = 0;
    int sampleRate = 0;
    bool failed = false;

    PacketPtr packet = makePacket();
    FramePtr frame = makeFrame();
    auto consume = [&](const AVFrame& f) {
        const int channels = f.ch_layout.nb_channels;
        if (channels <= 0 || f.nb_samples <= 0) return;
        const std::size_t frames = static_cast<std::size_t>(f.nb_samples);
        decodedFrames += f.nb_samples;
        sampleRate = f.sample_rate;
        auto floatMagnitude = [](float x) { return std::fabs(x); };
        auto shortMagnitude = [](int16_t x) { return x < 0 ? -static_cast<int>(x) : static_cast<int>(x); };
        switch (static_cast<AVSampleFormat>(f.format)) {
        case AV_SAMPLE_FMT_S16:
            peaks.addBuffer(reinterpret_cast<const int16_t*>(f.data[0]), frames * channels * 2);
            return;
        case AV_SAMPLE_FMT_FLT: {
            const float* plane = reinterpret_cast<const float*>(f.data[0]);
            addPlanes(peaks, &plane, 1, frames * channels, floatMagnitude, floatPeak);
            return;
        }
        case AV_SAMPLE_FMT_FLTP:
            // extended_data is used rather than data, which has room for only eight planes while a
            // file may have more channels.
            addPlanes(peaks, reinterpret_cast<const float* const*>(f.extended_data), static_cast<std::size_t>(channels),
                      frames, floatMagnitude, floatPeak);
            return;
        case AV_SAMPLE_FMT_S16P:
            addPlanes(peaks, reinterpret_cast<const int16_t* const*>(f.extended_data),
                      static_cast<std::size_t>(channels), frames, shortMagnitude, shortPeak);
            return;
        default:
            break;
        }
        // Any other sample format is converted to interleaved 16-bit first.
        if (!resampler) {
            SwrContext* context = nullptr;
            AVChannelLayout* layout = const_cast<AVChannelLayout*>(&f.ch_layout);
            if (swr_alloc_set_opts2(&context, layout, AV_SAMPLE_FMT_S16, f.sample_rate, layout,
                                    static_cast<AVSampleFormat>(f.format), f.sample_rate, 0, nullptr) < 0) {
                failed = true;
                return;
            }
            resampler.reset(context);
            if (swr_init(context) < 0) {
                failed = true;
                return;
            }
        }
        converted.resize(frames * channels + 64 * static_cast<std::size_t>(channels));
        uint8_t* out = reinterpret_cast<uint8_t*>(converted.data());
        int produced = swr_convert(resampler.get(), &out, static_cast<int>(converted.size() / channels),
                                   const_cast<const uint8_t**>(f.extended_data), f.nb_samples);
        if (produced < 0) {
            failed = true;
            return;
        }
        peaks.addBuffer(converted.data(), static_cast<std::size_t>(produced) * channels * 2);
    };
    // Takes out every frame the decoder has ready. It runs after each accepted packet, because a
    // decoder with full output refuses further input.
    auto drain = [&] {
        while (avcodec_receive_frame(codec.get(), frame.get()) == 0) {
            consume(*frame);
            av_frame_unref(frame.get());
        }
    };

    for (;;) {
        if (stop.stop_requested()) return {};
        int read = av_read_frame(input.get(), packet.get());
        if (read == AVERROR_EOF) break;
        if (read < 0) {
            // A read error past the start is a file cut short or damaged:
            // what was read so far is kept and marked as partial.
            if (!(input->pb && avio_feof(input->pb))) failed = true;
            break;
        }
        if (packet->stream_index == streamIndex) {
            // A damaged packet is skipped; the rest of the file still counts.
            if (avcodec_send_packet(codec.get(), packet.get()) == 0) drain();
        }
        av_packet_unref(packet.get());
        if (failed) break;
    }
    // A null packet flushes the decoder, which may hold back its last frames until told that no
    // more input follows.
    if (!failed && avcodec_send_packet(codec.get(), nullptr) == 0) drain();

    result.values = peaks.reduce(target);
    if (result.values.empty()) return result;
    result.coveredFraction = 1;
    if (duration > 0 && sampleRate > 0) {
        double decoded = static_cast<double>(decodedFrames) / sampleRate;
        // A whole decode may differ from the container's length by encoder
        // delay and padding; only a clearly shorter one is partial.
        if (failed || decoded < duration - std::max(0.25, duration * 0.02)) {
            result.coveredFraction = std::clamp(decoded / duration, 0.0, 1.0);
        }
    }
    return result;
}

}  // namespace ovenquill
