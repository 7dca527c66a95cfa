#pragma once

// The intro and outro slides of the project: whether each is included, its
// texts and time on screen (the style's per-slide fields), and the project's
// own design of each: background colour or artwork, logo, frame artwork,
// title and supporting fonts, scales and the content offset. The rules behind
// the fields are the pure functions of SlideRules.
//
// Edits made while the user types or drags only change the project, and the
// autosave writes them; the ones a click finishes (an applied colour, an
// added file, a slide taken off the timeline, Done) save at once.
//
// Artwork and fonts are copied into the package under new names; a font is
// registered for this process and named by its PostScript name, the name the
// slide renderer looks it up by (PresetFonts). Files a design no longer names
// stay in the package.

#include "OvenquillApp/Model/StudioModelPart.h"

#ifndef Q_MOC_RUN
#include "OvenquillApp/Model/SlideRules.h"
#include "OvenquillCore/Project.h"
#include "OvenquillExport/SplashSlides.h"
#endif

#include <QColor>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ovenquill {

class SlideDesignActions final : public StudioModelPart {
    Q_OBJECT

public:
    // The artwork slots of a design.
    enum class SlideAssetRole { background, logo, frame };
    // The font slots of a design.
    enum class SlideFontRole { title, supporting };

    explicit SlideDesignActions(StudioModel& model) : StudioModelPart(model) {}

    // "background", "logo" or "frame".
    static std::string_view roleName(SlideAssetRole role);

    // --- The slide's fields of the style (no save of their own) -----------

    // The Include switch, by SlideRules::setInclude against the preset the
    // slide is shown with.
    void setSlideIncluded(BrandedSlideKind kind, const VisualPreset& preset, bool include);
    void setSlideTitle(BrandedSlideKind kind, const std::string& title);
    void setSlideSubtitle(BrandedSlideKind kind, const std::string& subtitle);
    void setSlideDuration(BrandedSlideKind kind, double seconds);
    // "Reset to Style": the slide's include flag, texts and time follow the
    // style again.
    void resetSlideToStyle(BrandedSlideKind kind);
    // Takes the slide off the timeline and saves; on success the status
    // says where to bring it back.
    void removeSlideFromTimeline(BrandedSlideKind kind);
    // Writes the slide edits at once (the slide sheet's Done).
    void finishSlideEditing();

    // The stored design of the slide, or the default one (nothing stored by
    // reading it).
    BrandedSlideDesign slideDesign(BrandedSlideKind kind) const;
    // Stores the design (even one equal to the default); the autosave follows.
    void setSlideDesign(const BrandedSlideDesign& design, BrandedSlideKind kind);
    // Makes the slide use the default design again; saves at once.
    void resetSlideDesign(BrandedSlideKind kind);
    // One of the scale and offset sliders of the design; the autosave follows.
    void setSlideDesignValue(BrandedSlideKind kind, SlideRules::DesignSlider slider, double value);
    // Makes the colour the slide's background in place of any artwork and
    // saves. False, with nothing changed, for a colour without a hex text.
    bool applySlideBackgroundColour(BrandedSlideKind kind, const QColor& colour);
    // Drops the design's own background colour; the autosave follows.
    void useStyleBackground(BrandedSlideKind kind);

    // Asks for an image and makes it the slide's artwork of that role.
    // Without a package nothing happens.
    void presentSlideAssetPanel(BrandedSlideKind kind, SlideAssetRole role);
    // The work of the panel after the user chose `image`: copies it to
    // "media/design/<kind>-<UUID>.<ext>" and stores it in the design; saves.
    // A file that is a symbolic link, not a regular file or not an image the
    // slide renderer reads (PNG or JPEG within its size limits) is refused
    // with a clear error and nothing is copied.
    void addSlideAsset(BrandedSlideKind kind, SlideAssetRole role, const std::filesystem::path& image);
    // Clears the role's artwork from the design; saves. The file stays.
    void clearSlideAsset(BrandedSlideKind kind, SlideAssetRole role);

    // Asks for an OpenType or TrueType font and makes it the slide's font of
    // that role. Without a package nothing happens.
    void presentSlideFontPanel(BrandedSlideKind kind, SlideFontRole role);
    // The work of the panel after the user chose `font`: checks that it holds
    // a named font, copies it to "media/design/fonts/<UUID>.<ext>",
    // registers the copy and stores its path and PostScript name; saves. A
    // file that is not a font is refused with a clear error and nothing is
    // copied.
    void addSlideFont(BrandedSlideKind kind, SlideFontRole role, const std::filesystem::path& font);
    // Makes an installed font, by its name, the slide's font of that role in
    // place of any font file; the autosave follows.
    void useInstalledSlideFont(BrandedSlideKind kind, SlideFontRole role, const std::string& name);
    // Clears both fields of the role's font; saves. The file stays, and
    // stays registered.
    void clearSlideFont(BrandedSlideKind kind, SlideFontRole role);

    // The file a design names inside the open package; nothing without a
    // package, without a path or for a path the package store refuses.
    std::optional<std::filesystem::path> designFileURL(const std::optional<Text>& relativePath) const;

private:
    void editStyle(const std::function<void(StyleSelection&)>& edit);
    void storeAndSave(const BrandedSlideDesign& design, BrandedSlideKind kind);
};

}  // namespace ovenquill
