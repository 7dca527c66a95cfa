/*
 * Turns recipe data into the texts, symbols and sizes that editing pages show, and typed text back
 * into values to store. Many fields have a pair of functions, one giving the text to show and a
 * store function reading it back, where text that is empty or can't be read generally becomes an
 * absent value. Text limits build on one walk over code points: textSize measures, takesFieldEdit
 * judges an edit by such measures, and fieldText cuts over-long text into a shown part and a rest.
 * Nothing is kept between calls except the constant list of stages, so the functions can be called
 * in any order.
 */
#include "OvenquillApp/Views/Recipes/RecipeRules.h"

#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillCore/Text.h"

#include <QDateTime>
#include <QLocale>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ovenquill {

namespace {

// A stage that isn't in the workflow gives the list's size, one past the last index; previous()
// and next() both turn that into the last stage.
std::size_t stageIndex(RecipeWizardStage stage) {
    const auto& stages = WizardStages::primaryWorkflow();
    return static_cast<std::size_t>(std::find(stages.begin(), stages.end(), stage) - stages.begin());
}

// Decimal digits only, as a 64-bit number.
std::optional<int64_t> asciiNumber(std::string_view digits, bool negative) {
    if (digits.empty()) return std::nullopt;
    // The value is built up below zero because int64_t reaches one further down than up. That way
    // the lowest number, -9223372036854775808, can be read without overflowing.
    int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        if (__builtin_mul_overflow(value, int64_t{10}, &value)) return std::nullopt;
        if (__builtin_sub_overflow(value, int64_t{c - '0'}, &value)) return std::nullopt;
    }
    if (negative) return value;
    // The lowest number has no positive counterpart, so negating it would overflow;
    // 9223372036854775808 without a sign is refused here.
    if (value == std::numeric_limits<int64_t>::min()) return std::nullopt;
    return -value;
}

// Takes in every Unicode space separator, such as the no-break space, but not line breaks.
bool isSpaceOrTab(char32_t c) { return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR; }

}  // namespace

// --- Workflow stages ----------------------------------------------------------------

const std::array<RecipeWizardStage, 6>& WizardStages::primaryWorkflow() {
    using S = RecipeWizardStage;
    // The order here is the order of the workflow: previous() and next() move by index through
    // this array.
    static const std::array<S, 6> stages{S::details, S::ingredients, S::method, S::filming, S::editing, S::publishing};
    return stages;
}

// The enum's own string is shown as the title, so changing that string changes the visible text.
QString WizardStages::title(RecipeWizardStage stage) { return qstr(enumString(stage)); }

QString WizardStages::symbol(RecipeWizardStage stage) {
    switch (stage) {
        case RecipeWizardStage::details:
            return "doc.text";
        case RecipeWizardStage::ingredients:
            return "leaf";
        case RecipeWizardStage::method:
            return "list.number";
        case RecipeWizardStage::filming:
            return "video";
        case RecipeWizardStage::editing:
            return "scissors";
        case RecipeWizardStage::publishing:
            return "paperplane";
    }
    return {};
}

RecipeWizardStage WizardStages::previous(RecipeWizardStage stage) {
    std::size_t i = stageIndex(stage);
    // The first stage is its own predecessor, which also keeps i - 1 from wrapping round below
    // zero.
    return primaryWorkflow()[i == 0 ? 0 : i - 1];
}

RecipeWizardStage WizardStages::next(RecipeWizardStage stage) {
    std::size_t i = stageIndex(stage);
    // The last stage is its own successor, so the index never runs past the array.
    return primaryWorkflow()[std::min<std::size_t>(i + 1, primaryWorkflow().size() - 1)];
}

QString WizardStages::primaryTitle(RecipeWizardStage stage) {
    return stage == RecipeWizardStage::publishing ? "Save" : "Next";
}

QString WizardStages::primarySymbol(RecipeWizardStage stage) {
    return stage == RecipeWizardStage::publishing ? "checkmark" : "arrow.right";
}

// --- Details fields -------------------------------------------------------------------

std::string DetailsFields::optionalText(const std::optional<Text>& value) {
    return value ? value->str() : std::string();
}

std::optional<Text> DetailsFields::storeOptionalText(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return Text(text);
}

std::string DetailsFields::integerText(const std::optional<int64_t>& value) {
    return value ? std::to_string(*value) : std::string();
}

// Keeps the numeric characters and drops the rest, so "4 people" gives 4. Text with no digits at
// all, or with a number too large for 64 bits, gives no value through asciiNumber.
std::optional<int64_t> DetailsFields::storeInteger(const std::string& text) {
    std::string kept;
    bool onlyAscii = true;
    int32_t i = 0;
    // ICU's UTF-8 macros index with int32_t, so the length is capped to that range.
    const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), std::numeric_limits<int32_t>::max()));
    while (i < length) {
        UChar32 c = 0;
        int32_t start = i;
        U8_NEXT(text.data(), i, length, c);
        // U8_NEXT gives a negative value for ill-formed bytes and has already moved i past them,
        // so skipping them can't stall the loop.
        if (c < 0) continue;
        if (u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) == U_NT_NONE) continue;
        // Characters such as "½" or Arabic-Indic digits are numeric too. They make the whole entry
        // unreadable rather than being dropped, since dropping the half from "1½" would silently
        // store 1.
        if (c < '0' || c > '9') onlyAscii = false;
        kept.append(text, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
    }
    if (!onlyAscii) return std::nullopt;
    return asciiNumber(kept, false);
}

std::string DetailsFields::firstItemText(const std::vector<Text>& list) {
    return list.empty() ? std::string() : list.front().str();
}

// Empty text adds no item, so the list then starts with the first of `rest`.
std::vector<Text> DetailsFields::storeFirstItem(const std::string& text, const std::vector<Text>& rest) {
    std::vector<Text> list;
    list.reserve(rest.size() + 1);
    if (!text.empty()) list.emplace_back(text);
    list.insert(list.end(), rest.begin(), rest.end());
    return list;
}

std::string DetailsFields::commaListText(const std::vector<Text>& list) {
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) text += ", ";
        text += list[i].str();
    }
    return text;
}

// Splits at commas, trims each piece and leaves out blank ones: "basil, , mint," gives "basil" and
// "mint".
std::vector<Text> DetailsFields::storeCommaList(const std::string& text) {
    std::vector<Text> list;
    std::size_t start = 0;
    // The test is <= so that the piece after a trailing comma, or the whole of an empty text, is
    // still visited as an empty piece. After the last piece start is size + 1, which ends the
    // loop.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string_view piece = trimmedView(std::string_view(text).substr(start, end - start), isSpaceOrTab);
        if (!piece.empty()) list.emplace_back(piece);
        start = end + 1;
    }
    return list;
}

// An absent basis is shown as the personal reference choice; the recipe itself isn't changed by
// asking.
ImportRightsBasis DetailsFields::rightsChoice(const std::optional<ImportRightsBasis>& basis) {
    return basis.value_or(ImportRightsBasis::personalReferenceOnly);
}

// Shows just the host where there is one, and the full link text otherwise, so that a link without
// a host still shows something.
std::string DetailsFields::sourceLinkText(const Url& url) {
    std::string host = url.host();
    return host.empty() ? url.text() : host;
}

bool DetailsFields::canOpenSourceLink(const Url& url) {
    std::string scheme = url.scheme();
    return (scheme == "http" || scheme == "https") && !url.host().empty();
}

// --- Method ---------------------------------------------------------------------------

int MethodRules::methodIndex(const Recipe& recipe, const Uuid& stepID) {
    int number = 0;
    for (const auto& section : recipe.instructionSections) {
        for (const auto& step : section.steps) {
            ++number;
            if (step.id == stepID) return number;
        }
    }
    return 1;
}

// Asks only whether a value is present, not what it holds: a timer of 0 seconds counts here,
// though detailSummary leaves it out.
bool MethodRules::hasCookingDetails(const InstructionStep& step) {
    return step.timerSeconds || step.temperature || step.equipment || step.imageRelativePath;
}

// Joins the details that have something to show, in a fixed order: a 600 second timer, "180°C" and
// a photo read "10 min · 180°C · photo". Seconds beyond whole minutes are dropped.
std::string MethodRules::detailSummary(const InstructionStep& step) {
    std::vector<std::string> parts;
    if (step.timerSeconds && *step.timerSeconds >= 1) parts.push_back(std::to_string(*step.timerSeconds / 60) + " min");
    if (step.temperature && !step.temperature->empty()) parts.push_back(step.temperature->str());
    if (step.equipment && !step.equipment->empty()) parts.push_back(step.equipment->str());
    if (step.imageRelativePath) parts.emplace_back("photo");
    std::string summary;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) summary += " \u00B7 ";
        summary += parts[i];
    }
    return summary;
}

// Rounds down to whole minutes, so 150 seconds shows "2". A timer of 0 shows "0", while an absent
// one shows nothing.
std::string MethodRules::timerMinutesText(const std::optional<int64_t>& seconds) {
    return seconds ? std::to_string(*seconds / 60) : std::string();
}

// Reads an optional sign and then digits only: "5" and "+5" store 300, while "5 min" or a lone
// sign stores nothing.
std::optional<int64_t> MethodRules::storeTimerMinutes(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::string_view digits = text;
    bool negative = false;
    if (digits[0] == '+' || digits[0] == '-') {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    std::optional<int64_t> minutes = asciiNumber(digits, negative);
    if (!minutes) return std::nullopt;
    int64_t seconds = 0;
    // A negative entry counts as 0, so "-3" stores 0 seconds. Minutes whose seconds don't fit in
    // 64 bits store nothing.
    if (__builtin_mul_overflow(std::max<int64_t>(*minutes, 0), int64_t{60}, &seconds)) return std::nullopt;
    return seconds;
}

// Blank text clears the detail; other text is stored with its outer spaces, so a space typed
// before the next word isn't lost.
std::optional<Text> MethodRules::storeDetailText(const std::string& text) {
    if (trimmed(text).empty()) return std::nullopt;
    return Text(text);
}

QString MethodRules::stepPlaceholder(int number) {
    return number == 1 ? QString("e.g. Heat the oil in a large pan over a medium heat.")
                       : QString("Describe what the cook should do next\u2026");
}

// The first value is true unless the step opens its section, the second unless it closes it. A
// section's only step gets false for both, and the bounds are those of the section, not of the
// whole method.
MethodRules::StepPosition MethodRules::stepPosition(const InstructionSection& section, const Uuid& stepID) {
    if (section.steps.empty()) return {};
    return {!(section.steps.front().id == stepID), !(section.steps.back().id == stepID)};
}

// --- Ingredients ---------------------------------------------------------------------

std::vector<std::string> IngredientRules::componentGroups(const std::vector<Ingredient>& ingredients) {
    std::vector<std::string> groups;
    for (const auto& ingredient : ingredients) {
        if (!ingredient.group || ingredient.group->empty()) continue;
        // Comparing canonical forms lists a group once even when its ingredients spell it in
        // different but equivalent ways.
        std::string canonical = ingredient.group->canonical();
        if (std::find(groups.begin(), groups.end(), canonical) == groups.end()) groups.push_back(std::move(canonical));
    }
    // Byte order of UTF-8 is code point order.
    std::sort(groups.begin(), groups.end());
    return groups;
}

std::vector<std::string> IngredientRules::badges(const Ingredient& ingredient) {
    std::vector<std::string> parts;
    if (ingredient.group && !ingredient.group->empty()) parts.push_back(ingredient.group->str());
    if (ingredient.toTaste) parts.emplace_back("To taste");
    if (ingredient.asNeeded) parts.emplace_back("As needed");
    return parts;
}

// Qt reads a single "&" in menu text as the mark of a shortcut letter, and "&&" as a literal
// ampersand.
QString menuText(const QString& text) {
    QString escaped = text;
    escaped.replace('&', "&&");
    return escaped;
}

// --- Photos ------------------------------------------------------------------------------

QRectF focalImageRect(double W, double H, double iw, double ih, double fx, double fy, double zoom) {
    // Heights of 1 or less aren't divided by, which avoids a division by zero for an empty image
    // or frame.
    double a = ih > 1 ? iw / ih : iw;
    double c = H > 1 ? W / H : W;
    double baseWidth = 0;
    double baseHeight = 0;
    if (a > c) {
        baseWidth = H * a;
        baseHeight = H;
    } else {
        baseWidth = W;
        baseHeight = W / std::max(a, 0.01);
    }
    double width = zoom * baseWidth;
    double height = zoom * baseHeight;
    // Only the part that sticks out of the frame can be shifted; where nothing does, the image
    // stays centred.
    double x = W / 2 + (0.5 - fx) * std::max(width - W, 0.0);
    double y = H / 2 + (0.5 - fy) * std::max(height - H, 0.0);
    return QRectF(x - width / 2, y - height / 2, width, height);
}

int cropSliderPosition(double value, double minimum, double maximum) {
    // Written as a negated comparison so that a NaN bound is caught as well as an empty or
    // reversed range.
    if (!(maximum > minimum) || !std::isfinite(value)) return 0;
    double t = std::clamp((value - minimum) / (maximum - minimum), 0.0, 1.0);
    // Rounding rather than truncating lets a position turned into a value by cropSliderValue come
    // back as the same position despite small floating-point errors.
    return static_cast<int>(std::lround(t * cropSliderSteps));
}

double cropSliderValue(int position, double minimum, double maximum) {
    double t = std::clamp(static_cast<double>(position) / cropSliderSteps, 0.0, 1.0);
    return minimum + t * (maximum - minimum);
}

// --- Field rows -------------------------------------------------------------------

FieldPairSplit fieldPairSplit(int firstNeed, int secondNeed, int rowWidth, int spacing) {
    const int available = std::max(0, rowWidth - std::max(0, spacing));
    firstNeed = std::max(0, firstNeed);
    secondNeed = std::max(0, secondNeed);
    // Added as long long because two large int needs could overflow.
    if (static_cast<long long>(firstNeed) + secondNeed > available) return {true, rowWidth, rowWidth};
    const int half = available / 2;
    if (firstNeed <= half && secondNeed <= available - half) return {false, half, available - half};
    if (firstNeed > half) return {false, firstNeed, available - firstNeed};
    // Here only the second field needs more than its half; the sum was checked above, so what is
    // left still covers the first field's need.
    return {false, available - secondNeed, secondNeed};
}

// --- Readiness and versions -------------------------------------------------------

ReadinessPresentation readinessPresentation(ReadinessLook look) {
    switch (look) {
        case ReadinessLook::draft:
            return {"Draft",
                    "doc.text",
                    SystemColors::orange(),
                    "Develop the recipe, then use the short readiness check.",
                    "Check Readiness",
                    "checklist",
                    "Mark Ready to Film"};
        case ReadinessLook::readyToFilm:
            // The last text is empty because an approved version has no further confirmation to
            // offer.
            return {"Ready to Film",
                    "checkmark.seal.fill",
                    BrasswickBrand::green(),
                    "This exact recipe version has been approved for filming.",
                    "View Readiness",
                    "checkmark.circle",
                    {}};
        case ReadinessLook::updatedDraft:
            return {"Updated Draft",          "pencil.and.list.clipboard",
                    BrasswickBrand::purple(), "The recipe changed after approval; confirm it again when ready.",
                    "Check Readiness",        "checklist",
                    "Confirm Updated Recipe"};
    }
    return {};
}

// The label is compared exactly, so the wording given to milestone versions must stay the same as
// this text.
bool VersionRules::isMilestone(const Text& label) { return label.str() == "Ready to Film"; }

QString VersionRules::countsText(const Recipe& recipe) {
    std::size_t steps = 0;
    for (const auto& section : recipe.instructionSections) steps += section.steps.size();
    return QString("%1 ingredients \u00B7 %2 method steps")
        .arg(static_cast<qlonglong>(recipe.ingredients.size()))
        .arg(static_cast<qlonglong>(steps));
}

QString VersionRules::restoreTitle(const std::optional<Text>& label) {
    return "Restore " + (label ? qstr(label->str()) : QString("this version")) + "?";
}

namespace {
QDateTime localDateTime(const Date& date) {
    double seconds = date.unixSeconds();
    // Converting a non-finite or out-of-range double to an integer is undefined. Non-finite dates
    // become the epoch, and the limit of 1e14 seconds is 1e17 milliseconds, well within qint64.
    if (!std::isfinite(seconds)) seconds = 0;
    seconds = std::clamp(seconds, -1e14, 1e14);
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000)).toLocalTime();
}
}  // namespace

QString VersionRules::dateText(const Date& date) {
    QLocale locale;
    // The locale's long date without the day of the week.
    QString format = locale.dateFormat(QLocale::LongFormat);
    // The longer patterns come first so the separator goes with the weekday: "dddd, d MMMM yyyy"
    // becomes "d MMMM yyyy", where removing "dddd" alone would leave the comma behind.
    for (const char* weekday : {"dddd, ", "dddd ", ", dddd", "dddd"}) format.remove(weekday);
    return locale.toString(localDateTime(date).date(), format.trimmed());
}

QString VersionRules::timeText(const Date& date) {
    QLocale locale;
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Some locales include seconds in their short time format.
    format.remove(":ss");
    return locale.toString(localDateTime(date).time(), format);
}

QString tooLongMessage(int maximumLength, bool emojiWeight) {
    QLocale locale;
    if (emojiWeight) {
        return QString(
                   "That text is too long for this field: it takes at most %1 characters, and fewer with emoji, "
                   "which count as %2 characters each. Nothing was changed.")
            .arg(locale.toString(maximumLength), locale.toString(colourGlyphWeight));
    }
    return QString("That text is too long for this field: it takes at most %1 characters. Nothing was changed.")
        .arg(locale.toString(maximumLength));
}

namespace {
// Calls `each` with every code point of `text` and the index just past it;
// a lone surrogate is a code point of its own. Stops when `each` says so.
template <class Each>
void forEachCodePoint(QStringView text, Each each) {
    for (qsizetype i = 0; i < text.size();) {
        char32_t codePoint = text[i].unicode();
        qsizetype end = i + 1;
        if (text[i].isHighSurrogate() && end < text.size() && text[end].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text[i], text[end]);
            ++end;
        }
        if (!each(codePoint, end)) return;
        i = end;
    }
}
}  // namespace

// Counts a code point as the UTF-16 units it takes, 2 above U+FFFF, so with this weight a text's
// weight equals its length in units.
int unitWeight(char32_t codePoint) { return codePoint > 0xFFFF ? 2 : 1; }

TextSize textSize(QStringView text, const GlyphWeight& weight) {
    TextSize size{text.size(), 0};
    forEachCodePoint(text, [&](char32_t codePoint, qsizetype) {
        size.weight += weight(codePoint);
        return true;
    });
    return size;
}

// Units are UTF-16 code units as QString counts them; both limits are inclusive and both must
// hold.
bool fitsField(TextSize size, FieldLimits limits) {
    return size.units <= limits.length && size.weight <= limits.weight;
}

FieldText fieldText(const QString& value, FieldLimits limits, const GlyphWeight& weight) {
    // Skips the walk for short text. This relies on no code point weighing more than
    // colourGlyphWeight, so a heavier weight function would break it.
    if (value.size() <= limits.length && value.size() * colourGlyphWeight <= limits.weight)
        return {value, {}};  // within both whatever it holds
    qsizetype cut = 0;
    qsizetype cost = 0;
    forEachCodePoint(value, [&](char32_t codePoint, qsizetype end) {
        cost += weight(codePoint);
        // The cut falls before the first code point that breaks a limit, never inside a surrogate
        // pair: with a length limit of 5, "abcd" and an emoji of two units is cut after "abcd".
        // Shown and rest joined together always give back the value.
        if (end > limits.length || cost > limits.weight) return false;
        cut = end;
        return true;
    });
    return {value.left(cut), value.mid(cut)};
}

bool takesFieldEdit(TextSize before, TextSize after, TextSize rest, FieldLimits limits) {
    // An edit that grows neither measure is taken even when the text is over the limits, so
    // over-long text can still be shortened step by step.
    if (after.units <= before.units && after.weight <= before.weight) return true;
    // The part not shown counts too: with a length limit of 10 and a rest of 2, growing from 8 to
    // 9 units is refused because 11 would be kept.
    return fitsField({after.units + rest.units, after.weight + rest.weight}, limits);
}

QString labelText(const QString& text, const GlyphWeight& weight) {
    FieldText shown = fieldText(text, {maximumLabelLength, maximumLineLayoutWeight}, weight);
    // The ellipsis is added after the cut, so a shortened label can be one character longer than
    // maximumLabelLength.
    return shown.rest.isEmpty() ? shown.shown : shown.shown + QChar(0x2026);
}

// The total includes the shown part, as in "the first 500 of its 620 characters".
QString partlyShownMessage(qsizetype shown, qsizetype total) {
    QLocale locale;
    return QString(
               "This text is longer than this field takes: it shows the first %1 of its %2 characters and keeps "
               "the rest unchanged.")
        .arg(locale.toString(shown), locale.toString(total));
}

}  // namespace ovenquill
