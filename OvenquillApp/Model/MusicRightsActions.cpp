// Music rights records and the receipts kept with them.

#include "OvenquillApp/Model/MusicRightsActions.h"

#include "OvenquillApp/Model/PackageFileCopy.h"
#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillCore/ProjectPackageStore.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

AudioLicenseRecord MusicRightsActions::defaultReceiptRecord() {
    AudioLicenseRecord record;
    record.basis = AudioLicenseBasis::unknown;
    record.providerName = "Your Files";
    // Attaching a file says nothing about its terms, so the record claims none until the user
    // fills them in.
    record.licenseName = unconfirmedLicenseName;
    record.recordedAt = Date::now();
    return record;
}

std::optional<std::string> MusicRightsActions::presentAudioLicenseReceiptPanel(const Uuid& trackID) {
    ProjectSession& session = model_.session();
    // Checked before the panel opens, so the user is not asked for a file that has nowhere to go.
    // attachAudioLicenseReceipt() checks again because it can also be called directly.
    if (!session.projectURL()) return std::nullopt;
    const auto& tracks = session.project().audioTracks;
    if (std::none_of(tracks.begin(), tracks.end(), [&](const ProjectAudioTrack& t) { return t.id == trackID; })) {
        return std::nullopt;
    }
    OpenPanelRequest request;
    request.title = "Choose a Licence Receipt or Certificate";
    request.prompt = "Keep with Project";
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.allowedContentTypes = {"pdf", imageContentType, plainTextContentType};
    std::optional<fs::path> chosen = model_.environment().panels->runOpenPanel(request);
    if (!chosen) return std::nullopt;
    return attachAudioLicenseReceipt(trackID, *chosen);
}

std::optional<std::string> MusicRightsActions::attachAudioLicenseReceipt(const Uuid& trackID, const fs::path& receipt) {
    ProjectSession& session = model_.session();
    const std::optional<fs::path>& package = session.projectURL();
    if (!package) return std::nullopt;
    const auto& tracks = session.project().audioTracks;
    auto track =
        std::find_if(tracks.begin(), tracks.end(), [&](const ProjectAudioTrack& t) { return t.id == trackID; });
    if (track == tracks.end()) return std::nullopt;

    // "Scan.PDF" gives "pdf". A name without a plain extension also gets "pdf"; the contents are
    // not looked at.
    std::string extension = plainExtension(receipt);
    if (extension.empty()) extension = "pdf";
    // The random part keeps a second receipt for the same track from colliding with the first,
    // whose file is left in place.
    std::string relative =
        std::string(receiptsFolder) + "/" + trackID.toString() + "-" + Uuid::random().toString() + "." + extension;
    try {
        // Comes before the folder is made, so a refused file leaves no new folder behind.
        requireChosenRegularFile(receipt, "receipt");
        fs::create_directories(ProjectPackageStore::resolve(receiptsFolder, *package));
        // Resolved after the folder exists, so a link put in its place is
        // refused rather than followed.
        fs::path destination = ProjectPackageStore::resolve(relative, *package);
        copyIntoPackageWithoutReplacing(receipt, destination);
    } catch (const std::exception& error) {
        // The record is changed after this block, so a failed copy leaves the track as it was and
        // the record never points at a file that was not copied.
        model_.fail(error);
        return std::nullopt;
    }
    // The iterator is const and belongs to the read-only view; the index finds the same track in
    // the project that mutateProject() hands over.
    std::size_t i = static_cast<std::size_t>(track - tracks.begin());
    session.mutateProject([&](ProductionProject& project) {
        // An existing record keeps its other fields; just the receipt path is replaced.
        AudioLicenseRecord record = project.audioTracks[i].licenseRecord.value_or(defaultReceiptRecord());
        record.receiptRelativePath = Text(relative);
        project.audioTracks[i].licenseRecord = std::move(record);
    });
    model_.showStatus("Saved the licence receipt inside the project.");
    session.save(false);
    return relative;
}

void MusicRightsActions::updateAudioLicense(const Uuid& id, const AudioLicenseRecord& record) {
    ProjectSession& session = model_.session();
    const auto& tracks = session.project().audioTracks;
    auto track = std::find_if(tracks.begin(), tracks.end(), [&](const ProjectAudioTrack& t) { return t.id == id; });
    if (track == tracks.end()) return;
    std::size_t i = static_cast<std::size_t>(track - tracks.begin());
    // Copied now, so that the message below does not read through the iterator after the project
    // has changed.
    std::string name = track->displayName.str();
    // The whole record is replaced, receipt path included: a record passed in without one unlinks
    // the receipt from the track.
    session.mutateProject([&](ProductionProject& project) { project.audioTracks[i].licenseRecord = record; });
    model_.showStatus("Saved the licence details for " + name + ".");
    session.save(false);
}

std::optional<fs::path> MusicRightsActions::receiptURL(const AudioLicenseRecord& record) const {
    const std::optional<fs::path>& package = model_.session().projectURL();
    if (!package || !record.receiptRelativePath) return std::nullopt;
    try {
        // The stored path is package-relative and goes through the same resolve step as when the
        // receipt was copied. A refusal looks like a missing receipt to the caller and shows no
        // error.
        return ProjectPackageStore::resolve(record.receiptRelativePath->str(), *package);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace ovenquill
