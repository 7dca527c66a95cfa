/*
 * Makes small movies and sound files with FFmpeg at run time, and reads files back as numbers that
 * can be compared. On the writing side, a painter callback fills a QImage for each frame and a
 * sine generator fills the sound; both go through one Writer, which holds the muxer and encoders
 * and must be opened, given its streams, started, fed, drained and closed with a trailer, in that
 * order. On the reading side, container facts come from FFmpeg directly, while pictures and sound
 * levels come through the exporter's own readers. FFmpeg failures passed to the check helper
 * surface as exceptions.
 */
#include "OvenquillExport/support/TestMedia.h"

#include "OvenquillExport/MediaDecoder.h"
#include "OvenquillExport/Mp4Encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <QBuffer>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

namespace ovenquill::testing {

namespace {

// FFmpeg reports errors as negative numbers, so zero and positive results pass. The exception text
// joins the step's name and FFmpeg's own message.
void check(int result, const char* what) {
    if (result < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(result, text, sizeof text);
        throw std::runtime_error(std::string(what) + ": " + text);
    }
}

// Owns the muxer, both encoders and one reusable packet, so an exception halfway through still
// frees them. The two stream pointers are borrowed: the streams belong to the output context and
// go with it.
struct Writer {
    AVFormatContext* output = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVPacket* packet = av_packet_alloc();

    ~Writer() {
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (output) {
            // The file handle is reached through the context, so it has to be closed before the
            // context is freed. No trailer is written here; callers do that themselves on success.
            if (output->pb) avio_closep(&output->pb);
            avformat_free_context(output);
        }
        av_packet_free(&packet);
    }

    void open(const fs::path& file, const std::string& muxer) {
        ffmpeg::quietLibraryLog();
        // The container is chosen by muxer name, so the file's extension does not decide it.
        check(avformat_alloc_output_context2(&output, nullptr, muxer.c_str(), file.c_str()), "muxer");
    }

    void start(const fs::path& file) {
        check(avio_open(&output->pb, file.c_str(), AVIO_FLAG_WRITE), "open");
        // Every stream must exist by now, because the header describes them all. Writing it may
        // also replace a stream's time base with one the muxer prefers.
        check(avformat_write_header(output, nullptr), "header");
    }

    // Sends one frame and writes whatever packets are ready, which may be none, since encoders
    // hold frames back. A null frame starts draining: the loop then runs until the encoder has
    // handed over all it held.
    void encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
        check(avcodec_send_frame(codec, frame), "send");
        for (;;) {
            int r = avcodec_receive_packet(codec, packet);
            // Both codes are negative yet normal, so they are tested before the error check: the
            // first asks for more input, the second says draining is complete.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
            check(r, "receive");
            // Converts from encoder ticks to the time base the stream has after the header. If
            // that were 1/15360, timestamp 15 at 30 frames per second would become 7680, still
            // half a second.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // This call takes over the packet's data and leaves the packet blank, which is why one
            // packet can serve the whole file.
            check(av_interleaved_write_frame(output, packet), "write");
        }
    }

    // Call between open and start. PCM takes interleaved 16-bit samples and AAC takes planar
    // floats, and writeTone picks its sample layout from the format set here.
    void addAudio(int sampleRate, int channels, bool pcm) {
        const AVCodec* codec = avcodec_find_encoder(pcm ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_AAC);
        audio = avcodec_alloc_context3(codec);
        audio->sample_fmt = pcm ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
        audio->sample_rate = sampleRate;
        av_channel_layout_default(&audio->ch_layout, channels);
        audio->bit_rate = 192000;
        audio->time_base = AVRational{1, sampleRate};
        // Some containers want the codec setup in their header rather than in the stream data. The
        // encoder has to know before it is opened.
        if (output->oformat->flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(audio, codec, nullptr), "audio encoder");
        audioStream = avformat_new_stream(output, nullptr);
        // Copied after opening, when the encoder has filled in its setup data.
        avcodec_parameters_from_context(audioStream->codecpar, audio);
        audioStream->time_base = audio->time_base;
    }

    // Writes `seconds` of tone.
    void writeTone(double seconds, double hz, double amplitude, const std::function<double(double)>& envelope) {
        const int rate = audio->sample_rate;
        const int channels = audio->ch_layout.nb_channels;
        const int64_t total = std::llround(seconds * rate);
        // AAC dictates its frame size, while PCM reports 0 and gets 1024. One second at 48000 Hz
        // in blocks of 1024 is 46 full blocks and a last one of 896; no block but the last may be
        // short.
        const int block = audio->frame_size > 0 ? audio->frame_size : 1024;
        AVFrame* frame = av_frame_alloc();
        for (int64_t done = 0; done < total; done += block) {
            int n = static_cast<int>(std::min<int64_t>(block, total - done));
            frame->nb_samples = n;
            frame->format = audio->sample_fmt;
            frame->sample_rate = rate;
            av_channel_layout_copy(&frame->ch_layout, &audio->ch_layout);
            check(av_frame_get_buffer(frame, 0), "audio buffer");
            for (int i = 0; i < n; ++i) {
                // Time comes from the absolute sample index, so the sine runs on without a jump
                // between blocks.
                double t = static_cast<double>(done + i) / rate;
                double e = envelope ? envelope(t) : 1.0;
                double v = amplitude * e * std::sin(2 * M_PI * hz * t);
                for (int c = 0; c < channels; ++c) {
                    // 16-bit samples sit interleaved in one plane; float samples have a plane per
                    // channel. Amplitude times envelope must stay within 1, or the 16-bit value
                    // would overflow.
                    if (audio->sample_fmt == AV_SAMPLE_FMT_S16)
                        reinterpret_cast<int16_t*>(frame->data[0])[i * channels + c] =
                            static_cast<int16_t>(std::lround(v * 32767));
                    else
                        reinterpret_cast<float*>(frame->data[c])[i] = static_cast<float>(v);
                }
            }
            // The encoder's time base is one sample, so the timestamp is the number of samples
            // already written.
            frame->pts = done;
            encode(audio, audioStream, frame);
            // Drops this block's buffer and resets the frame's fields, which is why they are set
            // again on each round.
            av_frame_unref(frame);
        }
        av_frame_free(&frame);
    }
};

}  // namespace

TemporaryFolder::TemporaryFolder() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("ovenquill-export-test-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
}

// A point (x, y) goes to (storedHeight - y, x). With a height of 90, the stored top left corner
// (0, 0) lands at (90, 0), the top right of the upright picture.
std::array<double, 6> portraitDisplayMatrix(int storedHeight) { return {0, 1, -1, 0, double(storedHeight), 0}; }

// Both streams and the display matrix are set up before the header is written. Then come all the
// pictures, all the sound, the draining of both encoders and the trailer.
void writeMovie(const fs::path& file, const TestMovie& movie) {
    Writer w;
    w.open(file, movie.muxer);
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    w.video = avcodec_alloc_context3(codec);
    w.video->width = movie.width;
    w.video->height = movie.height;
    w.video->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, so the frame number serves as its timestamp.
    w.video->time_base = AVRational{1, movie.frameRate};
    w.video->framerate = AVRational{movie.frameRate, 1};
    w.video->gop_size = 12;
    // These fields label the stream's colours; setting them converts no pixels.
    w.video->color_primaries = AVCOL_PRI_BT709;
    w.video->color_trc = AVCOL_TRC_BT709;
    w.video->colorspace = AVCOL_SPC_BT709;
    w.video->color_range = AVCOL_RANGE_MPEG;
    if (w.output->oformat->flags & AVFMT_GLOBALHEADER) w.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(w.video->priv_data, "preset", "veryfast", 0);
    // A low constant quantiser keeps decoded colours close to the painted ones.
    av_opt_set(w.video->priv_data, "qp", "6", 0);
    check(avcodec_open2(w.video, codec, nullptr), "video encoder");
    w.videoStream = avformat_new_stream(w.output, nullptr);
    avcodec_parameters_from_context(w.videoStream->codecpar, w.video);
    w.videoStream->time_base = w.video->time_base;
    if (movie.displayMatrix) {
        auto* m = reinterpret_cast<int32_t*>(
            av_stream_new_side_data(w.videoStream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
        const auto& d = *movie.displayMatrix;
        // The file form is a 3 × 3 matrix whose first two columns are 16.16 fixed point, so -1 is
        // stored as -65536 and 90 as 5898240. The third column is 2.30, which makes 1 << 30 the
        // value 1.0.
        auto fixed = [](double v) { return static_cast<int32_t>(std::lround(v * 65536.0)); };
        m[0] = fixed(d[0]);
        m[1] = fixed(d[1]);
        m[2] = 0;
        m[3] = fixed(d[2]);
        m[4] = fixed(d[3]);
        m[5] = 0;
        m[6] = fixed(d[4]);
        m[7] = fixed(d[5]);
        m[8] = 1 << 30;
    }
    if (movie.audio) w.addAudio(movie.audioSampleRate, movie.audioChannels, false);
    w.start(file);

    YuvConverter converter;
    QImage image(movie.width, movie.height, QImage::Format_ARGB32_Premultiplied);
    auto paint = movie.paint ? movie.paint : solid(QColor(128, 128, 128));
    AVFrame* frame = av_frame_alloc();
    for (int n = 0; n < movie.frames; ++n) {
        // The image is reused, so clearing it keeps the previous frame from showing where a
        // painter leaves pixels untouched.
        image.fill(Qt::black);
        paint(image, n);
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = movie.width;
        frame->height = movie.height;
        check(av_frame_get_buffer(frame, 0), "video buffer");
        converter.convert(image, frame);
        frame->pts = n;
        w.encode(w.video, w.videoStream, frame);
        av_frame_unref(frame);
    }
    av_frame_free(&frame);
    if (movie.audio) {
        // The tone lasts as long as the picture: 30 frames at 30 per second give one second. The
        // empty envelope means constant loudness.
        w.writeTone(static_cast<double>(movie.frames) / movie.frameRate, movie.toneHz, movie.toneAmplitude, {});
        w.encode(w.audio, w.audioStream, nullptr);
    }
    // Delayed pictures are still in the encoder here and have to come out before the trailer
    // closes the file.
    w.encode(w.video, w.videoStream, nullptr);
    check(av_write_trailer(w.output), "trailer");
}

// The muxer name "wav" selects PCM; other names get AAC. A cover becomes a second stream without
// an encoder, since its PNG bytes are already the finished packet.
void writeAudio(const fs::path& file, const TestAudio& audio) {
    Writer w;
    w.open(file, audio.muxer);
    w.addAudio(audio.sampleRate, audio.channels, audio.muxer == "wav");
    QByteArray png;
    AVStream* cover = nullptr;
    if (audio.coverPicture) {
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        cover = avformat_new_stream(w.output, nullptr);
        cover->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        cover->codecpar->codec_id = AV_CODEC_ID_PNG;
        cover->codecpar->width = 64;
        cover->codecpar->height = 64;
        // Marks the stream as a still picture belonging to the file, not as a moving video track.
        cover->disposition = AV_DISPOSITION_ATTACHED_PIC;
    }
    w.start(file);
    if (cover) {
        AVPacket* packet = av_packet_alloc();
        check(av_new_packet(packet, static_cast<int>(png.size())), "cover");
        // The packet has its own buffer, so the bytes are copied from the PNG array.
        std::memcpy(packet->data, png.constData(), static_cast<std::size_t>(png.size()));
        packet->stream_index = cover->index;
        packet->flags |= AV_PKT_FLAG_KEY;
        check(av_interleaved_write_frame(w.output, packet), "cover");
        av_packet_free(&packet);
    }
    w.writeTone(audio.seconds, audio.toneHz, audio.amplitude, audio.envelope);
    w.encode(w.audio, w.audioStream, nullptr);
    check(av_write_trailer(w.output), "trailer");
}

std::function<void(QImage&, int)> solid(QColor colour) {
    return [colour](QImage& image, int) { image.fill(colour); };
}

std::function<void(QImage&, int)> halves(QColor left, QColor right) {
    return [left, right](QImage& image, int) {
        QPainter p(&image);
        p.fillRect(0, 0, image.width() / 2, image.height(), left);
        // The right half takes the remainder, so an odd width leaves no gap: 5 pixels split into 2
        // and 3.
        p.fillRect(image.width() / 2, 0, image.width() - image.width() / 2, image.height(), right);
    };
}

std::function<void(QImage&, int)> sequence(std::vector<QColor> colours, int frames) {
    return [colours = std::move(colours), frames](QImage& image, int n) {
        // With 3 colours over 30 frames, frame 9 gives 27 / 30 = 0 and frame 10 gives 1. Frames
        // past the end keep the last colour. There must be at least one colour, and frames must
        // not be zero.
        std::size_t i = static_cast<std::size_t>(n) * colours.size() / static_cast<std::size_t>(frames);
        image.fill(colours[std::min(i, colours.size() - 1)]);
    };
}

namespace {

// Walks the top-level boxes, jumping from one to the next by size, until either type turns up. A
// file with neither gives false.
bool moovBeforeMdat(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    uint64_t offset = 0;
    const uint64_t size = fs::file_size(file);
    while (offset + 8 <= size) {
        unsigned char header[16];
        in.seekg(static_cast<std::streamoff>(offset));
        in.read(reinterpret_cast<char*>(header), 8);
        // A box starts with a big-endian 32-bit size, which counts the header too, and a
        // four-letter type. Size 1 means a 64-bit size follows, and size 0 means the box runs to
        // the end of the file.
        uint64_t boxSize = (uint64_t(header[0]) << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
        std::string type(reinterpret_cast<char*>(header + 4), 4);
        if (boxSize == 1) {
            in.read(reinterpret_cast<char*>(header + 8), 8);
            boxSize = 0;
            for (int i = 8; i < 16; ++i) boxSize = (boxSize << 8) | header[i];
        } else if (boxSize == 0) {
            boxSize = size - offset;
        }
        if (type == "moov") return true;
        if (type == "mdat") return false;
        // A box cannot be smaller than its header, and a size of zero here would keep the walk on
        // the same spot forever.
        if (boxSize < 8) return false;
        offset += boxSize;
    }
    return false;
}

// FFmpeg's name lookups return null for values they don't know, and a std::string must not be
// built from null.
std::string orEmpty(const char* s) { return s ? s : ""; }

}  // namespace

ProbedVideo probe(const fs::path& file) {
    ProbedVideo out;
    AVFormatContext* input = nullptr;
    check(avformat_open_input(&input, file.c_str(), nullptr, nullptr), "probe open");
    check(avformat_find_stream_info(input, nullptr), "probe info");
    // A missing stream gives a negative index, so its fields keep their defaults and no packet
    // below can match it.
    int v = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    int a = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    out.bitRate = input->bit_rate;
    if (v >= 0) {
        AVStream* s = input->streams[v];
        out.videoCodec = avcodec_get_name(s->codecpar->codec_id);
        out.width = s->codecpar->width;
        out.height = s->codecpar->height;
        out.frameRate = av_q2d(s->avg_frame_rate);
        out.pixelFormat = orEmpty(av_get_pix_fmt_name(static_cast<AVPixelFormat>(s->codecpar->format)));
        out.colourPrimaries = orEmpty(av_color_primaries_name(s->codecpar->color_primaries));
        out.colourTransfer = orEmpty(av_color_transfer_name(s->codecpar->color_trc));
        out.colourSpace = orEmpty(av_color_space_name(s->codecpar->color_space));
        if (s->duration != AV_NOPTS_VALUE) out.videoDuration = s->duration * av_q2d(s->time_base);
    }
    if (a >= 0) {
        AVStream* s = input->streams[a];
        out.audioCodec = avcodec_get_name(s->codecpar->codec_id);
        out.audioSampleRate = s->codecpar->sample_rate;
        out.audioChannels = s->codecpar->ch_layout.nb_channels;
        if (s->duration != AV_NOPTS_VALUE) out.audioDuration = s->duration * av_q2d(s->time_base);
    }
    AVPacket* packet = av_packet_alloc();
    // Counts packets without decoding them. Any negative result ends the loop, be it the end of
    // the file or a read error.
    while (av_read_frame(input, packet) >= 0) {
        if (packet->stream_index == v) ++out.frameCount;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&input);
    out.indexBeforeData = moovBeforeMdat(file);
    return out;
}

QImage frameAt(const fs::path& file, double seconds) {
    VideoFrameReader reader(file, file.filename().string());
    auto frame = reader.frameAt(seconds);
    if (!frame) throw std::runtime_error("no frame");
    FrameConverter converter;
    QImage image;
    converter.toImage(*frame, image);
    return image;
}

// Reaches size / 2 pixels each way, so 5 covers 5 × 5 pixels, and so does 4. Pixels outside the
// image are left out: at a corner, size 5 averages 9 pixels. With none inside, the result is an
// invalid QColor.
QColor averageColour(const QImage& image, int x, int y, int size) {
    long r = 0, g = 0, b = 0, n = 0;
    for (int j = y - size / 2; j <= y + size / 2; ++j) {
        for (int i = x - size / 2; i <= x + size / 2; ++i) {
            if (i < 0 || j < 0 || i >= image.width() || j >= image.height()) continue;
            QRgb p = qUnpremultiply(image.pixel(i, j));
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
            ++n;
        }
    }
    if (n == 0) return QColor();
    return QColor(int(r / n), int(g / n), int(b / n));
}

// Alpha is not compared.
bool near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string describe(QColor c) {
    char text[32];
    std::snprintf(text, sizeof text, "rgb(%d, %d, %d)", c.red(), c.green(), c.blue());
    return text;
}

// Each sample time holds two floats, one per channel, and all are averaged together. A steady sine
// of amplitude 0.5 comes to about 0.354. An empty span gives 0; the end must not lie before the
// start.
double audioLevel(const fs::path& file, double from, double to) {
    AudioSampleReader reader(file, file.filename().string());
    const int64_t start = std::llround(from * AudioSampleReader::sampleRate);
    const int count = static_cast<int>(std::llround((to - from) * AudioSampleReader::sampleRate));
    std::vector<float> samples(static_cast<std::size_t>(count) * 2);
    reader.read(start, count, samples.data());
    double sum = 0;
    for (float s : samples) sum += double(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / samples.size());
}

ffmpeg::FramePtr smoothRampFootage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // Red rises with x and green with y while blue stays at 150. At width 160, red goes from 60
    // through 135 in the middle to 209, so no channel reaches black or full white.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(60 + 150 * x / width, 40 + 180 * y / height, 150));
    ffmpeg::FramePtr frame = ffmpeg::makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) throw std::runtime_error("no memory for a test frame");
    YuvConverter().convert(image, frame.get());
    // The frame never passes through an encoder, so its colour labels are set by hand.
    frame->colorspace = AVCOL_SPC_BT709;
    frame->color_range = AVCOL_RANGE_MPEG;
    return frame;
}

}  // namespace ovenquill::testing
