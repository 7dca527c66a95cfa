/*
 * Judges the values of a decoded preset and divides a rendered frame into picture and footer.
 * validate goes on after a failed check and gathers the problems in one list, which errorIssues
 * can narrow to the errors. Text limits count characters as a reader sees them, through ICU,
 * rather than bytes. The layout functions build on each other: the footer height comes first, the
 * picture takes what remains, and the fraction is that remainder over the frame height.
 */
#include "OvenquillPresets/PresetValidation.h"

#include "OvenquillPresets/CreativeLayoutValidator.h"
#include "OvenquillPresets/HexColor.h"
#include "OvenquillPresets/Preset.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace ovenquill {

// Returns copies and leaves the input as it was. An empty result can still mean that issues of
// another severity exist.
std::vector<PresetValidationIssue> errorIssues(const std::vector<PresetValidationIssue>& issues) {
    std::vector<PresetValidationIssue> out;
    for (const auto& issue : issues) {
        if (issue.severity == PresetValidationIssue::Severity::error) out.push_back(issue);
    }
    return out;
}

namespace {

// User-perceived characters (extended grapheme clusters).
std::size_t characterCount(std::string_view text) {
    if (text.empty()) return 0;
    icu::UnicodeString s =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    // The root locale keeps the count the same whatever language the user has set. The caller owns
    // the new iterator, hence the unique_ptr.
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Falls back to code points when ICU has no iterator. An "e" with a combining accent then
    // counts 2 instead of 1, so the limits can only become stricter.
    if (U_FAILURE(status) || !it) return static_cast<std::size_t>(s.countChar32());
    // The iterator keeps a reference to s, so s must stay alive and unchanged during the loop.
    it->setText(s);
    std::size_t count = 0;
    // Each boundary after the start closes one character: "e", combining accent, "x" gives
    // boundaries 2 and 3, so the count is 2.
    for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) ++count;
    return count;
}

// Absent text is never too long, and the limit itself is allowed: with 120, a text of 120
// characters passes and 121 fails.
bool longerThan(const std::optional<Text>& text, std::size_t limit) {
    return text && characterCount(text->str()) > limit;
}

bool inClosedRange(double value, double low, double high) {
    return value >= low && value <= high;  // false for NaN
}

// Every match of \{\{[^}]+\}\} from left to right, without overlaps. A match
// starting at i can only end at the first "}" after i + 2; that position only
// moves forward as i does, so it is searched for again only once passed, which
// keeps the scan linear however many "{" the text holds.
std::vector<std::string> templateVariables(std::string_view text) {
    std::vector<std::string> out;
    std::size_t close = 0;
    bool closeKnown = false;
    std::size_t i = 0;
    while (i + 1 < text.size()) {
        if (text[i] == '{' && text[i + 1] == '{') {
            if (!closeKnown || close < i + 2) {
                close = text.find('}', i + 2);
                closeKnown = true;
            }
            // Must come before the next test, where npos + 1 would wrap to 0 and look at the start
            // of the text.
            if (close == std::string_view::npos) break;  // no "}" left: no further match
            // At least one character must stand between the braces, so "{{}}" is no match. For
            // "{{a}}" close is 3, and the five characters from 0 are taken. A third opening brace
            // becomes part of the match: "{{{a}}" is returned whole.
            if (close > i + 2 && close + 1 < text.size() && text[close + 1] == '}') {
                out.emplace_back(text.substr(i, close + 2 - i));
                i = close + 2;
                continue;
            }
        }
        ++i;
    }
    return out;
}

}  // namespace

// Looks only at the text, not at the file system. ".." is refused anywhere, so even "logo..png"
// fails.
bool PresetValidator::isSafeAssetPath(std::string_view path) {
    if (path.empty()) return false;
    if (path.front() == '/') return false;
    if (path.find("..") != std::string_view::npos) return false;
    if (path.find("://") != std::string_view::npos) return false;
    if (path.find('\\') != std::string_view::npos) return false;
    if (path.find('\0') != std::string_view::npos) return false;
    return true;
}

std::vector<PresetValidationIssue> PresetValidator::validate(const VisualPreset& preset) {
    using Severity = PresetValidationIssue::Severity;
    std::vector<PresetValidationIssue> issues;
    // Issues added through this helper are all errors; only those from the creator layout can
    // carry another severity.
    auto add = [&](std::string path, std::string message) {
        issues.emplace_back(Severity::error, std::move(path), std::move(message));
    };

    if (preset.formatVersion != 1 && preset.formatVersion != 2) {
        add("formatVersion", "This preset format is not supported by this app.");
    }
    // Catches both mismatches: version 2 without a layout and any other version with one. Version
    // 3 with a layout therefore gets two issues.
    if ((preset.formatVersion == 2) != preset.creativeLayout.has_value()) {
        add("formatVersion", "Creator layouts require preset format version 2.");
    }
    const std::string& id = preset.id.str();
    if (id.empty() || id.find('.') == std::string::npos) {
        add("id", "Use a stable reverse-DNS package identifier.");
    }
    if (trimmed(preset.name.str()).empty()) {
        add("name", "A display name is required.");
    }

    if (preset.branding) {
        const PresetBranding& b = *preset.branding;
        // Trimmed before counting, so a name of spaces has length 0 and is refused.
        std::size_t brandLength = characterCount(trimmed(b.brandName.str()));
        if (brandLength < 1 || brandLength > 80) {
            add("branding.brandName", "Brand name must contain 1 to 80 characters.");
        }
        if (longerThan(b.tagline, 120)) {
            add("branding.tagline", "Brand tagline must contain no more than 120 characters.");
        }
        const std::pair<const char*, const std::optional<Text>*> assets[] = {
            {"logoAsset", &b.logoAsset},
            {"splashBackgroundAsset", &b.splashBackgroundAsset},
            {"frameOverlayAsset", &b.frameOverlayAsset},
            {"ornamentalDividerAsset", &b.ornamentalDividerAsset},
            {"stepMedallionAsset", &b.stepMedallionAsset},
            {"lowerThirdPanelAsset", &b.lowerThirdPanelAsset},
        };
        for (const auto& [key, value] : assets) {
            // *value tests whether the asset is present. A missing one passes, but one given as
            // empty text is reported.
            if (*value && !isSafeAssetPath((*value)->str())) {
                add(std::string("branding.") + key,
                    "Brand assets must use a safe relative path inside the app bundle.");
            }
        }
        if (longerThan(b.websiteAddress, 120)) {
            add("branding.websiteAddress", "Website address must contain no more than 120 characters.");
        }
        if (longerThan(b.slogan, 160)) {
            add("branding.slogan", "Brand slogan must contain no more than 160 characters.");
        }
    }

    // Colours must be the whole text: "#FFFFFF" followed by a line break is
    // refused, since drawing could not read it.
    const std::pair<const char*, const Text*> colours[] = {
        {"colors.background", &preset.colors.background},
        {"colors.foreground", &preset.colors.foreground},
        {"colors.accent", &preset.colors.accent},
        {"colors.muted", &preset.colors.muted},
    };
    for (const auto& [path, value] : colours) {
        if (!HexColor::isValid(value->str())) add(path, "Expected #RRGGBB or #RRGGBBAA.");
    }

    if (!inClosedRange(preset.transitionDuration, 0, 2)) {
        add("transitionDuration", "Transition duration must be between 0 and 2 seconds.");
    }
    // Both durations share one path, so two bad values give a single issue.
    if (!inClosedRange(preset.introDuration, 0, 15) || !inClosedRange(preset.outroDuration, 0, 15)) {
        add("durations", "Intro and outro durations must be between 0 and 15 seconds.");
    }

    std::set<VideoAspect> present;
    for (const auto& layout : preset.layouts) present.insert(layout.aspect);
    // Missing aspects are reported in enumeration order; an empty list gives one issue per aspect.
    for (VideoAspect aspect : enumCases<VideoAspect>()) {
        if (!present.contains(aspect)) {
            add("layouts", "Missing layout for " + std::string(enumString(aspect)) + ".");
        }
    }
    // One issue per faulty entry, however many of its values are bad. The index counts from 0, so
    // the second layout is "layouts[1]".
    for (std::size_t i = 0; i < preset.layouts.size(); ++i) {
        const AspectLayout& l = preset.layouts[i];
        bool sound = true;
        for (double v : {l.horizontalSafeMargin, l.verticalSafeMargin, l.titleMaximumWidth, l.captionBottomOffset}) {
            if (!std::isfinite(v) || !inClosedRange(v, 0, 1)) sound = false;
        }
        if (!sound) {
            add("layouts[" + std::to_string(i) + "]", "Layout values must be finite normalized values from 0 to 1.");
        }
    }

    for (const std::string& variable : templateVariables(preset.outroTemplate.str())) {
        // Compared exactly, so "{{ recipe.title }}" with inner spaces is refused. A variable used
        // twice is reported twice.
        if (variable != "{{recipe.title}}" && variable != "{{recipe.author}}" && variable != "{{recipe.slug}}") {
            add("outroTemplate", "Unsupported template variable " + variable + ".");
        }
    }

    if (preset.creativeLayout) {
        auto layoutIssues = CreativeLayoutValidator::validate(*preset.creativeLayout);
        issues.insert(issues.end(), layoutIssues.begin(), layoutIssues.end());
    }
    return issues;
}

// At 1920 pixels the footer is 403.2 for the signature preset and 393.6 for others. The minimums
// take over on small frames: at 720 the shares would be 151.2 and 147.6, so 180 and 170 apply.
double PresetRenderLayout::footerHeight(const VisualPreset& preset, double renderHeight) {
    if (preset.isSignaturePreset()) return std::max(180.0, 0.21 * renderHeight);
    return std::max(170.0, 0.205 * renderHeight);
}

// At 1920 an ordinary preset leaves 1526.4. A frame shorter than its footer would give a negative
// height, so the result stops at 1.
double PresetRenderLayout::pictureHeight(const VisualPreset& preset, double renderHeight) {
    return std::max(1.0, renderHeight - footerHeight(preset, renderHeight));
}

// 1526.4 / 1920 is 0.795. The lower bound on the divisor prevents a division by zero: height 0
// gives 1 / 1.
double PresetRenderLayout::pictureHeightFraction(const VisualPreset& preset, double renderHeight) {
    return pictureHeight(preset, renderHeight) / std::max(1.0, renderHeight);
}

}  // namespace ovenquill
