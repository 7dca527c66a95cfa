#pragma once

// The creator layout of a visual preset: four scenes (opening, ingredients,
// method, closing), each a background colour and a stack of layers placed on a
// canvas, with per-format placements, entrance animations and ingredient
// scrolling. Plain values; reading is strict (every required key present, no
// fallback to defaults), writing refuses non-finite numbers.
//
// Geometry: a layer's x and y are the centre of its box and width and height
// its size, as fractions of the canvas width (from the left) and height (from
// the top). Lengths in points (font size, tracking, shadow, corner and border
// widths, scroll speed) are for a canvas 1080 points wide.

#include "OvenquillCore/Json.h"
#include "OvenquillCore/Text.h"
#include "OvenquillCore/Url.h"
#include "OvenquillCore/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ovenquill {

// --- Enumerations -----------------------------------------------------------

// The four canvas shapes of a layout: 9:16, 4:5, 1:1 and 16:9.
enum class CanvasFormat { vertical, portrait, square, landscape };

// Width divided by height: 0.5625, 0.8, 1 and 16/9.
double ratio(CanvasFormat format);

// The part of the video a scene dresses.
enum class SceneRole { opening, ingredients, method, closing };

// What a layer draws.
enum class LayerKind { text, image, shape, gradient, video };

// Entrance animation styles.
enum class TextMotion { none, fade, slideUp, slideLeft, scaleIn, typewriter, wipe };

// Which recipe content a layer shows instead of its own text.
enum class PresetContentSource {
    custom,
    recipeTitle,
    author,
    ingredients,
    stepNumber,
    stepTitle,
    stepText,
    closingMessage
};

// State of an artwork's rights review.
enum class RedistributionReview { pending, approved, rejected };

template <>
struct EnumStrings<CanvasFormat> {
    static constexpr std::array table{
        std::pair{CanvasFormat::vertical, std::string_view("vertical")},
        std::pair{CanvasFormat::portrait, std::string_view("portrait")},
        std::pair{CanvasFormat::square, std::string_view("square")},
        std::pair{CanvasFormat::landscape, std::string_view("landscape")},
    };
};

template <>
struct EnumStrings<SceneRole> {
    static constexpr std::array table{
        std::pair{SceneRole::opening, std::string_view("opening")},
        std::pair{SceneRole::ingredients, std::string_view("ingredients")},
        std::pair{SceneRole::method, std::string_view("method")},
        std::pair{SceneRole::closing, std::string_view("closing")},
    };
};

template <>
struct EnumStrings<LayerKind> {
    static constexpr std::array table{
        std::pair{LayerKind::text, std::string_view("text")},
        std::pair{LayerKind::image, std::string_view("image")},
        std::pair{LayerKind::shape, std::string_view("shape")},
        std::pair{LayerKind::gradient, std::string_view("gradient")},
        std::pair{LayerKind::video, std::string_view("video")},
    };
};

template <>
struct EnumStrings<TextMotion> {
    static constexpr std::array table{
        std::pair{TextMotion::none, std::string_view("none")},
        std::pair{TextMotion::fade, std::string_view("fade")},
        std::pair{TextMotion::slideUp, std::string_view("slideUp")},
        std::pair{TextMotion::slideLeft, std::string_view("slideLeft")},
        std::pair{TextMotion::scaleIn, std::string_view("scaleIn")},
        std::pair{TextMotion::typewriter, std::string_view("typewriter")},
        std::pair{TextMotion::wipe, std::string_view("wipe")},
    };
};

template <>
struct EnumStrings<PresetContentSource> {
    static constexpr std::array table{
        std::pair{PresetContentSource::custom, std::string_view("custom")},
        std::pair{PresetContentSource::recipeTitle, std::string_view("recipeTitle")},
        std::pair{PresetContentSource::author, std::string_view("author")},
        std::pair{PresetContentSource::ingredients, std::string_view("ingredients")},
        std::pair{PresetContentSource::stepNumber, std::string_view("stepNumber")},
        std::pair{PresetContentSource::stepTitle, std::string_view("stepTitle")},
        std::pair{PresetContentSource::stepText, std::string_view("stepText")},
        std::pair{PresetContentSource::closingMessage, std::string_view("closingMessage")},
    };
};

// Stored as text like the others; it has no list of all cases for callers to
// walk (enumCases is only for the JSON layer here).
template <>
struct EnumStrings<RedistributionReview> {
    static constexpr std::array table{
        std::pair{RedistributionReview::pending, std::string_view("pending")},
        std::pair{RedistributionReview::approved, std::string_view("approved")},
        std::pair{RedistributionReview::rejected, std::string_view("rejected")},
    };
};

// --- Timing -----------------------------------------------------------------

// How a layer is drawn at one moment of its entrance. The defaults are the
// rest frame (fully in place).
struct MotionFrame {
    double opacity = 1;           // multiplies the layer's own opacity
    double x = 0;                 // shift, fraction of the canvas width; positive moves right
    double y = 0;                 // shift, fraction of the canvas height; positive moves down
    double scale = 1;             // about the layer's centre
    double revealedFraction = 1;  // typewriter: share of characters; wipe: share of width from the left

    friend bool operator==(const MotionFrame&, const MotionFrame&) = default;
};

// A layer's entrance animation.
struct TextAnimation {
    TextMotion style = TextMotion::none;
    double delay = 0;       // seconds after the scene starts
    double duration = 0.6;  // seconds

    // The frame at time `at` (seconds since the scene started). Pure; inputs
    // that are not finite are replaced as documented in the source.
    MotionFrame frame(double at, bool reducedMotion) const;

    static TextAnimation fromJson(const json::ObjectReader& r);
    void toJson(json::ObjectWriter& w) const;
    friend bool operator==(const TextAnimation&, const TextAnimation&) = default;
};

// Scroll timing of an ingredient list.
struct IngredientScrollSettings {
    bool enabled = true;
    double pointsPerSecond = 24;     // on a canvas 1080 points wide
    double startHold = 2;            // seconds at rest before moving
    double endHold = 2;              // seconds at rest after moving
    double minimumDuration = 6;      // shortest reading time, seconds
    double paragraphSpacing = 0.38;  // after each line, multiple of the font size

    // All doubles finite and inside their bounds; `enabled` is not tested.
    bool isValid() const;
    // Seconds a scene needs to show the whole list.
    double readingDuration(double travel, double canvasWidth) const;
    // How far the list has moved (points, 0 ... travel) at `time`.
    double offset(double travel, double time, double duration) const;

    // The sample list shown where a layer's ingredients are previewed without a recipe.
    static const std::vector<Text>& previewIngredients();

    static IngredientScrollSettings fromJson(const json::ObjectReader& r);
    void toJson(json::ObjectWriter& w) const;
    friend bool operator==(const IngredientScrollSettings&, const IngredientScrollSettings&) = default;
};

// --- Layers -----------------------------------------------------------------

struct DesignLayer;

// Where a layer sits in one canvas format.
struct LayerFormatLayout {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double fontSize = 0;

    // The layer's current x, y, width, height and font size.
    static LayerFormatLayout of(const DesignLayer& layer);
    // Writes the five values into the layer; nothing else changes.
    void apply(DesignLayer& layer) const;
    // Finite, x and y in 0...1, width and height in 0.001...1, font size in 1...240.
    bool isValid() const;

    static LayerFormatLayout fromJson(const json::ObjectReader& r);
    void toJson(json::ObjectWriter& w) const;
    friend bool operator==(const LayerFormatLayout&, const LayerFormatLayout&) = default;
};

// Per-format placements keyed by the canvas format's text ("vertical", ...).
using FormatLayoutMap = std::map<std::string, LayerFormatLayout>;

// One element of a scene: text box, artwork, shape, gradient or video area.
struct DesignLayer {
    Uuid id = Uuid::random();
    Text name;
    LayerKind kind = LayerKind::text;
    Text text;  // may hold "{{recipe.title}}", "{{recipe.author}}", "{{step.title}}"
    std::optional<PresetContentSource> content;
    double x = 0.5;
    double y = 0.5;
    double width = 0.8;
    double height = 0.2;
    Text fontName = "HelveticaNeue";
    double fontSize = 64;
    Text colour = "#FFFFFF";
    double opacity = 1;
    double rotation = 0;  // degrees, clockwise
    std::optional<Uuid> assetID;
    std::optional<Text> imageResizing;  // "cover", "contain" or "nineSlice"
    std::optional<Text> layoutRole;
    std::optional<FormatLayoutMap> formatLayouts;
    std::optional<IngredientScrollSettings> ingredientScroll;
    std::optional<Uuid> openingLayerID;
    std::optional<Text> secondaryColour;
    std::optional<double> tracking;
    std::optional<double> shadowRadius;
    std::optional<double> cornerRadius;
    std::optional<double> fillOpacity;
    std::optional<double> borderWidth;
    std::optional<Text> borderColour;
    std::optional<bool> isHidden;
    std::optional<bool> isLocked;
    TextAnimation animation;

    DesignLayer() = default;
    DesignLayer(Text name, LayerKind kind, Text text);

    // The scroll settings an ingredient list layer uses, if any.
    std::optional<IngredientScrollSettings> resolvedIngredientScroll() const;
    // The lines an ingredient layer shows where no recipe is at hand.
    std::vector<Text> ingredientPreviewLines() const;

    static DesignLayer fromJson(const json::ObjectReader& r);
    void toJson(json::ObjectWriter& w) const;
    friend bool operator==(const DesignLayer&, const DesignLayer&) = default;
};

// --- Scenes, assets, document -------------------------------------------------

struct DesignScene {
    Uuid id = Uuid::random();
    SceneRole role = SceneRole::opening;
    double duration = 4.0;
    Text background = "#102B32";
    std::vector<DesignLayer> layers;  // drawing order: first is at the back

    DesignScene() = default;
    DesignScene(SceneRole role, std::vector<DesignLayer> layers);

    // Inserts the layer after the leading run of full-canvas (at least 0.99 by
    // 0.99) non-text layers, before everything else.
    void insertBackground(DesignLayer layer);

    static DesignScene fromJson(const json::ObjectReader& r);
    void toJson(json::ObjectWriter& w) const;
    friend bool operator==(const DesignScene&, const DesignScene&) = default;
};

// The rights record of one piece of artwork.
struct AssetProvenance {
    Uuid id = Uuid::random();
    Text title;
    Text provider;
    std::optional<Text> creator;
    Url sourceURL;
    std::optional<Url> licenceURL;
    Text licenceCode;
    std::optional<Text> localRelativePath;
    std::optional<Text> licenceRelativePath;
    RedistributionReview redistributionReview = RedistributionReview::pending;

    AssetProvenance(Text title, Text provider, Url sourceURL, Text licenceCode);

    static AssetProvenance fromJson(const json::ObjectReader& r);
    void toJson(json::ObjectWriter& w) const;
    friend bool operator==(const AssetProvenance&, const AssetProvenance&) = default;
};

// Image file bytes carried inside a layout, keyed by the upper-case text of
// the image layer's asset id.
using EmbeddedAssetMap = std::map<std::string, std::vector<std::uint8_t>>;

// A creator layout: schema 1 (designed for one canvas format) or 2 (portable:
// every layer carries a placement for each of the four formats).
struct CreativePresetDocument {
    std::int64_t schemaVersion = 1;
    Uuid id = Uuid::random();
    Text name = "Untitled collection";
    Text version = "1.0.0";
    std::optional<CanvasFormat> canvasFormat;
    std::vector<DesignScene> scenes = defaultScenes();
    std::vector<AssetProvenance> assets;
    std::optional<bool> localUseOnly;
    std::optional<EmbeddedAssetMap> embeddedAssets;

    // The four default scenes: one per role, each with one "Title" text layer
    // showing "{{recipe.title}}"; new ids on every call.
    static std::vector<DesignScene> defaultScenes();

    // Titles of artwork not cleared for passing on, in order, duplicates kept.
    std::vector<Text> unresolvedAssetTitles() const;
    // Schema 2 and every layer holds a valid placement for all four formats.
    bool hasCompletePortableLayouts() const;

    // Carries an edit of the opening scene into every other scene. `previous`
    // is the opening scene as it stood before the edit; with `force` every
    // spreadable value is written. Never fails.
    void propagateOpeningSettings(const DesignScene& previous, bool force);

    // Sets the canvas format and re-lays every layer for it: a stored
    // placement wins, else a known layout role's geometry, else unchanged.
    void changeCanvasFormat(CanvasFormat format);
    // Schema 2 and later: records every layer's current geometry for the format.
    void captureLayout(CanvasFormat format);
    // Schema 1 and earlier: turns the document into a portable (schema 2) one.
    void enablePortableLayouts(bool preservingCurrent);
    // Schema 2 exactly: adds the placements layers still lack.
    void completeMissingLayouts();
    // Folds each scene's "Video area border" shape into its video placeholder.
    void consolidateVideoBorders();

    static CreativePresetDocument fromJson(const json::ObjectReader& r);
    void toJson(json::ObjectWriter& w) const;
    friend bool operator==(const CreativePresetDocument&, const CreativePresetDocument&) = default;
};

}  // namespace ovenquill

// Hashing covers every field, consistent with equality (0.0 and -0.0 hash alike).
template <>
struct std::hash<ovenquill::TextAnimation> {
    std::size_t operator()(const ovenquill::TextAnimation& v) const noexcept;
};
template <>
struct std::hash<ovenquill::MotionFrame> {
    std::size_t operator()(const ovenquill::MotionFrame& v) const noexcept;
};
template <>
struct std::hash<ovenquill::IngredientScrollSettings> {
    std::size_t operator()(const ovenquill::IngredientScrollSettings& v) const noexcept;
};
template <>
struct std::hash<ovenquill::LayerFormatLayout> {
    std::size_t operator()(const ovenquill::LayerFormatLayout& v) const noexcept;
};
template <>
struct std::hash<ovenquill::DesignLayer> {
    std::size_t operator()(const ovenquill::DesignLayer& v) const noexcept;
};
template <>
struct std::hash<ovenquill::DesignScene> {
    std::size_t operator()(const ovenquill::DesignScene& v) const noexcept;
};
template <>
struct std::hash<ovenquill::AssetProvenance> {
    std::size_t operator()(const ovenquill::AssetProvenance& v) const noexcept;
};
template <>
struct std::hash<ovenquill::CreativePresetDocument> {
    std::size_t operator()(const ovenquill::CreativePresetDocument& v) const noexcept;
};
