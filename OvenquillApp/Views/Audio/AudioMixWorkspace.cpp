/*
 * Shows the project's audio tracks as a list of cards under a time ruler, with buttons for
 * recording, importing, reusing a take and opening the music library. The session's signals lead
 * to refresh, which reads the project afresh, passes the mix length to the ruler and the cards,
 * and matches the existing cards to the tracks by id. The placeholder lanes stand in while the
 * project has no tracks. The take menu follows its own path: it is rebuilt each time it is about
 * to open, not when the project changes.
 */
#include "OvenquillApp/Views/Audio/AudioMixWorkspace.h"

#include "OvenquillApp/Views/Audio/AudioTime.h"
#include "OvenquillApp/Views/Audio/MusicLibrarySheet.h"
#include "OvenquillApp/Views/Audio/ProjectAudioTrackCard.h"
#include "OvenquillApp/Views/Audio/VoiceOverRecordingSheet.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace ovenquill {

namespace {

// A placeholder lane: which kind of sound the mix can hold.
class EmptyAudioLane : public QWidget {
public:
    // The text on the left takes the width it needs, and the spare width is shared between the gap
    // and the slot at one to three, within the slot's limits of 160 and 520 pixels.
    EmptyAudioLane(const QString& title, const QString& detail, const QString& icon, const QColor& tint,
                   QWidget* parent)
        : QWidget(parent), tint_(tint) {
        // The visible title is part of the object name, so rewording a lane also changes the name
        // it can be found by.
        setObjectName("audio.emptyLane." + title);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(12);
        auto* symbol = new SymbolView(icon, tint, 18, this);
        symbol->setTile(0.12, 8);
        symbol->setFixedSize(34, 34);
        row->addWidget(symbol);
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        text->addWidget(makePlainLabel(title, textStyleFont(TextStyle::callout, QFont::DemiBold),
                                       SystemColors::primaryText(), this));
        text->addWidget(makePlainLabel(detail, textStyleFont(TextStyle::caption), SystemColors::secondaryText(), this));
        row->addLayout(text);
        row->addStretch(1);
        // The slot is a real child widget, so the layout decides where it sits; the lane's
        // paintEvent then reads its geometry to draw the dashed frame there.
        slot_ = new QWidget(this);
        slot_->setMinimumHeight(46);
        slot_->setMaximumWidth(520);
        slot_->setMinimumWidth(160);
        slot_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* slotText = new QHBoxLayout(slot_);
        auto* label = makePlainLabel("No added track", textStyleFont(TextStyle::caption2, QFont::Medium),
                                     SystemColors::secondaryText(), slot_);
        label->setAlignment(Qt::AlignCenter);
        slotText->addWidget(label);
        row->addWidget(slot_, 3);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintRoundedBox(painter, rect(), BrasswickBrand::workspaceBackground(), Qt::transparent, 0, 9, Qt::transparent,
                        0);
        QPen pen(withOpacity(tint_, 0.35), 1);
        // Dash lengths count in pen widths. The pen is one pixel wide, so this gives 6 pixels of
        // line and 5 of gap.
        pen.setDashPattern({6, 5});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A one-pixel line is centred on its path, so moving the path in by half a pixel keeps the
        // line within the slot and on whole pixels. A slot of 200 by 46 gets a path of 199 by 45.
        QRectF r = QRectF(slot_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(r, 6, 6);
    }

private:
    QColor tint_;
    QWidget* slot_ = nullptr;
};

}  // namespace

AudioTimelineRuler::AudioTimelineRuler(QWidget* parent) : QWidget(parent) {
    setObjectName("audio.ruler");
    setFixedHeight(38);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AudioTimelineRuler::setDuration(double seconds) {
    // Refresh passes the length on after every project change, and most of those need no repaint
    // when the length is the same.
    if (seconds == duration_) return;
    duration_ = seconds;
    update();
}

// The ticks are computed again at each paint from the current width, so a resize needs no handling
// of its own.
void AudioTimelineRuler::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 7, 7);
    // The clip also cuts the ticks near both ends, which would otherwise stick out of the rounded
    // corners.
    painter.setClipPath(shape);
    painter.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(0.82 * 255)));
    // Ticks may fall at fractional positions. With smoothing on, a one-pixel tick would blur over
    // two columns.
    painter.setRenderHint(QPainter::Antialiasing, false);
    QFont font = textStyleFont(TextStyle::caption2);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    for (const RulerTick& tick : audioRulerTicks(width(), duration_)) {
        painter.fillRect(QRectF(tick.x, 0, 1, tick.height), QColor(255, 255, 255, static_cast<int>(0.35 * 255)));
        if (tick.label.isEmpty()) continue;
        painter.setPen(QColor(255, 255, 255, static_cast<int>(0.72 * 255)));
        // drawText takes the baseline, not the top. Adding the ascent puts the top of the text 17
        // pixels down: an ascent of 10 gives a baseline at 27, inside the ruler's height of 38.
        painter.drawText(QPointF(tick.labelX, 17 + metrics.ascent()), tick.label);
    }
}

// Builds the fixed parts once, from top to bottom. The cards are left to refresh, so the ruler,
// the lanes container and the card list must exist before it is called at the end.
AudioMixWorkspace::AudioMixWorkspace(StudioModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("audio.mix");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(
        makePlainLabel("Mix timeline", textStyleFont(TextStyle::headline), SystemColors::primaryText(), this));
    auto* subtitle = makePlainLabel("Tracks stay editable and the original recordings are never changed.",
                                    textStyleFont(TextStyle::caption), SystemColors::secondaryText(), this);
    subtitle->setWordWrap(true);
    subtitle->setMinimumWidth(160);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    header->addSpacing(12);
    auto* record = new BrandButton("Record Voice-over", "mic.circle.fill", BrandButton::Kind::borderedProminent,
                                   BrasswickBrand::orange(), this);
    record->setObjectName("audio.mix.record");
    connect(record, &QAbstractButton::clicked, this, &AudioMixWorkspace::showVoiceOverRecorder);
    header->addWidget(record, 0, Qt::AlignTop);
    auto* import = new BrandButton("Import Audio or Video", "waveform.badge.plus", BrandButton::Kind::bordered,
                                   BrasswickBrand::orange(), this);
    import->setObjectName("audio.mix.import");
    // Imports started from this button are given the voice-over role.
    connect(import, &QAbstractButton::clicked, this,
            [this] { model_.soundtrack().presentAudioImportPanel(ProjectAudioRole::voiceOver); });
    header->addWidget(import, 0, Qt::AlignTop);
    auto* takes = new QToolButton(this);
    takes->setObjectName("audio.mix.takes");
    takes->setText("Use a Recorded Take");
    takes->setIcon(SymbolIcons::icon("video.badge.waveform", SystemColors::primaryText(), 16));
    takes->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The button has no action of its own; a press opens the menu directly.
    takes->setPopupMode(QToolButton::InstantPopup);
    takes->setFont(textStyleFont(TextStyle::body));
    takes->setCursor(Qt::PointingHandCursor);
    // Drawn like the bordered buttons beside it.
    takes->setStyleSheet(
        "QToolButton { background: rgba(0, 0, 0, 14); border: 1px solid rgba(0, 0, 0, 22);"
        " border-radius: 6px; padding: 5px 10px; color: #1d1d1f; }"
        " QToolButton::menu-indicator { image: none; width: 0; }");
    takeMenu_ = new QMenu(takes);
    takeMenu_->setObjectName("audio.mix.takeMenu");
    // Filling the menu just before it opens keeps the entries in step with the project without
    // rebuilding them after each change.
    connect(takeMenu_, &QMenu::aboutToShow, this, &AudioMixWorkspace::rebuildTakeMenu);
    takes->setMenu(takeMenu_);
    // The style sheet gives this button its own padding, so its height is taken from the record
    // button to line up the row.
    takes->setFixedHeight(record->sizeHint().height());
    header->addWidget(takes, 0, Qt::AlignTop);
    auto* library = new BrandButton("Music Library", "music.note.list", BrandButton::Kind::bordered,
                                    BrasswickBrand::orange(), this);
    library->setObjectName("audio.mix.library");
    connect(library, &QAbstractButton::clicked, this, &AudioMixWorkspace::showMusicLibrary);
    header->addWidget(library, 0, Qt::AlignTop);
    column->addLayout(header);

    ruler_ = new AudioTimelineRuler(this);
    column->addWidget(ruler_);

    // One container holds the three lanes, so refresh can show or hide them together.
    emptyLanes_ = new QWidget(this);
    auto* lanes = new QVBoxLayout(emptyLanes_);
    lanes->setContentsMargins(0, 0, 0, 0);
    lanes->setSpacing(8);
    lanes->addWidget(new EmptyAudioLane("Camera sound", "Sound recorded with the selected video takes", "video.fill",
                                        BrasswickBrand::blue(), emptyLanes_));
    lanes->addWidget(new EmptyAudioLane("Voice-over", "Record narration or import an existing spoken track",
                                        "waveform.badge.mic", BrasswickBrand::orange(), emptyLanes_));
    lanes->addWidget(new EmptyAudioLane("Music", "Add licensed music and keep its rights information with the project",
                                        "music.note", BrasswickBrand::purple(), emptyLanes_));
    column->addWidget(emptyLanes_);
    // Holds only track cards. Refresh compares positions in this layout with its own count, so
    // another widget added here would shift them.
    cardList_ = new QVBoxLayout;
    cardList_->setSpacing(10);
    column->addLayout(cardList_);

    connect(&model_.session(), &ProjectSession::projectChanged, this, &AudioMixWorkspace::refresh);
    connect(&model_.session(), &ProjectSession::projectURLChanged, this, &AudioMixWorkspace::refresh);
    rebuildTakeMenu();
    refresh();
}

std::vector<ProjectAudioTrackCard*> AudioMixWorkspace::trackCards() const {
    std::vector<ProjectAudioTrackCard*> cards;
    for (int i = 0; i < cardList_->count(); ++i) {
        // An item without a widget gives a null pointer, which the cast passes on as null, so it
        // is skipped.
        if (auto* card = qobject_cast<ProjectAudioTrackCard*>(cardList_->itemAt(i)->widget())) cards.push_back(card);
    }
    return cards;
}

// Existing cards are updated in place rather than rebuilt. Example: the cards are A, B, C and the
// project now holds C, A. C is found at position 2 and moves to 0, giving C, A, B; A is already at
// position 1 and stays; B is left over in cards_ and is removed at the end.
void AudioMixWorkspace::refresh() {
    const ProductionProject& project = model_.session().project();
    const double mix = projectAudioMixDuration(project, 10);
    ruler_->setDuration(mix);
    emptyLanes_->setVisible(project.audioTracks.empty());

    // Reconcile the cards by track id, in the project's order.
    std::map<Uuid, ProjectAudioTrackCard*> kept;
    // Counts the cards placed, not the tracks read, so a repeated id leaves no gap in the
    // positions.
    int index = 0;
    for (const ProjectAudioTrack& track : project.audioTracks) {
        if (kept.count(track.id)) continue;  // a repeated id shows once
        ProjectAudioTrackCard* card = nullptr;
        if (auto found = cards_.find(track.id); found != cards_.end()) {
            card = found->second;
            // Taking the card out of the old map means that whatever remains there after the loop
            // belongs to tracks no longer in the project.
            cards_.erase(found);
            card->setTrack(track, mix);
        } else {
            card = new ProjectAudioTrackCard(model_, track, mix, this);
        }
        // A new card is not in the layout yet, so indexOf gives -1 and it is inserted by the same
        // branch that moves a card.
        if (cardList_->indexOf(card) != index) {
            cardList_->removeWidget(card);
            cardList_->insertWidget(index, card);
        }
        // A child created after its parent became visible stays hidden until it is shown.
        card->show();
        kept[track.id] = card;
        ++index;
    }
    for (auto& [id, card] : cards_) {
        cardList_->removeWidget(card);
        card->hide();
        // Deletion waits for the event loop, because the change may have been started by a control
        // inside this very card, whose code would still be running. Hiding it first takes it off
        // the screen at once.
        card->deleteLater();
    }
    cards_ = std::move(kept);
}

void AudioMixWorkspace::rebuildTakeMenu() {
    // The menu owns the actions it created, so clearing it deletes them along with their
    // connections.
    takeMenu_->clear();
    const ProductionProject& project = model_.session().project();
    if (project.takes.empty()) {
        QAction* none = takeMenu_->addAction("No recorded takes");
        none->setObjectName("audio.mix.takes.none");
        none->setEnabled(false);
        return;
    }
    for (const Take& take : project.takes) {
        QString title = recordedTakeEntryTitle(project, take);
        // A single & in a menu text marks a shortcut letter and is not drawn. "Salt & Pepper"
        // becomes "Salt && Pepper" and shows with one &.
        QAction* entry = takeMenu_->addAction(QString(title).replace('&', "&&"));
        entry->setObjectName("audio.mix.takes." + QString::fromStdString(take.id.toString()));
        // The entry keeps its own copies of the take and the shot title. The loop's reference
        // points into the project, which may change between building the menu and the click.
        Take chosen = take;
        std::string shotTitle = recordedTakeShotTitle(project, take).toStdString();
        connect(entry, &QAction::triggered, this,
                [this, chosen, shotTitle] { model_.soundtrack().importTakeAudio(chosen, shotTitle); });
    }
}

// While musicLibrary_ is set, a second request brings that sheet to the front instead of opening
// another. The recorder below follows the same rule with its own pointer, so the two do not block
// each other here.
void AudioMixWorkspace::showMusicLibrary() {
    if (musicLibrary_) {
        musicLibrary_->raise();
        return;
    }
    musicLibrary_ = new MusicLibrarySheet(model_, this);
    musicLibrary_->open();
}

void AudioMixWorkspace::showVoiceOverRecorder() {
    if (voiceOverRecorder_) {
        voiceOverRecorder_->raise();
        return;
    }
    voiceOverRecorder_ = new VoiceOverRecordingSheet(model_, this);
    voiceOverRecorder_->open();
}

// Paints the white, bordered panel behind the child widgets, which draw themselves on top of it
// afterwards.
void AudioMixWorkspace::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintRoundedBox(painter, rect(), Qt::white, BrasswickBrand::border(), 1, 12, Qt::transparent, 0);
}

}  // namespace ovenquill
