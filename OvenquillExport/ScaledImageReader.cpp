#include "OvenquillExport/ScaledImageReader.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

namespace ovenquill::scaledimage {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// One libpng reader of one file or of bytes in memory; destroyed with its
// structures.
class PngReader {
public:
    explicit PngReader(const std::filesystem::path& file) : file_(std::fopen(file.c_str(), "rb")) {
        if (!file_ || !create()) return;
        png_init_io(png_, file_.get());
    }
    explicit PngReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {
        if (!create()) return;
        png_set_read_fn(png_, this, &PngReader::readBytes);
    }
    ~PngReader() {
        if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
    }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    bool usable() const { return png_ && info_; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    bool create() {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngReader::error, &PngReader::warning);
        if (png_) info_ = png_create_info_struct(png_);
        return usable();
    }
    [[noreturn]] static void error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
    static void warning(png_structp, png_const_charp) {}
    static void readBytes(png_structp png, png_bytep out, std::size_t length) {
        auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
        if (length > reader->bytes_.size() - reader->at_) png_error(png, "read past the end");
        std::copy_n(reader->bytes_.data() + reader->at_, length, out);
        reader->at_ += length;
    }

    std::unique_ptr<std::FILE, FileCloser> file_;
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// Reads the header and asks for 8-bit RGBA rows, whatever the file holds.
// Call only under the reader's setjmp.
void startRgba(png_structp png, png_infop info) {
    png_set_user_limits(png, 8192, 8192);
    png_read_info(png, info);
    const png_byte type = png_get_color_type(png, info);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    png_set_scale_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
}

// For each pixel of an output line `out` long, the part of an input line
// `in` long that it covers: the first input pixel, and the weight of every
// input pixel it covers (summing to 1).
struct Span {
    int first = 0;
    std::vector<float> weights;
};

std::vector<Span> spans(int in, int out) {
    std::vector<Span> result(static_cast<std::size_t>(out));
    const double step = static_cast<double>(in) / out;
    for (int i = 0; i < out; ++i) {
        const double lo = i * step, hi = std::min<double>(in, (i + 1) * step);
        Span& s = result[static_cast<std::size_t>(i)];
        s.first = std::min(in - 1, static_cast<int>(std::floor(lo)));
        for (int j = s.first; j < in && j < hi; ++j)
            s.weights.push_back(static_cast<float>((std::min<double>(j + 1, hi) - std::max<double>(j, lo)) / step));
    }
    return result;
}

// The row `rgba` (unpremultiplied) reduced across: premultiplied channels
// in the order alpha, red, green, blue, four floats per output pixel.
void reduceRow(const png_byte* rgba, const std::vector<Span>& across, std::vector<float>& out) {
    for (std::size_t i = 0; i < across.size(); ++i) {
        const Span& s = across[i];
        float a = 0, r = 0, g = 0, b = 0;
        const png_byte* p = rgba + static_cast<std::ptrdiff_t>(s.first) * 4;
        for (float w : s.weights) {
            const float alpha = p[3] * w;
            a += alpha;
            r += p[0] * alpha;
            g += p[1] * alpha;
            b += p[2] * alpha;
            p += 4;
        }
        out[4 * i] = a;
        out[4 * i + 1] = r / 255.0f;
        out[4 * i + 2] = g / 255.0f;
        out[4 * i + 3] = b / 255.0f;
    }
}

void writeRow(const std::vector<float>& sums, QImage& image, int y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    auto byte = [](float v) { return static_cast<int>(std::clamp(std::lround(v), 0L, 255L)); };
    for (int x = 0; x < image.width(); ++x) {
        const int a = byte(sums[4 * x]);
        line[x] = qRgba(std::min(a, byte(sums[4 * x + 1])), std::min(a, byte(sums[4 * x + 2])),
                        std::min(a, byte(sums[4 * x + 3])), a);
    }
}

// Adds `row` × `weight` into `sum`.
void accumulate(std::vector<float>& sum, const std::vector<float>& row, float weight) {
    for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += row[i] * weight;
}

// Where one input pixel along a side goes: the output pixel it starts in,
// and the parts of it (fractions of an output pixel's span) that fall in
// that one and in the next.
struct Share {
    int first = 0;
    float here = 0, next = 0;
};

std::vector<Share> shares(int in, int out) {
    std::vector<Share> result(static_cast<std::size_t>(in));
    const double step = static_cast<double>(in) / out;
    for (int i = 0; i < in; ++i) {
        Share& s = result[static_cast<std::size_t>(i)];
        s.first = std::min(out - 1, static_cast<int>(std::floor(i / step)));
        const double end = std::min<double>(i + 1, (s.first + 1) * step);
        const bool last = s.first + 1 >= out;
        s.here = static_cast<float>((last ? 1.0 : end - i) / step);
        s.next = last ? 0.0f : static_cast<float>((i + 1 - end) / step);
    }
    return result;
}

// What a read makes, held by the frame that sets the jump point so that a
// jump out of libpng skips no destructor.
struct ScaledRead {
    QImage image;
    std::vector<png_byte> rgba;
    std::vector<Span> across;
    std::vector<float> reduced, current, next;
    std::vector<Share> columns, rows;
    std::vector<float> sums;  // an interlaced read's, four floats per output pixel
};

// Adds the pixel `p` (unpremultiplied RGBA) × `weight` into the sums of one
// output pixel.
void addPixel(float* sum, const png_byte* p, float weight) {
    const float alpha = p[3] * weight;
    sum[0] += alpha;
    sum[1] += p[0] * alpha / 255.0f;
    sum[2] += p[1] * alpha / 255.0f;
    sum[3] += p[2] * alpha / 255.0f;
}

// Reads every pass of an interlaced file into `read.image`: each pixel as
// it comes goes into the sums of the (at most four) output pixels it covers.
bool readPasses(png_structp png, int width, int height, ScaledRead& read) {
    const int outWidth = read.image.width(), outHeight = read.image.height();
    read.columns = shares(width, outWidth);
    read.rows = shares(height, outHeight);
    read.sums.assign(static_cast<std::size_t>(outWidth) * outHeight * 4, 0.0f);
    const auto w = static_cast<png_uint_32>(width), h = static_cast<png_uint_32>(height);
    for (int pass = 0; pass < 7; ++pass) {
        const png_uint_32 columns = PNG_PASS_COLS(w, pass), rows = PNG_PASS_ROWS(h, pass);
        if (columns == 0 || rows == 0) continue;
        for (png_uint_32 r = 0; r < rows; ++r) {
            png_read_row(png, read.rgba.data(), nullptr);
            const Share& down = read.rows[PNG_ROW_FROM_PASS_ROW(r, pass)];
            float* line = read.sums.data() + static_cast<std::size_t>(down.first) * outWidth * 4;
            float* below = down.next > 0 ? line + static_cast<std::size_t>(outWidth) * 4 : nullptr;
            for (png_uint_32 c = 0; c < columns; ++c) {
                const png_byte* p = read.rgba.data() + static_cast<std::size_t>(c) * 4;
                const Share& across = read.columns[PNG_COL_FROM_PASS_COL(c, pass)];
                float* at = line + static_cast<std::size_t>(across.first) * 4;
                addPixel(at, p, across.here * down.here);
                if (across.next > 0) addPixel(at + 4, p, across.next * down.here);
                if (below) {
                    float* under = below + static_cast<std::size_t>(across.first) * 4;
                    addPixel(under, p, across.here * down.next);
                    if (across.next > 0) addPixel(under + 4, p, across.next * down.next);
                }
            }
        }
    }
    read.current.resize(static_cast<std::size_t>(outWidth) * 4);
    for (int y = 0; y < outHeight; ++y) {
        const float* line = read.sums.data() + static_cast<std::size_t>(y) * outWidth * 4;
        std::copy_n(line, read.current.size(), read.current.begin());
        writeRow(read.current, read.image, y);
    }
    png_read_end(png, nullptr);
    return true;
}

// Reads every row into `read.image`, `size` large. Only plain values live
// in this frame: libpng may jump out of it.
bool readRows(png_structp png, png_infop info, QSize size, ScaledRead& read) {
    startRgba(png, info);
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    png_read_update_info(png, info);
    const int width = static_cast<int>(png_get_image_width(png, info));
    const int height = static_cast<int>(png_get_image_height(png, info));
    const int outWidth = std::clamp(size.width(), 1, width);
    const int outHeight = std::clamp(size.height(), 1, height);
    read.image = QImage(outWidth, outHeight, QImage::Format_ARGB32_Premultiplied);
    if (read.image.isNull()) return false;
    read.rgba.resize(png_get_rowbytes(png, info));
    if (interlaced) return readPasses(png, width, height, read);
    read.rgba.resize(png_get_rowbytes(png, info));
    read.across = spans(width, outWidth);
    const double step = static_cast<double>(height) / outHeight;
    read.reduced.resize(static_cast<std::size_t>(outWidth) * 4);
    read.current.assign(read.reduced.size(), 0.0f);
    read.next.assign(read.reduced.size(), 0.0f);
    // Input row y covers [y, y + 1) and output row o covers [o, o + 1) ×
    // step (at least 1): a row adds to the output row it starts in and,
    // where it crosses that row's end, to the next one.
    int o = 0;
    for (int y = 0; y < height; ++y) {
        png_read_row(png, read.rgba.data(), nullptr);
        reduceRow(read.rgba.data(), read.across, read.reduced);
        const double end = std::min<double>(height, (o + 1) * step);
        if (y + 1 <= end || o + 1 >= outHeight) {
            accumulate(read.current, read.reduced, static_cast<float>(1.0 / step));
        } else {
            accumulate(read.current, read.reduced, static_cast<float>((end - y) / step));
            accumulate(read.next, read.reduced, static_cast<float>((y + 1 - end) / step));
        }
        if (y + 1 >= end && o < outHeight - 1) {
            writeRow(read.current, read.image, o++);
            read.current.swap(read.next);
            std::fill(read.next.begin(), read.next.end(), 0.0f);
        }
    }
    writeRow(read.current, read.image, outHeight - 1);
    png_read_end(png, nullptr);
    return true;
}

// Decodes every row (every pass of an interlaced file) into one buffer.
bool decodeRows(png_structp png, png_infop info, std::vector<png_byte>& row) {
    startRgba(png, info);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    row.resize(png_get_rowbytes(png, info));
    const auto height = png_get_image_height(png, info);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row.data(), nullptr);
    png_read_end(png, nullptr);
    return true;
}

std::optional<QImage> readScaled(PngReader& reader, QSize size) {
    if (!reader.usable()) return std::nullopt;
    ScaledRead read;
    if (setjmp(png_jmpbuf(reader.png()))) return std::nullopt;
    if (!readRows(reader.png(), reader.info(), size, read)) return std::nullopt;
    return std::move(read.image);
}

bool decodesToEnd(PngReader& reader) {
    if (!reader.usable()) return false;
    std::vector<png_byte> row;
    if (setjmp(png_jmpbuf(reader.png()))) return false;
    return decodeRows(reader.png(), reader.info(), row);
}

}  // namespace

std::optional<QImage> readPng(const std::filesystem::path& file, QSize size) {
    PngReader reader(file);
    return readScaled(reader, size);
}

std::optional<QImage> readPng(std::span<const std::uint8_t> bytes, QSize size) {
    PngReader reader(bytes);
    return readScaled(reader, size);
}

bool pngDecodes(const std::filesystem::path& file) {
    PngReader reader(file);
    return decodesToEnd(reader);
}

bool pngDecodes(std::span<const std::uint8_t> bytes) {
    PngReader reader(bytes);
    return decodesToEnd(reader);
}

}  // namespace ovenquill::scaledimage
