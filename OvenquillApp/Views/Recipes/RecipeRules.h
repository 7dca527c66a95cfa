#pragma once

// The rules the recipe views compute: the workflow's stages, how the recipe's
// stored values read and write as the texts of their fields, step numbers and
// summaries, component groups, the focal-point geometry of recipe photos, and
// the texts of the readiness and version views. Plain functions, no widgets.

// moc cannot parse the C++20 headers below; it needs none of their types.
#ifndef Q_MOC_RUN
#include "OvenquillCore/Date.h"
#include "OvenquillCore/Recipe.h"
#include "OvenquillCore/Url.h"
#include "OvenquillCore/Uuid.h"
#endif

#include <QColor>
#include <QRectF>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovenquill {

// --- Workflow stages ----------------------------------------------------------------

// The stages of the recipe workflow; the value is the stage's title.
enum class RecipeWizardStage { details, ingredients, method, filming, editing, publishing };

template <>
struct EnumStrings<RecipeWizardStage> {
    using S = RecipeWizardStage;
    static constexpr std::array table{
        std::pair{S::details, std::string_view("Recipe")},  std::pair{S::ingredients, std::string_view("Ingredients")},
        std::pair{S::method, std::string_view("Method")},   std::pair{S::filming, std::string_view("Filming")},
        std::pair{S::editing, std::string_view("Editing")}, std::pair{S::publishing, std::string_view("Publishing")},
    };
};

namespace WizardStages {
// The six stages in workflow order: the progress strip's steps.
const std::array<RecipeWizardStage, 6>& primaryWorkflow();
QString title(RecipeWizardStage stage);
QString symbol(RecipeWizardStage stage);
// Back and Next: one step along the workflow, held at its ends.
RecipeWizardStage previous(RecipeWizardStage stage);
RecipeWizardStage next(RecipeWizardStage stage);
// The footer's primary button: "Save" with "checkmark" on the last stage,
// "Next" with "arrow.right" before it.
QString primaryTitle(RecipeWizardStage stage);
QString primarySymbol(RecipeWizardStage stage);
}  // namespace WizardStages

// --- Field texts of the details stage ----------------------------------------------

namespace DetailsFields {
// An optional text: absent reads as ""; "" stores absent, anything else as
// typed (a single space stays a space).
std::string optionalText(const std::optional<Text>& value);
std::optional<Text> storeOptionalText(const std::string& text);

// Whole minutes: the decimal digits, or "" when absent.
std::string integerText(const std::optional<int64_t>& value);
// Keeps the characters that are numbers to Unicode (digits of any script,
// vulgar fractions, Roman numerals) and reads them as one base-10 number:
// "20 min" is 20, "1,000" is 1000, "-5" is 5. Absent when nothing is kept,
// when a kept character is not an ASCII digit ("1½") or beyond 64 bits.
std::optional<int64_t> storeInteger(const std::string& text);

// A list edited as its first element. The field stands for element 0 and
// leaves the others alone: `rest` holds them as they were when the field was
// last filled from the recipe. "" leaves only the rest.
std::string firstItemText(const std::vector<Text>& list);
std::vector<Text> storeFirstItem(const std::string& text, const std::vector<Text>& rest);

// A list edited as "a, b, c": split at commas, each piece trimmed of spaces
// and tabs, empty pieces dropped, duplicates and case kept.
std::string commaListText(const std::vector<Text>& list);
std::vector<Text> storeCommaList(const std::string& text);

// The rights picker's choice: the recorded basis, or "Personal reference
// only" when none is recorded (nothing is stored by showing it).
ImportRightsBasis rightsChoice(const std::optional<ImportRightsBasis>& basis);

// The source link's text: the address's host, or the whole address when it
// has none.
std::string sourceLinkText(const Url& url);
// Only web addresses are opened from the recipe; any other scheme (file:,
// custom handlers) is shown as text.
bool canOpenSourceLink(const Url& url);
}  // namespace DetailsFields

// --- Method ---------------------------------------------------------------------------

namespace MethodRules {
// The step's number in the whole method, counted from 1; 1 when no step has
// the id.
int methodIndex(const Recipe& recipe, const Uuid& stepID);
// Whether a step has a timer, temperature, equipment or photo (present
// counts, even empty or 0).
bool hasCookingDetails(const InstructionStep& step);
// "12 min · 180°C · large pan · photo": the present parts in that order.
std::string detailSummary(const InstructionStep& step);
// The timer as whole minutes: "" when absent, truncated toward zero.
std::string timerMinutesText(const std::optional<int64_t>& seconds);
// "" removes the timer; a whole number (optional sign, ASCII digits) of
// minutes stores max(n, 0) × 60 seconds; anything else, and minutes whose
// seconds leave the 64-bit range, remove it.
std::optional<int64_t> storeTimerMinutes(const std::string& text);
// Temperature and equipment: text that trims to nothing is absent, anything
// else is kept as typed.
std::optional<Text> storeDetailText(const std::string& text);
// The step text's placeholder: the first step gets an example.
QString stepPlaceholder(int number);

// Where a step sits: can it move within its own section?
struct StepPosition {
    bool canMoveUp = false;
    bool canMoveDown = false;
};
StepPosition stepPosition(const InstructionSection& section, const Uuid& stepID);
}  // namespace MethodRules

// --- Ingredients ---------------------------------------------------------------------

namespace IngredientRules {
// The component group names in use: present, non-empty groups as stored,
// repeats (canonically equal) dropped, sorted by code point (upper case
// before lower case).
std::vector<std::string> componentGroups(const std::vector<Ingredient>& ingredients);
// The caption parts under an ingredient line: the group (when present and
// not empty), "To taste", "As needed".
std::vector<std::string> badges(const Ingredient& ingredient);
}  // namespace IngredientRules

// A menu entry's text from user data: "&" is doubled so it is not taken for
// a shortcut mark.
QString menuText(const QString& text);

// --- Photos ------------------------------------------------------------------------------

// Where a photo of iw × ih is drawn in a W × H frame so that it fills the
// frame around the focal point (fx, fy in 0…1) at a zoom. Neither clamped nor
// clipped: the caller clips to its shape.
QRectF focalImageRect(double frameWidth, double frameHeight, double imageWidth, double imageHeight, double focalX,
                      double focalY, double zoom);

// A crop slider's value and the integer position of its track.
inline constexpr int cropSliderSteps = 10000;
int cropSliderPosition(double value, double minimum, double maximum);
double cropSliderValue(int position, double minimum, double maximum);

// --- Field rows -------------------------------------------------------------------

// How two single-line fields share a row of `rowWidth` so that neither
// placeholder is cut. Side by side when both needs fit: equal halves when each
// fits in half, otherwise the larger need gets its width and the other field
// the rest. When they cannot both fit, one stands above the other at the
// row's full width.
struct FieldPairSplit {
    bool stacked = false;
    int firstWidth = 0;
    int secondWidth = 0;
    friend bool operator==(const FieldPairSplit&, const FieldPairSplit&) = default;
};
FieldPairSplit fieldPairSplit(int firstNeed, int secondNeed, int rowWidth, int spacing);

// --- Readiness and versions -------------------------------------------------------

enum class ReadinessLook { draft, readyToFilm, updatedDraft };

struct ReadinessPresentation {
    QString capsuleText;
    QString symbol;
    QColor colour;
    QString explanation;
    QString buttonTitle;  // the bar's button
    QString buttonSymbol;
    QString approveTitle;  // the sheet's approve button; empty when approved
};
ReadinessPresentation readinessPresentation(ReadinessLook look);

namespace VersionRules {
// An approval milestone: the label is exactly "Ready to Film".
bool isMilestone(const Text& label);
// "<n> ingredients · <m> method steps".
QString countsText(const Recipe& recipe);
// "Restore <label>?", or "Restore this version?" without one.
QString restoreTitle(const std::optional<Text>& label);
// The date and the time of a version in the user's formats.
QString dateText(const Date& date);
QString timeText(const Date& date);
}  // namespace VersionRules

// The longest text a one-line recipe field takes, and a multi-line one, in
// characters. Longer pastes are refused with `tooLongMessage`.
inline constexpr int maximumLineFieldLength = 2'000;
inline constexpr int maximumTextFieldLength = 20'000;
// What laying out a code point costs, in plain UTF-16 code units.
using GlyphWeight = std::function<int(char32_t)>;

// Its UTF-16 code units: what a code point drawn from a font with outlines
// costs.
int unitWeight(char32_t codePoint);

// What a code point drawn from a colour bitmap font (colour emoji) costs. The
// font engine keeps no glyph metrics for a font without outlines: each time
// a layout measures such a glyph, its picture is decoded again (about
// 0.17 ms), where a glyph with outlines costs a microsecond or two. At 200, a
// field full of emoji lays out and draws about as fast as a field full of
// ideographs.
inline constexpr int colourGlyphWeight = 200;

// What laying out the text of a field may cost at most, in the code units of
// `GlyphWeight`: with colour emoji, a field takes fewer characters than its
// maximum length. A multi-line field keeps its shaped glyphs between layouts;
// a one-line field and a label shape their text again at each paint, and
// take less.
inline constexpr int maximumLayoutWeight = 20'000;
inline constexpr int maximumLineLayoutWeight = 5'000;
// The refusal of an edit past a field's maximum length; with `emojiWeight`,
// of one within it but past the field's layout weight.
QString tooLongMessage(int maximumLength, bool emojiWeight = false);

// A text's length in UTF-16 code units and what laying it out costs.
struct TextSize {
    qsizetype units = 0;
    qsizetype weight = 0;
    friend bool operator==(const TextSize&, const TextSize&) = default;
};
TextSize textSize(QStringView text, const GlyphWeight& weight);
// The most a field takes: code units and layout weight.
struct FieldLimits {
    int length = maximumTextFieldLength;
    int weight = maximumLayoutWeight;
};
inline constexpr FieldLimits textFieldLimits{maximumTextFieldLength, maximumLayoutWeight};
inline constexpr FieldLimits lineFieldLimits{maximumLineFieldLength, maximumLineLayoutWeight};
// Whether a text of `size` is within the limits.
bool fitsField(TextSize size, FieldLimits limits);

// A stored text longer than its field takes (a project file written
// elsewhere may hold one) is shown in part, so that showing and editing it
// costs no more than a text at the field's maximum: the field holds its
// longest start within the field's limits (never splitting a code point),
// and the rest is kept, unchanged, after what the field holds.
struct FieldText {
    QString shown;
    QString rest;
};
FieldText fieldText(const QString& value, FieldLimits limits, const GlyphWeight& weight = unitWeight);

// Whether an edit that leaves a field holding `after` where it held
// `before`, with `rest` more kept after it, is taken: one that leaves the
// whole text within the field's maximum, and one that neither lengthens it
// nor makes it costlier to lay out (deleting is always taken).
bool takesFieldEdit(TextSize before, TextSize after, TextSize rest, FieldLimits limits);

// How a wrapped label of a list shows a stored text: its first
// `maximumLabelLength` code units (fewer with colour emoji, within
// `maximumLineLayoutWeight`), then "…" when there is more.
inline constexpr int maximumLabelLength = 5'000;
QString labelText(const QString& text, const GlyphWeight& weight = unitWeight);

// The notice shown while a field holds only the start of its text.
QString partlyShownMessage(qsizetype shown, qsizetype total);

}  // namespace ovenquill
