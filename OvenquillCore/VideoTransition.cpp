/*
 * Gives transition styles their label and explanatory sentence, and turns a stored or requested
 * duration into a usable one. The functions are independent and keep no state. The texts are views
 * of string literals, so they stay valid for the whole run.
 */
#include "OvenquillCore/VideoTransition.h"

#include <algorithm>
#include <cmath>

namespace ovenquill {

std::string_view displayName(VideoTransitionStyle style) {
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a style is added; detail needs the new case too. These labels are separate from the
    // EnumStrings table, so rewording one leaves that table's strings alone.
    switch (style) {
        case VideoTransitionStyle::themeDefault:
            return "Theme default";
        case VideoTransitionStyle::cut:
            return "Cut";
        case VideoTransitionStyle::dipToBlack:
            return "Dip to black";
        case VideoTransitionStyle::softDissolve:
            return "Soft dissolve";
        case VideoTransitionStyle::pushLeft:
            return "Push left";
        case VideoTransitionStyle::pushRight:
            return "Push right";
        case VideoTransitionStyle::frameReveal:
            return "Frame reveal";
        case VideoTransitionStyle::zoomDissolve:
            return "Zoom dissolve";
        case VideoTransitionStyle::focusFade:
            return "Focus fade";
    }
    // Reached only by a value that is none of the enumerators, such as a cast integer.
    return {};
}

std::string_view detail(VideoTransitionStyle style) {
    switch (style) {
        case VideoTransitionStyle::themeDefault:
            return "Use the transition supplied by the theme.";
        case VideoTransitionStyle::cut:
            return "A direct, clean change of shot.";
        case VideoTransitionStyle::dipToBlack:
            return "A short, deliberate pause through black.";
        case VideoTransitionStyle::softDissolve:
            return "A gentle blend into the next shot.";
        case VideoTransitionStyle::pushLeft:
            return "Move the outgoing image left as the next enters.";
        case VideoTransitionStyle::pushRight:
            return "Move the outgoing image right as the next enters.";
        case VideoTransitionStyle::frameReveal:
            return "Reveal the next shot with a clean horizontal wipe.";
        case VideoTransitionStyle::zoomDissolve:
            return "Push right in, visibly dissolve into the wider next shot, then pull back out.";
        case VideoTransitionStyle::focusFade:
            return "Fall into a strong defocus, then resolve sharply into the next shot.";
    }
    return {};
}

double boundedDuration(std::optional<double> seconds) {
    // Infinity gives the default 0.45 here, not the maximum. Finite values go on to the clamp: 0
    // or a negative becomes 0.15, 0.8 stays and 5 becomes 1.2.
    if (!seconds || !std::isfinite(*seconds)) return defaultTransitionDuration;
    return std::min(std::max(*seconds, minimumTransitionDuration), maximumTransitionDuration);
}

}  // namespace ovenquill
