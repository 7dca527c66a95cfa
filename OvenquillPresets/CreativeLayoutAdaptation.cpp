// Editing operations of a creator layout: spreading the opening scene's look
// into the other scenes, and moving layers between canvas formats.

#include "OvenquillPresets/CreativePresetLayout.h"

#include <algorithm>
#include <set>
#include <string_view>

namespace ovenquill {

// --- Opening settings propagation ---------------------------------------------------------

namespace {

// Copies one property of an opening layer into its linked layer when it
// changed in the edit (or always, when forced or the layer is new).
template <class T>
void spread(DesignLayer& target, const DesignLayer& source, const DesignLayer* previous, bool force,
            T DesignLayer::*member) {
    // Not-a-number never compares equal, so it always counts as a change.
    bool changed = force || !previous || !(previous->*member == source.*member);
    // A property that did not change leaves the target alone: if only x moved from 0.5 to 0.6, the
    // linked layer gets x 0.6 and keeps a colour of its own.
    if (changed) target.*member = source.*member;
}

// The properties a linked layer takes over, in this order.
void spreadAll(DesignLayer& target, const DesignLayer& source, const DesignLayer* previous, bool force) {
    // Name, text, layout role and stored per-format layouts are not in this list, so a linked
    // layer keeps its own. A new DesignLayer property reaches existing linked layers only once it
    // has a line here.
    spread(target, source, previous, force, &DesignLayer::x);
    spread(target, source, previous, force, &DesignLayer::y);
    spread(target, source, previous, force, &DesignLayer::width);
    spread(target, source, previous, force, &DesignLayer::height);
    spread(target, source, previous, force, &DesignLayer::fontName);
    spread(target, source, previous, force, &DesignLayer::fontSize);
    spread(target, source, previous, force, &DesignLayer::colour);
    spread(target, source, previous, force, &DesignLayer::opacity);
    spread(target, source, previous, force, &DesignLayer::rotation);
    spread(target, source, previous, force, &DesignLayer::assetID);
    spread(target, source, previous, force, &DesignLayer::secondaryColour);
    spread(target, source, previous, force, &DesignLayer::tracking);
    spread(target, source, previous, force, &DesignLayer::shadowRadius);
    spread(target, source, previous, force, &DesignLayer::cornerRadius);
    spread(target, source, previous, force, &DesignLayer::fillOpacity);
    spread(target, source, previous, force, &DesignLayer::borderWidth);
    spread(target, source, previous, force, &DesignLayer::borderColour);
    spread(target, source, previous, force, &DesignLayer::isHidden);
    spread(target, source, previous, force, &DesignLayer::isLocked);
    spread(target, source, previous, force, &DesignLayer::animation);
}

}  // namespace

// Compares the opening scene with `previous`, its state before the edit, and carries the
// differences into the scenes of other roles. Layers are paired by their stored link, or by kind
// and name while they have none. New layers are copied in, and the linked copies of deleted ones
// are erased. `force` treats every listed property as changed.
void CreativePresetDocument::propagateOpeningSettings(const DesignScene& previous, bool force) {
    auto openingIt =
        std::find_if(scenes.begin(), scenes.end(), [](const DesignScene& s) { return s.role == SceneRole::opening; });
    if (openingIt == scenes.end()) return;
    const std::size_t openingIndex = static_cast<std::size_t>(openingIt - scenes.begin());
    // A copy, so that writing the other scenes can never disturb the source.
    const DesignScene opening = scenes[openingIndex];

    std::set<Uuid> currentIds;
    for (const auto& l : opening.layers) currentIds.insert(l.id);
    std::set<Uuid> removedIds;
    for (const auto& l : previous.layers) {
        if (!currentIds.count(l.id)) removedIds.insert(l.id);
    }

    const bool backgroundChanged = force || !(opening.background == previous.background);
    const bool durationChanged = force || !(opening.duration == previous.duration);

    for (auto& scene : scenes) {
        if (scene.role == SceneRole::opening) continue;
        if (backgroundChanged) scene.background = opening.background;
        if (durationChanged) scene.duration = opening.duration;

        for (const DesignLayer& source : opening.layers) {
            const DesignLayer* prior = nullptr;
            for (const auto& p : previous.layers) {
                if (p.id == source.id) {
                    prior = &p;
                    break;
                }
            }
            // After a rename the other scenes still carry the old name: with Title renamed to
            // Headline, an unlinked counterpart is looked up as Title.
            const Text& matchName = prior ? prior->name : source.name;
            auto target = std::find_if(scene.layers.begin(), scene.layers.end(), [&](const DesignLayer& l) {
                // A stored link decides alone, so a layer linked to a different opening layer is
                // never taken because its name happens to match.
                if (l.openingLayerID) return *l.openingLayerID == source.id;
                return l.kind == source.kind && l.name == matchName;
            });
            if (target != scene.layers.end()) {
                target->openingLayerID = source.id;
                spreadAll(*target, source, prior, force);
            } else if (!prior || force) {
                // Reached for a layer added in this edit, or under `force`. An older layer without
                // a counterpart is skipped, so one that was deleted from this scene does not come
                // back with the next edit.
                DesignLayer copy = source;
                copy.id = Uuid::random();
                copy.openingLayerID = source.id;
                if (copy.kind == LayerKind::image) {
                    scene.insertBackground(std::move(copy));
                } else {
                    scene.layers.push_back(std::move(copy));
                }
            }
        }

        if (!removedIds.empty()) {
            // Only linked layers go; one that merely shares the deleted layer's name has no link
            // and stays.
            std::erase_if(scene.layers, [&](const DesignLayer& l) {
                return l.openingLayerID && removedIds.count(*l.openingLayerID);
            });
        }
    }
}

// --- Canvas format adaptation ----------------------------------------------------------------

namespace {

struct FormatQuantities {
    double r;    // width / height
    double hiv;  // ingredients video height
    double hcv;  // cooking video height
    double b;    // method band height
    double m;    // method band centre
};

FormatQuantities quantities(CanvasFormat format) {
    const double wide = 16.0 / 9.0;
    FormatQuantities q{};
    q.r = ratio(format);
    bool landscape = format == CanvasFormat::landscape;
    // Outside landscape the frame is 16:9 and 0.76 of the canvas wide, so its height as a fraction
    // of the canvas height is width * r / (16/9). A ratio of 1 gives 0.76 * 0.5625 = 0.4275, and
    // 0.39375 for the cooking video, which is 0.7 wide.
    q.hiv = landscape ? 0.52 : 0.76 * q.r / wide;
    q.hcv = landscape ? 0.54 : 0.7 * q.r / wide;
    switch (format) {
        case CanvasFormat::vertical:
            q.b = 0.4;
            break;
        case CanvasFormat::portrait:
            q.b = 0.3;
            break;
        case CanvasFormat::square:
            q.b = 0.24;
            break;
        case CanvasFormat::landscape:
            q.b = 0.16;
            break;
    }
    // The lower edge stays at 0.9 and the band grows upwards: a height of 0.4 gives centre 0.7 and
    // a span from 0.5 to 0.9.
    q.m = 0.9 - q.b / 2;
    return q;
}

// x and y are the centre of the box, not a corner, and all but fontSize are fractions of the
// canvas.
struct Geometry {
    double x;
    double y;
    double width;
    double height;
    std::optional<double> fontSize;  // nothing: unchanged
};

// The number picks a column in the tables of roleGeometry, so the enum must run from 0 to 3 in the
// order of those columns. Reordering it or adding a format means changing the tables too.
std::size_t formatIndex(CanvasFormat format) { return static_cast<std::size_t>(format); }

// The fixed geometry of a layout role in a format, or nothing for an unknown role.
std::optional<Geometry> roleGeometry(std::string_view role, CanvasFormat format) {
    const FormatQuantities q = quantities(format);
    const bool landscape = format == CanvasFormat::landscape;
    const double wide = 16.0 / 9.0;
    const std::size_t f = formatIndex(format);

    if (role == "ingredientsVideo") {
        if (landscape) return Geometry{0.37, 0.46, 0.52, q.hiv, std::nullopt};
        return Geometry{0.5, q.hiv / 2 + 0.14, 0.76, q.hiv, std::nullopt};
    }
    if (role == "cookingVideo") {
        // The width is worked back from the height to keep the frame 16:9 in pixels: with ratio 1,
        // 0.39375 * 16/9 is 0.7 again.
        return Geometry{0.5, q.hcv / 2 + 0.18, q.hcv * wide / q.r, q.hcv, std::nullopt};
    }
    if (role == "ingredientsPanel") {
        if (landscape) return Geometry{0.785, 0.5, 0.23, 0.7, std::nullopt};
        // The panel runs from 0.04 under the video down to 0.89. A video 0.4275 high ends at
        // 0.5675, so the panel spans 0.6075 to 0.89: height 0.2825, centre 0.74875.
        return Geometry{0.5, (q.hiv + 0.18 + 0.89) / 2, 0.76, 0.89 - (q.hiv + 0.18), std::nullopt};
    }
    if (role == "ingredientsHeading") {
        if (landscape) return Geometry{0.785, 0.205, 0.2, 0.055, 20.0};
        return Geometry{0.5, q.hiv + 0.18 + 0.035, 0.68, 0.045, 26.0};
    }
    if (role == "ingredientsText") {
        if (landscape) return Geometry{0.785, 0.535, 0.185, 0.54, 20.0};
        return Geometry{0.5, (q.hiv + 0.26 + 0.855) / 2, 0.66, 0.855 - (q.hiv + 0.26), 30.0};
    }
    if (role == "directionsPanel") return Geometry{0.5, q.m, 0.7, q.b, std::nullopt};
    if (role == "directions") {
        static constexpr double sizes[] = {46, 46, 38, 28};
        return Geometry{0.55, q.m, 0.52, q.b - 0.04, sizes[f]};
    }
    if (role == "stepBadge" || role == "stepNumber") {
        static constexpr double sizes[] = {42, 42, 42, 30};
        // The factor r makes the badge square in pixels: on a canvas of 1000 by 500 r is 2, so
        // 0.075 of the width and 0.15 of the height are both 75.
        return Geometry{0.205, q.m, 0.075, 0.075 * q.r, sizes[f]};
    }
    if (role == "introLantern") {
        static constexpr double xs[] = {0.5, 0.5, 0.73, 0.73};
        static constexpr double ys[] = {0.3, 0.335, 0.48, 0.48};
        static constexpr double ws[] = {0.3, 0.24, 0.24, 0.24};
        return Geometry{xs[f], ys[f], ws[f], 1.5 * ws[f] * q.r, std::nullopt};
    }
    struct Fixed {
        std::string_view role;
        Geometry cells[4];
    };
    static const Fixed fixed[] = {
        {"introLabel",
         {{0.5, 0.14, 0.67, 0.055, 24.0},
          {0.5, 0.14, 0.67, 0.055, 24.0},
          {0.33, 0.3, 0.35, 0.055, 24.0},
          {0.33, 0.3, 0.35, 0.055, 14.0}}},
        {"introTitle",
         {{0.5, 0.55, 0.68, 0.16, 86.0},
          {0.5, 0.57, 0.68, 0.16, 86.0},
          {0.32, 0.44, 0.34, 0.23, 64.0},
          {0.32, 0.44, 0.34, 0.23, 52.0}}},
        {"introDivider",
         {{0.5, 0.665, 0.09, 0.003, std::nullopt},
          {0.5, 0.685, 0.09, 0.003, std::nullopt},
          {0.24, 0.59, 0.09, 0.003, std::nullopt},
          {0.24, 0.59, 0.09, 0.003, std::nullopt}}},
        {"introMessage",
         {{0.5, 0.745, 0.64, 0.12, 38.0},
          {0.5, 0.765, 0.64, 0.12, 38.0},
          {0.32, 0.69, 0.34, 0.12, 27.0},
          {0.32, 0.69, 0.34, 0.12, 20.0}}},
        {"introSignature",
         {{0.5, 0.865, 0.65, 0.055, 21.0},
          {0.5, 0.865, 0.65, 0.055, 21.0},
          {0.5, 0.865, 0.65, 0.055, 21.0},
          {0.5, 0.865, 0.65, 0.055, 13.0}}},
    };
    for (const auto& entry : fixed) {
        if (entry.role == role) return entry.cells[f];
    }
    return std::nullopt;
}

// A layout stored for the format wins over the role's fixed geometry. A layer with neither, or
// with a role unknown to roleGeometry, keeps its present place and size.
void relayLayer(DesignLayer& layer, CanvasFormat format) {
    const std::string key(enumString(format));
    if (layer.formatLayouts) {
        auto it = layer.formatLayouts->find(key);
        if (it != layer.formatLayouts->end()) {
            it->second.apply(layer);
            return;
        }
    }
    if (!layer.layoutRole) return;
    const std::string& role = layer.layoutRole->str();
    auto geometry = roleGeometry(role, format);
    if (!geometry) return;
    layer.x = geometry->x;
    layer.y = geometry->y;
    layer.width = geometry->width;
    layer.height = geometry->height;
    if (geometry->fontSize) layer.fontSize = *geometry->fontSize;
    if (role == "introLantern") layer.imageResizing = Text("contain");
}

}  // namespace

// Overwrites live geometry without storing it. To keep edits made in the old format of a portable
// layout, call captureLayout for that format first.
void CreativePresetDocument::changeCanvasFormat(CanvasFormat format) {
    canvasFormat = format;
    for (auto& scene : scenes) {
        for (auto& layer : scene.layers) relayLayer(layer, format);
    }
}

// Stores the live geometry under `format` without comparing it with canvasFormat, so pass the
// format the layers are laid out for now. An earlier entry for that format is replaced; the other
// formats keep theirs.
void CreativePresetDocument::captureLayout(CanvasFormat format) {
    if (schemaVersion < 2) return;
    const std::string key(enumString(format));
    for (auto& scene : scenes) {
        for (auto& layer : scene.layers) {
            if (!layer.formatLayouts) layer.formatLayouts = FormatLayoutMap{};
            (*layer.formatLayouts)[key] = LayerFormatLayout::of(layer);
        }
    }
}

// Raises the document to schema 2 by storing a layout for every layer and format. With
// `preservingCurrent` the current format's entry is the layers' present geometry; otherwise it
// comes from their roles, like the others. A second call returns at once, as the version is then
// 2.
void CreativePresetDocument::enablePortableLayouts(bool preservingCurrent) {
    if (schemaVersion > 1) return;
    const CreativePresetDocument snapshot = *this;
    const CanvasFormat current = snapshot.canvasFormat.value_or(CanvasFormat::landscape);

    std::vector<CreativePresetDocument> adapted;
    const auto formats = enumCases<CanvasFormat>();
    for (CanvasFormat format : formats) {
        // Each format starts from the same snapshot, so nothing carries over from a format adapted
        // before it.
        adapted.push_back(snapshot);
        adapted.back().changeCanvasFormat(format);
    }

    for (std::size_t s = 0; s < scenes.size(); ++s) {
        // The same indices fit the copies because changeCanvasFormat neither adds, removes nor
        // reorders layers.
        for (std::size_t l = 0; l < scenes[s].layers.size(); ++l) {
            FormatLayoutMap layouts;
            for (std::size_t f = 0; f < formats.size(); ++f) {
                const bool fromSnapshot = preservingCurrent && formats[f] == current;
                const DesignLayer& source =
                    fromSnapshot ? snapshot.scenes[s].layers[l] : adapted[f].scenes[s].layers[l];
                layouts[std::string(enumString(formats[f]))] = LayerFormatLayout::of(source);
            }
            DesignLayer& layer = scenes[s].layers[l];
            layer.formatLayouts = std::move(layouts);
            if (layer.content == PresetContentSource::ingredients && !layer.ingredientScroll) {
                layer.ingredientScroll = IngredientScrollSettings{};
            }
        }
    }

    schemaVersion = 2;
    canvasFormat = current;
    // Brings the live fields in line with the new entries: with `preservingCurrent` the layers
    // stay where they were, without it they move to their role's place.
    changeCanvasFormat(current);
}

// Fills only the gaps: existing entries stay, and neither live geometry nor canvasFormat changes,
// because the adaptation runs on a copy.
void CreativePresetDocument::completeMissingLayouts() {
    if (schemaVersion != 2) return;
    for (CanvasFormat format : enumCases<CanvasFormat>()) {
        const std::string key(enumString(format));
        CreativePresetDocument adapted = *this;
        adapted.changeCanvasFormat(format);
        for (std::size_t s = 0; s < scenes.size(); ++s) {
            for (std::size_t l = 0; l < scenes[s].layers.size(); ++l) {
                DesignLayer& layer = scenes[s].layers[l];
                if (layer.formatLayouts && layer.formatLayouts->count(key)) continue;
                if (!layer.formatLayouts) layer.formatLayouts = FormatLayoutMap{};
                // A layer without a role has no fixed geometry, so its present geometry is stored
                // for the missing format.
                layer.formatLayouts->emplace(key, LayerFormatLayout::of(adapted.scenes[s].layers[l]));
            }
        }
    }
}

// Folds the separate border shape into the video placeholder and then deletes it. A scene lacking
// either shape is left as it is.
void CreativePresetDocument::consolidateVideoBorders() {
    static const Text placeholderName("VIDEO AREA \xE2\x80\x94 footage placeholder");
    static const Text borderName("Video area border");
    for (auto& scene : scenes) {
        auto placeholder = std::find_if(scene.layers.begin(), scene.layers.end(), [](const DesignLayer& l) {
            return l.kind == LayerKind::shape && l.name == placeholderName;
        });
        if (placeholder == scene.layers.end()) continue;
        auto border = std::find_if(scene.layers.begin(), scene.layers.end(), [](const DesignLayer& l) {
            return l.kind == LayerKind::shape && l.name == borderName;
        });
        if (border == scene.layers.end()) continue;
        // The border shape's own colour becomes the placeholder's border colour, and a missing
        // width counts as 1.
        placeholder->borderWidth = border->borderWidth.value_or(1);
        placeholder->borderColour = border->colour;
        placeholder->cornerRadius = border->cornerRadius;
        // Copied out first, because erase_if moves elements while it runs and `border` could then
        // refer to another layer.
        const Uuid borderId = border->id;
        std::erase_if(scene.layers, [&](const DesignLayer& l) { return l.id == borderId; });
    }
}

}  // namespace ovenquill
