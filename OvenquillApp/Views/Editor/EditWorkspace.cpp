/*
 * Shows the take, slide or creator page picked in one page state, with transports, inspector and
 * timeline cards around it, and turns the cook's input into changes of that state. A control
 * copies state_, changes the copy and hands it to setState, which settles a changed shot selection
 * and calls refresh to bring the widgets in line. refresh reads the project through snapshot_,
 * which projectChanged replaces whenever the project, its URL or the presets change. While a plain
 * take plays, followPlayhead goes round setState and updates just the parts tied to time.
 */
#include "OvenquillApp/Views/Editor/EditWorkspace.h"

#include "OvenquillApp/Model/FilmingActions.h"
#include "OvenquillApp/Model/PresetCatalog.h"
#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Model/TimelineActions.h"
#include "OvenquillApp/Playback/CroppedVideoPreview.h"
#include "OvenquillApp/Views/Editor/CaptionPreview.h"
#include "OvenquillApp/Views/Editor/ClipInspector.h"
#include "OvenquillApp/Views/Editor/CreatorPagePreview.h"
#include "OvenquillApp/Views/Editor/ClipScrubber.h"
#include "OvenquillApp/Views/Shared/EditorControls.h"
#include "OvenquillApp/Views/Editor/TakeThumbnailView.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/ContentUnavailableView.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SegmentedPicker.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"
#include "OvenquillApp/Views/Style/BrandedSlidePreview.h"
#include "OvenquillApp/Views/Style/TitleSlideGeneratorSheet.h"
#include "OvenquillApp/Views/Style/TitleSlideTimelineCard.h"
#include "OvenquillCore/Json.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace ovenquill {

using namespace EditorText;

namespace {

QLabel* label(const QString& text, TextStyle style, const QColor& colour, QWidget* parent,
              QFont::Weight weight = QFont::Normal) {
    return makePlainLabel(text, textStyleFont(style, weight), colour, parent);
}

}  // namespace

// --- Caption area below the picture ---------------------------------------------------

class CaptionFooter final : public QWidget {
public:
    explicit CaptionFooter(QWidget* parent) : QWidget(parent) { setAccessibleName("Rendered caption area"); }
    // The preset is copied, so a later paint does not depend on the object behind the pointer. An
    // unset caption and an empty one differ: the first paints "Caption area", the second paints no
    // text.
    void setValues(const VisualPreset* preset, QString title, std::optional<QString> caption) {
        preset_ = preset ? std::optional(*preset) : std::nullopt;
        title_ = std::move(title);
        caption_ = std::move(caption);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor background = preset_ ? colorFromHex(preset_->colors.background.str()) : colorFromHex("#000000");
        const QColor accent = preset_ ? colorFromHex(preset_->colors.accent.str()) : colorFromHex("#D7B35B");
        const QColor foreground = preset_ ? colorFromHex(preset_->colors.foreground.str()) : colorFromHex("#FFFFFF");
        p.fillRect(rect(), background);
        if (preset_) p.fillRect(QRectF(0, 0, width(), 2), accent);
        QRectF area = QRectF(rect()).adjusted(16, 8, -16, -6);
        if (!title_.isEmpty()) {
            p.setFont(textStyleFont(TextStyle::caption2, QFont::Bold));
            p.setPen(accent);
            // The offsets cancel out, which centres the title in the widget: at a width of 400 the
            // rectangle starts at 164 - 60 = 104 and ends at 296, so its middle is 200. The
            // caption then starts 18 px lower, below the title's 16 px.
            p.drawText(QRectF((width() - 72) / 2.0 - 60, area.top(), 192, 16), Qt::AlignCenter, title_.toUpper());
            area.setTop(area.top() + 18);
        }
        p.setFont(textStyleFont(TextStyle::caption));
        p.setPen(foreground);
        const QString text = caption_.value_or("Caption area");
        const QFontMetricsF metrics(p.font());
        // Holds the caption to three lines, because drawText clips to the rectangle it is given.
        area.setHeight(std::min(area.height(), metrics.lineSpacing() * 3));
        p.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    }

private:
    std::optional<VisualPreset> preset_;
    QString title_;
    std::optional<QString> caption_;
};

// --- Overlays on the playing picture ---------------------------------------------------

// A `Base` widget that shows its face from a picture at its pixel ratio,
// painted afresh only when what it shows changed: for the overlays over the
// playing picture, which are painted again with each new frame under them.
// `face` names everything the face shows besides its size, pixel ratio,
// font, palette and style; `paintFace` paints it.
template <class Base>
class CachedFace : public Base {
public:
    using Base::Base;

protected:
    // An override must return a different string whenever paintFace would draw something
    // different. A value left out of it leaves the old picture on the screen.
    virtual QString face() const = 0;
    virtual void paintFace(QPainter& painter) = 0;

    // The picture is kept while pixel ratio, size and face all match those it was made with, so a
    // repaint caused by a new video frame costs one pixmap draw. A move to a screen with another
    // ratio makes a fresh one.
    void paintEvent(QPaintEvent*) override {
        const qreal ratio = this->devicePixelRatioF();
        const QString now = face();
        if (picture_.isNull() || picture_.devicePixelRatio() != ratio || pictureSize_ != this->size() ||
            pictureFace_ != now) {
            picture_ = widgetPicture(*this, [this](QPainter& painter) { paintFace(painter); });
            pictureSize_ = this->size();
            pictureFace_ = now;
        }
        QPainter(this).drawPixmap(0, 0, picture_);
    }
    // These changes need not show in face(): a null picture is enough to fail the test in
    // paintEvent.
    void changeEvent(QEvent* event) override {
        Base::changeEvent(event);
        // A new font, palette, style or state: painted afresh.
        picture_ = QPixmap();
    }

private:
    QPixmap picture_;
    QSize pictureSize_;
    QString pictureFace_;
};

// White text on a translucent plate, inset as a label in a frame: the text
// half an x in from the padding, the plate an x wider than it.
class StageBadge final : public CachedFace<QLabel> {
public:
    explicit StageBadge(QWidget* parent) : CachedFace(parent) {
        setForegroundRole(QPalette::WindowText);
        setTextFormat(Qt::PlainText);
        setFont(textStyleFont(TextStyle::caption, QFont::DemiBold));
        setLabelColour(this, Qt::white);
        setContentsMargins(10, 3, 10, 3);
        // Measured after setFont, since the indent is half an x of the badge's own font.
        setIndent(fontMetrics().horizontalAdvance(u'x') / 2);
    }
    // The label's hint already holds the indent of x / 2, and this adds the other half with the
    // rounding made good: for an x of 7 px the indent is 3 and 4 is added.
    QSize sizeHint() const override {
        const int x = fontMetrics().horizontalAdvance(u'x');
        return QLabel::sizeHint() + QSize(x - x / 2, 0);
    }

protected:
    QString face() const override { return text(); }
    void paintFace(QPainter& painter) override {
        painter.fillRect(rect(), QColor(0, 0, 0, 140));
        QRect area = contentsRect();
        // drawItemText knows nothing of a label's indent, so the text area is moved by hand to
        // match what sizeHint made room for.
        area.setLeft(area.left() + indent());
        QStyleOption option;
        option.initFrom(this);
        style()->drawItemText(
            &painter, area,
            static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextForceLeftToRight,
            option.palette, isEnabled(), text(), foregroundRole());
    }
    void changeEvent(QEvent* event) override {
        CachedFace::changeEvent(event);
        // The indent is in pixels of the old font until it is measured again, and sizeHint assumes
        // that the two agree.
        if (event->type() == QEvent::FontChange) setIndent(fontMetrics().horizontalAdvance(u'x') / 2);
    }
};

// The round button over the picture's corner, drawn by its style.
class StagePlayButton final : public CachedFace<QPushButton> {
public:
    using CachedFace::CachedFace;

protected:
    // The icon's cache key stands for its picture, so a swap of play for pause counts as a change.
    // The flags cover the pressed, hovered, focused and disabled looks, which the style may draw
    // differently.
    QString face() const override {
        return QString("%1 %2 %3 %4 %5 %6")
            .arg(icon().cacheKey())
            .arg(text())
            .arg(isDown())
            .arg(underMouse())
            .arg(hasFocus())
            .arg(isEnabled());
    }
    // Drawn through the style, as a push button paints itself, so the style sheet's round plate
    // applies to the cached picture too.
    void paintFace(QPainter& painter) override {
        QStyleOptionButton option;
        initStyleOption(&option);
        style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
    }
};

// --- Stage --------------------------------------------------------------------------------

class EditorStage final : public QWidget {
public:
    // The children lie over one another without a layout: setContent picks which of them show, and
    // place() sets their geometry. Creation order does not settle what is on top for the badge and
    // the play button, which place() raises.
    EditorStage(MediaTaskService& media, QWidget* parent) : QWidget(parent) {
        setObjectName("editor.stage");
        setMinimumHeight(240);
        player_ = new CroppedVideoPreview(this);
        player_->setObjectName("editor.stage.player");
        empty_ = new QWidget(this);
        auto* emptyLayout = new QVBoxLayout(empty_);
        emptyTitle_ = label(QString(), TextStyle::headline, Qt::white, empty_, QFont::DemiBold);
        emptyTitle_->setAlignment(Qt::AlignCenter);
        emptyText_ = label(QString(), TextStyle::callout, QColor(255, 255, 255, 180), empty_);
        emptyText_->setAlignment(Qt::AlignCenter);
        emptyText_->setWordWrap(true);
        emptyLayout->addStretch(1);
        emptyLayout->addWidget(new SymbolView("film", QColor(255, 255, 255, 160), 28, empty_), 0, Qt::AlignCenter);
        emptyLayout->addWidget(emptyTitle_);
        emptyLayout->addWidget(emptyText_);
        emptyLayout->addStretch(1);
        footer_ = new CaptionFooter(this);
        footer_->setObjectName("editor.stage.footer");
        band_ = new BaseCaptionPreview(media, this);
        band_->setObjectName("editor.stage.band");
        slide_ = new BrandedSlidePreview(media, this);
        slide_->setObjectName("editor.stage.slide");
        creator_ = new CreatorPagePreview(media, this);
        badge_ = new StageBadge(this);
        badge_->setObjectName("editor.stage.badge");
        play_ = new StagePlayButton(this);
        play_->setObjectName("editor.stage.play");
        play_->setFixedSize(40, 40);
        play_->setCursor(Qt::PointingHandCursor);
        play_->setStyleSheet("QPushButton { background: rgba(0,0,0,166); border-radius: 20px; border: none; }");
    }

    CroppedVideoPreview* player() const { return player_; }
    BaseCaptionPreview* band() const { return band_; }
    CreatorPagePreview* creator() const { return creator_; }
    QPushButton* playButton() const { return play_; }
    BrandedSlidePreview* slide() const { return slide_; }

    // What one refresh wants shown. The stage keeps a copy, but after setContent returns it reads
    // just aspect, maximumWidth and pictureFraction from it, for the layout. preset is borrowed
    // and is used within that call alone, where the footer copies it.
    struct Content {
        VideoAspect aspect = VideoAspect::landscape16x9;
        double maximumWidth = 920;
        // The picture's share of the box's height: 0.75 of a box 400 px high gives 300 px of
        // picture and 100 px of caption area. From 0.999 up there is no caption area.
        double pictureFraction = 1;
        bool slide = false;      // the branded slide fills the box
        bool overlays = true;    // no slide card is selected: badge and play button
        bool shotBadge = false;  // a shot is selected: its badge
        bool picture = false;    // a take to play
        QString emptyTitle, emptyText;
        QString badge;
        bool playing = false;
        const VisualPreset* preset = nullptr;
        QString captionTitle;
        std::optional<QString> caption;
        bool renderedBand = false;  // the preset's own caption band instead of the footer
        bool creatorPage = false;   // the creator layout's page instead of picture and caption
    };

    // One kind of content wins: a slide hides the creator page, and either of them hides the plain
    // picture, its placeholder and both caption areas.
    void setContent(const Content& c) {
        content_ = c;
        const bool plain = !c.slide && !c.creatorPage;
        slide_->setVisible(c.slide);
        creator_->setVisible(!c.slide && c.creatorPage);
        player_->setVisible(plain && c.picture);
        empty_->setVisible(plain && !c.picture);
        // The footer and the rendered band are alternatives for the same space, so their tests
        // differ in renderedBand alone. The limit of 0.999 keeps a fraction that is 1 but for
        // rounding from opening an empty strip.
        footer_->setVisible(plain && c.pictureFraction < 0.999 && !c.renderedBand);
        band_->setVisible(plain && c.pictureFraction < 0.999 && c.renderedBand);
        badge_->setVisible(c.overlays && c.shotBadge);
        play_->setVisible(c.overlays);
        emptyTitle_->setText(c.emptyTitle);
        emptyText_->setText(c.emptyText);
        badge_->setText(c.badge);
        play_->setIcon(SymbolIcons::icon(c.playing ? "pause.fill" : "play.fill", Qt::white, 18));
        play_->setToolTip(c.playing ? "Pause" : "Play");
        play_->setAccessibleName(c.playing ? "Pause" : "Play");
        footer_->setValues(c.preset, c.captionTitle, c.caption);
        // Comes after the texts and the visibility are set: the badge's size follows its text, and
        // its position depends on whether the creator page shows.
        place();
        update();
    }

    // The largest box of the format's ratio within the widget, the maximum width and a height of
    // 520. For 16:9 in a widget of 1000 x 400 with a maximum of 920, the width starts at 920 (520
    // allows 924). Its height of 517.5 is too much, so the height becomes 400 and the width 711,
    // and the box starts at x = 144.
    QRect boxRect() const {
        const PixelSize px = pixelSize(content_.aspect);
        const double ratio = static_cast<double>(px.width) / px.height;
        double w = std::min({static_cast<double>(width()), content_.maximumWidth, 520.0 * ratio});
        double h = w / ratio;
        if (h > height()) {
            h = height();
            w = h * ratio;
        }
        return QRect(static_cast<int>((width() - w) / 2), static_cast<int>((height() - h) / 2), static_cast<int>(w),
                     static_cast<int>(h));
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(boxRect()), 12, 12);
        p.fillPath(path, Qt::black);
    }

public:
    // Places the box's layers and overlays again.
    void place() {
        const QRect box = boxRect();
        slide_->setGeometry(box);
        creator_->setGeometry(box);
        // The height is rounded once and the caption area takes what is left, so the two parts
        // fill the box without a gap or an overlap.
        const int pictureHeight = static_cast<int>(std::round(box.height() * content_.pictureFraction));
        const QRect picture(box.left(), box.top(), box.width(), pictureHeight);
        player_->setGeometry(picture);
        empty_->setGeometry(picture);
        footer_->setGeometry(box.left(), box.top() + pictureHeight, box.width(), box.height() - pictureHeight);
        band_->setGeometry(footer_->geometry());
        badge_->adjustSize();
        // Under the creator page's own page badge, which shares the corner.
        const int pageBadge = creator_->isHidden() ? 0 : creator_->pageBadgeBottom();
        // The creator page fills the box, so the bottom edge it reports can be added to the
        // picture's top as it is. A page badge that ends at 28 puts this one at 34; without one it
        // sits at 12.
        badge_->move(picture.left() + 12, picture.top() + (pageBadge > 0 ? pageBadge + 6 : 12));
        // The button is 40 px wide and high, so 52 leaves a margin of about 12 px at the corner.
        play_->move(picture.right() - 52, picture.bottom() - 52);
        // The overlays are siblings of the picture layers, so they must be raised to be seen and
        // to receive clicks.
        badge_->raise();
        play_->raise();
    }

private:
    Content content_;
    CroppedVideoPreview* player_;
    QWidget* empty_;
    QLabel* emptyTitle_;
    QLabel* emptyText_;
    CaptionFooter* footer_;
    BaseCaptionPreview* band_;
    BrandedSlidePreview* slide_;
    CreatorPagePreview* creator_;
    QLabel* badge_;
    QPushButton* play_;
};

// --- Ingredient-cycle transport ----------------------------------------------------------

class IngredientCycleTransport final : public QWidget {
public:
    // The owner must set all three before the controls can be used: the handlers call them without
    // a test, and an empty std::function throws. connectTransports does this while the page is
    // being built.
    std::function<void(double)> setPlayhead;  // playback stops
    std::function<void()> togglePlay;
    std::function<void()> stop;

    explicit IngredientCycleTransport(QWidget* parent) : QWidget(parent) {
        setObjectName("editor.cycle");
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(label("Rendered ingredient cycle", TextStyle::headline, SystemColors::primaryText(), this,
                                QFont::DemiBold));
        slider_ = new DecimalSlider(0, 0.1, 0, this);
        slider_->setObjectName("editor.cycle.position");
        slider_->setAccessibleName("Ingredient cycle position");
        // The slider does not change playhead_ itself. The value goes to the page's state and
        // comes back through refresh, so the page stays the one holder of the position.
        connect(slider_, &DecimalSlider::edited, this, [this](double v) { setPlayhead(v); });
        column->addWidget(slider_);
        auto* row = new QHBoxLayout;
        play_ = prominentButton("Play", "play.fill", BrasswickBrand::orange(), this);
        play_->setObjectName("editor.cycle.play");
        connect(play_, &QPushButton::clicked, this, [this] { togglePlay(); });
        auto* stopButton = symbolButton("Stop", "stop.fill", this);
        stopButton->setObjectName("editor.cycle.stop");
        connect(stopButton, &QPushButton::clicked, this, [this] { stop(); });
        auto* back = symbolButton(QString(), "backward.frame", this);
        back->setToolTip("Previous frame");
        // Steps are a thirtieth of a second and stop at the ends: back from 0.02 s gives 0, and
        // forward from 4.99 s of a 5 s cycle gives 5.
        connect(back, &QPushButton::clicked, this, [this] { setPlayhead(std::max(0.0, playhead_ - 1.0 / 30)); });
        auto* forward = symbolButton(QString(), "forward.frame", this);
        forward->setToolTip("Next frame");
        connect(forward, &QPushButton::clicked, this,
                [this] { setPlayhead(std::min(duration_, playhead_ + 1.0 / 30)); });
        clock_ = label(QString(), TextStyle::callout, SystemColors::primaryText(), this, QFont::DemiBold);
        clock_->setObjectName("editor.cycle.clock");
        row->addWidget(play_);
        row->addWidget(stopButton);
        row->addWidget(back);
        row->addWidget(forward);
        row->addStretch(1);
        row->addWidget(clock_);
        column->addLayout(row);
        auto* hint =
            label("Scrub to preview the video and ingredient scroll together. Stop returns both to the first frame.",
                  TextStyle::caption, SystemColors::secondaryText(), this);
        hint->setWordWrap(true);
        column->addWidget(hint);
    }

    void refresh(double duration, double playhead, bool playing) {
        duration_ = std::isfinite(duration) ? std::max(duration, 0.0) : 0.0;
        playhead_ = playhead;
        // At least 0.1 long, so the slider has a range to move in even when the cycle is empty.
        slider_->setRange(0, duration_ > 0.1 ? duration_ : 0.1);
        // Held within that same range, for a playhead that is negative or past the end: 7 s in a
        // cycle of 5 s shows at 5.
        slider_->show(std::min(std::max(duration_, 0.1), std::max(playhead, 0.0)));
        setProminent(play_, playing ? "Pause" : "Play", playing ? "pause.fill" : "play.fill", BrasswickBrand::orange());
        clock_->setText(cycleClock(playhead) + " / " + cycleClock(duration_));
    }

private:
    DecimalSlider* slider_;
    QPushButton* play_;
    QLabel* clock_;
    double duration_ = 0;
    double playhead_ = 0;
};

// --- Timeline clip card -----------------------------------------------------------------

class TimelineClipCard final : public ButtonBox {
public:
    // Optional, unlike the transport's callbacks: the menu tests it before the call.
    std::function<void()> remove;

    TimelineClipCard(StudioModel& model, QWidget* parent) : ButtonBox(parent), model_(model) {
        setObjectName("editor.timeline.card");
        setCornerRadius(9);
        setFixedHeight(126);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(4);
        thumbnail_ = new TakeThumbnailView(model_.media(), QSize(104, 58), 6, this);
        thumbnail_->setObjectName("editor.timeline.card.thumbnail");
        // A child of the thumbnail and not of the card, so it stays in the picture's corner
        // wherever the layout puts the picture.
        number_ = label(QString(), TextStyle::caption2, Qt::white, thumbnail_, QFont::Bold);
        number_->setAlignment(Qt::AlignCenter);
        number_->setFixedSize(20, 20);
        number_->setStyleSheet("QLabel { background: rgba(0,0,0,148); border-radius: 10px; color: white; }");
        number_->move(4, 4);
        auto* top = new QHBoxLayout;
        top->addWidget(thumbnail_);
        top->addStretch(1);
        import_ = new QToolButton(this);
        import_->setObjectName("editor.timeline.card.import");
        import_->setIcon(SymbolIcons::icon("square.and.arrow.down", BrasswickBrand::orange()));
        import_->setToolTip("Import");
        import_->setAutoRaise(true);
        connect(import_, &QToolButton::clicked, this, [this] { importRecording(); });
        top->addWidget(import_, 0, Qt::AlignTop);
        column->addLayout(top);
        title_ = new ElidedLabel(QString(), textStyleFont(TextStyle::callout, QFont::DemiBold),
                                 SystemColors::primaryText(), this);
        column->addWidget(title_);
        length_ = label(QString(), TextStyle::caption, SystemColors::secondaryText(), this);
        length_->setObjectName("editor.timeline.card.length");
        column->addWidget(length_);
        ButtonBox::passClicksThrough(thumbnail_);
    }

    // Brings a kept card up to date; the card survives reordering and edits, so what depends on
    // the shot, its number or the selection is set again here. The shot is copied because the
    // import actions use it later, when the snapshot it came from may be gone.
    void refresh(const EditSnapshot& s, const Shot& shot, int number, bool selected) {
        shot_ = shot;
        number_->setText(QString::number(number));
        title_->setText(QString::fromStdString(shot.title.str()));
        length_->setText(cardLength(s, shot));
        setFixedWidth(static_cast<int>(cardWidth(s, shot)));
        setFill(selected ? withOpacity(BrasswickBrand::orange(), 0.09) : BrasswickBrand::workspaceBackground());
        setStroke(selected ? BrasswickBrand::orange() : BrasswickBrand::border(), selected ? 2 : 1);
        setProperty("selected", selected);
        // Needs a project with a URL and a model that is not busy. The page refreshes when either
        // of these changes, which keeps the button current.
        import_->setEnabled(!model_.isBusy() && model_.session().projectURL().has_value());
        const EditDecision* d = s.decision(&shot);
        const Take* take = s.selectedTake(d);
        // A shot without a selected take passes nullopt, so a kept card does not go on showing its
        // former take.
        thumbnail_->setFile(take ? model_.timeline().mediaURL(*take) : std::nullopt);
    }
    QString lengthText() const { return length_->text(); }

protected:
    // exec() runs its own event loop inside this handler, so the card has to outlive the menu.
    // That is why the page's `remove` callback queues the removal and does not do it at once.
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        menu.addAction(QString::fromUtf8("Import Recording…"), this, [this] { importRecording(); });
        QAction* del = menu.addAction("Delete from Timeline", this, [this] {
            if (remove) remove();
        });
        del->setObjectName("editor.timeline.card.delete");
        menu.addSeparator();
        QAction* note = menu.addAction("The recording and filming-plan shot will be kept.");
        // Disabled because it is a note to read and not a command.
        note->setEnabled(false);
        menu.exec(event->globalPos());
    }

private:
    void importRecording() { model_.filming().presentTakeImportPanel(shot_); }

    StudioModel& model_;
    Shot shot_;
    TakeThumbnailView* thumbnail_;
    QLabel* number_;
    QToolButton* import_;
    ElidedLabel* title_;
    QLabel* length_;
};

// --- Page -------------------------------------------------------------------------------------

EditWorkspace::EditWorkspace(StudioModel& model, QWidget* parent) : QScrollArea(parent), model_(model) {
    setObjectName("editor.page");
    setAccessibleName("Edit");
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(this);
    content->setObjectName("editor.content");
    fillBackground(content, BrasswickBrand::workspaceBackground());
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    column->addLayout(buildHeader(content));
    column->addWidget(buildEditorSplit(content));
    column->addWidget(buildTimelineStrip(content));
    column->addStretch(1);
    setWidget(content);
    // Uses the stage, the scrubber, the cycle transport and the trim button, so it has to follow
    // buildEditorSplit.
    connectTransports();

    connect(&model_.session(), &ProjectSession::projectChanged, this, &EditWorkspace::projectChanged);
    connect(&model_.session(), &ProjectSession::projectURLChanged, this, &EditWorkspace::projectChanged);
    connect(&model_.presetCatalog(), &PresetCatalog::presetsChanged, this, &EditWorkspace::projectChanged);
    // Being busy is not part of the snapshot, so a refresh is enough and no new snapshot is made.
    connect(&model_, &StudioModel::isBusyChanged, this, &EditWorkspace::refresh);
    // Makes the first snapshot. The handlers dereference snapshot_ without a test and count on
    // this call.
    projectChanged();
}

// The title, and the counts of timeline items and their length.
QLayout* EditWorkspace::buildHeader(QWidget* content) {
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(label("Video Editor", TextStyle::largeTitle, SystemColors::primaryText(), content, QFont::Bold));
    auto* subtitle = label("Choose takes, refine trims and shape the story in shot-list order.", TextStyle::callout,
                           SystemColors::secondaryText(), content);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    // Takes the label pointer by reference, so each call fills the member that refresh later
    // writes the number to.
    auto metric = [&](const QString& symbol, QLabel*& text, const char* name) {
        auto* box = new QHBoxLayout;
        box->addWidget(new SymbolView(symbol, SystemColors::secondaryText(), 14, content));
        text = label(QString(), TextStyle::callout, SystemColors::primaryText(), content, QFont::DemiBold);
        text->setObjectName(name);
        box->addWidget(text);
        header->addLayout(box);
    };
    metric("film.stack", itemCount_, "editor.header.count");
    header->addSpacing(12);
    metric("timer", duration_, "editor.header.duration");
    return header;
}

// The stage with its transports beside the clip inspector (or the slide
// panel while a slide is selected).
QWidget* EditWorkspace::buildEditorSplit(QWidget* content) {
    auto* split = new RoundedBox(Qt::white, BrasswickBrand::border(), 12, content);
    split->setObjectName("editor.split");
    split->setMinimumHeight(560);
    auto* splitRow = new QHBoxLayout(split);
    splitRow->setContentsMargins(1, 1, 1, 1);
    splitRow->setSpacing(0);
    splitRow->addWidget(buildStageColumn(split), 1);
    splitRow->addWidget(new Divider(BrasswickBrand::border(), split));
    splitRow->addWidget(buildInspectorColumn(split));
    return split;
}

// The format picker, the stage, the slide row, the scrubber, the ingredient
// cycle's transport and the source trim button.
QWidget* EditWorkspace::buildStageColumn(QWidget* split) {
    auto* stageColumnWidget = new QWidget(split);
    stageColumnWidget->setMinimumWidth(500);
    auto* stageColumn = new QVBoxLayout(stageColumnWidget);
    stageColumn->setContentsMargins(18, 16, 18, 16);
    stageColumn->setSpacing(12);
    auto* formatTitle = new QWidget(stageColumnWidget);
    auto* formatTitleRow = new QHBoxLayout(formatTitle);
    formatTitleRow->setContentsMargins(0, 0, 0, 0);
    formatTitleRow->setSpacing(6);
    formatTitleRow->addWidget(new SymbolView("rectangle.on.rectangle", SystemColors::primaryText(), 15, formatTitle));
    formatTitleRow->addWidget(
        label("Format preview", TextStyle::headline, SystemColors::primaryText(), formatTitle, QFont::DemiBold));
    QStringList segments;
    // The segments follow the order of enumCases, which the handler below and refresh both use to
    // turn an index into a format and back. Another order here would pick the wrong format.
    for (VideoAspect a : enumCases<VideoAspect>()) segments << aspectSegment(a);
    formatPicker_ = new SegmentedPicker("Preview format", segments, stageColumnWidget);
    formatPicker_->setObjectName("editor.format");
    // At most 470 wide, unless the segment titles need more: a title is never cut.
    formatPicker_->setMaximumWidth(std::max(470, formatPicker_->minimumSizeHint().width()));
    connect(formatPicker_, &SegmentedPicker::chosen, this, [this](int index) {
        EditWorkspaceState next = state_;
        next.previewAspect = enumCases<VideoAspect>()[static_cast<std::size_t>(index)];
        setState(next);
    });
    // The picker goes below the title when the column is too narrow for both,
    // and the column is never narrower than the picker.
    auto* formatRow = new TitledPickerRow(formatTitle, formatPicker_, stageColumnWidget);
    formatRow->setObjectName("editor.formatRow");
    stageColumn->addWidget(formatRow);
    const QMargins margins = stageColumn->contentsMargins();
    // Raises the minimum of 500 if the picker's row needs more: a row of 540 with margins of 18 on
    // both sides makes it 576.
    stageColumnWidget->setMinimumWidth(std::max(
        stageColumnWidget->minimumWidth(), formatRow->minimumSizeHint().width() + margins.left() + margins.right()));
    stage_ = new EditorStage(model_.media(), stageColumnWidget);
    stageColumn->addWidget(stage_, 1);
    slideRow_ = new QWidget(stageColumnWidget);
    auto* slideRow = new QHBoxLayout(slideRow_);
    slideRow->setContentsMargins(0, 0, 0, 0);
    slideRowTitle_ = label(QString(), TextStyle::headline, SystemColors::primaryText(), slideRow_, QFont::DemiBold);
    slideRow->addWidget(slideRowTitle_);
    slideRow->addStretch(1);
    auto* slideRowEdit = new QPushButton(QString::fromUtf8("Edit Slide…"), slideRow_);
    slideRowEdit->setCursor(Qt::PointingHandCursor);
    slideRowEdit->setObjectName("editor.slideRow.edit");
    slideRow->addWidget(slideRowEdit);
    stageColumn->addWidget(slideRow_);
    opensSlideGenerator(slideRowEdit);
    scrubber_ = new ClipScrubber(model_, stageColumnWidget);
    stageColumn->addWidget(scrubber_);
    cycle_ = new IngredientCycleTransport(stageColumnWidget);
    stageColumn->addWidget(cycle_);
    sourceTrim_ = symbolButton("Edit source trim", "scissors", stageColumnWidget);
    sourceTrim_->setObjectName("editor.sourceTrim");
    stageColumn->addWidget(sourceTrim_, 0, Qt::AlignLeft);
    return stageColumnWidget;
}

// The clip inspector and the slide panel share this column of fixed width. refresh shows one of
// them at a time, so the stage keeps its width when a slide is selected.
QWidget* EditWorkspace::buildInspectorColumn(QWidget* split) {
    auto* inspectorHost = new QWidget(split);
    inspectorHost->setFixedWidth(360);
    auto* inspectorColumn = new QVBoxLayout(inspectorHost);
    inspectorColumn->setContentsMargins(0, 0, 0, 0);
    inspector_ = new ClipInspector(model_, inspectorHost);
    inspectorColumn->addWidget(inspector_);
    slidePanel_ = new QWidget(inspectorHost);
    auto* slidePanel = new QVBoxLayout(slidePanel_);
    slidePanel->setContentsMargins(16, 16, 16, 16);
    slidePanel->setSpacing(12);
    slidePanelTitle_ = label(QString(), TextStyle::title2, SystemColors::primaryText(), slidePanel_, QFont::Bold);
    slidePanel->addWidget(slidePanelTitle_);
    auto* slideNote = label("Previewing the generated slide in the selected output format.", TextStyle::callout,
                            SystemColors::secondaryText(), slidePanel_);
    slideNote->setWordWrap(true);
    slidePanel->addWidget(slideNote);
    auto* slidePanelEdit = symbolButton(QString::fromUtf8("Edit Slide…"), "slider.horizontal.3", slidePanel_);
    slidePanelEdit->setObjectName("editor.slidePanel.edit");
    slidePanel->addWidget(slidePanelEdit, 0, Qt::AlignLeft);
    opensSlideGenerator(slidePanelEdit);
    slidePanel->addStretch(1);
    inspectorColumn->addWidget(slidePanel_);
    return inspectorHost;
}

// The timeline's header (add a slot, the slides) over its clip cards.
QWidget* EditWorkspace::buildTimelineStrip(QWidget* content) {
    auto* strip = new RoundedBox(Qt::white, BrasswickBrand::border(), 12, content);
    strip->setObjectName("editor.timeline");
    auto* stripColumn = new QVBoxLayout(strip);
    stripColumn->setContentsMargins(18, 14, 18, 14);
    auto* stripHeader = new QHBoxLayout;
    stripHeader->setSpacing(10);
    stripHeader->addWidget(label("Timeline", TextStyle::headline, SystemColors::primaryText(), strip, QFont::DemiBold));
    stripHeader->addWidget(label("Final render order", TextStyle::caption, SystemColors::secondaryText(), strip));
    stripHeader->addStretch(1);
    addMenu_ = new QToolButton(strip);
    addMenu_->setObjectName("editor.timeline.add");
    addMenu_->setText("Add Recording Slot");
    addMenu_->setIcon(SymbolIcons::icon("plus", SystemColors::primaryText()));
    addMenu_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addMenu_->setPopupMode(QToolButton::InstantPopup);
    // Left empty here; rebuildAddMenu fills it on each refresh from the shots that are not yet on
    // the timeline.
    addMenu_->setMenu(new QMenu(addMenu_));
    stripHeader->addWidget(addMenu_);
    // The doubled ampersand shows as one, since a single one would mark a shortcut key. The
    // accessible name is not read that way and has just one.
    auto* slides = symbolButton("Intro && Outro Slides", "rectangle.on.rectangle.angled", strip);
    slides->setAccessibleName("Intro & Outro Slides");
    slides->setObjectName("editor.timeline.slides");
    stripHeader->addWidget(slides);
    opensSlideGenerator(slides);
    stripHeader->addWidget(
        label("Select a clip to preview and trim", TextStyle::caption, SystemColors::secondaryText(), strip));
    stripColumn->addLayout(stripHeader);
    auto* cardScroll = new QScrollArea(strip);
    cardScroll->setAccessibleName("Timeline");
    cardScroll->setFrameShape(QFrame::NoFrame);
    cardScroll->setWidgetResizable(true);
    cardScroll->setFixedHeight(150);
    cardScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* cards = new QWidget(cardScroll);
    cards->setObjectName("editor.timeline.cards");
    cardRow_ = new QHBoxLayout(cards);
    cardRow_->setContentsMargins(0, 4, 0, 4);
    cardRow_->setSpacing(10);
    // This stretch has to stay the last item of the row: it keeps the cards to the left, and
    // refreshTimeline finds the outro's place by counting back from it.
    cardRow_->addStretch(1);
    cardScroll->setWidget(cards);
    stripColumn->addWidget(cardScroll);
    return strip;
}

// The stage and its transports write the page's state.
void EditWorkspace::connectTransports() {
    // The plain stage and the creator page have a player each, and both report to the same state.
    for (CroppedVideoPreview* player : {stage_->player(), stage_->creator()->player()}) {
        connect(player, &CroppedVideoPreview::playheadChanged, this, [this](double s) {
            // refresh hands the playhead back to the player, so an unchanged value is dropped here
            // to end the round trip. A NaN would pass the comparison, as it equals nothing, and is
            // dropped by the first test.
            if (!std::isfinite(s) || s == state_.playheadSeconds) return;
            followPlayhead(s);
        });
        // Ends playback but leaves the playhead where it stopped.
        connect(player, &CroppedVideoPreview::playbackEnded, this, [this] {
            EditWorkspaceState next = state_;
            next.previewIsPlaying = false;
            setState(next);
        });
    }
    // Reads snapshot_ when the click comes and not when the connection is made, because
    // projectChanged puts a new object there.
    connect(stage_->playButton(), &QPushButton::clicked, this,
            [this] { setState(EditWorkspaceEvents::playPressed(*snapshot_, state_)); });
    connect(scrubber_, &ClipScrubber::playheadEdited, this, [this](double s) {
        EditWorkspaceState next = state_;
        // A playing take would carry the playhead on from the spot the cook has just picked.
        next.previewIsPlaying = false;
        next.playheadSeconds = s;
        setState(next);
    });
    // Where the cook lets go is the picture shown: an exact seek, however
    // small the last move was.
    connect(scrubber_, &ClipScrubber::playheadSettled, this, [this] {
        // Both players are told, since it depends on the preset which of them is showing the take.
        stage_->player()->settle();
        stage_->creator()->player()->settle();
    });
    connect(scrubber_, &ClipScrubber::playToggled, this, [this] {
        EditWorkspaceState next = state_;
        next.previewIsPlaying = !next.previewIsPlaying;
        setState(next);
    });
    connect(scrubber_, &ClipScrubber::playbackStopped, this, [this] {
        EditWorkspaceState next = state_;
        next.previewIsPlaying = false;
        setState(next);
    });
    // The start of an unfinished cut belongs to the page's state. The scrubber gets it back
    // through refreshTransport and does not have to keep it over a change of shot.
    connect(scrubber_, &ClipScrubber::pendingCutStartChanged, this, [this](std::optional<double> start) {
        EditWorkspaceState next = state_;
        next.pendingCutStart = start;
        setState(next);
    });
    // The same steps as for the scrubber, but here the seconds count along the joined ingredient
    // ranges and not along the take.
    cycle_->setPlayhead = [this](double s) {
        EditWorkspaceState next = state_;
        next.previewIsPlaying = false;
        next.playheadSeconds = s;
        setState(next);
    };
    cycle_->togglePlay = [this] { setState(EditWorkspaceEvents::playPressed(*snapshot_, state_)); };
    cycle_->stop = [this] {
        EditWorkspaceState next = state_;
        next.previewIsPlaying = false;
        // Zero is the start of the whole cycle here, whatever the trim-in of its first range.
        next.playheadSeconds = 0;
        setState(next);
    };
    connect(sourceTrim_, &QPushButton::clicked, this,
            [this] { setState(EditWorkspaceEvents::sourceTrimToggled(*snapshot_, state_)); });
}

// Just sets the flag; followSlideGenerator opens the sheet during the refresh that follows. A
// press while the sheet is open therefore does not make a second one.
void EditWorkspace::opensSlideGenerator(QPushButton* opener) {
    connect(opener, &QPushButton::clicked, this, [this] {
        EditWorkspaceState next = state_;
        next.showingTitleSlideGenerator = true;
        setState(next);
    });
}

EditWorkspace::~EditWorkspace() = default;

CroppedVideoPreview* EditWorkspace::player() const { return stage_->player(); }

// Null for a shot without a card on the timeline.
QAbstractButton* EditWorkspace::card(const Uuid& shotID) const {
    auto it = cards_.find(shotID);
    return it == cards_.end() ? nullptr : it->second;
}

// Null while the plan has no slide of this kind or no preset is selected.
TitleSlideTimelineCard* EditWorkspace::slideCard(BrandedSlideKind kind) const {
    return kind == BrandedSlideKind::intro ? introCard_ : outroCard_;
}

TitleSlideGeneratorSheet* EditWorkspace::slideGenerator() const { return slideGenerator_.data(); }

// Brings the sheet in line with the state's flag: it closes a sheet that is no longer wanted,
// passes the format to an open one, or makes a new one. refresh calls it each time, so it has to
// do no harm when nothing changed.
void EditWorkspace::followSlideGenerator() {
    if (!state_.showingTitleSlideGenerator) {
        // reject() emits finished at once. The handler below clears slideGenerator_ before it
        // calls setState, so the nested refresh finds no sheet and this does not run a second
        // time.
        if (slideGenerator_) slideGenerator_->reject();
        return;
    }
    if (slideGenerator_) {
        // The page's format is the sheet's.
        QSignalBlocker block(slideGenerator_.data());
        // With the signals blocked, the format set here does not come back as a choice made in the
        // sheet.
        slideGenerator_->setPreviewAspect(state_.previewAspect);
        return;
    }
    auto* sheet = new TitleSlideGeneratorSheet(model_, state_.previewAspect, window());
    // The sheet deletes itself once closed, so the page must let go of it in the finished handler.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    // Stored before open(), so that a refresh from then on finds this sheet and does not make
    // another.
    slideGenerator_ = sheet;
    connect(sheet, &TitleSlideGeneratorSheet::previewAspectChanged, this, [this](VideoAspect aspect) {
        // Stops a format the page already has from starting another refresh.
        if (aspect == state_.previewAspect) return;
        EditWorkspaceState next = state_;
        next.previewAspect = aspect;
        setState(next);
    });
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // A sheet that is no longer the current one must neither clear its successor nor reset the
        // flag.
        if (slideGenerator_ != sheet) return;
        slideGenerator_.clear();
        EditWorkspaceState next = state_;
        next.showingTitleSlideGenerator = false;
        setState(next);
    });
    sheet->open();
}

// The first showing alone runs the displayed step; later ones leave the state as it was.
// displayed_ is set before setState because setState and refresh both test it.
void EditWorkspace::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    if (displayed_) return;
    displayed_ = true;
    setState(EditWorkspaceEvents::displayed(*snapshot_, state_));
}

// The snapshot is immutable and shared: a new one replaces it and is not written over it, so a
// holder of the old one, such as removeFromTimeline, can go on reading it. The preset is copied
// in, so the snapshot does not depend on the catalogue's object.
void EditWorkspace::projectChanged() {
    const VisualPreset* preset = model_.presetCatalog().selectedPreset();
    snapshot_ = std::make_shared<const EditSnapshot>(
        model_.session().project(), preset ? std::optional(*preset) : std::nullopt, model_.session().projectURL());
    refresh();
}

// Works on a copy, since state_ still has to supply the old selection for the comparison. Before
// the page is first shown, a new selection is taken as given, without the steps of
// selectedShotChanged.
void EditWorkspace::setState(const EditWorkspaceState& next) {
    EditWorkspaceState state = next;
    if (state.selectedShotID != state_.selectedShotID && displayed_)
        state = EditWorkspaceEvents::selectedShotChanged(*snapshot_, state);
    state_ = state;
    // refresh may change state_ once more, when the shown shot has another take, so callers should
    // read state_ and not the value they passed in.
    refresh();
}

// Keeps the old snapshot alive over the removal, because shotRemoved compares the timeline before
// and after. projectChanged is called here so that snapshot_ is sure to hold the new timeline by
// then.
void EditWorkspace::removeFromTimeline(const Uuid& shotID) {
    const SharedEditSnapshot before = snapshot_;
    model_.timeline().removeShotFromTimeline(shotID);
    projectChanged();
    // Written to state_ directly: setState would run selectedShotChanged on top of what
    // shotRemoved has decided.
    state_ = EditWorkspaceEvents::shotRemoved(*before, *snapshot_, state_, shotID);
    refresh();
}

void EditWorkspace::rebuildAddMenu() {
    QMenu* menu = addMenu_->menu();
    menu->clear();
    const auto available = snapshot_->availableTimelineShots();
    if (available.empty()) {
        // A disabled line tells why there is nothing to pick; the custom slot below is still
        // offered.
        menu->addAction("All planned shots are already on the timeline")->setEnabled(false);
    } else {
        for (const Shot* shot : available) {
            QString title = QString::fromStdString(shot->title.str());
            // A single ampersand in a menu text marks a shortcut key and would vanish: "Salt &
            // Pepper" has to be passed as "Salt && Pepper".
            title.replace('&', "&&");
            // The action outlives this loop and runs after the snapshot may have been replaced, so
            // it captures the id and not the pointer.
            const Uuid id = shot->id;
            QAction* action = menu->addAction(title, this, [this, id] {
                model_.timeline().addShotToTimeline(id);
                EditWorkspaceState next = state_;
                // A selected slide takes precedence over a shot on the whole page, so it must be
                // dropped for the new shot to show.
                next.selectedSlideKind.reset();
                next.selectedShotID = id;
                setState(next);
            });
            action->setObjectName("editor.timeline.add.shot");
        }
        menu->addSeparator();
    }
    QAction* custom = menu->addAction("New Custom Recording Slot", this, [this] {
        EditWorkspaceState next = state_;
        next.selectedSlideKind.reset();
        next.selectedShotID = model_.timeline().addTimelineRecordingSlot();
        setState(next);
    });
    custom->setObjectName("editor.timeline.add.custom");
}

// First brings the set and the order of the cards in line with the timeline, then refreshes the
// contents of each clip card, and last adds or drops the two slide cards. A change that leaves the
// shots and their order alone skips the first part.
void EditWorkspace::refreshTimeline() {
    const auto shots = snapshot_->timelineShots();
    std::vector<Uuid> order;
    order.reserve(shots.size());
    for (const Shot* s : shots) order.push_back(s->id);
    // Going from A, B, C to C, A drops B and puts the cards of C and A back at 0 and 1, so the
    // same widgets live on with their thumbnails.
    if (order != cardOrder_) {
        // Cards are kept by shot id; only the order and the set change.
        std::map<Uuid, TimelineClipCard*> kept;
        for (auto& [id, card] : cards_) {
            if (std::find(order.begin(), order.end(), id) != order.end()) {
                kept[id] = card;
                cardRow_->removeWidget(card);
            } else {
                // Deleted later and not at once, as this can run from inside one of the card's own
                // signals.
                card->deleteLater();
            }
        }
        cards_ = std::move(kept);
        // The slides leave the row as well, so that the clips can be counted from 0. slideCard
        // puts them back further down.
        for (TitleSlideTimelineCard* slide : {introCard_, outroCard_})
            if (slide) cardRow_->removeWidget(slide);
        int index = 0;
        for (const Uuid& id : order) {
            // A reference into the map: for a new shot the lookup adds a null entry, and the card
            // made below fills it.
            TimelineClipCard*& card = cards_[id];
            if (!card) {
                card = new TimelineClipCard(model_, cardRow_->parentWidget());
                connect(card, &QAbstractButton::clicked, this,
                        [this, id] { setState(EditWorkspaceEvents::shotChosen(*snapshot_, state_, id)); });
                // Queued, so the removal runs from the event loop after the card's context menu
                // has returned.
                card->remove = [this, id] {
                    QMetaObject::invokeMethod(
                        this, [this, id] { removeFromTimeline(id); }, Qt::QueuedConnection);
                };
            }
            cardRow_->insertWidget(index++, card);
        }
        cardOrder_ = order;
    }
    // Clips are numbered from 1 in timeline order, and the slides take no number. A shot stays
    // selected in the state behind a slide, so its card is marked just when no slide is selected.
    int number = 1;
    for (const Shot* s : shots)
        cards_[s->id]->refresh(*snapshot_, *s, number++, !state_.selectedSlideKind && state_.selectedShotID == s->id);

    // Intro and outro cards when the plan has them.
    const RenderPlan* plan = snapshot_->plan();
    const VisualPreset* preset = snapshot_->preset();
    // Makes, updates or drops one slide card. The card comes in by reference, so the member itself
    // is filled or cleared; a negative position stands for the end of the row.
    auto slideCard = [&](TitleSlideTimelineCard*& card, BrandedSlideKind kind, bool wanted, int position) {
        if (!wanted || !preset) {
            if (card) {
                card->deleteLater();
                // Cleared at once, because the widget lives on until the event loop deletes it and
                // must not be used again by then.
                card = nullptr;
            }
            return;
        }
        if (!card) {
            card = new TitleSlideTimelineCard(
                model_, *preset, kind, state_.previewAspect, false,
                [this, kind] { setState(EditWorkspaceEvents::slideChosen(state_, kind)); }, cardRow_->parentWidget());
            card->setObjectName(kind == BrandedSlideKind::intro ? "editor.timeline.intro" : "editor.timeline.outro");
        }
        // Placed again on each refresh, since the clips round it may have changed. With an intro,
        // three clips and the stretch in the row the count is 5, so the outro goes in at 4 and the
        // stretch moves to 5.
        cardRow_->removeWidget(card);
        // The outro goes last, before the closing stretch.
        cardRow_->insertWidget(position < 0 ? cardRow_->count() - 1 : position, card);
        card->setPreset(*preset);
        card->setAspect(state_.previewAspect);
        card->setSelected(state_.selectedSlideKind == kind);
    };
    // A slide without a length is not in the film, so a duration of 0 gives no card, and neither
    // does a missing plan.
    slideCard(introCard_, BrandedSlideKind::intro, plan && plan->introDurationSeconds > 0, 0);
    slideCard(outroCard_, BrandedSlideKind::outro, plan && plan->outroDurationSeconds > 0, -1);
}

// Turns the state and the edit into what the player needs. `picture` may be true only when shot
// and decision are not null, as both are dereferenced after the first return. When it is false the
// result has no file, which empties the player.
PlayerInputs EditWorkspace::playerInputs(const Shot* shot, const EditDecision* decision,
                                         const std::optional<std::filesystem::path>& file, bool picture,
                                         double pictureFraction) const {
    PlayerInputs inputs;
    if (!picture) return inputs;
    inputs.file = file;
    // Outside cycle mode the ranges stay empty and the playhead is a time in the take.
    if (EditWorkspaceEvents::isCycleMode(*snapshot_, state_)) inputs.ranges = snapshot_->cycleRanges(shot);
    const AspectReframe reframe = decision->reframe(state_.previewAspect);
    inputs.framing.digitalZoomFactor = shot->camera.digitalZoomFactor.value_or(1);
    inputs.framing.formatScale = reframe.scale;
    inputs.framing.offsetX = reframe.offsetX;
    inputs.framing.offsetY = reframe.offsetY;
    // The edit's rotation and the camera's add up: 3 degrees on a shot filmed at 90 give 93. A
    // missing one counts as 0.
    inputs.framing.rotationDegrees = reframe.rotationDegrees.value_or(0) + shot->camera.rotationDegrees.value_or(0);
    inputs.framing.motionStyle = decision->motionStyle.value_or(ClipMotionStyle::none);
    const PixelSize px = pixelSize(state_.previewAspect);
    inputs.framing.renderWidth = state_.previewAspect == VideoAspect::landscape16x9 ? 1920 : 1080;
    // The video fills just the picture's part of the frame, so the caption area is taken off the
    // height: a format 1920 high with a fraction of 0.5 gives 960.
    inputs.framing.renderHeight = px.height * pictureFraction;
    inputs.playing = state_.previewIsPlaying;
    inputs.playheadSeconds = state_.playheadSeconds;
    return inputs;
}

// Needs a preset and a plan, which both callers test through their renderedBand flag. The band
// wants the time since the clip began: with a trim-in of 3 s, a playhead of 5 gives 2 and one of 1
// gives 0. In cycle mode the playhead is that time already.
void EditWorkspace::refreshBand(const Shot& shot) {
    const EditSnapshot& s = *snapshot_;
    const double elapsed = EditWorkspaceEvents::isCycleMode(s, state_)
                               ? state_.playheadSeconds
                               : std::max(0.0, state_.playheadSeconds - EditWorkspaceEvents::trimInSeconds(s, state_));
    stage_->band()->setValues(*s.preset(), *s.plan(), shot, state_.previewAspect, s.ingredientCycleDuration(&shot),
                              elapsed);
}

// Updates just the transport in use. Without a shot, a take and a decision, or with a slide
// selected, neither of them shows and both keep their old values.
void EditWorkspace::refreshTransport(const Shot* shot, const EditDecision* decision, const Take* take) {
    const EditSnapshot& s = *snapshot_;
    if (state_.selectedSlideKind || !shot || !take || !decision) return;
    if (!EditWorkspaceEvents::isCycleMode(s, state_))
        scrubber_->refresh(shot->id, take->duration.seconds(), *decision, state_.playheadSeconds,
                           state_.previewIsPlaying, state_.pendingCutStart);
    else
        cycle_->refresh(s.ingredientCycleDuration(shot), state_.playheadSeconds, state_.previewIsPlaying);
}

// While the picture plays, only what shows the playhead moves: the player,
// the caption band's scroll and the transport. The rest of the page is as
// the last whole refresh left it.
void EditWorkspace::followPlayhead(double seconds) {
    // This runs for each playhead report during playback, so it leaves out the menu, the cards and
    // the inspector.
    const EditSnapshot& s = *snapshot_;
    const Shot* shot = s.selectedShot(state_.selectedShotID);
    const EditDecision* decision = s.decision(shot);
    const Take* take = s.selectedTake(decision);
    const bool slideSelected = state_.selectedSlideKind.has_value();
    const bool creatorPage = !slideSelected && s.preset() && s.preset()->creativeLayout && s.plan() && shot;
    if (creatorPage || slideSelected) {
        // The creator page lays out its pages by the playhead.
        EditWorkspaceState next = state_;
        next.playheadSeconds = seconds;
        // setState runs the whole refresh, which passes the new playhead to the creator page's
        // setInputs.
        setState(next);
        return;
    }
    // Written without setState, which is what avoids the whole refresh. That is sound because just
    // the playhead changes here, and neither the selection nor the take.
    state_.playheadSeconds = seconds;
    const std::optional<std::filesystem::path> file = take ? model_.timeline().mediaURL(*take) : std::nullopt;
    const double pictureFraction = s.previewPictureHeightFraction(state_.previewAspect);
    // The same test as in refresh, so the band is updated just when the last whole refresh chose
    // it over the plain footer.
    const bool renderedBand = s.preset() && !s.preset()->isSignaturePreset() && s.plan() && shot;
    if (renderedBand) refreshBand(*shot);
    stage_->player()->update(playerInputs(shot, decision, file, file.has_value() && decision, pictureFraction));
    refreshTransport(shot, decision, take);
}

// Brings the whole page in line with snapshot_ and state_: it settles the take first, then fills
// the stage, the players, the transports, the side column and the timeline. It has to work when
// nothing is selected, so shot, decision and take are tested for null before they are used.
void EditWorkspace::refresh() {
    const EditSnapshot& s = *snapshot_;
    const Shot* shot = s.selectedShot(state_.selectedShotID);
    const EditDecision* decision = s.decision(shot);
    const Take* take = s.selectedTake(decision);

    // A different take of the shown shot resets the playhead.
    const std::optional<Uuid> takeID = take ? std::optional(take->id) : std::nullopt;
    const std::optional<Uuid> shotID = shot ? std::optional(shot->id) : std::nullopt;
    // Applies just when the shot is the same as last time: going from take 1 to take 2 of a shot
    // gets here, while going to another shot is dealt with in setState. It comes before the
    // widgets are filled, so that they are given the changed state.
    if (displayed_ && shotID == shownShotID_ && takeID != shownTakeID_)
        state_ = EditWorkspaceEvents::selectedTakeChanged(s, state_);
    shownShotID_ = shotID;
    shownTakeID_ = takeID;

    // Clips and active slides count alike: six edit decisions and one slide make seven items.
    itemCount_->setText(
        timelineItemCount(static_cast<int>(s.project().editDecisions.size()) + s.activeTitleSlideCount()));
    duration_->setText(editedDuration(s.editedSeconds()));
    {
        // Without the blocker, setting the index could come back as a choice made by the cook and
        // enter setState again.
        QSignalBlocker block(formatPicker_);
        const auto aspects = enumCases<VideoAspect>();
        formatPicker_->setCurrentIndex(
            static_cast<int>(std::find(aspects.begin(), aspects.end(), state_.previewAspect) - aspects.begin()));
    }

    const bool cycleMode = EditWorkspaceEvents::isCycleMode(s, state_);
    // A selected slide card owns the page; its still fills the box when there
    // is a preset to draw it with.
    const bool slideSelected = state_.selectedSlideKind.has_value();
    // If a slide is selected but the plan or the preset is missing, this is false and the plain
    // stage shows, though without the badge and the play button.
    const bool slide = slideSelected && s.plan() && s.preset();
    const std::optional<std::filesystem::path> file = take ? model_.timeline().mediaURL(*take) : std::nullopt;

    EditorStage::Content content;
    content.aspect = state_.previewAspect;
    content.maximumWidth = previewMaximumWidth(state_.previewAspect);
    content.pictureFraction = s.previewPictureHeightFraction(state_.previewAspect);
    content.slide = slide;
    content.overlays = !slideSelected;
    content.shotBadge = shot != nullptr;
    // A file alone is not enough: playerInputs reads the framing from the decision.
    content.picture = file.has_value() && decision;
    content.emptyTitle = "No Selected Take";
    content.emptyText =
        (!shot || s.takes(shot).empty()) ? "Record this shot before editing it." : "Choose a take in the inspector.";
    content.badge =
        shot ? QString::fromStdString(shot->title.str()) + QString::fromUtf8(" · ") + aspectRaw(state_.previewAspect)
             : aspectRaw(state_.previewAspect);
    content.playing = state_.previewIsPlaying;
    content.preset = s.preset();
    if (shot) {
        content.captionTitle = QString::fromStdString(shot->title.str());
        content.caption = QString::fromStdString(shot->prompt.str());
    }
    content.renderedBand = s.preset() && !s.preset()->isSignaturePreset() && s.plan() && shot;
    // Differs from renderedBand in the test for a slide, because a selected slide takes the place
    // of the creator page.
    content.creatorPage = !slideSelected && s.preset() && s.preset()->creativeLayout && s.plan() && shot;
    stage_->setContent(content);
    if (content.creatorPage) {
        // The braces fill the first three members in the order CreatorPageInputs declares them, so
        // a new member in front of these would break this line.
        CreatorPageInputs page{*s.preset(), *s.plan(), *shot};
        if (decision) page.decision = *decision;
        page.file = file;
        page.aspect = state_.previewAspect;
        page.renderedIngredient = cycleMode;
        page.playing = state_.previewIsPlaying;
        page.playhead = state_.playheadSeconds;
        stage_->creator()->setInputs(page);
        // setInputs may have shown or hidden the page badge since setContent placed the layers,
        // and the shot's badge has to move out of its way.
        stage_->place();
    } else if (stage_->creator()->player()->controller().currentFile()) {
        // After leaving the creator page its player still holds the take, so it is emptied and
        // does not play on unseen. The test for a current file spares an update on each later
        // refresh.
        stage_->creator()->player()->update(PlayerInputs{});
    }
    if (content.renderedBand && !slide && !content.creatorPage) refreshBand(*shot);
    if (slide)
        stage_->slide()->setSlide(*s.plan(), *s.preset(), *state_.selectedSlideKind, state_.previewAspect, s.package());

    // The player follows the page.
    stage_->player()->update(
        playerInputs(shot, decision, file, content.picture && !slide && !content.creatorPage, content.pictureFraction));

    // Transport.
    const bool transport = !state_.selectedSlideKind && shot && take && decision;
    // At most one transport shows: the scrubber works in the take's time, the other in the
    // cycle's.
    scrubber_->setVisible(transport && !cycleMode);
    cycle_->setVisible(transport && cycleMode);
    refreshTransport(shot, decision, take);
    // Does not depend on cycleMode, because this button switches between the cycle and the source
    // trim and has to stay in reach in both.
    const bool scrolling = shot && s.isScrollingIngredient(shot) && decision;
    sourceTrim_->setVisible(scrolling && !state_.selectedSlideKind);
    sourceTrim_->setText(state_.ingredientSourceEditing ? "Preview full ingredient cycle" : "Edit source trim");
    sourceTrim_->setIcon(
        SymbolIcons::icon(state_.ingredientSourceEditing ? "play.rectangle" : "scissors", SystemColors::primaryText()));
    slideRow_->setVisible(slideSelected);
    slidePanel_->setVisible(slideSelected);
    inspector_->setVisible(!slideSelected);
    if (slideSelected) {
        const bool intro = *state_.selectedSlideKind == BrandedSlideKind::intro;
        slideRowTitle_->setText(intro ? "Intro slide" : "Outro slide");
        slidePanelTitle_->setText(intro ? "Intro Slide" : "Outro Slide");
    } else {
        // Skipped while a slide hides the inspector. Dropping the slide goes through setState and
        // so through here, which brings the inspector up to date before it is seen.
        inspector_->refresh(snapshot_, state_);
    }
    rebuildAddMenu();
    refreshTimeline();
    // Comes last because closing the sheet can run a whole nested refresh, and no step after it
    // would then write older values over the newer ones.
    followSlideGenerator();
}

}  // namespace ovenquill
