/*
 * Maps each output aspect to its shown name, file name part and frame size. The switches have no
 * default, so a value outside the four enumerators, such as one made by a cast, ends in an empty
 * text or a 0 by 0 size.
 */
#include "OvenquillCore/ExportSettings.h"

namespace ovenquill {

std::string_view displayName(VideoAspect aspect) {
    switch (aspect) {
        case VideoAspect::vertical9x16:
            return "Vertical";
        case VideoAspect::portrait4x5:
            return "Portrait";
        case VideoAspect::square1x1:
            return "Square";
        case VideoAspect::landscape16x9:
            return "Landscape";
    }
    return {};
}

std::string_view fileSuffix(VideoAspect aspect) {
    switch (aspect) {
        case VideoAspect::vertical9x16:
            return "9x16";
        case VideoAspect::portrait4x5:
            return "4x5";
        case VideoAspect::square1x1:
            return "1x1";
        case VideoAspect::landscape16x9:
            return "16x9";
    }
    return {};
}

PixelSize pixelSize(VideoAspect aspect) {
    switch (aspect) {
        case VideoAspect::vertical9x16:
            return {1080, 1920};
        case VideoAspect::portrait4x5:
            // 4:5 at a width of 1080: 1080 / 4 * 5 = 1350.
            return {1080, 1350};
        case VideoAspect::square1x1:
            return {1080, 1080};
        case VideoAspect::landscape16x9:
            return {1920, 1080};
    }
    return {};
}

}  // namespace ovenquill
