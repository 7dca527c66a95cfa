/*
 * Turns a preset's scenes, layers, text animations, scroll settings, asset records and embedded
 * files into JSON and back, and works out the values that depend on them, such as motion at a
 * given time or preview lines. Reading starts at the document and descends through scenes to
 * layers, with two helpers handling the optional maps; writing follows the same tree. Reading
 * checks presence and kind but not ranges, so the isValid methods are a separate step and the
 * timing code guards itself against odd numbers. A field's key has to match in fromJson and
 * toJson, and the hash functions at the end list the fields once more.
 */
#include "OvenquillPresets/CreativePresetLayout.h"

#include "OvenquillCore/Base64.h"
#include "OvenquillCore/ValueHasher.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace ovenquill {

namespace {

// --- JSON helpers for the two maps ---------------------------------------------

std::optional<FormatLayoutMap> readFormatLayouts(const json::ObjectReader& r, std::string_view key) {
    // An absent key gives nullopt, while an empty object gives a map with no entries, so callers
    // can tell the two apart. The statements after each fail call rely on that call not returning.
    const json::Value* v = r.find(key);
    if (!v) return std::nullopt;
    json::Path p = r.path().child(key);
    if (!v->is_object()) json::failWrongKind(p, "an object");
    FormatLayoutMap out;
    for (auto it = v->begin(); it != v->end(); ++it) {
        // The path grows by the entry's own key, so an error points at the single bad entry, for
        // example "square" under "formatLayouts".
        json::Path ep = p.child(it.key());
        if (it->is_null()) json::failMissing(ep);
        // Keys are kept as they come and not compared with the canvas format names;
        // hasAllFormatLayouts later looks up just the names it needs.
        out.emplace(it.key(), json::Codec<LayerFormatLayout>::read(*it, ep));
    }
    return out;
}

void writeFormatLayouts(json::ObjectWriter& w, std::string_view key, const std::optional<FormatLayoutMap>& map) {
    // Tests whether the optional is engaged, not whether the map has entries, so an empty map is
    // still passed to the writer.
    if (map) w.set(key, *map);
}

std::optional<EmbeddedAssetMap> readEmbeddedAssets(const json::ObjectReader& r, std::string_view key) {
    const json::Value* v = r.find(key);
    if (!v) return std::nullopt;
    json::Path p = r.path().child(key);
    if (!v->is_object()) json::failWrongKind(p, "an object");
    EmbeddedAssetMap out;
    for (auto it = v->begin(); it != v->end(); ++it) {
        json::Path ep = p.child(it.key());
        if (it->is_null()) json::failMissing(ep);
        if (!it->is_string()) json::failWrongKind(ep, "a string");
        // Decoding happens while reading, so the document holds raw bytes from then on and a bad
        // string fails the read instead of surfacing later. The check below must come before the
        // result is dereferenced.
        auto bytes = base64::decode(it->get_ref<const std::string&>());
        if (!bytes) json::failInvalid(ep, "is not valid Base64 data");
        out.emplace(it.key(), std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
    }
    return out;
}

void writeEmbeddedAssets(json::ObjectWriter& w, std::string_view key, const std::optional<EmbeddedAssetMap>& map) {
    if (!map) return;
    // Builds a complete second map of Base64 text before handing it over, so memory briefly holds
    // both forms; Base64 needs four characters for each three bytes, so 3 MB of assets adds about
    // 4 MB of text.
    std::map<std::string, std::string> encoded;
    for (const auto& [k, bytes] : *map) {
        encoded.emplace(k, base64::encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    }
    w.set(key, encoded);
}

// --- Hashing ----------------------------------------------------------------------

struct Hasher : BasicValueHasher<Hasher> {
    using BasicValueHasher::add;
};

// --- Text helpers -------------------------------------------------------------------

bool isLineBreak(UChar32 c) {
    // Carriage return and line feed count separately, so a CR LF pair yields an empty piece
    // between them, which ingredientPreviewLines drops.
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Tab is named on its own because Unicode classes it as a control character, not a space
// separator. No-break space is a space separator, so it is trimmed too.
bool isHorizontalSpace(UChar32 c) { return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR; }

// Trims horizontal white space from both ends of a UTF-8 piece.
std::string_view trimHorizontal(std::string_view piece) {
    return trimmedView(piece, [](char32_t c) { return isHorizontalSpace(static_cast<UChar32>(c)); });
}

}  // namespace

// --- Enumerations ------------------------------------------------------------------

double ratio(CanvasFormat format) {
    // Width divided by height: 0.5625 is 9:16 and 0.8 is 4:5.
    switch (format) {
        case CanvasFormat::vertical:
            return 0.5625;
        case CanvasFormat::portrait:
            return 0.8;
        case CanvasFormat::square:
            return 1.0;
        case CanvasFormat::landscape:
            return 16.0 / 9.0;
    }
    // Reached only when the value matches none of the enumerators, for instance after a cast from
    // an integer; it is then treated as square.
    return 1.0;
}

// --- TextAnimation --------------------------------------------------------------------

MotionFrame TextAnimation::frame(double at, bool reducedMotion) const {
    // Progress p runs linearly from 0 to 1 between delay and delay + duration, and the style
    // decides which frame fields it drives; the others keep their MotionFrame defaults. With delay
    // 0.5 and duration 0.6, time 0.8 gives p = 0.5.
    MotionFrame f;
    if (style == TextMotion::none) return f;
    // A non-finite input is replaced before the arithmetic, because std::clamp would let a NaN
    // through into the frame.
    double t = std::isfinite(at) ? at : 0;
    double d = (std::isfinite(delay) && delay >= 0) ? delay : 0;
    // The floor of 0.001 prevents division by zero: a zero or negative duration becomes a
    // near-instant step. A duration that is not finite falls back to 0.6 instead.
    double u = std::isfinite(duration) ? std::max(duration, 0.001) : 0.6;
    double p = std::clamp((t - d) / u, 0.0, 1.0);
    // Reduced motion replaces each moving or revealing style with a plain linear fade, so
    // position, scale and revealed fraction stay at their defaults. Style none has already
    // returned above and does not fade.
    if (reducedMotion) {
        f.opacity = p;
        return f;
    }
    // Cubic ease-out, fast at first and slowing towards the end. At p = 0.5, e is 1 - 0.125 =
    // 0.875, so slideUp has y = 0.08 * 0.125 = 0.01 left to travel and scaleIn stands at 0.88 +
    // 0.105 = 0.985.
    double e = 1 - (1 - p) * (1 - p) * (1 - p);
    switch (style) {
        case TextMotion::none:
            break;
        case TextMotion::fade:
            f.opacity = p;
            break;
        case TextMotion::slideUp:
            f.opacity = e;
            f.y = 0.08 * (1 - e);
            break;
        case TextMotion::slideLeft:
            f.opacity = e;
            f.x = 0.08 * (1 - e);
            break;
        case TextMotion::scaleIn:
            f.opacity = e;
            f.scale = 0.88 + 0.12 * e;
            break;
        case TextMotion::typewriter:
        case TextMotion::wipe:
            // Uses p rather than e, so the reveal advances at an even pace.
            f.revealedFraction = p;
            break;
    }
    return f;
}

// Takes the numbers as they stand, including negative ones; frame corrects them when it uses them.
TextAnimation TextAnimation::fromJson(const json::ObjectReader& r) {
    TextAnimation a;
    a.style = r.required<TextMotion>("style");
    a.delay = r.required<double>("delay");
    a.duration = r.required<double>("duration");
    return a;
}

void TextAnimation::toJson(json::ObjectWriter& w) const {
    w.set("style", style);
    w.set("delay", delay);
    w.set("duration", duration);
}

// --- IngredientScrollSettings ----------------------------------------------------------

bool IngredientScrollSettings::isValid() const {
    // Bounds are inclusive, and a value that is not finite fails. One field out of range rejects
    // the whole set.
    auto within = [](double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; };
    return within(pointsPerSecond, 1, 120) && within(startHold, 0, 30) && within(endHold, 0, 30) &&
           within(minimumDuration, 0.1, 120) && within(paragraphSpacing, 0, 2);
}

// Total seconds needed to show the text: travel at constant speed plus both holds, but not less
// than minimumDuration. The speed is scaled against a width of 1080, so the same settings take
// equally long on a canvas and on a smaller copy whose travel shrinks in proportion. Width 540 at
// 40 points per second gives 540 * 40 / 1080 = 20, so a travel of 300 takes 15 seconds plus the
// holds.
double IngredientScrollSettings::readingDuration(double travel, double canvasWidth) const {
    if (enabled && travel > 0) {
        // Width and rate are each raised to at least 1, which keeps the speed above zero for the
        // division below. NaN needs its own test because it compares false with everything.
        double width = (std::isnan(canvasWidth) || canvasWidth < 1) ? 1 : canvasWidth;
        double pps = (std::isnan(pointsPerSecond) || pointsPerSecond < 1) ? 1 : pointsPerSecond;
        double speed = width * pps / 1080;
        double time = travel / speed + startHold + endHold;
        if (std::isnan(time)) return minimumDuration;
        return std::max(time, minimumDuration);
    }
    // Scrolling is off or there is nothing to scroll, so only the holds count. A NaN travel also
    // lands here, since it fails the test for being above zero.
    double holds = startHold + endHold;
    if (std::isnan(holds)) return minimumDuration;
    return std::max(holds, minimumDuration);
}

// How far the text has moved at a given time: 0 during the start hold, then linear, then the full
// travel during the end hold. With duration 10, both holds 2 and travel 300, moving is 6 seconds,
// so time 5 gives u = 0.5 and an offset of 150.
double IngredientScrollSettings::offset(double travel, double time, double duration) const {
    if (!enabled || !(travel > 0)) return 0;
    double start;
    double end;
    if (duration >= 0.1) {
        // Each hold may take at most 45% of the duration, leaving at least a tenth for movement.
        // With duration 2 and holds of 3 seconds, each hold shrinks to 0.9 and the scroll gets 0.2
        // seconds.
        double cap = 0.45 * duration;
        start = std::min(startHold, cap);
        end = std::min(endHold, cap);
    } else {
        // Durations below 0.1, and NaN, are treated as 0.1; the literal 0.045 is the same 45% cap
        // applied to that value.
        duration = 0.1;
        start = std::min(startHold, 0.045);
        end = std::min(endHold, 0.045);
    }
    double moving = duration - start - end;
    // The capped holds already leave at least 0.01 seconds for ordinary numbers, so this mainly
    // catches a NaN from the holds. Written as a negated comparison because NaN would slip past a
    // plain "less than".
    if (!(moving >= 0.001)) moving = 0.001;
    double u = (time - start) / moving;
    // A time that is not a number has not started moving.
    if (!(u > 0)) return 0;
    // Returns travel itself instead of a product, so the end position is exact and later times do
    // not overshoot.
    if (u >= 1) return travel;
    return travel * u;
}

const std::vector<Text>& IngredientScrollSettings::previewIngredients() {
    // Built once, on the first call, and returned by reference to the same list from then on. The
    // \xC2\xBD escapes are the UTF-8 bytes of the one-half sign.
    static const std::vector<Text> lines{
        "400 g chopped tomatoes",      "2 tablespoons olive oil",        "1 onion, finely chopped",
        "4 garlic cloves, crushed",    "2 cm fresh ginger, grated",      "1 teaspoon cumin seeds",
        "1 teaspoon ground coriander", "\xC2\xBD teaspoon turmeric",     "1 teaspoon smoked paprika",
        "400 g butter beans, drained", "150 ml vegetable stock",         "1 tablespoon tomato pur\u00E9e",
        "1 teaspoon dried oregano",    "\xC2\xBD teaspoon black pepper", "Salt, to taste",
        "Fresh basil, torn",           "1 tablespoon lemon juice",       "Fresh parsley, to serve",
    };
    return lines;
}

// Values are not range-checked here; isValid does that when a caller asks.
IngredientScrollSettings IngredientScrollSettings::fromJson(const json::ObjectReader& r) {
    IngredientScrollSettings s;
    s.enabled = r.required<bool>("enabled");
    s.pointsPerSecond = r.required<double>("pointsPerSecond");
    s.startHold = r.required<double>("startHold");
    s.endHold = r.required<double>("endHold");
    s.minimumDuration = r.required<double>("minimumDuration");
    s.paragraphSpacing = r.required<double>("paragraphSpacing");
    return s;
}

void IngredientScrollSettings::toJson(json::ObjectWriter& w) const {
    w.set("enabled", enabled);
    w.set("pointsPerSecond", pointsPerSecond);
    w.set("startHold", startHold);
    w.set("endHold", endHold);
    w.set("minimumDuration", minimumDuration);
    w.set("paragraphSpacing", paragraphSpacing);
}

// --- LayerFormatLayout -------------------------------------------------------------------

LayerFormatLayout LayerFormatLayout::of(const DesignLayer& layer) {
    // The initialiser is positional, so it depends on the struct declaring its members in this
    // order. Five doubles in a row mean a swapped pair would still compile.
    return LayerFormatLayout{layer.x, layer.y, layer.width, layer.height, layer.fontSize};
}

// The reverse of of(): it overwrites the five geometry fields and leaves the rest of the layer
// alone, including its formatLayouts map.
void LayerFormatLayout::apply(DesignLayer& layer) const {
    layer.x = x;
    layer.y = y;
    layer.width = width;
    layer.height = height;
    layer.fontSize = fontSize;
}

bool LayerFormatLayout::isValid() const {
    // Position and size are fractions from 0 to 1, and a side must be at least 0.001, so an empty
    // box is rejected. Font size is on its own scale, from 1 to 240.
    auto within = [](double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; };
    return within(x, 0, 1) && within(y, 0, 1) && within(width, 0.001, 1) && within(height, 0.001, 1) &&
           within(fontSize, 1, 240);
}

LayerFormatLayout LayerFormatLayout::fromJson(const json::ObjectReader& r) {
    LayerFormatLayout l;
    l.x = r.required<double>("x");
    l.y = r.required<double>("y");
    l.width = r.required<double>("width");
    l.height = r.required<double>("height");
    l.fontSize = r.required<double>("fontSize");
    return l;
}

void LayerFormatLayout::toJson(json::ObjectWriter& w) const {
    w.set("x", x);
    w.set("y", y);
    w.set("width", width);
    w.set("height", height);
    w.set("fontSize", fontSize);
}

// --- DesignLayer ---------------------------------------------------------------------------

DesignLayer::DesignLayer(Text name, LayerKind kind, Text text)
    : name(std::move(name)), kind(kind), text(std::move(text)) {}

// The order of the tests sets the precedence. Content other than ingredients yields nothing, even
// if scroll settings are stored; next come the layer's own settings, returned even when they are
// disabled; and only a layer with the role "ingredientsText" falls back to the defaults.
std::optional<IngredientScrollSettings> DesignLayer::resolvedIngredientScroll() const {
    if (content != PresetContentSource::ingredients) return std::nullopt;
    if (ingredientScroll) return ingredientScroll;
    if (layoutRole && layoutRole->str() == "ingredientsText") return IngredientScrollSettings{};
    return std::nullopt;
}

// Splits the layer's text at line breaks, trims each piece and drops blank ones. "Salt\r\n  Oil"
// gives the pieces "Salt", an empty one and "  Oil", and so the lines "Salt" and "Oil".
std::vector<Text> DesignLayer::ingredientPreviewLines() const {
    const std::string& s = text.str();
    std::vector<Text> lines;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
    int32_t length = static_cast<int32_t>(s.size());
    int32_t pieceStart = 0;
    int32_t i = 0;
    // Reads pieceStart by reference, so the loop must take a piece before it moves pieceStart
    // forward.
    auto takePiece = [&](int32_t pieceEnd) {
        std::string_view piece = trimHorizontal(std::string_view(s).substr(
            static_cast<std::size_t>(pieceStart), static_cast<std::size_t>(pieceEnd - pieceStart)));
        if (!piece.empty()) lines.emplace_back(std::string(piece));
    };
    while (i < length) {
        int32_t here = i;
        UChar32 c;
        // Moves i past the whole character, so "here" is where a break begins and i is where the
        // next piece starts. That matters for U+2028, which is three bytes long. Ill-formed bytes
        // give a negative c and stay part of the piece.
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && isLineBreak(c)) {
            takePiece(here);
            pieceStart = i;
        }
    }
    // The last piece has no break after it, so the loop never takes it.
    takePiece(length);
    // A "{{" anywhere in the text discards the split lines altogether, since unfilled placeholders
    // would be no use as a preview. Text with nothing but white space gets the sample list as
    // well.
    if (!lines.empty() && s.find("{{") == std::string::npos) return lines;
    return IngredientScrollSettings::previewIngredients();
}

// The split between required and optional keys defines which layers can be read: making an
// optional key required would refuse stored layers that lack it.
DesignLayer DesignLayer::fromJson(const json::ObjectReader& r) {
    DesignLayer l;
    l.id = r.required<Uuid>("id");
    l.name = r.required<Text>("name");
    l.kind = r.required<LayerKind>("kind");
    l.text = r.required<Text>("text");
    l.content = r.optional<PresetContentSource>("content");
    l.x = r.required<double>("x");
    l.y = r.required<double>("y");
    l.width = r.required<double>("width");
    l.height = r.required<double>("height");
    l.fontName = r.required<Text>("fontName");
    l.fontSize = r.required<double>("fontSize");
    l.colour = r.required<Text>("colour");
    l.opacity = r.required<double>("opacity");
    l.rotation = r.required<double>("rotation");
    l.assetID = r.optional<Uuid>("assetID");
    l.imageResizing = r.optional<Text>("imageResizing");
    l.layoutRole = r.optional<Text>("layoutRole");
    // The map goes through its own helper, which checks each entry and reports errors with that
    // entry's key.
    l.formatLayouts = readFormatLayouts(r, "formatLayouts");
    l.ingredientScroll = r.optional<IngredientScrollSettings>("ingredientScroll");
    l.openingLayerID = r.optional<Uuid>("openingLayerID");
    l.secondaryColour = r.optional<Text>("secondaryColour");
    l.tracking = r.optional<double>("tracking");
    l.shadowRadius = r.optional<double>("shadowRadius");
    l.cornerRadius = r.optional<double>("cornerRadius");
    l.fillOpacity = r.optional<double>("fillOpacity");
    l.borderWidth = r.optional<double>("borderWidth");
    l.borderColour = r.optional<Text>("borderColour");
    l.isHidden = r.optional<bool>("isHidden");
    l.isLocked = r.optional<bool>("isLocked");
    l.animation = r.required<TextAnimation>("animation");
    return l;
}

void DesignLayer::toJson(json::ObjectWriter& w) const {
    w.set("id", id);
    w.set("name", name);
    w.set("kind", kind);
    w.set("text", text);
    w.set("content", content);
    w.set("x", x);
    w.set("y", y);
    w.set("width", width);
    w.set("height", height);
    w.set("fontName", fontName);
    w.set("fontSize", fontSize);
    w.set("colour", colour);
    w.set("opacity", opacity);
    w.set("rotation", rotation);
    w.set("assetID", assetID);
    w.set("imageResizing", imageResizing);
    w.set("layoutRole", layoutRole);
    writeFormatLayouts(w, "formatLayouts", formatLayouts);
    w.set("ingredientScroll", ingredientScroll);
    w.set("openingLayerID", openingLayerID);
    w.set("secondaryColour", secondaryColour);
    w.set("tracking", tracking);
    w.set("shadowRadius", shadowRadius);
    w.set("cornerRadius", cornerRadius);
    w.set("fillOpacity", fillOpacity);
    w.set("borderWidth", borderWidth);
    w.set("borderColour", borderColour);
    w.set("isHidden", isHidden);
    w.set("isLocked", isLocked);
    w.set("animation", animation);
}

// --- DesignScene ------------------------------------------------------------------------------

DesignScene::DesignScene(SceneRole role, std::vector<DesignLayer> layers) : role(role), layers(std::move(layers)) {}

// Places the layer straight after the leading run of non-text layers that cover at least 0.99 of
// both sides, and so before the first text or smaller layer. Given a full-size image, a half-width
// shape and a text, it goes in at index 1; with no layers, or a text first, at index 0.
void DesignScene::insertBackground(DesignLayer layer) {
    std::size_t count = 0;
    while (count < layers.size()) {
        const DesignLayer& l = layers[count];
        // Negated comparisons make a NaN size end the run, as a small layer would.
        if (l.kind == LayerKind::text || !(l.width >= 0.99) || !(l.height >= 0.99)) break;
        ++count;
    }
    layers.insert(layers.begin() + static_cast<std::ptrdiff_t>(count), std::move(layer));
}

DesignScene DesignScene::fromJson(const json::ObjectReader& r) {
    DesignScene s;
    s.id = r.required<Uuid>("id");
    s.role = r.required<SceneRole>("role");
    s.duration = r.required<double>("duration");
    s.background = r.required<Text>("background");
    s.layers = r.required<std::vector<DesignLayer>>("layers");
    return s;
}

void DesignScene::toJson(json::ObjectWriter& w) const {
    w.set("id", id);
    w.set("role", role);
    w.set("duration", duration);
    w.set("background", background);
    w.set("layers", layers);
}

// --- AssetProvenance ---------------------------------------------------------------------------

AssetProvenance::AssetProvenance(Text title, Text provider, Url sourceURL, Text licenceCode)
    : title(std::move(title)),
      provider(std::move(provider)),
      sourceURL(std::move(sourceURL)),
      licenceCode(std::move(licenceCode)) {}

// The constructor needs title, provider, source URL and licence code, so these are read into
// locals first and the remaining fields are assigned afterwards.
AssetProvenance AssetProvenance::fromJson(const json::ObjectReader& r) {
    Uuid id = r.required<Uuid>("id");
    Text title = r.required<Text>("title");
    Text provider = r.required<Text>("provider");
    auto creator = r.optional<Text>("creator");
    Url sourceURL = r.required<Url>("sourceURL");
    auto licenceURL = r.optional<Url>("licenceURL");
    Text licenceCode = r.required<Text>("licenceCode");
    AssetProvenance a(std::move(title), std::move(provider), std::move(sourceURL), std::move(licenceCode));
    // Replaces the id the new object started with, so the stored identity survives a round trip.
    a.id = id;
    a.creator = std::move(creator);
    a.licenceURL = std::move(licenceURL);
    a.localRelativePath = r.optional<Text>("localRelativePath");
    a.licenceRelativePath = r.optional<Text>("licenceRelativePath");
    a.redistributionReview = r.required<RedistributionReview>("redistributionReview");
    return a;
}

void AssetProvenance::toJson(json::ObjectWriter& w) const {
    w.set("id", id);
    w.set("title", title);
    w.set("provider", provider);
    w.set("creator", creator);
    w.set("sourceURL", sourceURL);
    w.set("licenceURL", licenceURL);
    w.set("licenceCode", licenceCode);
    w.set("localRelativePath", localRelativePath);
    w.set("licenceRelativePath", licenceRelativePath);
    w.set("redistributionReview", redistributionReview);
}

// --- CreativePresetDocument ------------------------------------------------------------------------

std::vector<DesignScene> CreativePresetDocument::defaultScenes() {
    // One scene per role, in the order enumCases gives them, so a new role gets a default scene
    // without a change here. Each holds a single text layer with the recipe title placeholder.
    std::vector<DesignScene> scenes;
    for (SceneRole role : enumCases<SceneRole>()) {
        scenes.emplace_back(role, std::vector<DesignLayer>{DesignLayer("Title", LayerKind::text, "{{recipe.title}}")});
    }
    return scenes;
}

// An asset counts as resolved only when its review is approved and both relative paths are
// present; the paths are not checked against the disk. Titles keep the order of the assets, and
// repeated titles are repeated here.
std::vector<Text> CreativePresetDocument::unresolvedAssetTitles() const {
    std::vector<Text> titles;
    for (const auto& asset : assets) {
        bool resolved = asset.redistributionReview == RedistributionReview::approved && asset.localRelativePath &&
                        asset.licenceRelativePath;
        if (!resolved) titles.push_back(asset.title);
    }
    return titles;
}

namespace {

// Needs a valid layout under the name of each canvas format. Entries under other names are
// ignored, and a new format makes layers without an entry for it incomplete.
bool hasAllFormatLayouts(const DesignLayer& layer) {
    if (!layer.formatLayouts) return false;
    for (CanvasFormat format : enumCases<CanvasFormat>()) {
        auto it = layer.formatLayouts->find(std::string(enumString(format)));
        if (it == layer.formatLayouts->end() || !it->second.isValid()) return false;
    }
    return true;
}

}  // namespace

bool CreativePresetDocument::hasCompletePortableLayouts() const {
    // Only schema version 2 can qualify, whatever the layers contain.
    if (schemaVersion != 2) return false;
    for (const auto& scene : scenes) {
        for (const auto& layer : scene.layers) {
            if (!hasAllFormatLayouts(layer)) return false;
        }
    }
    // A document with no scenes, or whose scenes have no layers, also arrives here and counts as
    // complete.
    return true;
}

// The schema version is stored without being judged, so a document of another version is read by
// the same rules.
CreativePresetDocument CreativePresetDocument::fromJson(const json::ObjectReader& r) {
    CreativePresetDocument d;
    d.schemaVersion = r.required<std::int64_t>("schemaVersion");
    d.id = r.required<Uuid>("id");
    d.name = r.required<Text>("name");
    d.version = r.required<Text>("version");
    d.canvasFormat = r.optional<CanvasFormat>("canvasFormat");
    d.scenes = r.required<std::vector<DesignScene>>("scenes");
    d.assets = r.required<std::vector<AssetProvenance>>("assets");
    d.localUseOnly = r.optional<bool>("localUseOnly");
    // Reading this key decodes each embedded file into memory, so one malformed Base64 entry makes
    // the whole document fail to read.
    d.embeddedAssets = readEmbeddedAssets(r, "embeddedAssets");
    return d;
}

void CreativePresetDocument::toJson(json::ObjectWriter& w) const {
    w.set("schemaVersion", schemaVersion);
    w.set("id", id);
    w.set("name", name);
    w.set("version", version);
    w.set("canvasFormat", canvasFormat);
    w.set("scenes", scenes);
    w.set("assets", assets);
    w.set("localUseOnly", localUseOnly);
    writeEmbeddedAssets(w, "embeddedAssets", embeddedAssets);
}

}  // namespace ovenquill

// --- Hashing ---------------------------------------------------------------------------------------

using ovenquill::Hasher;

// Equal values must produce equal hashes, so a field may be added here only if equality compares
// it too; leaving one out merely causes more collisions. As the operator is noexcept, an exception
// thrown while hashing would end the program.
std::size_t std::hash<ovenquill::TextAnimation>::operator()(const ovenquill::TextAnimation& v) const noexcept {
    Hasher h;
    h.add(v.style);
    h.add(v.delay);
    h.add(v.duration);
    return h.h;
}

std::size_t std::hash<ovenquill::MotionFrame>::operator()(const ovenquill::MotionFrame& v) const noexcept {
    Hasher h;
    h.add(v.opacity);
    h.add(v.x);
    h.add(v.y);
    h.add(v.scale);
    h.add(v.revealedFraction);
    return h.h;
}

std::size_t std::hash<ovenquill::IngredientScrollSettings>::operator()(
    const ovenquill::IngredientScrollSettings& v) const noexcept {
    Hasher h;
    h.add(v.enabled);
    h.add(v.pointsPerSecond);
    h.add(v.startHold);
    h.add(v.endHold);
    h.add(v.minimumDuration);
    h.add(v.paragraphSpacing);
    return h.h;
}

std::size_t std::hash<ovenquill::LayerFormatLayout>::operator()(const ovenquill::LayerFormatLayout& v) const noexcept {
    Hasher h;
    h.add(v.x);
    h.add(v.y);
    h.add(v.width);
    h.add(v.height);
    h.add(v.fontSize);
    return h.h;
}

// Follows the field order of toJson, which makes a forgotten field easy to spot when the two lists
// are compared.
std::size_t std::hash<ovenquill::DesignLayer>::operator()(const ovenquill::DesignLayer& v) const noexcept {
    Hasher h;
    h.add(v.id);
    h.add(v.name);
    h.add(v.kind);
    h.add(v.text);
    h.add(v.content);
    h.add(v.x);
    h.add(v.y);
    h.add(v.width);
    h.add(v.height);
    h.add(v.fontName);
    h.add(v.fontSize);
    h.add(v.colour);
    h.add(v.opacity);
    h.add(v.rotation);
    h.add(v.assetID);
    h.add(v.imageResizing);
    h.add(v.layoutRole);
    h.add(v.formatLayouts);
    h.add(v.ingredientScroll);
    h.add(v.openingLayerID);
    h.add(v.secondaryColour);
    h.add(v.tracking);
    h.add(v.shadowRadius);
    h.add(v.cornerRadius);
    h.add(v.fillOpacity);
    h.add(v.borderWidth);
    h.add(v.borderColour);
    h.add(v.isHidden);
    h.add(v.isLocked);
    h.add(v.animation);
    return h.h;
}

std::size_t std::hash<ovenquill::DesignScene>::operator()(const ovenquill::DesignScene& v) const noexcept {
    Hasher h;
    h.add(v.id);
    h.add(v.role);
    h.add(v.duration);
    h.add(v.background);
    h.add(v.layers);
    return h.h;
}

std::size_t std::hash<ovenquill::AssetProvenance>::operator()(const ovenquill::AssetProvenance& v) const noexcept {
    Hasher h;
    h.add(v.id);
    h.add(v.title);
    h.add(v.provider);
    h.add(v.creator);
    h.add(v.sourceURL);
    h.add(v.licenceURL);
    h.add(v.licenceCode);
    h.add(v.localRelativePath);
    h.add(v.licenceRelativePath);
    h.add(v.redistributionReview);
    return h.h;
}

// std::hash promises the same result only within one run of a program, so this value suits
// in-memory lookups and not a stored fingerprint of a document.
std::size_t std::hash<ovenquill::CreativePresetDocument>::operator()(
    const ovenquill::CreativePresetDocument& v) const noexcept {
    Hasher h;
    h.add(v.schemaVersion);
    h.add(v.id);
    h.add(v.name);
    h.add(v.version);
    h.add(v.canvasFormat);
    h.add(v.scenes);
    h.add(v.assets);
    h.add(v.localUseOnly);
    h.add(v.embeddedAssets);
    return h.h;
}
