#pragma once

// The transition into a shot, chosen per shot in the edit or for the whole
// project in the style selection, and the one rule every user of a
// transition duration applies.

#include "OvenquillCore/Json.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace ovenquill {

// `themeDefault` means no style of its own: the visual preset's transition
// applies. The case order is the order the transition pickers list.
enum class VideoTransitionStyle {
    themeDefault,
    cut,
    dipToBlack,
    softDissolve,
    pushLeft,
    pushRight,
    frameReveal,
    zoomDissolve,
    focusFade,
};

template <>
struct EnumStrings<VideoTransitionStyle> {
    static constexpr std::array table{
        std::pair{VideoTransitionStyle::themeDefault, std::string_view("themeDefault")},
        std::pair{VideoTransitionStyle::cut, std::string_view("cut")},
        std::pair{VideoTransitionStyle::dipToBlack, std::string_view("dipToBlack")},
        std::pair{VideoTransitionStyle::softDissolve, std::string_view("softDissolve")},
        std::pair{VideoTransitionStyle::pushLeft, std::string_view("pushLeft")},
        std::pair{VideoTransitionStyle::pushRight, std::string_view("pushRight")},
        std::pair{VideoTransitionStyle::frameReveal, std::string_view("frameReveal")},
        std::pair{VideoTransitionStyle::zoomDissolve, std::string_view("zoomDissolve")},
        std::pair{VideoTransitionStyle::focusFade, std::string_view("focusFade")},
    };
};

// The short label of the style in the transition pickers ("Soft dissolve").
std::string_view displayName(VideoTransitionStyle style);

// The one-sentence explanation shown in the transition preview.
std::string_view detail(VideoTransitionStyle style);

// Transition durations, in seconds.
inline constexpr double defaultTransitionDuration = 0.45;
inline constexpr double minimumTransitionDuration = 0.15;
inline constexpr double maximumTransitionDuration = 1.2;

// The duration to use for a stored or requested one: 0.45 s when it is absent
// or not finite, otherwise clamped to 0.15 ... 1.2 s.
double boundedDuration(std::optional<double> seconds);

}  // namespace ovenquill
