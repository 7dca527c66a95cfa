/*
 * Picks the style that joins two clips and draws single frames of that join. active() looks for a
 * style other than themeDefault in the plan and its clips; resolved() narrows the clip's, the
 * plan's and the preset's choices to one concrete style, which blend() can then draw for a given
 * progress. No state is kept between calls, so frames may be drawn in any order.
 */
#include "OvenquillExport/FootageTransitions.h"

#include "OvenquillExport/Raster.h"
#include "OvenquillExport/RenderPlan.h"
#include "OvenquillPresets/Preset.h"

#include <algorithm>
#include <cmath>

namespace ovenquill {

namespace {

double clamp01(double x) {
    if (!(x > 0.0)) return 0.0;  // negative or not a number
    return std::min(x, 1.0);
}

QImage black(QSize size) {
    QImage out = raster::makeImage(size.width(), size.height());
    out.fill(0xff000000u);
    return out;
}

QImage transparent(QSize size) { return raster::makeImage(size.width(), size.height()); }

// Scaling by k about the centre of a picture of `size`.
QTransform scaledAboutCentre(QSize size, double k) {
    // Qt applies the left factor first: the centre moves to the origin, the scale acts there, and
    // the centre moves back. In a picture 100 wide with k = 2, x = 50 stays put and x = 0 goes to
    // -50.
    const double cx = size.width() / 2.0;
    const double cy = size.height() / 2.0;
    return QTransform::fromTranslate(-cx, -cy) * QTransform::fromScale(k, k) * QTransform::fromTranslate(cx, cy);
}

}  // namespace

bool FootageTransitions::active(const RenderPlan& plan) {
    auto chosen = [](const std::optional<VideoTransitionStyle>& style) {
        return style && *style != VideoTransitionStyle::themeDefault;
    };
    if (chosen(plan.transitionStyle)) return true;
    return std::any_of(plan.clips.begin(), plan.clips.end(),
                       [&](const RenderClip& clip) { return chosen(clip.transitionStyle); });
}

VideoTransitionStyle FootageTransitions::resolved(std::optional<VideoTransitionStyle> clipStyle, const RenderPlan& plan,
                                                  const VisualPreset& preset) {
    // An explicit themeDefault on the clip falls through to the plan just as a missing style does.
    if (clipStyle && *clipStyle != VideoTransitionStyle::themeDefault) return *clipStyle;
    if (plan.transitionStyle && *plan.transitionStyle != VideoTransitionStyle::themeDefault)
        return *plan.transitionStyle;
    switch (preset.transition) {
        case PresetTransition::cut:
            return VideoTransitionStyle::cut;
        case PresetTransition::dissolve:
            return VideoTransitionStyle::softDissolve;
        case PresetTransition::dipToColour:
            return VideoTransitionStyle::dipToBlack;
        case PresetTransition::slide:
            return VideoTransitionStyle::pushLeft;
    }
    return VideoTransitionStyle::cut;
}

QImage FootageTransitions::blend(const QImage& outgoing, const QImage& incoming, VideoTransitionStyle style,
                                 double progress) {
    const QSize size = incoming.size();
    const QRect all(QPoint(0, 0), size);
    // std::clamp would let NaN through, so the finite test comes first; it also makes +infinity
    // count as 0, not as 1.
    double p = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    // A cut has no outgoing part, so it shows the incoming picture even at progress 0.
    if (p <= 0.0) return style == VideoTransitionStyle::cut ? incoming : outgoing;
    if (p >= 1.0) return incoming;
    const double s = smooth(p);
    const double w = size.width();
    const double h = size.height();

    switch (style) {
        case VideoTransitionStyle::themeDefault:
        case VideoTransitionStyle::cut:
            return incoming;

        case VideoTransitionStyle::dipToBlack: {
            QImage out = black(size);
            // Uses p, not the smoothed s: at p = 0.25 the outgoing picture has opacity 0.5, at 0.5
            // the frame is black, and at 0.75 the incoming one has 0.5.
            if (p < 0.5)
                raster::drawOver(out, outgoing, {0, 0}, 1.0 - 2.0 * p, all);
            else
                raster::drawOver(out, incoming, {0, 0}, 2.0 * p - 1.0, all);
            return out;
        }

        case VideoTransitionStyle::softDissolve: {
            QImage out = outgoing.copy();
            raster::drawOver(out, incoming, {0, 0}, p, all);
            return out;
        }

        case VideoTransitionStyle::pushLeft:
        case VideoTransitionStyle::pushRight: {
            const double direction = style == VideoTransitionStyle::pushLeft ? 1.0 : -1.0;
            QImage out = black(size);
            // The two offsets differ by exactly one width, so the pictures stay edge to edge. For
            // pushLeft with w = 1000 and s = 0.25 the outgoing picture sits at -250 and the
            // incoming one at 750.
            raster::drawTransformed(out, outgoing, QTransform::fromTranslate(-direction * w * s, 0), 1.0, all);
            raster::drawTransformed(out, incoming, QTransform::fromTranslate(direction * w * (1.0 - s), 0), 1.0, all);
            return out;
        }

        case VideoTransitionStyle::frameReveal: {
            QImage out = outgoing.copy();
            // The edge falls on a whole column: p = 0.25 gives s = 0.15625, which reveals 156 of
            // 1000 columns from the left.
            const int revealed = static_cast<int>(std::lround(s * w));
            raster::drawOver(out, incoming, {0, 0}, 1.0, QRect(0, 0, revealed, size.height()));
            return out;
        }

        case VideoTransitionStyle::zoomDissolve: {
            // Three overlapping phases: the outgoing picture grows from 1 to 3.5 times until p =
            // 0.4, the incoming one fades in from 0.2 to 0.8, and it shrinks from 2 to 1 times
            // from 0.6 on. At p = 0.5 the scales are 3.5 and 2 and the incoming alpha is 0.5.
            const double outScale = 1.0 + 2.5 * smooth(std::min(p / 0.4, 1.0));
            const double inScale = 2.0 - smooth(clamp01((p - 0.6) / 0.4));
            const double inAlpha = smooth(clamp01((p - 0.2) / 0.6));
            QImage out = transparent(size);
            raster::drawTransformed(out, outgoing, scaledAboutCentre(size, outScale), 1.0, all);
            QImage in = transparent(size);
            raster::drawTransformed(in, incoming, scaledAboutCentre(size, inScale), 1.0, all);
            raster::drawOver(out, in, {0, 0}, inAlpha, all);
            return out;
        }

        case VideoTransitionStyle::focusFade: {
            // The blur is zero at the two ends, so the join meets the sharp frames around it, and
            // peaks half-way at 12% of the shorter side: 129.6 pixels for 1080 × 1920.
            const double radius = std::sin(M_PI * s) * 0.12 * std::min(w, h);
            QImage out = outgoing.copy();
            QImage in = incoming.copy();
            raster::gaussianBlur(out, radius);
            raster::gaussianBlur(in, radius);
            raster::drawOver(out, in, {0, 0}, p, all);
            return out;
        }
    }
    return incoming;
}

}  // namespace ovenquill
