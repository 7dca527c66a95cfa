/*
 * Holds the rules of the licence form and the dialog that applies them. A track's record becomes
 * an AudioLicenseDraft of plain texts, the widgets write the user's edits straight into that
 * draft, and refresh derives the Save button, the address hints and the receipt line from it.
 * Saving turns the draft back into a record and hands it to the model. The check and the
 * conversion share trimmedLicenceText and licenceWebAddress, so what enables Save is also what
 * gets stored.
 */
#include "OvenquillApp/Views/Audio/AudioLicenseEditor.h"

#include "OvenquillApp/Model/MusicRightsActions.h"
#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Audio/AudioControls.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <array>

namespace ovenquill {

namespace {

// The order here is the order of the picker's rows, and the constructor converts between row and
// basis by position in this array. A new basis needs an entry here as well as a label in
// audioLicenseBasisLabel.
constexpr std::array bases{AudioLicenseBasis::userSupplied,
                           AudioLicenseBasis::creativeCommonsZero,
                           AudioLicenseBasis::creativeCommonsAttribution,
                           AudioLicenseBasis::commercial,
                           AudioLicenseBasis::publicDomain,
                           AudioLicenseBasis::unknown};

// Optional details are stored as absent rather than as empty texts, so a field holding only spaces
// counts as not filled in.
std::optional<Text> nilIfBlank(const QString& text) {
    QString trimmed = trimmedLicenceText(text);
    if (trimmed.isEmpty()) return std::nullopt;
    return Text(trimmed.toStdString());
}

}  // namespace

QString audioLicenseBasisLabel(AudioLicenseBasis basis) {
    switch (basis) {
        case AudioLicenseBasis::userSupplied:
            return QStringLiteral("I supplied this track");
        case AudioLicenseBasis::creativeCommonsZero:
            return QStringLiteral("Creative Commons Zero");
        case AudioLicenseBasis::creativeCommonsAttribution:
            return QStringLiteral("Creative Commons Attribution");
        case AudioLicenseBasis::commercial:
            return QStringLiteral("Commercial licence");
        case AudioLicenseBasis::publicDomain:
            return QStringLiteral("Public domain");
        case AudioLicenseBasis::unknown:
            return QStringLiteral("Not confirmed");
    }
    // Reached only by a value outside the cases above. Leaving out a default case lets compilers
    // warn when a new basis has no label.
    return {};
}

// The comparison trims first, so spaces typed around the placeholder name do not keep it alive.
// The result is empty only for that one name; the caller compares it with the old name to see
// whether anything changed.
QString licenseNameForBasis(const QString& licenseName, AudioLicenseBasis basis) {
    if (basis != AudioLicenseBasis::unknown &&
        trimmedLicenceText(licenseName) == QLatin1String(MusicRightsActions::unconfirmedLicenseName))
        return QString();
    return licenseName;
}

AudioLicenseDraft AudioLicenseDraft::from(const std::optional<AudioLicenseRecord>& record) {
    AudioLicenseDraft draft;
    // Without a record the draft keeps its defaults: basis unknown, provider "Your Files" and no
    // licence name. Save therefore stays disabled until the user enters a licence name.
    if (!record) return draft;
    draft.basis = record->basis;
    draft.providerName = qstr(record->providerName.str());
    draft.sourceItemID = record->sourceItemID ? qstr(record->sourceItemID->str()) : QString();
    draft.sourcePageURL = record->sourcePageURL ? qstr(record->sourcePageURL->text()) : QString();
    draft.licenseName = qstr(record->licenseName.str());
    draft.licenseURL = record->licenseURL ? qstr(record->licenseURL->text()) : QString();
    draft.attributionText = record->attributionText ? qstr(record->attributionText->str()) : QString();
    if (record->receiptRelativePath) draft.receiptRelativePath = record->receiptRelativePath->str();
    return draft;
}

QString trimmedLicenceText(const QString& text) {
    // QString::trimmed takes every Unicode space (no-break spaces included)
    // and every line break.
    return text.trimmed();
}

// An empty text is valid but has no url, which is how a caller tells "left out" from "wrong". An
// ftp address fails on its scheme, and an http address with a user name in front of the host fails
// as well.
LicenceWebAddress licenceWebAddress(const QString& text) {
    QString trimmed = trimmedLicenceText(text);
    if (trimmed.isEmpty()) return {};
    std::optional<Url> url = Url::parse(trimmed.toStdString());
    if (!url) return {std::nullopt, false};
    std::string scheme = url->scheme();
    bool web = scheme == "http" || scheme == "https";
    if (!web || url->host().empty() || url->hasUser() || url->hasPassword()) return {std::nullopt, false};
    return {url, true};
}

// The item ID, the credit and the receipt take no part, so changes to them cannot alter whether
// Save is available.
bool canSaveLicenseDraft(const AudioLicenseDraft& draft) {
    return !trimmedLicenceText(draft.providerName).isEmpty() && !trimmedLicenceText(draft.licenseName).isEmpty() &&
           licenceWebAddress(draft.sourcePageURL).valid && licenceWebAddress(draft.licenseURL).valid;
}

// Expects a draft that passes canSaveLicenseDraft. An invalid address would yield no url here and
// vanish from the record without notice. The time is a parameter, so the conversion itself does
// not read the clock.
AudioLicenseRecord licenseRecordFromDraft(const AudioLicenseDraft& draft, Date recordedAt) {
    AudioLicenseRecord record;
    record.basis = draft.basis;
    record.providerName = Text(trimmedLicenceText(draft.providerName).toStdString());
    record.sourceItemID = nilIfBlank(draft.sourceItemID);
    record.sourcePageURL = licenceWebAddress(draft.sourcePageURL).url;
    record.licenseName = Text(trimmedLicenceText(draft.licenseName).toStdString());
    record.licenseURL = licenceWebAddress(draft.licenseURL).url;
    record.attributionText = nilIfBlank(draft.attributionText);
    if (draft.receiptRelativePath) record.receiptRelativePath = Text(*draft.receiptRelativePath);
    record.recordedAt = recordedAt;
    return record;
}

// The track is copied, so the sheet does not depend on the caller's object staying alive. The
// model is held by reference and must outlive the sheet.
AudioLicenseEditor::AudioLicenseEditor(StudioModel& model, const ProjectAudioTrack& track, QWidget* parent)
    : QDialog(parent), model_(model), track_(track), draft_(AudioLicenseDraft::from(track.licenseRecord)) {
    const AudioSheetFrame frame = makeAudioSheetFrame(*this, "audio.licence", "Music Licence", 590, 16, 2);
    QVBoxLayout* column = frame.column;
    QHBoxLayout* header = frame.header;
    QVBoxLayout* titles = frame.titles;
    auto* name = makePlainLabel(qstr(track.displayName.str()), textStyleFont(TextStyle::body),
                                SystemColors::secondaryText(), this);
    name->setObjectName("audio.licence.trackName");
    titles->addWidget(name);
    header->addLayout(titles, 1);
    auto* cancel = new BrandButton("Cancel", QString(), BrandButton::Kind::bordered, BrasswickBrand::orange(), this);
    cancel->setObjectName("audio.licence.cancel");
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    header->addWidget(cancel);
    save_ = new BrandButton("Save", QString(), BrandButton::Kind::borderedProminent, BrasswickBrand::orange(), this);
    save_->setObjectName("audio.licence.save");
    connect(save_, &QAbstractButton::clicked, this, &AudioLicenseEditor::save);
    header->addWidget(save_);
    column->addLayout(header);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(8);
    basis_ = new QComboBox(this);
    basis_->setObjectName("audio.licence.basis");
    for (AudioLicenseBasis basis : bases) basis_->addItem(audioLicenseBasisLabel(basis));
    // Turns the draft's basis into its row by its distance from the start of the array:
    // userSupplied gives 0 and unknown gives 5.
    basis_->setCurrentIndex(static_cast<int>(std::find(bases.begin(), bases.end(), draft_.basis) - bases.begin()));
    // The activated signal comes only from a choice by the user, so setting the row above does not
    // touch the draft.
    connect(basis_, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= static_cast<int>(bases.size())) return;
        draft_.basis = bases[static_cast<std::size_t>(index)];
        const QString name = licenseNameForBasis(draft_.licenseName, draft_.basis);
        if (name != draft_.licenseName) {
            // setText does not emit textEdited, so the draft and the state of Save have to be
            // updated here by hand. A basis change that keeps the name needs no refresh, because
            // the basis is not part of the check.
            draft_.licenseName = name;
            licenseName_->setText(name);
            refresh();
        }
    });
    form->addRow("Licence basis", basis_);

    // Adds one text row bound to a member of draft_. The pointer in value is kept by the
    // connection, so it must point into the dialog and not at a local variable. With a hint
    // pointer the row also gets a warning label below the field, returned through that pointer for
    // refresh to show or hide.
    auto field = [&](const char* label, const char* objectName, QString* value, QLabel** hint) {
        auto* edit = new QLineEdit(*value, this);
        edit->setObjectName(objectName);
        connect(edit, &QLineEdit::textEdited, this, [this, value](const QString& text) {
            *value = text;
            refresh();
        });
        if (!hint) {
            form->addRow(label, edit);
            return edit;
        }
        auto* holder = new QWidget(this);
        auto* stack = new QVBoxLayout(holder);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(3);
        stack->addWidget(edit);
        *hint = makePlainLabel(invalidAddressHint, textStyleFont(TextStyle::caption), SystemColors::red(), holder);
        (*hint)->setObjectName(QString(objectName) + ".hint");
        (*hint)->setWordWrap(true);
        stack->addWidget(*hint);
        form->addRow(label, holder);
        return edit;
    };
    provider_ = field("Provider or source", "audio.licence.provider", &draft_.providerName, nullptr);
    itemID_ = field("Track or licence ID", "audio.licence.itemID", &draft_.sourceItemID, nullptr);
    sourcePage_ = field("Source webpage", "audio.licence.sourcePage", &draft_.sourcePageURL, &sourcePageHint_);
    licenseName_ = field("Licence name", "audio.licence.licenseName", &draft_.licenseName, nullptr);
    licensePage_ = field("Licence webpage", "audio.licence.licensePage", &draft_.licenseURL, &licensePageHint_);

    credit_ = new QPlainTextEdit(draft_.attributionText, this);
    credit_->setObjectName("audio.licence.credit");
    // Tab moves on to the next control as in the single-line fields, instead of inserting a tab
    // character.
    credit_->setTabChangesFocus(true);
    credit_->setFixedHeight(64);
    connect(credit_, &QPlainTextEdit::textChanged, this, [this] {
        draft_.attributionText = credit_->toPlainText();
        // Grows with the text, up to a few lines.
        int lines = std::clamp(credit_->document()->lineCount(), 2, 6);
        // With a line spacing of 16 pixels, four lines give 4 * 16 + 16 = 80. The clamp keeps the
        // height between 48 and 112 at that spacing.
        credit_->setFixedHeight(lines * credit_->fontMetrics().lineSpacing() + 16);
    });
    form->addRow("Required credit", credit_);

    auto* receiptRow = new QHBoxLayout;
    receipt_ = makePlainLabel(QString(), textStyleFont(TextStyle::body), SystemColors::secondaryText(), this);
    receipt_->setObjectName("audio.licence.receipt");
    receiptRow->addWidget(receipt_, 1);
    auto* attach = new BrandButton(QString::fromUtf8("Attach Receipt\u2026"), QString(), BrandButton::Kind::bordered,
                                   BrasswickBrand::orange(), this);
    attach->setObjectName("audio.licence.attach");
    connect(attach, &QAbstractButton::clicked, this, &AudioLicenseEditor::attachReceipt);
    receiptRow->addWidget(attach);
    form->addRow(QString(), receiptRow);
    column->addLayout(form);

    auto* footnote = makePlainLabel(
        "Brasswick Studio records the information you provide; it does not independently verify usage rights.",
        textStyleFont(TextStyle::caption), SystemColors::secondaryText(), this);
    footnote->setWordWrap(true);
    column->addWidget(footnote);
    // Has to come after the last widget is made, because refresh uses the button, both hints and
    // the receipt label without checking for null.
    refresh();
}

// Recomputes everything from draft_ and keeps no state of its own, so it may be called after any
// change. Code that alters the names, the addresses or the receipt path in the draft must call it.
void AudioLicenseEditor::refresh() {
    save_->setEnabled(canSaveLicenseDraft(draft_));
    sourcePageHint_->setVisible(!licenceWebAddress(draft_.sourcePageURL).valid);
    licensePageHint_->setVisible(!licenceWebAddress(draft_.licenseURL).valid);
    receipt_->setText(draft_.receiptRelativePath ? "Receipt stored with project" : "No receipt stored");
}

void AudioLicenseEditor::attachReceipt() {
    std::optional<std::string> path = model_.musicRights().presentAudioLicenseReceiptPanel(track_.id);
    // No path leaves the draft, and any receipt it already names, as it was. A new path replaces
    // the old one and enters the record that save builds.
    if (path) {
        draft_.receiptRelativePath = *path;
        refresh();
    }
}

void AudioLicenseEditor::save() {
    // This method is public and can be called while the button is disabled, so the condition is
    // tested again here.
    if (!canSaveLicenseDraft(draft_)) return;
    model_.musicRights().updateAudioLicense(track_.id, licenseRecordFromDraft(draft_, Date::now()));
    // Accepting closes the sheet, which then deletes itself; the model has to be updated before
    // that.
    accept();
}

}  // namespace ovenquill
