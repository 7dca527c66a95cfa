#pragma once

// The studio model's support actions: a local support bundle with a
// diagnostic report and, when asked, copies of the recent crash reports, and
// showing those crash reports in the file manager. Nothing leaves the
// computer. Everything runs on the main thread; the bundle is written while
// the interface waits.

#include "OvenquillApp/Model/StudioModelPart.h"

#ifndef Q_MOC_RUN
#include "OvenquillCore/SupportDiagnostics.h"
#endif

#include <QDateTime>
#include <QString>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovenquill {

class SupportActions final : public StudioModelPart {
    Q_OBJECT

public:
    explicit SupportActions(StudioModel& model) : StudioModelPart(model) {}

    // Crash reports are files whose names hold one of these, newest first,
    // at most crashReportLimit.
    static constexpr std::array<std::string_view, 2> crashReportMatchStrings{"Ovenquill", "Brasswick Studio"};
    static constexpr int crashReportLimit = 5;
    static constexpr std::string_view productName = "Brasswick Studio";
    static constexpr std::string_view unavailableIdentifier = "Unavailable";
    static constexpr std::string_view createdStatus = "Created a local support bundle. Nothing was uploaded.";
    static constexpr std::string_view noCrashReportsStatus = "No recent Brasswick Studio crash reports were found.";

    // Gathers the diagnostic report, asks where to save the bundle, writes it
    // and shows it in the file manager. Cancelling the panel changes nothing;
    // a failure shows its message with the status "Action failed.".
    void createSupportBundle(bool includeCrashReports);
    // Shows the newest recent crash report in the file manager, or says that
    // there is none.
    void revealCrashReports();

    // The folder the program's crash reports are written to.
    std::filesystem::path diagnosticReportsURL() const;
    // The version and build texts; "Development" when the build set none.
    std::string supportAppVersion() const;
    std::string supportAppBuild() const;
    // The application's identifier; nothing when it has none.
    std::optional<std::string> bundleIdentifier() const;

    // The recent crash reports, newest first, as a bundle made now would
    // include them. Looked up afresh on each call.
    std::vector<std::filesystem::path> recentCrashReports() const;
    // Distinct packages of the library and of the hidden list that still
    // load, without the archived ones; paths compare in one normalised form.
    int64_t activeProjectCount() const;
    // The report a bundle made now would hold, naming the given crash
    // reports.
    SupportDiagnosticReport diagnosticReport(const std::vector<std::filesystem::path>& crashReports) const;

    // "yyyy-MM-dd-HHmm" of a local time, whatever the user's language.
    static QString supportFilenameDate(const QDateTime& localTime);
    // "Brasswick-Studio-Support-" + supportFilenameDate + ".brasswick-support".
    static std::string suggestedBundleName(const QDateTime& localTime);
};

}  // namespace ovenquill
