#pragma once

// One frame's turned footage drawn two ways on one core, alternately in the
// same run: with the compositor's own sampler (raster::drawTransformed) and
// with QPainter::drawImage under smooth transformation, each into a picture
// of its own. Gives the median time of each and the mean difference of
// their channels (0…255).

#include "OvenquillExport/Raster.h"

#include <QPainter>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace ovenquill::bench {

struct TurnedPictureTimes {
    double rasterMs = 0;
    double painterMs = 0;
    double meanDifference = 0;  // of all channels, 0…255
};

// A 1080p picture with detail everywhere (gradients and noise), as footage
// decoded for composing.
inline QImage turnedPictureSource(int width = 1920, int height = 1080) {
    QImage image = raster::makeImage(width, height);
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t noise = seed >> 28;
            const uint32_t r = (x * 255 / width + noise) & 0xff;
            const uint32_t g = (y * 255 / height + noise) & 0xff;
            const uint32_t b = ((x + y) / 4 + noise) & 0xff;
            row[x] = 0xff000000u | r << 16 | g << 8 | b;
        }
    }
    return image;
}

// The placement of the 9:16 framing: the picture filling `target`, zoomed
// by 1.2, turned 4° about the centre and moved sideways.
inline QTransform turnedPlacement(QSize source, QSize target) {
    const double cover = std::max(static_cast<double>(target.width()) / source.width(),
                                  static_cast<double>(target.height()) / source.height()) *
                         1.2;
    QTransform t;
    t.translate(target.width() / 2.0 + 0.05 * target.width(), target.height() / 2.0);
    t.rotate(4);
    t.scale(cover, cover);
    t.translate(-source.width() / 2.0, -source.height() / 2.0);
    return t;
}

inline TurnedPictureTimes compareTurnedPicture(QSize targetSize, int rounds) {
    // One core, as a composing thread has.
    cpu_set_t before;
    CPU_ZERO(&before);
    const bool pinned = sched_getaffinity(0, sizeof before, &before) == 0;
    if (pinned) {
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c) {
            if (CPU_ISSET(c, &before)) {
                CPU_SET(c, &one);
                break;
            }
        }
        sched_setaffinity(0, sizeof one, &one);
    }
    const QImage source = turnedPictureSource();
    const QTransform placement = turnedPlacement(source.size(), targetSize);
    QImage ours = raster::makeImage(targetSize.width(), targetSize.height());
    QImage painted = raster::makeImage(targetSize.width(), targetSize.height());
    auto drawOurs = [&] {
        raster::fill(ours, ours.rect(), 0xff000000u);
        raster::drawTransformed(ours, source, placement, 1.0, ours.rect(), true);
    };
    auto drawPainted = [&] {
        raster::fill(painted, painted.rect(), 0xff000000u);
        QPainter painter(&painted);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setClipRect(painted.rect());
        painter.setTransform(placement);
        painter.drawImage(QPointF(0, 0), source);
    };
    using Clock = std::chrono::steady_clock;
    auto timed = [](auto&& draw) {
        const auto start = Clock::now();
        draw();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    drawOurs();
    drawPainted();
    std::vector<double> a, b;
    for (int i = 0; i < rounds; ++i) {
        if (i % 2 == 0) {
            a.push_back(timed(drawOurs));
            b.push_back(timed(drawPainted));
        } else {
            b.push_back(timed(drawPainted));
            a.push_back(timed(drawOurs));
        }
    }
    if (pinned) sched_setaffinity(0, sizeof before, &before);
    double difference = 0;
    for (int y = 0; y < targetSize.height(); ++y) {
        const auto* p = reinterpret_cast<const uint8_t*>(ours.constScanLine(y));
        const auto* q = reinterpret_cast<const uint8_t*>(painted.constScanLine(y));
        for (int x = 0; x < targetSize.width() * 4; ++x) difference += std::abs(int(p[x]) - int(q[x]));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    TurnedPictureTimes times;
    times.rasterMs = median(a);
    times.painterMs = median(b);
    times.meanDifference = difference / (4.0 * targetSize.width() * targetSize.height());
    return times;
}

}  // namespace ovenquill::bench
