#pragma once

// Small controls of the audio views: a slider over a range of seconds or a
// gain, a one-decimal number field in the user's locale, and the rules the
// track card and licence editor compute (bounds, texts, enable states).

// moc cannot parse the C++20 headers below; it needs none of their types.
#ifndef Q_MOC_RUN
#include "OvenquillCore/ProjectAudioTrack.h"
#endif

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSlider>
#include <QString>
#include <QVBoxLayout>

#include <optional>

namespace ovenquill {

// The frame of an audio sheet: a white, window-modal dialog of a fixed width
// that deletes itself when closed; its column (24-pixel margins, `spacing`
// between rows) starts with a header row whose title column holds the
// sheet's title. The caller fills the header and adds it to the column.
struct AudioSheetFrame {
    QVBoxLayout* column = nullptr;
    QHBoxLayout* header = nullptr;
    QVBoxLayout* titles = nullptr;
};
AudioSheetFrame makeAudioSheetFrame(QDialog& sheet, const QString& objectName, const QString& title, int width,
                                    int spacing, int titleSpacing);

// A horizontal slider over a closed range of doubles. Setting the value from
// code emits nothing; every change the user makes emits `edited`.
class AudioSlider : public QSlider {
    Q_OBJECT
public:
    static constexpr int steps = 10000;

    explicit AudioSlider(QWidget* parent = nullptr);
    void setRange(double minimum, double maximum);
    void setValue(double value);
    double value() const;
    double minimumValue() const { return minimum_; }
    double maximumValue() const { return maximum_; }
    // Moves the slider as a user would (tests, keyboard).
    void editTo(double value);

signals:
    void edited(double value);

private:
    int position(double value) const;
    double minimum_ = 0;
    double maximum_ = 1;
    double value_ = 0;
};

// A number field showing one fractional digit in the user's locale. Text
// that is not a number leaves the last valid value in place.
class DecimalField : public QLineEdit {
    Q_OBJECT
public:
    explicit DecimalField(double value, QWidget* parent = nullptr);
    double value() const { return value_; }
    void setValue(double value);

signals:
    void valueEdited(double value);

private:
    void commit();
    double value_ = 0;
};

// The kind of a track as the studio writes it: "Voice Over" or "Music".
QString audioRoleDisplay(ProjectAudioRole role);

// The track card's derived values.
struct TrackCardBounds {
    double sourceLength = 0;     // d
    double trimBound = 0.1;      // U = max(d, 0.1)
    double fadeBound = 0.1;      // F = min(U, 8)
    double timelineBound = 0.1;  // T = max(timelineDuration, 0.1)
    double trimInShown = 0;
    double trimOutShown = 0;
};
TrackCardBounds trackCardBounds(const ProjectAudioTrack& track, double timelineDuration);

// "<kind> · %.1f sec".
QString trackKindLine(const ProjectAudioTrack& track);
// "%.1f–%.1f" of a cut.
QString audioCutLabel(const ClipCut& cut);
// "Cut Selection" is available while end − start ≥ 0.05.
bool canCutSelection(double start, double end);
// The preview starts again from the beginning at or past d − 0.05.
bool previewRestartsFromStart(double currentSeconds, double sourceLength);

// How the card's rights line reads.
enum class LicenceLineStyle {
    confirmed,    // green shield with the licence name
    unconfirmed,  // system orange triangle with the licence name (basis not confirmed)
    missing,      // system orange triangle with "Licence details needed"
};
struct LicenceLine {
    LicenceLineStyle style = LicenceLineStyle::missing;
    QString text;
    QString symbol;
};
LicenceLine licenceLine(const ProjectAudioTrack& track);

}  // namespace ovenquill
