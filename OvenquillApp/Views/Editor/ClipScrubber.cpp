/*
 * Draws a clip's time track with its trim, cuts and playhead, and offers the buttons that edit
 * them. refresh brings in the state and passes it to the track, the clock and the cut chips. Mouse
 * input on the track leaves as signals, and the drawn playhead moves when the owner calls refresh
 * with the new time; a pending cut start is also held by the owner and comes back the same way.
 * The track keeps its unmoving parts in a picture, so that playback repaints little more than the
 * playhead.
 */
#include "OvenquillApp/Views/Editor/ClipScrubber.h"

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Model/TimelineActions.h"
#include "OvenquillApp/Views/Editor/EditWorkspaceModel.h"
#include "OvenquillApp/Views/Shared/EditorControls.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ovenquill {

using namespace EditorText;

ScrubberTrack::ScrubberTrack(QWidget* parent) : QWidget(parent) {
    setFixedHeight(38);
    setMinimumWidth(120);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName("Clip timeline");
}

// Chooses between two repaints. A change of length, trim, cuts or pending start drops the stored
// picture and repaints the whole track; a change of the playhead alone repaints two narrow strips
// and keeps the picture.
void ScrubberTrack::setValues(double duration, double trimIn, double trimOut,
                              std::vector<std::pair<double, double>> cuts, double playhead,
                              std::optional<double> pending) {
    // Keeps the length finite and above zero for the conversions between time and pixels: 0, a
    // negative number or NaN becomes 0.1.
    duration = std::max(std::isfinite(duration) ? duration : 0.0, 0.1);
    if (duration != duration_ || trimIn != in_ || trimOut != out_ || cuts != cuts_ || pending != pending_) {
        duration_ = duration;
        in_ = trimIn;
        out_ = trimOut;
        cuts_ = std::move(cuts);
        pending_ = pending;
        playhead_ = playhead;
        // A null picture is the sign for paintEvent to draw it again.
        still_ = QPixmap();
        update();
        return;
    }
    if (playhead == playhead_) return;
    // Only the playhead moved: its old strip shows the track again, its new
    // one shows it.
    update(playheadStrip(playhead_));
    playhead_ = playhead;
    update(playheadStrip(playhead_));
}

QRectF ScrubberTrack::playheadBar(double seconds) const {
    // The bar is 3 pixels wide, so 1.5 to the left centres it on the time. In the track's height
    // of 38 it starts at (38 - 32) / 2 = 3 and ends at 35.
    return QRectF(scrubberX(seconds, duration_, width()) - 1.5, (height() - 32) / 2.0, 3, 32);
}

QRect ScrubberTrack::playheadStrip(double seconds) const {
    // The white bar and its shadow, a pixel right of and below it.
    const QRectF bar = playheadBar(seconds);
    // Rounded outwards, then widened by a pixel for smoothed edges. A playhead at x 100 has its
    // bar from 98.5 to 101.5 and its shadow up to 102.5; that rounds to 98 and 103 and becomes 97
    // to 104. A strip too narrow would leave traces of the old bar.
    return bar.united(bar.translated(1, 1)).toAlignedRect().adjusted(-1, -1, 1, 1);
}

void ScrubberTrack::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The picture has the old size. The resize itself brings a repaint, so no update is asked for
    // here.
    still_ = QPixmap();
}

void ScrubberTrack::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
        case QEvent::EnabledChange:
            // The stored picture holds text and colours, so a new font, palette, style or enabled
            // state makes it out of date.
            still_ = QPixmap();
            update();
            break;
        default:
            break;
    }
}

void ScrubberTrack::mousePressEvent(QMouseEvent* event) {
    // Reports the pressed position at once, so a plain click moves the playhead too. The track
    // leaves its own playhead_ alone and waits for setValues.
    emit dragged(playheadAt(event->position().x(), width(), duration_));
}
void ScrubberTrack::mouseMoveEvent(QMouseEvent* event) {
    // A move event names no single button, so the held buttons are tested; hovering reports
    // nothing.
    if (event->buttons() & Qt::LeftButton) emit dragged(playheadAt(event->position().x(), width(), duration_));
}
void ScrubberTrack::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit released(playheadAt(event->position().x(), width(), duration_));
}

void ScrubberTrack::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    // The pixel ratio is compared as well, because a window moved to a screen of another density
    // needs a picture of another resolution.
    if (still_.isNull() || still_.devicePixelRatio() != ratio) {
        still_ = widgetPicture(*this, [this](QPainter& painter) { paintStill(painter); });
    }
    QPainter p(this);
    p.drawPixmap(0, 0, still_);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = playheadBar(playhead_);
    // The shadow goes first, so that the white bar covers it where they overlap.
    p.fillRect(bar.translated(1, 1), QColor(0, 0, 0, 70));
    p.fillRect(bar, Qt::white);
}

// Draws what the playhead passes over: the base, the used stretch, the cuts and the markers. The
// playhead is left out, or each of its moves would need a new picture.
void ScrubberTrack::paintStill(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    const double W = width();
    auto x = [&](double t) { return scrubberX(t, duration_, W); };
    const double barTop = (height() - 22) / 2.0;
    QPainterPath base;
    base.addRoundedRect(QRectF(0, barTop, W, 22), 6, 6);
    p.fillPath(base, QColor(0, 0, 0, 28));
    p.save();
    // Clips the coloured stretches to the rounded base, so that they follow its corners. The clip
    // is lifted before the markers, since their lines are 24 pixels high against the bar's 22 and
    // their labels stand above it: the bar starts at (38 - 22) / 2 = 8 and the labels fill 0 to 8.
    p.setClipPath(base);
    p.fillRect(QRectF(x(in_), barTop, markerWidth(in_, out_, duration_, W), 22),
               withOpacity(BrasswickBrand::green(), 0.34));
    // Painted after the green, so an omitted part shows red inside the used stretch.
    for (const auto& [a, b] : cuts_)
        p.fillRect(QRectF(x(a), barTop, markerWidth(a, b, duration_, W), 22), withOpacity(SystemColors::red(), 0.62));
    p.restore();
    QFont label = font();
    label.setPixelSize(8);
    label.setBold(true);
    p.setFont(label);
    auto marker = [&](double t, const QColor& colour, const QString& text) {
        // One pixel to the left centres the 2-pixel line on the time.
        const double mx = x(t) - 1;
        p.fillRect(QRectF(mx, (height() - 24) / 2.0, 2, 24), colour);
        p.setPen(colour);
        const double labelWidth = p.fontMetrics().horizontalAdvance(text) + 1;
        const double tx = EditorText::markerLabelX(x(t), labelWidth, W);
        p.drawText(QRectF(tx, 0, labelWidth, 8), Qt::AlignLeft | Qt::AlignTop, text);
    };
    marker(in_, BrasswickBrand::green(), "IN");
    marker(out_, BrasswickBrand::orange(), "OUT");
    if (pending_) marker(*pending_, SystemColors::red(), "CUT");
}

ClipScrubber::ClipScrubber(StudioModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("editor.scrubber");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    track_ = new ScrubberTrack(this);
    track_->setObjectName("editor.scrubber.track");
    column->addWidget(track_);
    connect(track_, &ScrubberTrack::dragged, this, [this](double s) { emit playheadEdited(s); });
    // The last position is sent as an edit first and then as settled, so a listener that acts on
    // settling already has the final playhead.
    connect(track_, &ScrubberTrack::released, this, [this](double s) {
        emit playheadEdited(s);
        emit playheadSettled(s);
    });

    auto* rowA = new QHBoxLayout;
    play_ = prominentButton("Play", "play.fill", BrasswickBrand::orange(), this);
    play_->setObjectName("editor.scrubber.play");
    connect(play_, &QAbstractButton::clicked, this, [this] { emit playToggled(); });
    clock_ = new QLabel(this);
    clock_->setObjectName("editor.scrubber.clock");
    clock_->setTextFormat(Qt::PlainText);
    clock_->setFont(textStyleFont(TextStyle::callout, QFont::DemiBold));
    auto* legend = makePlainLabel("Green is used · Red is omitted", textStyleFont(TextStyle::caption),
                                  SystemColors::secondaryText(), this);
    rowA->addWidget(play_);
    rowA->addWidget(clock_);
    rowA->addStretch(1);
    rowA->addWidget(legend);
    column->addLayout(rowA);

    auto* rowB = new QHBoxLayout;
    auto* setIn = symbolButton("Set In", "chevron.right.to.line", this);
    setIn->setObjectName("editor.scrubber.setIn");
    auto* setOut = symbolButton("Set Out", "chevron.left.to.line", this);
    setOut->setObjectName("editor.scrubber.setOut");
    // One boundary is given and the other left empty, so setting the in point sends no out point.
    // The shot and time are those of the last refresh.
    connect(setIn, &QPushButton::clicked, this,
            [this] { model_.timeline().markTrim(shotID_, playhead_, std::nullopt); });
    connect(setOut, &QPushButton::clicked, this,
            [this] { model_.timeline().markTrim(shotID_, std::nullopt, playhead_); });
    omitStart_ = symbolButton("Mark Omit Start", "scissors", this);
    omitStart_->setObjectName("editor.scrubber.omitStart");
    // Playback is stopped before the start is reported, and playhead_ is read after that signal,
    // so a refresh made in answer to the stop is taken into account.
    connect(omitStart_, &QPushButton::clicked, this, [this] {
        emit playbackStopped();
        emit pendingCutStartChanged(playhead_);
    });
    omitEnd_ = prominentButton("Mark Omit End", "scissors.badge.ellipsis", SystemColors::red(), this);
    omitEnd_->setObjectName("editor.scrubber.omitEnd");
    connect(omitEnd_, &QPushButton::clicked, this, [this] {
        // The cut runs between the stored start and the current playhead. The start is then
        // withdrawn in either case, and the buttons change back once refresh arrives without it.
        if (pending_) model_.timeline().addCut(shotID_, *pending_, playhead_);
        emit pendingCutStartChanged(std::nullopt);
    });
    omitCancel_ = new QPushButton("Cancel", this);
    omitCancel_->setObjectName("editor.scrubber.omitCancel");
    connect(omitCancel_, &QPushButton::clicked, this, [this] { emit pendingCutStartChanged(std::nullopt); });
    rowB->addWidget(setIn);
    rowB->addWidget(setOut);
    rowB->addWidget(new Divider(BrasswickBrand::border(), this));
    rowB->addWidget(omitStart_);
    rowB->addWidget(omitEnd_);
    rowB->addWidget(omitCancel_);
    rowB->addStretch(1);
    rowB->addWidget(makePlainLabel("Move the playhead, then set a boundary", textStyleFont(TextStyle::caption),
                                   SystemColors::secondaryText(), this));
    column->addLayout(rowB);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(34);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chips_ = new QWidget(scroll);
    chipRow_ = new QHBoxLayout(chips_);
    chipRow_->setContentsMargins(0, 0, 0, 0);
    chipRow_->setSpacing(6);
    // This stretch stays the last item of the row; rebuildChips inserts before it and stops
    // clearing when it alone is left.
    chipRow_->addStretch(1);
    scroll->setWidget(chips_);
    column->addWidget(scroll);
}

// Stores the shot, playhead and pending start for the button handlers, then updates the track,
// clock, buttons and chips. It is cheap enough in parts to follow playback: the track, the clock's
// size and the chips each skip work when their input has not changed.
void ClipScrubber::refresh(const Uuid& shotID, double takeDuration, const EditDecision& decision, double playhead,
                           bool playing, std::optional<double> pending) {
    shotID_ = shotID;
    playhead_ = playhead;
    pending_ = pending;
    std::vector<std::pair<double, double>> cuts;
    // A decision without a cut list is treated as one with an empty list.
    for (const ClipCut& c : decision.cuts.value_or(std::vector<ClipCut>{}))
        cuts.emplace_back(c.start.seconds(), c.end.seconds());
    track_->setValues(takeDuration, decision.trimIn.seconds(), decision.trimOut.seconds(), cuts, playhead, pending);
    setProminent(play_, playing ? "Pause" : "Play", playing ? "pause.fill" : "play.fill", BrasswickBrand::orange());
    // The same lower bound of 0.1 as in the track, so the clock and the track agree on the length
    // of an empty take.
    const QString clock = timecode(playhead) + " / " + timecode(std::max(takeDuration, 0.1));
    if (clock.size() != clockLength_) {
        // As wide as any time of this length, so that a new time does not lay
        // out the row again (a label of fixed size asks for no new layout).
        clockLength_ = clock.size();
        const QFontMetrics metrics(clock_->font());
        // Digits can differ in width in a proportional font, so the widest one is found by
        // measuring.
        QChar widestDigit('0');
        for (char c = '1'; c <= '9'; ++c) {
            if (metrics.horizontalAdvance(QChar(c)) > metrics.horizontalAdvance(widestDigit)) widestDigit = QChar(c);
        }
        // Replaces the digits and keeps the separators. If 8 is the widest digit, a part reading
        // 12:34 is measured as 88:88.
        QString widest = clock;
        for (QChar& c : widest) {
            if (c.isDigit()) c = widestDigit;
        }
        const int width = metrics.horizontalAdvance(widest) + 2;
        clock_->setFixedSize(width, clock_->sizeHint().height());
    }
    clock_->setText(clock);
    // Marking a start and marking an end take turns: with a start pending, the end and cancel
    // buttons replace the start button.
    omitStart_->setVisible(!pending);
    omitEnd_->setVisible(pending.has_value());
    omitCancel_->setVisible(pending.has_value());
    rebuildChips(decision);
}

void ClipScrubber::rebuildChips(const EditDecision& decision) {
    const std::vector<ClipCut> cuts = decision.cuts.value_or(std::vector<ClipCut>{});
    std::vector<Uuid> ids;
    ids.reserve(cuts.size());
    for (const ClipCut& c : cuts) ids.push_back(c.id);
    // Same cuts in the same order, so the chips stay. Without this, calls during playback would
    // replace a remove button between its press and its release, and the click would be lost.
    if (ids == chipIDs_) return;
    chipIDs_ = ids;
    while (chipRow_->count() > 1) {
        QLayoutItem* item = chipRow_->takeAt(0);
        // The widget is deleted later, as its own remove button may have led to this call. The
        // layout item belongs to the caller after takeAt and is deleted at once.
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    int index = 0;
    for (const ClipCut& cut : cuts) {
        auto* chip = new RoundedBox(withOpacity(SystemColors::red(), 0.09), Qt::transparent, 13, chips_);
        chip->setObjectName("editor.scrubber.cut");
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(10, 3, 4, 3);
        row->addWidget(makePlainLabel(omitChip(cut), textStyleFont(TextStyle::caption, QFont::DemiBold),
                                      SystemColors::red(), chip));
        auto* remove = new QPushButton(SymbolIcons::icon("xmark.circle.fill", SystemColors::red()), QString(), chip);
        remove->setObjectName("editor.scrubber.cut.remove");
        remove->setFlat(true);
        remove->setToolTip("Remove omitted stretch");
        // Copied for the handler, because cut refers to a list that ends with this function.
        const Uuid cutID = cut.id;
        connect(remove, &QPushButton::clicked, this, [this, cutID] { model_.timeline().removeCut(shotID_, cutID); });
        row->addWidget(remove);
        // Inserting at a growing index keeps the chips in the order of the cuts and the stretch
        // behind them.
        chipRow_->insertWidget(index++, chip);
    }
}

}  // namespace ovenquill
