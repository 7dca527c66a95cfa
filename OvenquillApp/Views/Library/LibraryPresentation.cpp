/*
 * Turns recipes and library entries into what the library shows: search results, card texts,
 * dialog titles and relative times. matchesSearch and filtered both normalize the search text with
 * query and then share matchesQuery, so a single recipe and the whole list are judged alike. The
 * functions keep no state between calls.
 */
#include "OvenquillApp/Views/Library/LibraryPresentation.h"

#include "OvenquillApp/Model/PackageLocation.h"
#include "OvenquillApp/Model/RecipeStatus.h"
#include "OvenquillApp/Platform/QtText.h"

#include <QStringList>

#include "OvenquillCore/Date.h"
#include "OvenquillCore/Text.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>
#include <string>

namespace ovenquill::library {

namespace fs = std::filesystem;

namespace {

// Text made only of spaces becomes empty here, which both callers treat as "no search" and so as a
// match for every recipe.
QString query(const QString& searchText) { return qstr(trimmed(searchText.toStdString())).toLower(); }

// Expects text already lowered by query, because only the recipe's side is lowered here. The whole
// query must occur within one field: "lemon tart" does not find a recipe titled "Tart" with the
// keyword "lemon". The cheap title test comes first, and the first hit ends the search.
bool matchesQuery(const Recipe& recipe, const QString& lowered) {
    auto contains = [&](const std::string& text) { return qstr(text).toLower().contains(lowered); };
    if (contains(recipe.title.str())) return true;
    for (const Text& cuisine : recipe.cuisines) {
        if (contains(cuisine.str())) return true;
    }
    for (const Text& category : recipe.categories) {
        if (contains(category.str())) return true;
    }
    for (const Text& keyword : recipe.keywords) {
        if (contains(keyword.str())) return true;
    }
    for (const Ingredient& ingredient : recipe.ingredients) {
        if (contains(ingredient.structuredDisplayText())) return true;
    }
    for (const InstructionSection& section : recipe.instructionSections) {
        for (const InstructionStep& step : section.steps) {
            if (contains(step.text.str())) return true;
        }
    }
    return false;
}

std::size_t stepCount(const Recipe& recipe) {
    std::size_t count = 0;
    for (const InstructionSection& section : recipe.instructionSections) count += section.steps.size();
    return count;
}

// The formatting locale: the user's, or English when the process runs in
// the bare C locale (which ICU has no phrases for).
icu::Locale formattingLocale() {
    icu::Locale locale = icu::Locale::getDefault();
    if (std::string_view(locale.getVariant()) == "POSIX" || std::string_view(locale.getLanguage()).empty()) {
        return icu::Locale::getEnglish();
    }
    return locale;
}

}  // namespace

bool matchesSearch(const Recipe& recipe, const QString& searchText) {
    QString lowered = query(searchText);
    return lowered.isEmpty() || matchesQuery(recipe, lowered);
}

// The result points into entries and keeps its order, so it is valid only while that vector lives
// and is not changed. Do not pass a temporary.
std::vector<const RecipeLibraryEntry*> filtered(const std::vector<RecipeLibraryEntry>& entries,
                                                const QString& searchText) {
    QString lowered = query(searchText);
    std::vector<const RecipeLibraryEntry*> out;
    out.reserve(entries.size());
    for (const RecipeLibraryEntry& entry : entries) {
        if (lowered.isEmpty() || matchesQuery(entry.project.recipe, lowered)) out.push_back(&entry);
    }
    return out;
}

DashboardStage cardStage(const RecipeLibraryEntry& entry) { return recipeStatus(entry).stage; }

// Uses just the first cuisine and the first category, then the yield. Missing or empty parts are
// skipped before joining, so no stray separator appears: cuisines "Italian" and "Sicilian", no
// category and the yield "4 servings" give "Italian · 4 servings".
QString libraryDetail(const Recipe& recipe) {
    QStringList parts;
    if (!recipe.cuisines.empty() && !recipe.cuisines.front().empty()) parts << qstr(recipe.cuisines.front().str());
    if (!recipe.categories.empty() && !recipe.categories.front().empty()) {
        parts << qstr(recipe.categories.front().str());
    }
    if (recipe.yield && !recipe.yield->empty()) parts << qstr(recipe.yield->str());
    if (parts.isEmpty()) return "Continue developing this recipe.";
    return parts.join(QString::fromUtf8(" \u00B7 "));
}

QString cardDescription(const Recipe& recipe) {
    if (recipe.summary) return qstr(recipe.summary->str());
    return libraryDetail(recipe);
}

// Without a project URL no entry is current. The comparison is left to samePackage instead of
// comparing the paths directly.
bool isCurrentPackage(const std::optional<fs::path>& projectURL, const fs::path& entryURL) {
    return projectURL && samePackage(*projectURL, entryURL);
}

// Steps are summed over all sections: two sections of 3 and 4 steps show as 7.
QString archivedCardLine(const ProductionProject& project) {
    return QString::fromUtf8("Read-only while archived \u00B7 %1 ingredients \u00B7 %2 steps")
        .arg(static_cast<qulonglong>(project.recipe.ingredients.size()))
        .arg(static_cast<qulonglong>(stepCount(project.recipe)));
}

QString archivedSummary(const Recipe& recipe) {
    if (recipe.summary) return qstr(recipe.summary->str());
    return "No recipe summary has been added.";
}

// A path with a trailing slash has an empty file name, and its parent is the package itself. The
// loop drops such endings first, so "/a/b.ovenquill/" gives "/a" and not "/a/b.ovenquill". The
// has_relative_path test stops it at "/", which is its own parent and would otherwise loop
// forever.
QString containingFolderPath(const fs::path& packageURL) {
    fs::path url = packageURL;
    while (url.has_relative_path() && url.filename().empty()) url = url.parent_path();
    return qstr(url.parent_path().string());
}

QString activeProjectsDetail(std::size_t count) {
    return QString("%1 available to edit").arg(static_cast<qulonglong>(count));
}

EmptyState emptyState(const QString& searchText) {
    if (!searchText.isEmpty()) {
        return {"magnifyingglass", "No Matching Recipes",
                "Try searching for another title, ingredient, cuisine or keyword.", false};
    }
    return {"books.vertical", "No Recipes Yet",
            "Create a new recipe or open an existing .ovenquill project to add it to this library.", true};
}

// Positive seconds mean that then lies in the past. A non-finite difference or an ICU failure
// gives an empty string, so callers must cope with having no text.
QString relativeTimeText(const Date& then, const Date& now) {
    double seconds = now.secondsSinceReferenceDate - then.secondsSinceReferenceDate;
    if (!std::isfinite(seconds)) return QString();
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(formattingLocale(), status);
    if (U_FAILURE(status)) return QString();
    icu::UnicodeString out;
    double magnitude = std::fabs(seconds);
    // Less than a minute in either direction reads as "now", so a slightly fast clock does not
    // produce a time in the future.
    if (magnitude < 60) {
        formatter.format(UDAT_DIRECTION_PLAIN, UDAT_ABSOLUTE_NOW, out, status);
    } else {
        struct Step {
            double seconds;
            URelativeDateTimeUnit unit;
        };
        // Ordered from largest to smallest, because the first unit that fits wins. Months count as
        // 30 days and years as 365, so 360 days come out as 12 months. The 60-second entry always
        // fits here, as smaller values were handled above.
        static constexpr Step steps[] = {
            {365.0 * 86400, UDAT_REL_UNIT_YEAR}, {30.0 * 86400, UDAT_REL_UNIT_MONTH}, {7.0 * 86400, UDAT_REL_UNIT_WEEK},
            {86400, UDAT_REL_UNIT_DAY},          {3600, UDAT_REL_UNIT_HOUR},          {60, UDAT_REL_UNIT_MINUTE},
        };
        for (const Step& step : steps) {
            if (magnitude < step.seconds) continue;
            // Rounds down to whole units: 10 days are 864000 s, which is 1.43 weeks and becomes 1
            // week.
            double count = std::floor(magnitude / step.seconds);
            // ICU takes a negative number as the past, hence the flipped sign. formatNumeric keeps
            // the number, so 90000 s ago reads "1 day ago" in English, not "yesterday".
            formatter.formatNumeric(seconds > 0 ? -count : count, step.unit, out, status);
            break;
        }
    }
    // One check serves both branches, since each passes the same status to ICU.
    if (U_FAILURE(status)) return QString();
    std::string utf8;
    out.toUTF8String(utf8);
    return qstr(utf8);
}

QString removeConfirmationTitle(const Recipe& recipe) { return "Remove " + qstr(recipe.title.str()) + "?"; }

QString trashConfirmationTitle(const Recipe& recipe) { return "Move " + qstr(recipe.title.str()) + " to Trash?"; }

}  // namespace ovenquill::library
