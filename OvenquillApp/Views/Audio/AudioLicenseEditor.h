#pragma once

// "Music Licence": the sheet in which the user records the rights details of
// one audio track. It checks only that the provider and the licence name are
// filled in and that a web address, when typed, is a full http or https
// address; the footnote tells the user that nothing else is verified. A
// receipt attached here is stored in the project at once.

#include "OvenquillApp/Model/StudioModel.h"
#ifndef Q_MOC_RUN
#include "OvenquillCore/ProjectAudioTrack.h"
#endif

#include <QDialog>
#include <QString>

#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace ovenquill {

class BrandButton;

// The editing state of the sheet.
struct AudioLicenseDraft {
    AudioLicenseBasis basis = AudioLicenseBasis::unknown;
    QString providerName = QStringLiteral("Your Files");
    QString sourceItemID;
    QString sourcePageURL;
    QString licenseName;
    QString licenseURL;
    QString attributionText;
    std::optional<std::string> receiptRelativePath;

    // From a track's record, or the defaults without one.
    static AudioLicenseDraft from(const std::optional<AudioLicenseRecord>& record);
};

// The picker's label of a basis ("I supplied this track" … "Not confirmed").
QString audioLicenseBasisLabel(AudioLicenseBasis basis);

// The text without white space (any Unicode space) and line breaks at
// either end: the one trim both the check and the save use.
QString trimmedLicenceText(const QString& text);

// A typed web address: nothing for an empty text, the address for a full
// http or https address with a host and no user name or password, and
// `valid` false for anything else.
struct LicenceWebAddress {
    std::optional<Url> url;
    bool valid = true;
};
LicenceWebAddress licenceWebAddress(const QString& text);

// The licence name once the basis is changed: the name a record gets before
// the user states one gives way to an empty field on any basis but "Not
// confirmed"; any other name is kept.
QString licenseNameForBasis(const QString& licenseName, AudioLicenseBasis basis);

// Whether "Save" is available: both names non-empty after the trim and
// every typed web address valid.
bool canSaveLicenseDraft(const AudioLicenseDraft& draft);

// The record "Save" writes.
AudioLicenseRecord licenseRecordFromDraft(const AudioLicenseDraft& draft, Date recordedAt);

class AudioLicenseEditor : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* invalidAddressHint =
        "Enter a full web address that starts with https:// or http://, or leave it empty.";

    AudioLicenseEditor(StudioModel& model, const ProjectAudioTrack& track, QWidget* parent = nullptr);

    const AudioLicenseDraft& draft() const { return draft_; }
    BrandButton* saveButton() const { return save_; }
    void attachReceipt();
    void save();

private:
    void refresh();

    StudioModel& model_;
    ProjectAudioTrack track_;
    AudioLicenseDraft draft_;
    QComboBox* basis_ = nullptr;
    QLineEdit* provider_ = nullptr;
    QLineEdit* itemID_ = nullptr;
    QLineEdit* sourcePage_ = nullptr;
    QLineEdit* licenseName_ = nullptr;
    QLineEdit* licensePage_ = nullptr;
    QPlainTextEdit* credit_ = nullptr;
    QLabel* receipt_ = nullptr;
    QLabel* sourcePageHint_ = nullptr;
    QLabel* licensePageHint_ = nullptr;
    BrandButton* save_ = nullptr;
};

}  // namespace ovenquill
