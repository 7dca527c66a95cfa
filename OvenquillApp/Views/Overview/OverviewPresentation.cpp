/*
 * Turns project data into the counts and display strings used by the analytics and media pages.
 * The functions hold no state and change nothing; they work from their arguments, plus the default
 * locale for frame rates, dates and times. Missing details are either left out of a line or
 * replaced by a fixed phrase, so callers can show the result as it is.
 */
#include "OvenquillApp/Views/Overview/OverviewPresentation.h"

#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Shared/IdentifierDisplayName.h"
#include "OvenquillCore/Json.h"

#include <QLocale>
#include <QStringList>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace ovenquill::overview {

namespace {

template <class E>
QString displayedCase(E value) {
    // The length is passed along with the pointer, so the text need not end in a null character.
    auto raw = enumString(value);
    return display(QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())));
}

const QString separator = QString::fromUtf8(" \u00B7 ");

// ICU's default can be a bare one such as en_US_POSIX, or have no language at all. Both are
// replaced by US English; other locales are used unchanged.
icu::Locale formattingLocale() {
    icu::Locale locale = icu::Locale::getDefault();
    if (std::string_view(locale.getVariant()) == "POSIX" || std::string_view(locale.getLanguage()).empty()) {
        return icu::Locale::getUS();
    }
    return locale;
}

QString formatted(icu::DateFormat* format, double unixMilliseconds) {
    // ICU's factory functions return null when they cannot make a format, and the text is then
    // empty.
    if (!format) return QString();
    icu::UnicodeString out;
    format->format(unixMilliseconds, out);
    std::string utf8;
    out.toUTF8String(utf8);
    return qstr(utf8);
}

}  // namespace

// The order of the four values is fixed, as the analytics cards read them by position. Steps are
// summed over the sections: sections of 3 and 4 steps count as 7.
std::array<std::size_t, 4> analyticsCounts(const ProductionProject& project) {
    std::size_t steps = 0;
    for (const InstructionSection& section : project.recipe.instructionSections) steps += section.steps.size();
    return {project.recipe.ingredients.size(), steps, project.shotPlan.shots.size(), project.takes.size()};
}

// Writes digits without grouping, so 1200 stays "1200" in all locales.
QString plainCount(std::size_t count) { return QString::number(static_cast<qulonglong>(count)); }

// The title frozen at capture comes first, so renaming the shot later does not rename the take.
// Without a context the shot's present title is looked up, and a take whose shot is gone gets the
// general name.
QString takeName(const Take& take, const ProductionProject& project) {
    if (take.captureContext) return qstr(take.captureContext->shotTitle.str());
    for (const Shot& shot : project.shotPlan.shots) {
        if (shot.id == take.shotID) return qstr(shot.title.str());
    }
    return "Recorded take";
}

// Both ids must match in the same decision; being chosen for a different shot does not count.
bool isPreferred(const Take& take, const ProductionProject& project) {
    for (const EditDecision& decision : project.editDecisions) {
        if (decision.shotID == take.shotID && decision.selectedTakeID == take.id) return true;
    }
    return false;
}

QString captureDescription(const CaptureContextSnapshot& context) {
    QStringList parts;
    parts << qstr(context.recipeTitle.str());
    // The method text, when present, takes the place of the shot purpose; the two are never shown
    // together.
    parts << (context.methodText ? qstr(context.methodText->str()) : displayedCase(context.shotPurpose));
    parts << displayedCase(context.framing);
    parts << displayedCase(context.orientation);
    return parts.join(separator);
}

std::optional<QString> notesLine(const CaptureContextSnapshot& context) {
    // Absent and empty notes are treated alike, so the caller adds no line holding just the
    // prefix.
    if (!context.creatorNotes || context.creatorNotes->empty()) return std::nullopt;
    return "Notes: " + qstr(context.creatorNotes->str());
}

QString technicalDescription(const Take& take) {
    const ResolvedCaptureSettings& settings = take.captureSettings;
    QStringList parts;
    // A non-empty camera role wins over the device name; an empty role falls through to the name.
    if (settings.cameraRole && !settings.cameraRole->empty()) {
        parts << qstr(settings.cameraRole->str());
    } else if (settings.videoDeviceName) {
        parts << qstr(settings.videoDeviceName->str());
    }
    // Both sides are needed, so a lone width is left out. 1920 and 1080 give "1920×1080".
    if (settings.width && settings.height) {
        parts << QString::number(static_cast<qlonglong>(*settings.width)) + QChar(0x00D7) +
                     QString::number(static_cast<qlonglong>(*settings.height));
    }
    if (settings.framesPerSecond && std::isfinite(*settings.framesPerSecond)) {
        // Rounded to a whole number, so 29.97 reads "30 fps".
        parts << QLocale().toString(*settings.framesPerSecond, 'f', 0) + " fps";
    }
    if (settings.audioDeviceName) {
        parts << qstr(settings.audioDeviceName->str());
    } else if (parts.isEmpty()) {
        return "Capture details unavailable for this earlier recording";
    }
    return parts.join(separator);
}

QString timingLine(const Take& take) {
    // The division is done in floating point: a damaged timescale of 0 gives
    // a non-finite number, never a trap.
    double seconds = static_cast<double>(take.duration.value) / static_cast<double>(take.duration.timescale);
    // A value of 150 at a timescale of 60 gives "2.5"; a non-finite result is shown as "0.0".
    QString duration = std::isfinite(seconds) ? QString::asprintf("%.1f", seconds) : QString("0.0");
    // ICU counts time in milliseconds since the Unix epoch, hence the factor of 1000.
    double milliseconds = take.createdAt.unixSeconds() * 1000.0;
    icu::Locale locale = formattingLocale();
    std::unique_ptr<icu::DateFormat> date(icu::DateFormat::createDateInstance(icu::DateFormat::kLong, locale));
    std::unique_ptr<icu::DateFormat> time(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    return duration + " seconds" + separator + formatted(date.get(), milliseconds) + " " +
           formatted(time.get(), milliseconds);
}

}  // namespace ovenquill::overview
