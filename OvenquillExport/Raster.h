#pragma once

// Pixel operations of the frame compositor on 32-bit premultiplied ARGB images
// (QImage::Format_ARGB32_Premultiplied). Every operation works on the stored
// sRGB values, as the picture is shown; nothing is linearised. The loops run
// over rows of plain integers with no per-pixel calls, so the compiler can
// vectorise them.

#include <QImage>
#include <QRect>
#include <QTransform>

#include <array>
#include <cstdint>
#include <vector>

namespace ovenquill::raster {

// A blank (transparent) image whose rows are padded to whole blocks of 16
// pixels, as the FFmpeg converters need; throws std::bad_alloc when it cannot
// be made. Sizes below 1 count as 1.
QImage makeImage(int width, int height);

// Fills `area` (clipped to the image) with one opaque or premultiplied colour.
void fill(QImage& image, const QRect& area, QRgb premultipliedColour);

// Draws `source` into `target` through `transform`, which maps source pixel
// coordinates (the source's top-left corner at the origin, one unit per
// pixel) to target pixel coordinates. A target pixel is drawn when its centre
// falls inside the transformed source rectangle; its colour is sampled
// bilinearly, clamped at the source's edges. `opacity` (0…1) scales the drawn
// colour, which goes over what the target holds. Only pixels inside `clip`
// change. `opaqueSource` promises that every pixel of the source is opaque,
// which lets a picture drawn at full opacity be written without reading the
// target.
void drawTransformed(QImage& target, const QImage& source, const QTransform& transform, double opacity,
                     const QRect& clip, bool opaqueSource = false);

// Puts `top` over `target` with its top-left corner at `position`, scaled by
// `opacity` (0…1): source-over compositing of premultiplied colours. Only
// pixels inside `clip` change.
void drawOver(QImage& target, const QImage& top, QPoint position, double opacity, const QRect& clip);

// Multiplies every channel of the premultiplied pixels by `amount` (0…1):
// the alpha of the picture times `amount`.
void multiplyAlpha(QImage& image, double amount);

// A colour matrix on unpremultiplied values 0…1: each output channel is the
// dot product of its vector with (r, g, b, a), plus its bias.
struct ColourMatrix {
    std::array<double, 4> r{1, 0, 0, 0};
    std::array<double, 4> g{0, 1, 0, 0};
    std::array<double, 4> b{0, 0, 1, 0};
    std::array<double, 4> a{0, 0, 0, 1};
    std::array<double, 4> bias{0, 0, 0, 0};

    // Only the alpha vector (0, 0, 0, amount) differs from the identity.
    static ColourMatrix alpha(double amount);
};

// Applies a colour matrix to every pixel, clamping each channel to 0…1.
void applyColourMatrix(QImage& image, const ColourMatrix& matrix);

// Gaussian blur with standard deviation `radius` pixels; the image is
// extended beyond its edges by repeating its edge pixels, so the edges do not
// darken. Approximated by three successive box blurs.
void gaussianBlur(QImage& image, double radius);

// Converts an image of opaque pixels (32-bit ARGB, premultiplied or not)
// with an even width and height to BT.709 limited-range 4:2:0 planes (Y, Cb,
// Cr, with the given bytes per row); each chroma sample is the mean of its
// 2 × 2 pixels.
void toYuv420(const QImage& image, const std::array<uint8_t*, 3>& planes, const std::array<int, 3>& strides);

// Puts the part `area` of `top` (premultiplied ARGB32) over a picture in the
// planes of toYuv420's format, `frameSize` pixels large: the pixel (x, y) of
// `top` goes over the frame's pixel (x, y) + `position`; what falls outside
// the frame is left out. Gives the frame toYuv420 would make of the frame's
// colours with `top` composited over them: luma pixel by pixel, and each
// chroma sample from its 2 × 2 pixels (where `top` covers only some of them,
// the others count as transparent), so the frame's colour under a block is
// taken as that of its chroma sample. Pixels `top` leaves fully transparent
// do not change.
void drawOverYuv420(const std::array<uint8_t*, 3>& planes, const std::array<int, 3>& strides, QSize frameSize,
                    const QImage& top, const QRect& area, QPoint position);

// Rectangles that together hold every pixel of `image` whose alpha is above
// 0, top to bottom: the rows that hold something, in bands split where at
// least `gap` clear rows lie between them, each band as wide as what it holds.
std::vector<QRect> coveredAreas(const QImage& image, int gap = 16);

// The colour of one pixel, unpremultiplied, as 0xAARRGGBB.
QRgb pixelAt(const QImage& image, int x, int y);

}  // namespace ovenquill::raster
