/*
 * Shows one soundtrack track as an editable card and plays its file as a preview. The constructor
 * builds the controls and connects them to soundtrack calls that name the track by id; an edit
 * does not change the card's own copy of the track. New values come back through setTrack, and
 * refresh() then writes them into the controls. The preview runs apart from this: togglePlayback
 * creates the player when there is none, and the play button's icon follows the isPlaying_ flag.
 */
#include "OvenquillApp/Views/Audio/ProjectAudioTrackCard.h"

#include "OvenquillApp/Playback/FilePlayback.h"
#include "OvenquillApp/Views/Audio/AudioControls.h"
#include "OvenquillApp/Views/Audio/AudioLicenseEditor.h"
#include "OvenquillApp/Views/Audio/AudioTime.h"
#include "OvenquillApp/Views/Audio/AudioTrackWaveform.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace ovenquill {

namespace {

// The symbol name is also stored as a property, because a finished icon no longer tells what it
// was drawn from; setPlaying must update both together.
QToolButton* iconButton(const QString& symbol, const QColor& colour, const QString& objectName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIcon(SymbolIcons::icon(symbol, colour, 16));
    button->setIconSize(QSize(16, 16));
    button->setProperty("symbol", symbol);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel* caption2(const QString& text, QWidget* parent, const QColor& colour = SystemColors::secondaryText()) {
    return makePlainLabel(text, textStyleFont(TextStyle::caption2), colour, parent);
}

}  // namespace

// The rows must be built before refresh() runs at the end, since it writes to nearly every control
// without checking that it exists. The labels that depend on the track start empty, as refresh()
// gives them their text.
ProjectAudioTrackCard::ProjectAudioTrackCard(StudioModel& model, const ProjectAudioTrack& track,
                                             double timelineDuration, QWidget* parent)
    : QWidget(parent), model_(model), track_(track), timelineDuration_(timelineDuration) {
    setObjectName("audio.track." + QString::fromStdString(track.id.toString()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(10);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(7);
    kindIcon_ = new SymbolView("music.note", BrasswickBrand::purple(), 18, this);
    kindIcon_->setFixedSize(22, 22);
    header->addWidget(kindIcon_);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    name_ = makePlainLabel(QString(), textStyleFont(TextStyle::caption, QFont::DemiBold), SystemColors::primaryText(),
                           this);
    name_->setObjectName("audio.track.name");
    titles->addWidget(name_);
    kind_ = caption2(QString(), this);
    kind_->setObjectName("audio.track.kind");
    titles->addWidget(kind_);
    header->addLayout(titles);
    header->addStretch(1);
    play_ = iconButton("play.fill", SystemColors::primaryText(), "audio.track.play", this);
    connect(play_, &QToolButton::clicked, this, &ProjectAudioTrackCard::togglePlayback);
    header->addWidget(play_);
    auto* licence = iconButton("doc.text.magnifyingglass", SystemColors::primaryText(), "audio.track.licence", this);
    licence->setToolTip("Licence details");
    connect(licence, &QToolButton::clicked, this, &ProjectAudioTrackCard::openLicenseEditor);
    header->addWidget(licence);
    auto* trash = iconButton("trash", SystemColors::red(), "audio.track.remove", this);
    connect(trash, &QToolButton::clicked, this, [this] { model_.soundtrack().removeAudioTrack(track_.id); });
    header->addWidget(trash);
    column->addLayout(header);

    // Waveform.
    waveform_ = new AudioTrackWaveform(model_.media(), this);
    waveform_->setObjectName("audio.track.waveform");
    column->addWidget(waveform_);

    column->addLayout(buildPlacementRow());

    // Trims and fades.
    auto* trims = new QHBoxLayout;
    trims->setSpacing(12);
    // Each editorSlider call fills in the two pointers passed to it, so it has to come before the
    // connect calls that use them.
    trims->addWidget(editorSlider("Trim in", "audio.track.trimIn", &trimIn_, &trimInValue_), 1);
    trims->addWidget(editorSlider("Trim out", "audio.track.trimOut", &trimOut_, &trimOutValue_), 1);
    trims->addWidget(editorSlider("Fade in", "audio.track.fadeIn", &fadeIn_, &fadeInValue_), 1);
    trims->addWidget(editorSlider("Fade out", "audio.track.fadeOut", &fadeOut_, &fadeOutValue_), 1);
    // Only the edge that was moved is passed; the other is nullopt. The fades below use the same
    // form, one soundtrack call for each pair of sliders.
    connect(trimIn_, &AudioSlider::edited, this,
            [this](double v) { model_.soundtrack().setAudioTrim(track_.id, v, std::nullopt); });
    connect(trimOut_, &AudioSlider::edited, this,
            [this](double v) { model_.soundtrack().setAudioTrim(track_.id, std::nullopt, v); });
    connect(fadeIn_, &AudioSlider::edited, this,
            [this](double v) { model_.soundtrack().setAudioFade(track_.id, v, std::nullopt); });
    connect(fadeOut_, &AudioSlider::edited, this,
            [this](double v) { model_.soundtrack().setAudioFade(track_.id, std::nullopt, v); });
    column->addLayout(trims);

    column->addLayout(buildCutRow());

    // Rights line.
    auto* licenceRow = new QHBoxLayout;
    licenceRow->setSpacing(5);
    licenceIcon_ = new SymbolView("exclamationmark.triangle.fill", SystemColors::orange(), 12, this);
    licenceIcon_->setObjectName("audio.track.licenceIcon");
    licenceIcon_->setFixedSize(14, 14);
    licenceRow->addWidget(licenceIcon_);
    licenceText_ =
        makePlainLabel(QString(), textStyleFont(TextStyle::caption2, QFont::Medium), SystemColors::orange(), this);
    licenceText_->setObjectName("audio.track.licenceText");
    licenceRow->addWidget(licenceText_);
    licenceRow->addStretch(1);
    column->addLayout(licenceRow);

    refresh();
}

ProjectAudioTrackCard::~ProjectAudioTrackCard() = default;

// Where the track starts on the timeline, its level, mute and loop.
QHBoxLayout* ProjectAudioTrackCard::buildPlacementRow() {
    auto* placement = new QHBoxLayout;
    placement->setSpacing(12);
    auto* startBlock = new QVBoxLayout;
    startBlock->setSpacing(2);
    startBlock->addWidget(caption2("Timeline start", this));
    auto* startRow = new QHBoxLayout;
    start_ = new AudioSlider(this);
    start_->setObjectName("audio.track.start");
    start_->setMinimumWidth(160);
    connect(start_, &AudioSlider::edited, this,
            [this](double v) { model_.soundtrack().setAudioStartTime(track_.id, v); });
    startRow->addWidget(start_, 1);
    startText_ = caption2(QString(), this, SystemColors::primaryText());
    startText_->setObjectName("audio.track.startText");
    startText_->setFixedWidth(38);
    startRow->addWidget(startText_);
    startBlock->addLayout(startRow);
    placement->addLayout(startBlock, 1);
    speaker_ = new SymbolView("speaker.wave.2.fill", SystemColors::secondaryText(), 14, this);
    speaker_->setObjectName("audio.track.speaker");
    speaker_->setFixedSize(18, 18);
    placement->addWidget(speaker_);
    volume_ = new AudioSlider(this);
    volume_->setObjectName("audio.track.volume");
    volume_->setFixedWidth(115);
    // This range does not depend on the track, so it is set once here; the other sliders get
    // theirs in refresh().
    volume_->setRange(0, 1);
    connect(volume_, &AudioSlider::edited, this,
            [this](double v) { model_.soundtrack().setAudioVolume(track_.id, v); });
    placement->addWidget(volume_);
    mute_ = new QCheckBox("Mute", this);
    mute_->setObjectName("audio.track.mute");
    mute_->setFont(textStyleFont(TextStyle::caption2));
    // clicked reports the user's presses but not setChecked, so writing the track's state into the
    // box does not come back as an edit.
    connect(mute_, &QCheckBox::clicked, this, [this](bool on) { model_.soundtrack().setAudioMuted(track_.id, on); });
    placement->addWidget(mute_);
    loop_ = new QCheckBox("Loop", this);
    loop_->setObjectName("audio.track.loop");
    loop_->setFont(textStyleFont(TextStyle::caption2));
    connect(loop_, &QCheckBox::clicked, this, [this](bool on) { model_.soundtrack().setAudioLooping(track_.id, on); });
    placement->addWidget(loop_);
    return placement;
}

// A section to remove, by start and end, and the sections removed so far.
QHBoxLayout* ProjectAudioTrackCard::buildCutRow() {
    auto* cuts = new QHBoxLayout;
    cuts->setSpacing(8);
    cuts->addWidget(makePlainLabel("Remove section", textStyleFont(TextStyle::caption, QFont::DemiBold),
                                   SystemColors::primaryText(), this));
    // The fields start at 0 and 1, and nothing else here writes to them, so the user's entries
    // survive a change of the track.
    cutStart_ = new DecimalField(0, this);
    cutStart_->setObjectName("audio.track.cutStart");
    cutStart_->setPlaceholderText("Start");
    cutStart_->setAccessibleName("Start");
    cutStart_->setFixedWidth(65);
    cuts->addWidget(cutStart_);
    cuts->addWidget(makePlainLabel("to", textStyleFont(TextStyle::caption), SystemColors::secondaryText(), this));
    cutEnd_ = new DecimalField(1, this);
    cutEnd_->setObjectName("audio.track.cutEnd");
    cutEnd_->setPlaceholderText("End");
    cutEnd_->setAccessibleName("End");
    cutEnd_->setFixedWidth(65);
    cuts->addWidget(cutEnd_);
    cutSelection_ =
        new BrandButton("Cut Selection", "scissors", BrandButton::Kind::bordered, BrasswickBrand::orange(), this);
    cutSelection_->setObjectName("audio.track.cutSelection");
    connect(cutSelection_, &QAbstractButton::clicked, this, [this] {
        // Checked again at the press, so that the call is made only for values that pass now,
        // whatever state the button was last given.
        if (canCutSelection(cutStart_->value(), cutEnd_->value()))
            model_.soundtrack().addAudioCut(track_.id, cutStart_->value(), cutEnd_->value());
    });
    auto cutEnable = [this] { cutSelection_->setEnabled(canCutSelection(cutStart_->value(), cutEnd_->value())); };
    connect(cutStart_, &DecimalField::valueEdited, this, cutEnable);
    connect(cutEnd_, &DecimalField::valueEdited, this, cutEnable);
    cuts->addWidget(cutSelection_);
    // A layout of its own, so that rebuildCutButtons can empty it without touching the fields and
    // the button before it.
    cutButtons_ = new QHBoxLayout;
    cutButtons_->setSpacing(6);
    cuts->addLayout(cutButtons_);
    cuts->addStretch(1);
    return cuts;
}

QWidget* ProjectAudioTrackCard::editorSlider(const QString& title, const char* name, AudioSlider** slider,
                                             QLabel** value) {
    auto* holder = new QWidget(this);
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->addWidget(caption2(title, holder));
    row->addStretch(1);
    *value = caption2(QString(), holder, SystemColors::primaryText());
    (*value)->setObjectName(QString(name) + ".value");
    row->addWidget(*value);
    stack->addLayout(row);
    *slider = new AudioSlider(holder);
    (*slider)->setObjectName(name);
    stack->addWidget(*slider);
    return holder;
}

// Does nothing when neither the track nor the timeline length changed, which spares the controls a
// rewrite, for example when only another track was edited.
void ProjectAudioTrackCard::setTrack(const ProjectAudioTrack& track, double timelineDuration) {
    if (track == track_ && timelineDuration == timelineDuration_) return;
    track_ = track;
    timelineDuration_ = timelineDuration;
    refresh();
}

// Writes the whole track into the controls, in that direction only. It leaves the player and the
// two cut fields alone, so a running preview and a half-typed section are not disturbed.
void ProjectAudioTrackCard::refresh() {
    const TrackCardBounds b = trackCardBounds(track_, timelineDuration_);
    const bool music = track_.role == ProjectAudioRole::music;
    kindIcon_->setSymbol(music ? "music.note" : "waveform.badge.mic");
    kindIcon_->setColour(music ? BrasswickBrand::purple() : BrasswickBrand::orange());
    name_->setText(QString::fromStdString(track_.displayName.str()));
    kind_->setText(trackKindLine(track_));

    // The file is looked up afresh on each refresh and may be missing, in which case the strip is
    // given no file.
    waveform_->setTrack(model_.soundtrack().audioURL(track_), track_, timelineDuration_);

    // A slider cannot show NaN or infinity, so such a value is shown as 0; track_ itself keeps it.
    auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
    start_->setRange(0, b.timelineBound);
    start_->setValue(finite(track_.startTime.seconds()));
    startText_->setText(audioClock(track_.startTime.seconds()));
    speaker_->setSymbol(track_.isMuted ? "speaker.slash.fill" : "speaker.wave.2.fill");
    volume_->setValue(finite(track_.volume));
    {
        QSignalBlocker a(mute_), c(loop_);
        mute_->setChecked(track_.isMuted);
        loop_->setChecked(track_.loopToFit);
    }
    // Text and slider get the same number, the text with one decimal: 3.14 reads 3.1s. The trims
    // use the shown values worked out in trackCardBounds, the fades the track's own with
    // non-finite ones as 0.
    auto slider = [](AudioSlider* s, QLabel* label, double bound, double value) {
        s->setRange(0, bound);
        s->setValue(value);
        label->setText(QString::asprintf("%.1fs", value));
    };
    slider(trimIn_, trimInValue_, b.trimBound, b.trimInShown);
    slider(trimOut_, trimOutValue_, b.trimBound, b.trimOutShown);
    slider(fadeIn_, fadeInValue_, b.fadeBound, finite(track_.fadeInSeconds));
    slider(fadeOut_, fadeOutValue_, b.fadeBound, finite(track_.fadeOutSeconds));
    cutSelection_->setEnabled(canCutSelection(cutStart_->value(), cutEnd_->value()));
    rebuildCutButtons();

    LicenceLine line = licenceLine(track_);
    QColor colour = line.style == LicenceLineStyle::confirmed ? BrasswickBrand::green() : SystemColors::orange();
    licenceIcon_->setSymbol(line.symbol);
    licenceIcon_->setColour(colour);
    licenceText_->setText(line.text);
    setLabelColour(licenceText_, colour);
    update();
}

// A track without a cut list counts as having no cuts. cutsShown_ lets the first call through even
// though the stored list is still empty; later calls with equal cuts return at once and keep the
// existing buttons.
void ProjectAudioTrackCard::rebuildCutButtons() {
    std::vector<ClipCut> cuts = track_.cuts.value_or(std::vector<ClipCut>{});
    if (cutsShown_ && cuts == shownCuts_) return;
    shownCuts_ = cuts;
    cutsShown_ = true;
    while (QLayoutItem* item = cutButtons_->takeAt(0)) {
        // takeAt hands over the item, and deleting it does not delete its widget, so both are
        // dealt with. deleteLater waits for the event loop, which matters when the rebuild is set
        // off by the click of a button that is about to go.
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    if (cuts.empty()) return;
    auto* divider = new QWidget(this);
    divider->setFixedSize(1, 18);
    fillBackground(divider, BrasswickBrand::border());
    cutButtons_->addWidget(divider);
    for (const ClipCut& cut : cuts) {
        auto* button =
            new BrandButton(audioCutLabel(cut), "xmark", BrandButton::Kind::bordered, SystemColors::red(), this);
        button->setObjectName("audio.track.cut." + QString::fromStdString(cut.id.toString()));
        // A copy, because cut refers to the local list, which is gone by the time the button is
        // pressed.
        Uuid cutID = cut.id;
        connect(button, &QAbstractButton::clicked, this,
                [this, cutID] { model_.soundtrack().removeAudioCut(track_.id, cutID); });
        cutButtons_->addWidget(button);
    }
}

// Sets only the flag and the icon; starting or pausing the player is left to the caller.
void ProjectAudioTrackCard::setPlaying(bool playing) {
    isPlaying_ = playing;
    QString symbol = playing ? "pause.fill" : "play.fill";
    play_->setIcon(SymbolIcons::icon(symbol, SystemColors::primaryText(), 16));
    play_->setProperty("symbol", symbol);
}

void ProjectAudioTrackCard::togglePlayback() {
    if (isPlaying_) {
        if (player_) player_->pause();
        setPlaying(false);
        return;
    }
    // The file is looked up on each press to play, but only a new player opens it; a track whose
    // file cannot be found leaves the button as it is.
    std::optional<std::filesystem::path> url = model_.soundtrack().audioURL(track_);
    if (!url) return;
    if (!player_) {
        player_ = new FilePlayback(this);
        // The preview never claims to play after the file ended or failed; a
        // file that failed is opened afresh by the next press.
        connect(player_, &FilePlayback::finished, this, [this] { setPlaying(false); });
        connect(player_, &FilePlayback::failed, this, [this] {
            setPlaying(false);
            // The player is still inside its own signal here, so it is deleted later rather than
            // at once.
            player_->deleteLater();
            player_ = nullptr;
        });
        player_->open(*url);
    }
    // Only the source length is needed from the bounds, so 0 is passed as the timeline length. The
    // player is kept after a pause and continues from there, unless this test asks for a restart.
    if (previewRestartsFromStart(player_->currentTime(), trackCardBounds(track_, 0).sourceLength)) player_->seek(0);
    // The level is given at each start, so a change made while the preview runs is heard from the
    // next press to play on.
    player_->setVolume(track_.isMuted ? 0.0 : track_.volume);
    // The flag goes up before play(), so that an end or failure reported from within that call
    // still leaves it down.
    setPlaying(true);
    player_->play();
}

void ProjectAudioTrackCard::openLicenseEditor() {
    if (licenseEditor_) {
        licenseEditor_->raise();
        return;
    }
    licenseEditor_ = new AudioLicenseEditor(model_, track_, this);
    licenseEditor_->open();
}

void ProjectAudioTrackCard::hideEvent(QHideEvent* event) {
    // Leaving the screen pauses the preview; the flag stays as it was.
    if (player_) player_->pause();
    QWidget::hideEvent(event);
}

// Paints just the card's background; the controls are child widgets and draw themselves over it.
void ProjectAudioTrackCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintRoundedBox(painter, rect(), BrasswickBrand::workspaceBackground(), Qt::transparent, 0, 9, Qt::transparent, 0);
}

}  // namespace ovenquill
