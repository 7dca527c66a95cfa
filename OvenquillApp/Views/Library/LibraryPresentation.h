#pragma once

// The rules the recipe library page and its cards compute from the model's
// entries: the search filter, the production stage, the description line,
// the texts of the empty state and the relative time of the last change.
// Pure functions; the widgets only lay out what they return.

#include "OvenquillApp/Model/RecipeLibraryEntry.h"
#include "OvenquillApp/Views/Shared/DashboardStageBadge.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace ovenquill {

struct Date;

namespace library {

// The entries whose recipe matches the search text, in their order. The
// query is the text trimmed and lower-cased; an empty query keeps every
// entry. An entry matches when the query is a substring of its lower-cased
// title, a cuisine, a category, a keyword, an ingredient's display line or a
// method step's text.
std::vector<const RecipeLibraryEntry*> filtered(const std::vector<RecipeLibraryEntry>& entries,
                                                const QString& searchText);
bool matchesSearch(const Recipe& recipe, const QString& searchText);

// The stage of a library card: published, editing (any edit decision),
// filming (any take), ready to film (a matching approval), draft.
DashboardStage cardStage(const RecipeLibraryEntry& entry);

// The first cuisine, the first category and the yield, absent and empty ones
// left out, joined by " · "; "Continue developing this recipe." when none is
// left.
QString libraryDetail(const Recipe& recipe);

// The card's description line: the summary whenever the recipe has one (even
// an empty one), otherwise libraryDetail.
QString cardDescription(const Recipe& recipe);

// Whether the card's package is the open project's (standardised paths).
bool isCurrentPackage(const std::optional<std::filesystem::path>& projectURL, const std::filesystem::path& entryURL);

// "Read-only while archived · <i> ingredients · <s> steps".
QString archivedCardLine(const ProductionProject& project);

// The archived preview's summary: the summary, or "No recipe summary has been
// added." when the recipe has none.
QString archivedSummary(const Recipe& recipe);

// The folder that holds the package.
QString containingFolderPath(const std::filesystem::path& packageURL);

// "<n> available to edit".
QString activeProjectsDetail(std::size_t count);

// What the page shows when no entry is left after filtering. The choice looks
// at the search text as typed, not trimmed.
struct EmptyState {
    QString symbol;
    QString title;
    QString description;
    bool showsActions = false;
    friend bool operator==(const EmptyState&, const EmptyState&) = default;
};
EmptyState emptyState(const QString& searchText);

// The time between `then` and `now` in the user's language, in its largest
// whole unit: "now", "5 minutes ago", "yesterday"-style phrases are ICU's.
QString relativeTimeText(const Date& then, const Date& now);

// Texts of the remove and trash confirmations.
QString removeConfirmationTitle(const Recipe& recipe);
QString trashConfirmationTitle(const Recipe& recipe);
inline constexpr const char* removeConfirmationMessage =
    "Remove from Library keeps the project and all its media on this computer. Moving it to Trash includes the "
    "recipe, photos, recordings and edits; it can still be restored until the computer Trash is emptied.";
inline constexpr const char* trashConfirmationMessage =
    "This moves the recipe, photos, recordings and edits to the computer Trash. Restore the project instead if "
    "you only want to work on it again.";

}  // namespace library
}  // namespace ovenquill
