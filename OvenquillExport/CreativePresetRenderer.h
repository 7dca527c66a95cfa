#pragma once

// Draws the scenes of creator layouts: which text each layer shows for a
// clip, which scene serves a clip, how a scene is fitted to an output size,
// where the footage shows, how texts are styled and split into pages, how an
// ingredient list is laid out, timed and drawn as one scrolling picture, and
// the still picture of a scene at one moment.
//
// Geometry follows the layout's unit space (see CreativePresetLayout.h);
// pictures are in pixels with the origin at the top left. Font sizes and
// other lengths in points of a 1080-wide canvas are scaled by W / 1080.

#include "OvenquillExport/PresetAssets.h"
#include "OvenquillExport/RenderPlan.h"
#include "OvenquillExport/TextEngine.h"
#include "OvenquillPresets/CreativePresetLayout.h"
#include "OvenquillPresets/Preset.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovenquill {

class CreativePresetRenderer {
public:
    CreativePresetRenderer() = delete;

    // The texts a scene can show for one clip.
    struct Content {
        std::string title;
        std::string author;
        std::vector<std::string> ingredients;
        std::optional<int64_t> stepNumber;
        std::string stepTitle;
        std::string stepText;

        // The texts of a clip of the plan, or of the intro and outro (no clip).
        static Content make(const RenderPlan& plan, const RenderClip* clip);
        friend bool operator==(const Content&, const Content&) = default;
    };

    struct IngredientScrollLayout {
        QString text;           // the bulleted text drawn
        double fontSize = 0;    // points of a 1080-wide canvas
        double textHeight = 1;  // pixels, at least 1
        double viewportHeight = 0;
        double duration = 0;  // seconds the scroll takes
        IngredientScrollSettings settings;
    };

    // An ingredient list laid out and drawn once, box width wide and
    // textHeight high.
    struct ScrollBox {
        IngredientScrollLayout layout;
        QImage image;
    };

    // Layer id to the text that layer shows on one page.
    using Page = std::map<Uuid, std::string>;

    // Pages of one layer beyond this count are not made: the rest of the
    // text stays on the last page.
    static constexpr int maximumPages = 50;
    // Longest layer text drawn, in characters; longer texts are cut.
    static constexpr int maximumTextLength = 20'000;

    static std::string text(const DesignLayer& layer, const Content& content);
    static SceneRole role(const RenderClip* clip);
    static std::optional<DesignScene> scene(const VisualPreset& preset, SceneRole role);
    static bool supports(const CreativePresetDocument& document, VideoAspect aspect);
    static bool supports(std::optional<CanvasFormat> format, VideoAspect aspect);
    // The canvas format whose ratio is nearest to the size's (ties keep the
    // earlier format).
    static CanvasFormat nearestFormat(QSizeF size);
    static DesignScene adapted(const DesignScene& scene, QSizeF size);
    // Where the footage shows (top-left origin), or an empty rectangle.
    static QRectF videoRect(const DesignScene& scene, QSizeF size);

    // The one colour reading of layout colours (HexColor::readOrBlack).
    static QColor color(const std::string& hex);
    static TextStyle attributes(const DesignLayer& layer, QSizeF size, double fontSize);
    static TextStyle ingredientAttributes(const DesignLayer& layer, QSizeF size, double fontSize);

    static std::vector<Page> pages(const DesignScene& scene, const Content& content, QSizeF size);
    static std::vector<std::string> paginate(const std::string& text, QSizeF box, const TextStyle& style);

    // Cached by content and geometry (at most 32 boxes and 64 MiB of pictures).
    static std::shared_ptr<const ScrollBox> scrollBox(const std::vector<std::string>& items, const DesignLayer& layer,
                                                      QSizeF size);
    static double ingredientDuration(const std::vector<Text>& items, const VisualPreset& preset);
    static double ingredientPreviewTime(double elapsed, double duration);

    // One scene drawn at one moment: size W × H gives trunc(W) × trunc(H)
    // pixels. With `onlyLayer` only that layer is drawn, on transparency.
    // Image layers show `pictures` (from artwork() for the same scene, size
    // and document); without them, pictures read for this one still, each
    // at the size it is drawn at.
    static QImage image(const DesignScene& scene, const Content& content, QSizeF size, int page, double time,
                        std::optional<double> scrollDuration, const CreativePresetDocument& document,
                        std::optional<Uuid> onlyLayer = std::nullopt, bool includeText = true,
                        bool includeIngredients = true, const LayoutPictures* pictures = nullptr);

    // The pictures the image layers of the scene show, out of `pictures`
    // (the layout's, ArtworkStore::embeddedPictures), each asked for at the
    // size it is drawn at in a still of `size` (at the end of its entrance).
    static LayoutPictures artwork(const DesignScene& scene, QSizeF size, const LayoutPictures& pictures);
};

}  // namespace ovenquill
