/*
 * Builds the common frame of the audio sheets, implements the slider and the one-decimal field,
 * and computes the limits and texts a track card shows. Both controls keep their number in value_
 * and use the Qt widget as its display. Code sets that number without a signal of the control's
 * own, while a user's change arrives through a Qt signal, becomes a number again and leaves as
 * edited or valueEdited. The free functions hold no state, and the bounds and labels pass their
 * times through finiteOr so that a NaN or infinite length does not spread.
 */
#include "OvenquillApp/Views/Audio/AudioControls.h"

#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SheetFrame.h"

#include <QLocale>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace ovenquill {

AudioSheetFrame makeAudioSheetFrame(QDialog& sheet, const QString& objectName, const QString& title, int width,
                                    int spacing, int titleSpacing) {
    sheet.setObjectName(objectName);
    sheet.setWindowTitle(title);
    keepSheetOnScreen(&sheet);
    sheet.setWindowModality(Qt::WindowModal);
    // Closing deletes the dialog, so a sheet that uses this frame has to be created with new.
    sheet.setAttribute(Qt::WA_DeleteOnClose);
    sheet.setFixedWidth(width);
    fillBackground(&sheet, Qt::white);

    AudioSheetFrame frame;
    frame.column = new QVBoxLayout(&sheet);
    frame.column->setContentsMargins(24, 24, 24, 24);
    frame.column->setSpacing(spacing);
    frame.header = new QHBoxLayout;
    frame.titles = new QVBoxLayout;
    frame.titles->setSpacing(titleSpacing);
    frame.titles->addWidget(
        makePlainLabel(title, textStyleFont(TextStyle::title2, QFont::Bold), SystemColors::primaryText(), &sheet));
    return frame;
}

namespace {
double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }
}  // namespace

AudioSlider::AudioSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    QSlider::setRange(0, steps);
    // Runs for changes that setValue does not block. The value comes from the step: over 0 to 8,
    // step 2500 of 10000 gives 2.0.
    connect(this, &QSlider::valueChanged, this, [this](int position) {
        value_ = minimum_ + (maximum_ - minimum_) * position / steps;
        emit edited(value_);
    });
}

int AudioSlider::position(double value) const {
    double span = maximum_ - minimum_;
    // Guards the division below, because setRange allows a range whose two ends are equal.
    if (!(span > 0)) return 0;
    double f = std::clamp((finiteOr(value, minimum_) - minimum_) / span, 0.0, 1.0);
    return static_cast<int>(std::lround(f * steps));
}

void AudioSlider::setRange(double minimum, double maximum) {
    minimum_ = finiteOr(minimum, 0);
    maximum_ = std::max(minimum_, finiteOr(maximum, minimum_));
    setValue(value_);
}

void AudioSlider::setValue(double value) {
    value_ = std::clamp(finiteOr(value, minimum_), minimum_, maximum_);
    // Without the blocker valueChanged would run the constructor's lambda, which would replace
    // value_ by the rounded step value and emit edited.
    QSignalBlocker quiet(this);
    QSlider::setValue(position(value_));
}

double AudioSlider::value() const { return value_; }

// When the step changes, value_ becomes that step's value, not the exact number passed in. When it
// stays the same, Qt emits nothing, so this branch stores the clamped value and emits edited
// itself.
void AudioSlider::editTo(double value) {
    int target = position(value);
    if (target == QSlider::value()) {
        value_ = std::clamp(finiteOr(value, minimum_), minimum_, maximum_);
        emit edited(value_);
        return;
    }
    QSlider::setValue(target);
}

DecimalField::DecimalField(double value, QWidget* parent) : QLineEdit(parent) {
    setValue(value);
    connect(this, &QLineEdit::editingFinished, this, &DecimalField::commit);
}

void DecimalField::setValue(double value) {
    value_ = finiteOr(value, 0);
    QString text = QLocale().toString(value_, 'f', 1);
    // Setting equal text again would still move the cursor to the end and drop the selection.
    if (text != QLineEdit::text()) setText(text);
}

void DecimalField::commit() {
    bool ok = false;
    double parsed = QLocale().toDouble(text().trimmed(), &ok);
    if (!ok || !std::isfinite(parsed)) {
        setValue(value_);
        return;
    }
    // The field holds one fractional digit.
    parsed = std::round(parsed * 10) / 10;
    // Writes the number back in the locale's form, so typing 2.26 leaves 2.3 in both value_ and
    // the text.
    setValue(parsed);
    emit valueEdited(value_);
}

QString audioRoleDisplay(ProjectAudioRole role) {
    return role == ProjectAudioRole::voiceOver ? QStringLiteral("Voice Over") : QStringLiteral("Music");
}

// The lower limit of 0.1 keeps ranges from 0 to these bounds non-empty. A 12-second track gives
// trimBound 12 and fadeBound 8; a track of length 0 gives 0.1 for both while sourceLength stays 0.
TrackCardBounds trackCardBounds(const ProjectAudioTrack& track, double timelineDuration) {
    TrackCardBounds b;
    b.sourceLength = finiteOr(track.duration.seconds(), 0);
    b.trimBound = std::max(b.sourceLength, 0.1);
    b.fadeBound = std::min(b.trimBound, 8.0);
    b.timelineBound = std::max(finiteOr(timelineDuration, 0), 0.1);
    b.trimInShown = track.trimIn ? finiteOr(track.trimIn->seconds(), 0) : 0;
    b.trimOutShown = track.trimOut ? finiteOr(track.trimOut->seconds(), b.sourceLength) : b.sourceLength;
    return b;
}

QString trackKindLine(const ProjectAudioTrack& track) {
    return audioRoleDisplay(track.role) + QString::fromUtf8(" \u00b7 ") +
           QString::asprintf("%.1f", finiteOr(track.duration.seconds(), 0)) + QStringLiteral(" sec");
}

QString audioCutLabel(const ClipCut& cut) {
    return QString::asprintf("%.1f", finiteOr(cut.start.seconds(), 0)) + QString::fromUtf8("\u2013") +
           QString::asprintf("%.1f", finiteOr(cut.end.seconds(), 0));
}

// The small tolerance absorbs binary rounding: 0.15 - 0.10 comes out just under 0.05 and must
// still count.
bool canCutSelection(double start, double end) { return end - start >= 0.05 - 1e-9; }

bool previewRestartsFromStart(double currentSeconds, double sourceLength) {
    return finiteOr(currentSeconds, 0) >= sourceLength - 0.05;
}

LicenceLine licenceLine(const ProjectAudioTrack& track) {
    if (!track.licenseRecord) {
        return {LicenceLineStyle::missing, QStringLiteral("Licence details needed"),
                QStringLiteral("exclamationmark.triangle.fill")};
    }
    QString name = QString::fromStdString(track.licenseRecord->licenseName.str());
    // A record whose basis is "Not confirmed" is not a confirmed right.
    if (track.licenseRecord->basis == AudioLicenseBasis::unknown) {
        return {LicenceLineStyle::unconfirmed, name, QStringLiteral("exclamationmark.triangle.fill")};
    }
    return {LicenceLineStyle::confirmed, name, QStringLiteral("checkmark.shield.fill")};
}

}  // namespace ovenquill
