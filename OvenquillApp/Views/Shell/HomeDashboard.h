#pragma once

// The home workspace: a greeting, the library's projects counted by production
// stage, up to three projects to continue with (narrowed by the top bar's
// search text), a link to the full library and four quick actions.

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Views/Shared/DashboardStageBadge.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <array>
#include <filesystem>
#include <optional>
#include <vector>

class QLabel;
class QTimer;
class QVBoxLayout;

namespace ovenquill {

// "Good morning 👋" for hours 5 to 11, "Good afternoon 👋" for 12 to 17 and
// "Good evening 👋" otherwise.
QString dashboardGreeting(int hour);
QString dashboardGreeting(const QDateTime& time);

// The entries whose title, ingredient lines, cuisines, keywords or method
// steps contain the trimmed, lower-cased search text; all of them when it is
// empty. The library's order is kept.
std::vector<const RecipeLibraryEntry*> filterLibraryEntries(const std::vector<RecipeLibraryEntry>& entries,
                                                            const QString& searchText);

// Where the last publishing pack export went and which package it was made
// from. The export counts for the open project only when it was made from
// that same package.
struct LastExport {
    std::optional<std::filesystem::path> packURL;
    std::optional<std::filesystem::path> projectURL;
};

// The stage of a library entry on the dashboard: published (its own marker,
// or the open project when the last export was made from it), then editing,
// filming, ready to film and draft.
DashboardStage dashboardStage(const RecipeLibraryEntry& entry,
                              const std::optional<std::filesystem::path>& openProjectURL, const LastExport& lastExport);

// One metric tile: title, symbol, colour and the stage it counts (none: all).
struct DashboardMetric {
    QString title;
    QString icon;
    QColor colour;
    std::optional<DashboardStage> stage;
};
const std::vector<DashboardMetric>& dashboardMetrics();

// The counts of the six tiles, in the order of dashboardMetrics().
std::array<int, 6> dashboardCounts(const std::vector<RecipeLibraryEntry>& entries,
                                   const std::optional<std::filesystem::path>& openProjectURL,
                                   const LastExport& lastExport);

class DashboardWorkspace : public QWidget {
    Q_OBJECT
public:
    // Reloads the library, since the dashboard is shown.
    DashboardWorkspace(StudioModel& model, const QString& searchText, const LastExport& lastExport,
                       QWidget* parent = nullptr);

    void setSearchText(const QString& text);
    void setLastExport(const LastExport& lastExport);
    // The clock the greeting reads (tests).
    void setClock(std::function<QDateTime()> clock);

    QString greetingText() const;

private:
    void rebuild();
    void rebuildContinueWorking();
    void updateGreeting();

    StudioModel& model_;
    QString searchText_;
    LastExport lastExport_;
    std::function<QDateTime()> clock_;

    QLabel* greeting_ = nullptr;
    std::array<QLabel*, 6> countLabels_{};
    QVBoxLayout* continueLayout_ = nullptr;
    QWidget* continueContent_ = nullptr;
    QWidget* libraryRow_ = nullptr;
    QLabel* libraryCount_ = nullptr;
    QTimer* greetingTimer_ = nullptr;
};

}  // namespace ovenquill
