#pragma once

// The video composition of one render and the compositor that draws its
// frames. A composition is a list of pieces laid back to back on the output
// timeline: black gaps (intro, outro) and clips, each clip with the footage of
// one span of one movie file, placed by a transform that may ramp over the
// clip (camera motion), optionally faded (dips) and, when the render uses
// transitions, cropped to its viewport and blended at its start with a still
// of the previous shot's last frame.
//
// Both ways of drawing crop every clip's footage to its picture area (its
// viewport): footage that overflows it never shows in the footer band.
//
// Coordinates are pixels of the output frame with the origin at the top left
// and y growing downwards. Transforms map the footage's natural picture
// (its stored pixels, widened by the pixel aspect ratio) into the frame;
// they already include the file's orientation.

#include "OvenquillCore/ExportSettings.h"
#include "OvenquillCore/VideoTransition.h"
#include "OvenquillExport/MediaDecoder.h"

#include <QImage>
#include <QRect>
#include <QTransform>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovenquill {

// A linear opacity change over a span of the timeline (seconds).
struct OpacityRamp {
    double start = 0;
    double duration = 0;
    double from = 1;
    double to = 1;
};

// Where a clip's picture goes, and how visible it is, over time.
struct LayerPlacement {
    QTransform startTransform;
    QTransform endTransform;
    bool ramped = false;   // false: startTransform throughout
    double rampStart = 0;  // timeline seconds
    double rampDuration = 0;
    std::vector<OpacityRamp> opacityRamps;  // in time order

    // Each of the six transform components moves linearly from start to end
    // over the ramp; before it the start holds, after it the end.
    QTransform transformAt(double seconds) const;
    // 1 before the first ramp; within a ramp linear; after it its end value.
    double opacityAt(double seconds) const;
    // The transform at the clip's end.
    QTransform finalTransform() const { return ramped ? endTransform : startTransform; }
};

struct FootagePlacement {
    std::filesystem::path file;
    std::string displayName;  // names the file in errors (its package-relative path)
    double sourceStart = 0;   // time in the file at the piece's start, seconds
    double pixelAspect = 1;   // stored pixel width relative to height
    LayerPlacement layer;
    QRect viewport;  // the picture area; the footage (and any blend) is cropped to it

    // Used when the composition draws transitions:
    VideoTransitionStyle style = VideoTransitionStyle::cut;
    double transitionDuration = 0;  // seconds of blend at the piece's start; 0 for none
    bool blendsFromStill = false;   // the join into this clip blends from the still in hand
    bool capturesStill = false;     // this clip's last frame becomes the still in hand
    double stillTime = 0;           // time in the file of that frame, seconds
};

struct VideoPiece {
    double start = 0;  // timeline seconds
    double duration = 0;
    std::optional<FootagePlacement> footage;  // absent: a black gap

    double end() const { return start + duration; }
};

struct VideoComposition {
    int width = 0;
    int height = 0;
    // True: frames are drawn the transition way (blended at joins, no
    // opacity ramps); false: the standard way (opacity ramps, no blends).
    bool transitions = false;
    std::vector<VideoPiece> pieces;  // back to back from 0
    double duration = 0;             // seconds, the end of the last piece

    static constexpr int frameRate = 30;
    // Frames of the output: enough to cover the duration, at least one.
    int64_t frameCount() const;
    // The piece shown at `seconds`, or null past the end.
    const VideoPiece* pieceAt(double seconds) const;
};

// One picture of what an overlay draws over a frame: the pixels of `image`
// (premultiplied ARGB32) inside `area` go over the frame's pixels moved by
// `position`; the image's pixels outside `area` are clear.
struct OverlayPatch {
    std::shared_ptr<const QImage> image;
    QRect area;       // in the image's pixels
    QPoint position;  // where the image's top-left corner lands in the frame
};

// Paints what goes over the footage (titles, captions, slides) on each
// output frame. Called from several compositor threads at once and for frames
// in any order, so an implementation must not change shared state without
// its own locking.
class FrameOverlay {
public:
    virtual ~FrameOverlay() = default;
    // `frame` holds the composed footage of the output frame at `seconds`
    // (premultiplied ARGB32 at the render size).
    virtual void paint(QImage& frame, double seconds, VideoAspect aspect) const = 0;

    // What paint() draws at `seconds`, as pictures that go over the footage
    // one after the other (source-over), in `out` (cleared first). Returns
    // false when the overlay has no such form, or when its pictures together
    // would cover more than `maxShare` (0…1) of the frame's pixels: the
    // frame is then composed as an image and painted. None does by default.
    virtual bool patches(double seconds, VideoAspect aspect, double maxShare, std::vector<OverlayPatch>& out) const;
};

// Draws frames of a composition. Keeps scratch images between frames, so
// each thread uses its own compositor.
class FrameCompositor {
public:
    // Draws footage that is shown smaller than its own size from a picture
    // scaled down as it is converted, to about the size it is drawn at, so a
    // small frame (the editor's preview) costs what its own pixels cost. The
    // framing is the same; the picture is only resampled from fewer pixels.
    // Off by default: the export draws from the full picture.
    void setScalesWhileConverting(bool on) { scalesWhileConverting_ = on; }

    // Fills `canvas` with the footage of `piece` at timeline time `seconds`:
    // black where nothing is drawn. Every pixel is written; a canvas that is
    // already a private premultiplied ARGB32 image of the render size with
    // padded rows (as raster::makeImage makes) is reused as it is, anything
    // else is replaced by a new one. `source` is the footage's decoded picture for that time (null
    // draws black), `still` the outgoing still already fitted to the
    // piece's viewport (null when there is none).
    void compose(const VideoComposition& composition, const VideoPiece* piece, double seconds, const AVFrame* source,
                 const QImage* still, QImage& canvas);

    // Draws the same frame as compose() straight into `frame`, a picture of
    // the encoder's format (YUV 4:2:0, BT.709 limited range) at the render
    // size, when the footage needs nothing that only the RGBA path does: a
    // black gap, or an opaque, unblended, axis-aligned clip whose transform
    // does not move and whose picture covers its picture area, from 8-bit
    // 4:2:0 BT.709 limited-range footage, with the area's edges on even
    // pixels. The decoded picture is then scaled once, without a colour
    // conversion; its crop is rounded to whole chroma samples, which moves
    // the picture by at most one source pixel. Returns false, leaving `frame`
    // as it was, when the frame must be composed as an image.
    bool composeDirect(const VideoComposition& composition, const VideoPiece* piece, double seconds,
                       const AVFrame* source, const QImage* still, AVFrame* frame);

    // The same, with what `overlay` (null for none) draws at `seconds` put
    // over the footage in the encoder's picture, as the image path would
    // paint it and convert it (within a level or two; chroma from each 2 × 2
    // block's mean). Returns false, leaving `frame` as it was, also when the
    // overlay cannot give its pictures or they would cover more than half the
    // frame (full-screen slides): the image path is then as fast.
    //
    // `stillPlanes` (null for none) is `still` in the encoder's format, as
    // stillPlanes() makes it. With it, a soft dissolve from the still is
    // drawn here too: the footage scaled into the frame, then mixed with the
    // still's planes at the dissolve's progress, which is the image path's
    // blend of the same pictures taken after the colour conversion instead
    // of before it (within a few levels, as plain footage drawn here is).
    // Other blends need the image path.
    bool composeDirect(const VideoComposition& composition, const VideoPiece* piece, double seconds,
                       const AVFrame* source, const QImage* still, const AVFrame* stillPlanes,
                       const FrameOverlay* overlay, VideoAspect aspect, AVFrame* frame);

    // A transition's still in the encoder's format (4:2:0, BT.709 limited
    // range, black where the still is clear), for composeDirect; nothing
    // when its sides are not even.
    static ffmpeg::FramePtr stillPlanes(const QImage& still);

    // Lets go of the pictures kept between frames (the converted footage):
    // a compositor used now and then need not hold a whole picture between
    // uses. The next frame makes them again.
    void releaseScratch();

    // The still of a clip's last frame: `source` drawn with the clip's final
    // transform, cropped to its viewport (an image of the viewport's size).
    QImage captureStill(const FootagePlacement& footage, const AVFrame& source);

    // A still taken in one viewport, fitted into another: scaled by the larger
    // of the width and height ratios about the centres, cropped to the new
    // viewport.
    static QImage refitStill(const QImage& still, QSize fromViewport, QSize toViewport);

private:
    // Converts the part of `source` that `toTarget` (from its pixels) brings
    // into `area`; returns the transform from the converted picture.
    QTransform convert(const AVFrame& source, const QTransform& toTarget, const QRect& area);

    // What composeDirect scales into the frame: the source's crop (even
    // pixels) into the picture area; an empty area draws black.
    struct DirectScale {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        QRect viewport;
        // During a soft dissolve: the footage's share of each pixel, of 256.
        std::optional<int> dissolveWeight;
    };
    std::optional<DirectScale> planDirect(const VideoComposition& composition, const VideoPiece* piece, double seconds,
                                          const AVFrame* source, const QImage* still, const AVFrame* stillPlanes,
                                          const AVFrame* frame);

    bool scalesWhileConverting_ = false;
    FrameConverter converter_;
    ffmpeg::ScalerPtr directScaler_;
    std::vector<OverlayPatch> patches_;
    QImage picture_;
    QImage incoming_;
};

}  // namespace ovenquill
