#pragma once

// The user's record of the rights to each soundtrack track: who supplied it,
// under which licence, where it came from, the attribution to show, and a
// receipt or certificate file kept inside the package. What the user declares
// is kept as given; nothing about it is verified.

#include "OvenquillApp/Model/StudioModelPart.h"

#ifndef Q_MOC_RUN
#include "OvenquillCore/Project.h"
#endif

#include <filesystem>
#include <optional>
#include <string>

namespace ovenquill {

class MusicRightsActions final : public StudioModelPart {
    Q_OBJECT

public:
    explicit MusicRightsActions(StudioModel& model) : StudioModelPart(model) {}

    // The package folder of the receipts.
    static constexpr const char* receiptsFolder = "media/audio/licenses";
    // The licence name of a record made before the user stated one.
    static constexpr const char* unconfirmedLicenseName = "Licence details not confirmed";

    // The record a track gets when a receipt is attached before any record
    // was made: basis unknown, provider "Your Files", licence "Licence
    // details not confirmed", made now.
    static AudioLicenseRecord defaultReceiptRecord();

    // Asks for a receipt (PDF, image or text), copies it into the package
    // under a new name, points the track's record at it and saves. Returns
    // the receipt's package-relative path; nothing without a package, for an
    // unknown track, a cancelled panel or a failure (which shows).
    std::optional<std::string> presentAudioLicenseReceiptPanel(const Uuid& trackID);

    // Copies a chosen receipt file for the track: the work of the panel
    // operation after the user chose `receipt`. A receipt that is a folder,
    // a symbolic link or not a regular file is refused with a clear error.
    std::optional<std::string> attachAudioLicenseReceipt(const Uuid& trackID, const std::filesystem::path& receipt);

    // Replaces the track's record with the one given, exactly as given, and
    // saves.
    void updateAudioLicense(const Uuid& id, const AudioLicenseRecord& record);

    // The receipt file of a record inside the open package; nothing without
    // a package, without a receipt, or for a path the package store refuses.
    std::optional<std::filesystem::path> receiptURL(const AudioLicenseRecord& record) const;
};

}  // namespace ovenquill
