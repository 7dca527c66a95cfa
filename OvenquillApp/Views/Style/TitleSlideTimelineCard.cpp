/*
 * Builds one timeline card out of child widgets and keeps it in step with the project. Data takes
 * a single path: refresh makes a render plan from the session's project and the stored preset,
 * reads this slide's duration from it, and derives the text, colours, opacity and preview from
 * that. It runs at the end of construction, when the session signals a changed project or project
 * URL, and after a new preset or aspect is set. Selection stays outside that path and affects only
 * painting. Clicks go to the callback given by the owner, and deletion goes to the model.
 */
#include "OvenquillApp/Views/Style/TitleSlideTimelineCard.h"

#include "OvenquillApp/Model/SlideRules.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"
#include "OvenquillApp/Views/Style/BrandedSlidePreview.h"
#include "OvenquillExport/RenderPlanner.h"

#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ovenquill {

namespace {

// The play or stop badge at the preview's bottom-leading corner.
class SlideBadge : public QWidget {
public:
    SlideBadge(const QString& symbol, QWidget* parent) : QWidget(parent), symbol_(symbol) {
        setFixedSize(22, 22);
        // The badge covers part of the preview, so it lets mouse events through to the widget
        // beneath instead of swallowing a click on the card.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setProperty("symbol", symbol);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The cast truncates: 0.58 * 255 = 147.9 becomes alpha 147.
        painter.setBrush(QColor(0, 0, 0, static_cast<int>(0.58 * 255)));
        painter.drawEllipse(QRectF(rect()));
        // Five pixels off each side of the 22-pixel circle leave a 12 by 12 square for the symbol.
        SymbolIcons::paint(painter, QRectF(rect()).adjusted(5, 5, -5, -5), symbol_, Qt::white);
    }

private:
    QString symbol_;
};

}  // namespace

TitleSlideTimelineCard::TitleSlideTimelineCard(StudioModel& model, const VisualPreset& preset, BrandedSlideKind kind,
                                               VideoAspect aspect, bool isSelected, std::function<void()> edit,
                                               QWidget* parent)
    : ButtonBox(parent),
      model_(model),
      preset_(preset),
      kind_(kind),
      aspect_(aspect),
      selected_(isSelected),
      edit_(std::move(edit)) {
    const QString kindText = SlideRules::kindName(kind);
    const bool intro = kind == BrandedSlideKind::intro;
    setObjectName("slideCard." + kindText);
    setToolTip("Preview the generated " + kindText + " slide");
    setAccessibleName(intro ? "Intro Slide" : "Outro Slide");
    setFixedWidth(150);
    setCornerRadius(9);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The callback may be empty; a click then does nothing.
        if (edit_) edit_();
    });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(7, 7, 7, 7);
    content_ = new QWidget(this);
    ButtonBox::passClicksThrough(content_);
    outer->addWidget(content_);
    // The effect sits on the content widget, not on the card, so it dims the preview and labels
    // while the fill, stroke and selection ring painted by the card keep their own strength.
    opacity_ = new QGraphicsOpacityEffect(content_);
    content_->setGraphicsEffect(opacity_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);

    preview_ = new BrandedSlidePreview(model_.media(), content_);
    preview_->setObjectName("slideCard.preview");
    preview_->setFixedHeight(58);
    preview_->setCornerRadius(6);
    ButtonBox::passClicksThrough(preview_);
    auto* badge = new SlideBadge(intro ? "play.square.fill" : "stop.fill", preview_);
    badge->setObjectName("slideCard.badge");
    // The 58 repeats the preview's fixed height, so change both together: 58 - 5 - 22 puts the
    // badge's top at 31, five pixels above the lower edge.
    badge->move(5, 58 - 5 - badge->height());
    column->addWidget(preview_);

    auto* name =
        makePlainLabel(intro ? "Intro Slide" : "Outro Slide", textStyleFont(TextStyle::caption, QFont::DemiBold),
                       SystemColors::primaryText(), content_);
    ButtonBox::passClicksThrough(name);
    column->addWidget(name);
    durationLabel_ =
        makePlainLabel(QString(), textStyleFont(TextStyle::caption2), SystemColors::secondaryText(), content_);
    durationLabel_->setObjectName("slideCard.duration");
    ButtonBox::passClicksThrough(durationLabel_);
    column->addWidget(durationLabel_);

    connect(&model_.session(), &ProjectSession::projectChanged, this, &TitleSlideTimelineCard::refresh);
    // The project URL is also an input of the preview, so a change of location alone needs a
    // refresh too.
    connect(&model_.session(), &ProjectSession::projectURLChanged, this, &TitleSlideTimelineCard::refresh);
    // Must come after the preview, the duration label and the opacity effect exist, because
    // refresh uses all three without testing them.
    refresh();
}

void TitleSlideTimelineCard::setPreset(const VisualPreset& preset) {
    preset_ = preset;
    refresh();
}

void TitleSlideTimelineCard::setAspect(VideoAspect aspect) {
    aspect_ = aspect;
    refresh();
}

void TitleSlideTimelineCard::setSelected(bool selected) {
    // The plan does not depend on selection, so a repaint is enough and no new plan is made.
    selected_ = selected;
    update();
}

void TitleSlideTimelineCard::refresh() {
    const ProductionProject& project = model_.session().project();
    RenderPlan plan = RenderPlanner::makePlan(project, preset_);
    duration_ = kind_ == BrandedSlideKind::intro ? plan.introDurationSeconds : plan.outroDurationSeconds;
    // Reads duration_, so it has to follow the assignment above; asked earlier, it would answer
    // for the previous plan.
    const bool included = isIncluded();
    durationLabel_->setText(SlideRules::cardDurationText(duration_));
    setLabelColour(durationLabel_, included ? SystemColors::secondaryText() : SystemColors::orange());
    setFill(withOpacity(BrasswickBrand::orange(), included ? 0.08 : 0.025));
    setStroke(withOpacity(BrasswickBrand::orange(), included ? 0.7 : 0.25));
    opacity_->setOpacity(included ? 1.0 : 0.65);
    setProperty("included", included);
    preview_->setSlide(plan, preset_, kind_, aspect_, model_.session().projectURL());
    update();
}

void TitleSlideTimelineCard::paintEvent(QPaintEvent* event) {
    // The base paints first so that the ring lies over its background.
    ButtonBox::paintEvent(event);
    if (!selected_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(BrasswickBrand::orange(), 3));
    painter.setBrush(Qt::NoBrush);
    // Half the 3-pixel pen falls on each side of the path, so an inset of 1.5 keeps the whole
    // stroke inside the card. It then covers the outer 3 pixels, clear of the content, which
    // starts at 7.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 9, 9);
}

void TitleSlideTimelineCard::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* remove = menu.addAction(SymbolIcons::icon("trash", SystemColors::red()), "Delete from Timeline");
    remove->setObjectName("slideCard.delete");
    connect(remove, &QAction::triggered, this, &TitleSlideTimelineCard::deleteFromTimeline);
    menu.exec(event->globalPos());
}

void TitleSlideTimelineCard::deleteFromTimeline() { model_.slides().removeSlideFromTimeline(kind_); }

}  // namespace ovenquill
