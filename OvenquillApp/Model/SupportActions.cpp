/*
 * Collects facts about the program and the open project into a diagnostic report, and writes it to
 * a folder or file the user picks, with the crash reports passed along. createSupportBundle drives
 * the path: it finds the crash reports, builds the report from them, asks for a location, has
 * SupportBundleBuilder write the bundle, then shows it in the file manager. The class keeps no
 * state of its own; each call reads the model's environment, session, library and settings again,
 * so the results follow the model at that moment.
 */
#include "OvenquillApp/Model/SupportActions.h"

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillCore/ProjectArchiveRegistry.h"
#include "OvenquillCore/ProjectPackageStore.h"

#include <set>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> matchStrings() {
    return std::vector<std::string>(SupportActions::crashReportMatchStrings.begin(),
                                    SupportActions::crashReportMatchStrings.end());
}

}  // namespace

fs::path SupportActions::diagnosticReportsURL() const { return model_.environment().crashReportsFolder; }

std::string SupportActions::supportAppVersion() const { return model_.environment().applicationInfo.versionText(); }

std::string SupportActions::supportAppBuild() const { return model_.environment().applicationInfo.buildText(); }

std::optional<std::string> SupportActions::bundleIdentifier() const {
    const auto& identifier = model_.environment().applicationIdentifier;
    // An empty identifier is treated like an absent one, so diagnosticReport writes its
    // "Unavailable" text instead of a blank.
    if (!identifier || identifier->empty()) return std::nullopt;
    return identifier;
}

std::vector<fs::path> SupportActions::recentCrashReports() const {
    return SupportBundleBuilder::discoverCrashReports(diagnosticReportsURL(), matchStrings(), crashReportLimit,
                                                      SupportFileSystem::standard());
}

// Builds a set of normalised paths from the library and the hidden list, then takes out the
// archived ones. With A and B in the library, B and C hidden and A archived, the set grows to A,
// B, C and the result is 2, provided C loads.
int64_t SupportActions::activeProjectCount() const {
    std::set<std::string> paths;
    for (const auto& entry : model_.library().libraryEntries())
        paths.insert(ProjectArchiveRegistry::normalizedPath(entry.url));
    StudioSettings& defaults = model_.settings();
    for (const std::string& hidden :
         defaults.stringList(StudioModel::hiddenProjectPathsKey).value_or(std::vector<std::string>{})) {
        if (hidden.empty()) continue;
        std::string path = ProjectArchiveRegistry::normalizedPath(hidden);
        std::error_code error;
        // symlink_status looks at the link itself, so a link with a missing target passes here and
        // is left to the load below. The error_code overload keeps a failed lookup from throwing.
        if (!fs::exists(fs::symlink_status(path, error))) continue;
        try {
            // Only whether the load throws matters; the loaded project is dropped.
            ProjectPackageStore::load(path);
        } catch (const std::exception&) {
            continue;  // a package that does not load is not counted
        }
        paths.insert(path);
    }
    std::vector<std::string> archived =
        defaults.stringList(StudioModel::archivedProjectPathsKey).value_or(std::vector<std::string>{});
    ProjectArchiveRegistry registry(std::set<std::string>(archived.begin(), archived.end()));
    // Done last, so that an archived path is taken out whether the library or the hidden list
    // brought it in.
    for (const auto& path : registry.archivedPaths) paths.erase(path);
    return static_cast<int64_t>(paths.size());
}

SupportDiagnosticReport SupportActions::diagnosticReport(const std::vector<fs::path>& crashReports) const {
    SupportDiagnosticReport report;
    report.schemaVersion = 1;
    report.productName = std::string(productName);
    report.appVersion = supportAppVersion();
    report.appBuild = supportAppBuild();
    report.bundleIdentifier = bundleIdentifier().value_or(std::string(unavailableIdentifier));
    report.operatingSystem = ApplicationInfo::operatingSystem();
    report.architecture = ApplicationInfo::architecture();
    report.projectOpen = model_.session().projectURL().has_value();
    // The schema version is filled in only with a project open; otherwise the field keeps its
    // initial value.
    if (report.projectOpen) report.projectSchemaVersion = model_.session().project().schemaVersion;
    report.activeProjectCount = activeProjectCount();
    report.archivedProjectCount = static_cast<int64_t>(model_.library().archivedLibraryEntries().size());
    report.recoveryNoticeCount = static_cast<int64_t>(model_.session().recordingRecoveryNotices().size());
    // A summary goes in for each report given, whichever way the flag of createSupportBundle is
    // set; the flag is not known here.
    for (const auto& url : crashReports) report.crashReports.push_back(SupportBundleBuilder::summary(url));
    report.generatedAt = Date::now();
    return report;
}

QString SupportActions::supportFilenameDate(const QDateTime& localTime) {
    // Format strings are read in the C locale: ASCII digits, Gregorian
    // calendar, 24-hour clock.
    return localTime.toString(QStringLiteral("yyyy-MM-dd-HHmm"));
}

std::string SupportActions::suggestedBundleName(const QDateTime& localTime) {
    // The name is exact to the minute, so two bundles started within the same minute are offered
    // the same name.
    return "Brasswick-Studio-Support-" + supportFilenameDate(localTime).toStdString() + ".brasswick-support";
}

void SupportActions::createSupportBundle(bool includeCrashReports) {
    std::vector<fs::path> crashReports = recentCrashReports();
    // Both are gathered before the panel opens, so the bundle describes the moment the action
    // began. The same list feeds the report and the builder, which keeps the summaries and the
    // files handed over in step.
    SupportDiagnosticReport report = diagnosticReport(crashReports);

    SavePanelRequest request;
    request.title = "Create Brasswick Studio Support Bundle";
    request.message = includeCrashReports
                          ? "This local bundle will include recent crash reports. Review it before sharing."
                          : "This local bundle excludes recipe content, media, file paths and crash-report contents.";
    request.prompt = "Create Support Bundle";
    request.canCreateDirectories = true;
    request.suggestedName = suggestedBundleName(QDateTime::currentDateTime());
    request.startFolder = model_.environment().homeFolder;
    request.allowedContentTypes = {supportBundleContentType};
    auto panels = model_.environment().panels;
    // Without a panel service there is no way to ask for a location, so the action ends with
    // nothing written and no status shown.
    if (!panels) return;
    std::optional<fs::path> location = panels->runSavePanel(request);
    if (!location || location->empty()) return;

    try {
        SupportBundleBuilder::create(report, crashReports, includeCrashReports, *location,
                                     SupportFileSystem::standard());
    } catch (const std::exception& error) {
        model_.fail(error);
        // Leaves before the success status and the file manager, which are only for a bundle that
        // was written.
        return;
    }
    model_.showStatus(std::string(createdStatus));
    model_.revealInFileManager(*location);
}

void SupportActions::revealCrashReports() {
    std::vector<fs::path> crashReports = recentCrashReports();
    if (crashReports.empty()) {
        model_.showStatus(std::string(noCrashReportsStatus));
        return;
    }
    // The list is ordered newest first, so front() is the latest report; the empty check above
    // makes the access valid.
    model_.revealInFileManager(crashReports.front());
}

}  // namespace ovenquill
