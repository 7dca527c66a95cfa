#pragma once

// Footage transitions: the short animated blend that joins one shot to the
// next. The incoming clip starts where the outgoing one ended (clips never
// overlap in time); during the first moments of the incoming clip the last
// frame of the outgoing clip, held as a still, is blended with the live
// incoming picture. All blends work on sRGB values as stored.

#include "OvenquillCore/VideoTransition.h"

#include <QImage>
#include <QRect>

#include <optional>

namespace ovenquill {

struct RenderPlan;
struct VisualPreset;

class FootageTransitions {
public:
    FootageTransitions() = delete;

    // Whether the plan asks for transitions at all: its own style or any
    // clip's style is present and not `themeDefault` (an explicit `cut`
    // counts). Only then is the transition compositor used.
    static bool active(const RenderPlan& plan);

    // The style of the join into a clip, never `themeDefault`: the clip's
    // style, else the plan's, else the preset's transition (cut → cut,
    // dissolve → softDissolve, dipToColour → dipToBlack, slide → pushLeft).
    static VideoTransitionStyle resolved(std::optional<VideoTransitionStyle> clipStyle, const RenderPlan& plan,
                                         const VisualPreset& preset);

    // One frame of a transition. `outgoing` and `incoming` are the pictures
    // inside the viewport (both of its size, premultiplied ARGB32; parts the
    // footage leaves uncovered are transparent). `progress` runs from 0 (all
    // outgoing) to 1 (all incoming); a value that is not finite counts as 0.
    // The result has the viewport's size and may be transparent where neither
    // picture covers it; the caller puts it over black.
    static QImage blend(const QImage& outgoing, const QImage& incoming, VideoTransitionStyle style, double progress);

    // (3 − 2x) × x², the smoothstep of x.
    static double smooth(double x) { return (3.0 - 2.0 * x) * x * x; }
};

}  // namespace ovenquill
