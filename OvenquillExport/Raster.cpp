#include "OvenquillExport/Raster.h"

// The pixel loops below are written for the vectoriser, which the project's
// default optimisation level runs only in its cheapest form. Clang vectorises
// at -O2 already and knows no such pragma.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

// The hottest loops are also built for AVX2, chosen at run time where the
// processor has it. Not under ThreadSanitizer: the clones' resolver runs while
// the program is loaded, before the sanitizer's runtime is ready.
#if defined(__SANITIZE_THREAD__)
#define OVENQUILL_NO_CLONES 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OVENQUILL_NO_CLONES 1
#endif
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(OVENQUILL_NO_CLONES)
#define VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VECTOR_CLONES
#endif

namespace ovenquill::raster {

namespace {

// Two channels at a time: the 0x00FF00FF lanes of a 32-bit pixel.
inline uint32_t byteMul(uint32_t x, uint32_t a) {  // a in 0…255
    uint32_t t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u);
    x &= 0xff00ff00u;
    return x | t;
}

// Source-over of a premultiplied pixel.
inline uint32_t over(uint32_t dst, uint32_t src) {
    uint32_t a = src >> 24;
    if (a == 255) return src;
    return src + byteMul(dst, 255 - a);
}

inline uint32_t* row(QImage& image, int y) { return reinterpret_cast<uint32_t*>(image.scanLine(y)); }
inline const uint32_t* row(const QImage& image, int y) {
    return reinterpret_cast<const uint32_t*>(image.constScanLine(y));
}

void requireFormat(const QImage& image) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        throw std::invalid_argument("raster operations need premultiplied ARGB32 images");
}

// Narrows [lo, hi) to the integer x for which 0 <= base + step × x < size.
void narrow(double base, double step, double size, double& lo, double& hi) {
    if (step == 0.0) {
        if (!(base >= 0.0 && base < size)) hi = lo;
        return;
    }
    double a = (0.0 - base) / step;
    double b = (size - base) / step;
    if (step > 0) {
        lo = std::max(lo, std::ceil(a));
        hi = std::min(hi, std::ceil(b));
    } else {
        lo = std::max(lo, std::floor(b) + 1.0);
        hi = std::min(hi, std::floor(a) + 1.0);
    }
}

uint32_t opacityByte(double opacity) {
    if (!(opacity > 0.0)) return 0;
    if (opacity >= 1.0) return 255;
    return static_cast<uint32_t>(std::lround(opacity * 255.0));
}

}  // namespace

QImage makeImage(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // libswscale's vector code reads and writes whole blocks of 16 pixels,
    // past the end of rows whose width is not a multiple of 16 and past the
    // end of the last row: rows are padded to 16 pixels and the buffer has a
    // tail, so images can be handed to it directly.
    const qsizetype stride = (static_cast<qsizetype>(width) * 4 + 63) / 64 * 64;
    const std::size_t bytes = (static_cast<std::size_t>(stride) * height + 256 + 63) / 64 * 64;
    void* memory = std::aligned_alloc(64, bytes);
    if (!memory) throw std::bad_alloc();
    std::memset(memory, 0, bytes);
    QImage image(static_cast<uchar*>(memory), width, height, stride, QImage::Format_ARGB32_Premultiplied, std::free,
                 memory);
    if (image.isNull()) {
        std::free(memory);
        throw std::bad_alloc();
    }
    return image;
}

void fill(QImage& image, const QRect& area, QRgb colour) {
    requireFormat(image);
    QRect r = area & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y) std::fill_n(row(image, y) + r.left(), r.width(), colour);
}

namespace {

// One sample position along an axis: the texel at or before it and the
// weight (0…255) of the texel after it, clamped at the edges.
struct Tap {
    int32_t index;
    uint32_t weight;
};

Tap tapAt(double position, int size) {
    double base = std::floor(position);
    int32_t index = static_cast<int32_t>(base);
    uint32_t weight = static_cast<uint32_t>(std::lround((position - base) * 256.0));
    if (weight >= 256) {
        ++index;
        weight = 0;
    }
    if (index < 0) return {0, 0};
    if (index >= size - 1) return {size - 1, 0};
    return {index, weight};
}

// out = a × (256 − w) + b × w, byte by byte, for `count` pixels. Written over
// bytes so that the compiler turns it into vector code.
VECTOR_CLONES void blendRows(const uint32_t* a, const uint32_t* b, uint32_t* out, int count, uint32_t w) {
    const auto* pa = reinterpret_cast<const uint8_t*>(a);
    const auto* pb = reinterpret_cast<const uint8_t*>(b);
    auto* po = reinterpret_cast<uint8_t*>(out);
    const uint16_t wa = static_cast<uint16_t>(256 - w);
    const uint16_t wb = static_cast<uint16_t>(w);
    const int n = count * 4;
    for (int i = 0; i < n; ++i) po[i] = static_cast<uint8_t>((pa[i] * wa + pb[i] * wb) >> 8);
}

// out = a × (256 − w) + b × w byte by byte, with a weight per byte.
VECTOR_CLONES void blendColumns(const uint32_t* a, const uint32_t* b, const uint8_t* w, uint32_t* out, int count) {
    const auto* pa = reinterpret_cast<const uint8_t*>(a);
    const auto* pb = reinterpret_cast<const uint8_t*>(b);
    auto* po = reinterpret_cast<uint8_t*>(out);
    const int n = count * 4;
    for (int i = 0; i < n; ++i) {
        const uint16_t wb = w[i];
        po[i] = static_cast<uint8_t>((pa[i] * static_cast<uint16_t>(256 - wb) + pb[i] * wb) >> 8);
    }
}

// The common case of a picture scaled and moved but not turned: the source
// column of each target column and the source row of each target row are
// found once; rows are blended first, then the two source columns of every
// target pixel are gathered and blended, both in vector-friendly loops over
// bytes. Opaque pictures drawn at full opacity are written straight into the
// target.
VECTOR_CLONES void drawAxisAligned(QImage& target, const QImage& source, const QTransform& inverse, uint32_t alpha,
                                   const QRect& clip, bool opaque) {
    const int sw = source.width();
    const int sh = source.height();
    const double du = inverse.m11();
    const double dv = inverse.m22();
    // Source position of the centre of target pixel 0 along each axis.
    const double ub = inverse.dx() + du * 0.5;
    const double vb = inverse.dy() + dv * 0.5;
    double xlo = clip.left(), xhi = clip.right() + 1;
    double ylo = clip.top(), yhi = clip.bottom() + 1;
    narrow(ub, du, sw, xlo, xhi);
    narrow(vb, dv, sh, ylo, yhi);
    if (!(xhi > xlo) || !(yhi > ylo)) return;
    const int xStart = static_cast<int>(xlo);
    const int yStart = static_cast<int>(ylo);
    const int yEnd = static_cast<int>(yhi);
    const int count = static_cast<int>(xhi) - xStart;

    thread_local std::vector<int32_t> first;
    thread_local std::vector<int32_t> second;
    thread_local std::vector<uint8_t> weights;
    thread_local std::vector<uint32_t> rowBlend, left, right, mixed;
    first.resize(static_cast<std::size_t>(count));
    second.resize(static_cast<std::size_t>(count));
    weights.resize(static_cast<std::size_t>(count) * 4);
    left.resize(static_cast<std::size_t>(count));
    right.resize(static_cast<std::size_t>(count));
    mixed.resize(static_cast<std::size_t>(count));
    int lowest = sw;
    int highest = 0;
    for (int i = 0; i < count; ++i) {
        const Tap t = tapAt(ub + du * (xStart + i) - 0.5, sw);
        first[static_cast<std::size_t>(i)] = t.index;
        second[static_cast<std::size_t>(i)] = t.weight ? t.index + 1 : t.index;
        std::fill_n(weights.data() + 4 * i, 4, static_cast<uint8_t>(t.weight));
        lowest = std::min(lowest, t.index);
        highest = std::max(highest, second[static_cast<std::size_t>(i)]);
    }
    rowBlend.resize(static_cast<std::size_t>(sw));
    const int stride = static_cast<int>(source.bytesPerLine() / 4);
    const uint32_t* bits = reinterpret_cast<const uint32_t*>(source.constBits());
    const bool direct = opaque && alpha == 255;
    for (int y = yStart; y < yEnd; ++y) {
        const Tap r = tapAt(vb + dv * y - 0.5, sh);
        const uint32_t* line = bits + static_cast<std::ptrdiff_t>(r.index) * stride;
        if (r.weight) {
            blendRows(line + lowest, line + stride + lowest, rowBlend.data() + lowest, highest - lowest + 1, r.weight);
            line = rowBlend.data();
        }
        for (int i = 0; i < count; ++i) {
            left[static_cast<std::size_t>(i)] = line[first[static_cast<std::size_t>(i)]];
            right[static_cast<std::size_t>(i)] = line[second[static_cast<std::size_t>(i)]];
        }
        uint32_t* out = reinterpret_cast<uint32_t*>(target.scanLine(y)) + xStart;
        if (direct) {
            blendColumns(left.data(), right.data(), weights.data(), out, count);
            continue;
        }
        blendColumns(left.data(), right.data(), weights.data(), mixed.data(), count);
        for (int i = 0; i < count; ++i) {
            uint32_t p = mixed[static_cast<std::size_t>(i)];
            if (alpha != 255) p = byteMul(p, alpha);
            out[i] = over(out[i], p);
        }
    }
}

// Any other affine placement (a turned picture) is drawn by QPainter with
// smooth (bilinear) sampling, into the caller's own picture with a painter
// of its own, so that composing threads share nothing. Against the sampler
// of our own it replaced (AVX2 gathers; the same values within 0.36/255 on
// average), a 1080p picture turned 4° and drawn on one core took, as the
// median of nine runs' ratios of 200 to 400 alternating rounds each, 1.03
// times as long into the preview's 540 × 960 (about 5.4 ms) and 1.04 times
// into the render's 1080 × 1920 (13.3 against 12.9 ms).
void drawTurned(QImage& target, const QImage& source, const QTransform& transform, double opacity, const QRect& clip) {
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(clip);
    painter.setOpacity(opacity);
    painter.setTransform(transform);
    painter.drawImage(QPointF(0, 0), source);
}

}  // namespace

void drawTransformed(QImage& target, const QImage& source, const QTransform& transform, double opacity,
                     const QRect& clipArea, bool opaqueSource) {
    requireFormat(target);
    requireFormat(source);
    const QRect clip = clipArea & target.rect();
    const uint32_t alpha = opacityByte(opacity);
    if (clip.isEmpty() || source.isNull() || alpha == 0 || !transform.isAffine()) return;
    bool invertible = false;
    const QTransform inverse = transform.inverted(&invertible);
    if (!invertible) return;
    if (inverse.m12() == 0.0 && inverse.m21() == 0.0) {
        drawAxisAligned(target, source, inverse, alpha, clip, opaqueSource);
        return;
    }
    drawTurned(target, source, transform, static_cast<double>(alpha) / 255.0, clip);
}

void drawOver(QImage& target, const QImage& top, QPoint position, double opacity, const QRect& clipArea) {
    requireFormat(target);
    requireFormat(top);
    const uint32_t alpha = opacityByte(opacity);
    const QRect area = clipArea & target.rect() & QRect(position, top.size());
    if (area.isEmpty() || alpha == 0) return;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        uint32_t* out = row(target, y);
        const uint32_t* in = row(top, y - position.y()) - position.x();
        if (alpha == 255) {
            for (int x = area.left(); x <= area.right(); ++x) out[x] = over(out[x], in[x]);
        } else {
            for (int x = area.left(); x <= area.right(); ++x) out[x] = over(out[x], byteMul(in[x], alpha));
        }
    }
}

void multiplyAlpha(QImage& image, double amount) {
    requireFormat(image);
    const uint32_t alpha = opacityByte(amount);
    if (alpha == 255) return;
    for (int y = 0; y < image.height(); ++y) {
        uint32_t* p = row(image, y);
        const int w = image.width();
        if (alpha == 0) {
            std::fill_n(p, w, 0u);
        } else {
            for (int x = 0; x < w; ++x) p[x] = byteMul(p[x], alpha);
        }
    }
}

ColourMatrix ColourMatrix::alpha(double amount) {
    ColourMatrix m;
    m.a = {0, 0, 0, amount};
    return m;
}

void applyColourMatrix(QImage& image, const ColourMatrix& m) {
    requireFormat(image);
    const ColourMatrix identity;
    if (m.r == identity.r && m.g == identity.g && m.b == identity.b && m.bias == identity.bias && m.a[0] == 0 &&
        m.a[1] == 0 && m.a[2] == 0) {
        multiplyAlpha(image, std::clamp(m.a[3], 0.0, 1.0));
        return;
    }
    for (int y = 0; y < image.height(); ++y) {
        uint32_t* p = row(image, y);
        for (int x = 0; x < image.width(); ++x) {
            const uint32_t px = p[x];
            const double a = (px >> 24) / 255.0;
            double c[4] = {0, 0, 0, a};
            if (a > 0) {
                c[0] = ((px >> 16) & 0xff) / 255.0 / a;
                c[1] = ((px >> 8) & 0xff) / 255.0 / a;
                c[2] = (px & 0xff) / 255.0 / a;
            }
            auto dot = [&](const std::array<double, 4>& v, double bias) {
                return std::clamp(v[0] * c[0] + v[1] * c[1] + v[2] * c[2] + v[3] * c[3] + bias, 0.0, 1.0);
            };
            const double r = dot(m.r, m.bias[0]);
            const double g = dot(m.g, m.bias[1]);
            const double b = dot(m.b, m.bias[2]);
            const double na = dot(m.a, m.bias[3]);
            auto byte = [](double v) { return static_cast<uint32_t>(std::lround(v * 255.0)); };
            p[x] = (byte(na) << 24) | (byte(r * na) << 16) | (byte(g * na) << 8) | byte(b * na);
        }
    }
}

namespace {

// Box widths (odd) of three box blurs that together approximate a Gaussian
// of standard deviation sigma.
std::array<int, 3> boxWidths(double sigma) {
    constexpr int n = 3;
    double ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    lower = std::max(lower, 1);
    int upper = lower + 2;
    double mIdeal = (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4.0);
    int m = static_cast<int>(std::lround(mIdeal));
    std::array<int, 3> widths{};
    for (int i = 0; i < n; ++i) widths[i] = i < m ? lower : upper;
    return widths;
}

// One horizontal box pass of half-width r over every row, edges repeated.
void boxRows(QImage& image, int r, std::vector<uint32_t>& scratch) {
    const int w = image.width();
    const uint32_t scale = (1u << 24) / static_cast<uint32_t>(2 * r + 1);
    scratch.resize(static_cast<std::size_t>(w));
    for (int y = 0; y < image.height(); ++y) {
        uint32_t* p = row(image, y);
        std::copy_n(p, w, scratch.data());
        uint32_t sum[4] = {0, 0, 0, 0};
        auto add = [&](uint32_t px, int sign) {
            for (int c = 0; c < 4; ++c) sum[c] += static_cast<uint32_t>(sign) * ((px >> (8 * c)) & 0xff);
        };
        for (int i = -r; i <= r; ++i) add(scratch[std::clamp(i, 0, w - 1)], 1);
        for (int x = 0; x < w; ++x) {
            uint32_t out = 0;
            for (int c = 0; c < 4; ++c)
                out |= static_cast<uint32_t>((static_cast<uint64_t>(sum[c]) * scale + (1u << 23)) >> 24) << (8 * c);
            p[x] = out;
            add(scratch[std::min(x + r + 1, w - 1)], 1);
            add(scratch[std::max(x - r, 0)], -1);
        }
    }
}

// One vertical box pass of half-width r over every column, edges repeated.
// Walks rows so that memory is read in order; the running sums of all
// columns advance together.
void boxColumns(QImage& image, int r, std::vector<uint32_t>& sums, std::vector<uint32_t>& copy) {
    const int w = image.width();
    const int h = image.height();
    const uint32_t scale = (1u << 24) / static_cast<uint32_t>(2 * r + 1);
    copy.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) std::copy_n(row(image, y), w, copy.data() + static_cast<std::size_t>(y) * w);
    sums.assign(static_cast<std::size_t>(w) * 4, 0);
    auto addRow = [&](int y, int sign) {
        const uint32_t* src = copy.data() + static_cast<std::size_t>(std::clamp(y, 0, h - 1)) * w;
        for (int x = 0; x < w; ++x) {
            const uint32_t px = src[x];
            uint32_t* s = sums.data() + 4 * x;
            s[0] += static_cast<uint32_t>(sign) * (px & 0xff);
            s[1] += static_cast<uint32_t>(sign) * ((px >> 8) & 0xff);
            s[2] += static_cast<uint32_t>(sign) * ((px >> 16) & 0xff);
            s[3] += static_cast<uint32_t>(sign) * (px >> 24);
        }
    };
    for (int i = -r; i <= r; ++i) addRow(i, 1);
    for (int y = 0; y < h; ++y) {
        uint32_t* out = row(image, y);
        for (int x = 0; x < w; ++x) {
            const uint32_t* s = sums.data() + 4 * x;
            uint32_t px = 0;
            for (int c = 0; c < 4; ++c)
                px |= static_cast<uint32_t>((static_cast<uint64_t>(s[c]) * scale + (1u << 23)) >> 24) << (8 * c);
            out[x] = px;
        }
        addRow(y + r + 1, 1);
        addRow(y - r, -1);
    }
}

}  // namespace

void gaussianBlur(QImage& image, double radius) {
    requireFormat(image);
    if (!(radius > 0.0) || image.isNull()) return;
    radius = std::min(radius, 4096.0);
    std::vector<uint32_t> scratch, sums, copy;
    for (int width : boxWidths(radius)) {
        const int r = (width - 1) / 2;
        if (r <= 0) continue;
        boxRows(image, r, scratch);
        boxColumns(image, r, sums, copy);
    }
}

namespace {

// BT.709 limited range from sRGB bytes, in 16.16 fixed point:
// Y = 16 + 219/255 × (0.2126 R + 0.7152 G + 0.0722 B), and Cb, Cr = 128 +
// 224/255 × the colour differences; each row of Cb and Cr coefficients sums
// to 0 so that greys have no colour.
constexpr int32_t yr = 11966, yg = 40254, yb = 4064;
constexpr int32_t ur = -6596, ug = -22189, ub = 28785;
constexpr int32_t vr = 28785, vg = -26145, vb = -2640;

// One row of luma from a row of BGRA pixels.
VECTOR_CLONES void lumaRow(const uint8_t* __restrict bgra, uint8_t* __restrict y, int width) {
    for (int x = 0; x < width; ++x) {
        const int32_t b = bgra[4 * x];
        const int32_t g = bgra[4 * x + 1];
        const int32_t r = bgra[4 * x + 2];
        y[x] = static_cast<uint8_t>((yr * r + yg * g + yb * b + (16 << 16) + (1 << 15)) >> 16);
    }
}

// One row of chroma from two rows of BGRA pixels.
VECTOR_CLONES void chromaRow(const uint8_t* __restrict top, const uint8_t* __restrict bottom, uint8_t* __restrict u,
                             uint8_t* __restrict v, int count) {
    for (int x = 0; x < count; ++x) {
        const int32_t b = top[8 * x] + top[8 * x + 4] + bottom[8 * x] + bottom[8 * x + 4];
        const int32_t g = top[8 * x + 1] + top[8 * x + 5] + bottom[8 * x + 1] + bottom[8 * x + 5];
        const int32_t r = top[8 * x + 2] + top[8 * x + 6] + bottom[8 * x + 2] + bottom[8 * x + 6];
        u[x] = static_cast<uint8_t>((ur * r + ug * g + ub * b + (128 << 18) + (1 << 17)) >> 18);
        v[x] = static_cast<uint8_t>((vr * r + vg * g + vb * b + (128 << 18) + (1 << 17)) >> 18);
    }
}

}  // namespace

void toYuv420(const QImage& image, const std::array<uint8_t*, 3>& planes, const std::array<int, 3>& strides) {
    const QImage::Format format = image.format();
    if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_ARGB32 &&
        format != QImage::Format_RGB32)
        throw std::invalid_argument("the conversion to 4:2:0 needs a 32-bit ARGB image");
    const int w = image.width();
    const int h = image.height();
    if (w % 2 || h % 2) throw std::invalid_argument("the conversion to 4:2:0 needs an even size");
    for (int y = 0; y < h; y += 2) {
        const uint8_t* top = image.constScanLine(y);
        const uint8_t* bottom = image.constScanLine(y + 1);
        lumaRow(top, planes[0] + static_cast<std::ptrdiff_t>(y) * strides[0], w);
        lumaRow(bottom, planes[0] + static_cast<std::ptrdiff_t>(y + 1) * strides[0], w);
        chromaRow(top, bottom, planes[1] + static_cast<std::ptrdiff_t>(y / 2) * strides[1],
                  planes[2] + static_cast<std::ptrdiff_t>(y / 2) * strides[2], w / 2);
    }
}

namespace {

// One row of luma under a row of premultiplied BGRA pixels: the luma the
// composited colour converts to is the frame's weighted by the pixel's
// transparency, plus the pixel's own (black's 16 weighted by its alpha).
VECTOR_CLONES void lumaOverRow(const uint8_t* __restrict bgra, uint8_t* __restrict y, int width) {
    for (int x = 0; x < width; ++x) {
        const int32_t b = bgra[4 * x];
        const int32_t g = bgra[4 * x + 1];
        const int32_t r = bgra[4 * x + 2];
        const int32_t a = bgra[4 * x + 3];
        // 255 × 257 = 65535: the weights are the alphas in 16.16 fixed point.
        const int32_t value = (y[x] * (255 - a) * 257 + 16 * 257 * a + yr * r + yg * g + yb * b + (1 << 15)) >> 16;
        y[x] = static_cast<uint8_t>(std::min(value, 255));
    }
}

// One row of chroma under two rows of premultiplied BGRA pixels, each sample
// from its 2 × 2 pixels, as chromaRow does.
VECTOR_CLONES void chromaOverRow(const uint8_t* __restrict top, const uint8_t* __restrict bottom, uint8_t* __restrict u,
                                 uint8_t* __restrict v, int count) {
    for (int x = 0; x < count; ++x) {
        const int32_t b = top[8 * x] + top[8 * x + 4] + bottom[8 * x] + bottom[8 * x + 4];
        const int32_t g = top[8 * x + 1] + top[8 * x + 5] + bottom[8 * x + 1] + bottom[8 * x + 5];
        const int32_t r = top[8 * x + 2] + top[8 * x + 6] + bottom[8 * x + 2] + bottom[8 * x + 6];
        const int32_t a = top[8 * x + 3] + top[8 * x + 7] + bottom[8 * x + 3] + bottom[8 * x + 7];
        // 1020 × 257 = 262140: the summed alphas in 14.18 fixed point.
        const int32_t clear = (1020 - a) * 257;
        const int32_t cb = (u[x] * clear + 128 * 257 * a + ur * r + ug * g + ub * b + (1 << 17)) >> 18;
        const int32_t cr = (v[x] * clear + 128 * 257 * a + vr * r + vg * g + vb * b + (1 << 17)) >> 18;
        u[x] = static_cast<uint8_t>(std::clamp(cb, 0, 255));
        v[x] = static_cast<uint8_t>(std::clamp(cr, 0, 255));
    }
}

}  // namespace

void drawOverYuv420(const std::array<uint8_t*, 3>& planes, const std::array<int, 3>& strides, QSize frameSize,
                    const QImage& top, const QRect& area, QPoint position) {
    requireFormat(top);
    const QRect target = (area & top.rect()).translated(position) & QRect(QPoint(0, 0), frameSize);
    if (target.isEmpty()) return;
    const int dx = -position.x(), dy = -position.y();
    for (int y = target.top(); y <= target.bottom(); ++y) {
        lumaOverRow(top.constScanLine(y + dy) + static_cast<std::ptrdiff_t>(target.left() + dx) * 4,
                    planes[0] + static_cast<std::ptrdiff_t>(y) * strides[0] + target.left(), target.width());
    }
    // Chroma blocks on even pixels: rows and columns of a block that the
    // area leaves out count as transparent.
    const int blockLeft = target.left() / 2, blockRight = target.right() / 2;
    const int blocks = blockRight - blockLeft + 1;
    thread_local std::vector<uint32_t> rows[2];
    for (auto& r : rows) r.resize(static_cast<std::size_t>(blocks) * 2);
    const int firstColumn = target.left() - blockLeft * 2;  // 0 or 1
    for (int by = target.top() / 2; by <= target.bottom() / 2; ++by) {
        for (int i = 0; i < 2; ++i) {
            const int y = by * 2 + i;
            std::fill(rows[i].begin(), rows[i].end(), 0u);
            if (y < target.top() || y > target.bottom()) continue;
            std::memcpy(rows[i].data() + firstColumn,
                        top.constScanLine(y + dy) + static_cast<std::ptrdiff_t>(target.left() + dx) * 4,
                        static_cast<std::size_t>(target.width()) * 4);
        }
        chromaOverRow(reinterpret_cast<const uint8_t*>(rows[0].data()),
                      reinterpret_cast<const uint8_t*>(rows[1].data()),
                      planes[1] + static_cast<std::ptrdiff_t>(by) * strides[1] + blockLeft,
                      planes[2] + static_cast<std::ptrdiff_t>(by) * strides[2] + blockLeft, blocks);
    }
}

std::vector<QRect> coveredAreas(const QImage& image, int gap) {
    requireFormat(image);
    std::vector<QRect> areas;
    int bandTop = -1, bandBottom = -1, left = 0, right = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uint32_t* line = row(image, y);
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] >> 24) {
                first = x;
                break;
            }
        }
        if (first < 0) continue;
        for (int x = image.width() - 1; x >= first; --x) {
            if (line[x] >> 24) {
                last = x;
                break;
            }
        }
        if (bandTop >= 0 && y - bandBottom > gap) {
            areas.emplace_back(QPoint(left, bandTop), QPoint(right, bandBottom));
            bandTop = -1;
        }
        if (bandTop < 0) {
            bandTop = y;
            left = first;
            right = last;
        }
        bandBottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (bandTop >= 0) areas.emplace_back(QPoint(left, bandTop), QPoint(right, bandBottom));
    return areas;
}

QRgb pixelAt(const QImage& image, int x, int y) { return qUnpremultiply(image.pixel(x, y)); }

}  // namespace ovenquill::raster
