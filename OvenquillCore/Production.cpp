/*
 * Builds and checks the edit of one shot, finds the picture placement for an output aspect, and
 * gives each motion style its display text.
 */
#include "OvenquillCore/Production.h"

#include <stdexcept>

namespace ovenquill {

std::string_view displayName(ClipMotionStyle style) {
    switch (style) {
        case ClipMotionStyle::none:
            return "None";
        case ClipMotionStyle::gentlePushIn:
            return "Gentle push in";
        case ClipMotionStyle::gentlePullOut:
            return "Gentle pull out";
        case ClipMotionStyle::panLeft:
            return "Pan left";
        case ClipMotionStyle::panRight:
            return "Pan right";
    }
    // Reached only by a value outside the named cases, such as an integer cast to the enum; the
    // result is then an empty view.
    return {};
}

EditDecision::EditDecision(Uuid id, Uuid shotID, Uuid selectedTakeID, MediaTime trimIn, MediaTime trimOut,
                           std::vector<AspectReframe> aspectReframes, ClipMotionStyle motionStyle,
                           std::vector<ClipCut> cuts)
    : id(id),
      shotID(shotID),
      selectedTakeID(selectedTakeID),
      trimIn(trimIn),
      trimOut(trimOut),
      aspectReframes(std::move(aspectReframes)),
      motionStyle(motionStyle),
      cuts(std::move(cuts)) {
    // Written as a negation so that a time whose seconds are not a number
    // (a hand-set timescale of 0) is refused too.
    if (!(trimIn.seconds() <= trimOut.seconds())) {
        throw std::invalid_argument("The trim in point of a clip cannot be later than its trim out point.");
    }
}

AspectReframe EditDecision::reframe(VideoAspect aspect) const {
    if (aspectReframes) {
        for (const auto& placement : *aspectReframes) {
            if (placement.aspect == aspect) return placement;
        }
    }
    // An absent list, an empty list and a list without this aspect all end here. The rotation is
    // present as 0.0, so this result does not compare equal to a stored placement whose rotation
    // is absent.
    return AspectReframe{aspect, 1, 0, 0, 0.0};
}

}  // namespace ovenquill
