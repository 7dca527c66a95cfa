/*
 * Runs the recipe editor as a strip of stages, one live page and a footer. A step click, Back and
 * the primary button lead to setStage, which records the stage and has showStage mark the strip,
 * discard the old page, build the new one and refresh the footer. Pages are built anew on each
 * visit, so whatever must last has to live in the model they share. Refused input from the
 * details, ingredients and method pages travels by signal to one notice strip, which showStage
 * empties. A switch to another project bypasses setStage and restarts at details.
 */
#include "OvenquillApp/Views/Recipes/RecipeWizardWorkspace.h"

#include "OvenquillApp/Views/Recipes/IngredientEditorSheet.h"
#include "OvenquillApp/Views/Recipes/RecipeDetailsStage.h"
#include "OvenquillApp/Views/Recipes/RecipeIngredientsStage.h"
#include "OvenquillApp/Views/Recipes/RecipeMethodStage.h"
#include "OvenquillApp/Views/Recipes/RecipeWidgets.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"
#include "OvenquillApp/Views/Export/ExportWorkspace.h"
#include "OvenquillApp/Views/Filming/ShotPlanWorkspace.h"
#include "OvenquillApp/Views/Editor/EditWorkspace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ovenquill {

namespace {

// Diameter that the size hint, the painted step and the connector lines all measure from, so a
// change here moves them together.
constexpr double circleSide = 27;

}  // namespace

// --- Progress strip -----------------------------------------------------------------

WizardStepButton::WizardStepButton(RecipeWizardStage stage, QWidget* parent) : QAbstractButton(parent), stage_(stage) {
    QString title = WizardStages::title(stage);
    setObjectName("wizard.step." + title);
    setText(title);
    setAccessibleName(title);
    setProperty("symbol", WizardStages::symbol(stage));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Returns early when the mark does not flip, because RecipeWizardProgress::setStage calls this on
// every step and the unchanged ones need no repaint.
void WizardStepButton::setCurrent(bool current) {
    if (current == current_) return;
    current_ = current;
    setProperty("current", current);
    update();
}

// Measures the title in the demi-bold face of the current step, so the height does not depend on
// which step is marked. The width of 80 is a starting value that the expanding size policy lets
// the strip stretch.
QSize WizardStepButton::sizeHint() const {
    QFontMetrics title(textStyleFont(TextStyle::caption2, QFont::DemiBold));
    return QSize(80, static_cast<int>(circleSide) + 5 + title.height());
}

void WizardStepButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QColor orange = BrasswickBrand::orange();
    // The 0.75 offset is half of the 1.5 pen, which keeps the top of the outline inside the
    // widget. At a width of 80 the circle starts at x = (80 - 27) / 2 = 26.5.
    QRectF circle((width() - circleSide) / 2, 0.75, circleSide, circleSide);
    painter.setPen(QPen(current_ ? orange : BrasswickBrand::border(), 1.5));
    painter.setBrush(current_ ? orange : QColor(Qt::white));
    painter.drawEllipse(circle);
    QRectF symbol(0, 0, 12, 12);
    symbol.moveCenter(circle.center());
    SymbolIcons::paint(painter, symbol, WizardStages::symbol(stage_),
                       current_ ? QColor(Qt::white) : SystemColors::secondaryText());
    painter.setFont(textStyleFont(TextStyle::caption2, current_ ? QFont::DemiBold : QFont::Normal));
    painter.setPen(current_ ? orange : SystemColors::secondaryText());
    // The title starts 5 below the circle, at 27 + 5 = 32, the same sum sizeHint uses; the two
    // must change together or the text is cut off.
    QRectF titleBox(0, circleSide + 5, width(), height() - circleSide - 5);
    painter.drawText(titleBox, Qt::AlignHCenter | Qt::AlignTop, text());
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(orange, 0.6), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(-2.5, -2.5, 2.5, 2.5));
    }
}

RecipeWizardProgress::RecipeWizardProgress(QWidget* parent) : QWidget(parent) {
    setObjectName("wizard.progress");
    fillBackground(this, Qt::white);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(28, 12, 28, 12);
    row->setSpacing(0);
    const auto& stages = WizardStages::primaryWorkflow();
    // The workflow must hold exactly six stages: steps_ has six slots, a seventh stage would be
    // written past its end, and a slot left null would be dereferenced by setStage and paintEvent.
    for (std::size_t i = 0; i < stages.size(); ++i) {
        auto* step = new WizardStepButton(stages[i], this);
        connect(step, &QAbstractButton::clicked, this, [this, stage = stages[i]] { emit chosen(stage); });
        steps_[i] = step;
        row->addWidget(step, 1);
    }
}

void RecipeWizardProgress::setStage(RecipeWizardStage stage) {
    for (auto* step : steps_) step->setCurrent(step->stage() == stage);
}

WizardStepButton* RecipeWizardProgress::step(RecipeWizardStage stage) const {
    for (auto* step : steps_) {
        if (step->stage() == stage) return step;
    }
    return nullptr;
}

void RecipeWizardProgress::paintEvent(QPaintEvent*) {
    // The connectors run between the circles at their mid-height; the
    // circles are drawn over them.
    QPainter painter(this);
    painter.setPen(QPen(BrasswickBrand::border(), 1));
    // Draws one line fewer than there are steps, leaving a gap of 4 at each circle. With steps 80
    // wide starting at x = 28 and 108, the integer centres are 67 and 147, so the line runs from
    // 67 + 13.5 + 4 = 84.5 to 147 - 13.5 - 4 = 129.5.
    for (std::size_t i = 0; i + 1 < steps_.size(); ++i) {
        QRect a = steps_[i]->geometry();
        QRect b = steps_[i + 1]->geometry();
        double y = a.top() + 0.75 + circleSide / 2;
        painter.drawLine(QPointF(a.center().x() + circleSide / 2 + 4, y),
                         QPointF(b.center().x() - circleSide / 2 - 4, y));
    }
}

// --- Workspace -------------------------------------------------------------------------

RecipeWizardWorkspace::RecipeWizardWorkspace(StudioModel& model, QWidget* parent)
    : QWidget(parent), model_(model), shownPackage_(model.session().projectURL()) {
    setObjectName("recipes.wizard");
    fillBackground(this, BrasswickBrand::workspaceBackground());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    progress_ = new RecipeWizardProgress(this);
    connect(progress_, &RecipeWizardProgress::chosen, this, &RecipeWizardWorkspace::setStage);
    column->addWidget(progress_);
    column->addWidget(new Divider(BrasswickBrand::border(), this));

    pageLayout_ = new QVBoxLayout;
    pageLayout_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(pageLayout_, 1);

    // Refused input is named here, where it is seen whatever the page's
    // scroll position.
    noticeStrip_ = new QWidget(this);
    noticeStrip_->setObjectName("wizard.notice");
    fillBackground(noticeStrip_, QColor(255, 243, 242));
    auto* noticeRow = new QHBoxLayout(noticeStrip_);
    noticeRow->setContentsMargins(22, 8, 22, 8);
    notice_ = new InlineNotice(SystemColors::red(), noticeStrip_);
    noticeRow->addWidget(notice_, 1);
    noticeStrip_->hide();
    column->addWidget(noticeStrip_);

    auto* footer = new QWidget(this);
    footer->setObjectName("wizard.footer");
    fillBackground(footer, Qt::white);
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(0);
    footerColumn->addWidget(new Divider(BrasswickBrand::border(), footer));
    footerRow_ = new QHBoxLayout;
    footerRow_->setContentsMargins(22, 10, 22, 10);
    back_ = new BrandButton("Back", "arrow.left", BrandButton::Kind::bordered, BrasswickBrand::orange(), footer);
    back_->setObjectName("wizard.footer.back");
    connect(back_, &QAbstractButton::clicked, this, &RecipeWizardWorkspace::goBack);
    footerRow_->addWidget(back_);
    footerRow_->addStretch(1);
    auto* saving = makePlainLabel("Changes save automatically", textStyleFont(TextStyle::caption),
                                  SystemColors::secondaryText(), footer);
    saving->setObjectName("wizard.footer.autosave");
    footerRow_->addWidget(saving);
    footerRow_->addSpacing(8);
    footerColumn->addLayout(footerRow_);
    column->addWidget(footer);

    // Another project was created, opened or imported: start again on the
    // Recipe page.
    connect(&model_.session(), &ProjectSession::projectURLChanged, this, [this] {
        // A cleared URL leaves the current stage alone, and so does a repeat of the one last
        // shown, so closing a project and reopening the same one keeps the place. The stage is set
        // directly because setStage returns early when details is already current, and the page
        // must still be rebuilt for the new project.
        const auto& url = model_.session().projectURL();
        if (!url || url == shownPackage_) return;
        shownPackage_ = url;
        stage_ = RecipeWizardStage::details;
        showStage();
    });

    // Has to come last: showStage uses the progress strip, page layout, notice strip, Back button
    // and footer row created above.
    showStage();
}

// The common path for the strip, Back and the primary button. Choosing the current stage does
// nothing, so its page and whatever is typed there stay; otherwise the model is told only after
// the new page is in place.
void RecipeWizardWorkspace::setStage(RecipeWizardStage stage) {
    if (stage == stage_) return;
    stage_ = stage;
    showStage();
    model_.pageChanged();
}

// Builds the page without a parent; showStage gives it one by adding it to pageLayout_. The three
// recipe pages share the notice connection at the end, while the other stages return early because
// they are not handled as a RecipeStagePage.
QWidget* RecipeWizardWorkspace::makePage(RecipeWizardStage stage) {
    RecipeStagePage* page = nullptr;
    switch (stage) {
        case RecipeWizardStage::details:
            page = new RecipeDetailsStage(model_);
            break;
        case RecipeWizardStage::ingredients: {
            auto* ingredients = new RecipeIngredientsStage(model_);
            connect(ingredients, &RecipeIngredientsStage::editorRequested, this,
                    &RecipeWizardWorkspace::presentIngredientEditor);
            page = ingredients;
            break;
        }
        case RecipeWizardStage::method:
            page = new RecipeMethodStage(model_);
            break;
        case RecipeWizardStage::filming:
            // Captures the model and not the workspace. The shot and the record request are set
            // before the selection, so both are in place when the video workspace is chosen.
            return new ShotPlanWorkspace(model_, [model = &model_](const Uuid& shotID) {
                model->navigation().setSelectedFilmingShotID(shotID);
                model->navigation().setShouldOpenRecordWorkspace(true);
                model->navigation().setSelection(StudioModel::Workspace::video);
            });
        case RecipeWizardStage::editing:
            return new EditWorkspace(model_);
        case RecipeWizardStage::publishing:
            return new ExportWorkspace(model_);
    }
    connect(page, &RecipeStagePage::notice, this, &RecipeWizardWorkspace::showNotice);
    return page;
}

void RecipeWizardWorkspace::showStage() {
    progress_->setStage(stage_);
    // The old page may be the sender of the change: it goes once control is
    // back in the event loop.
    if (page_) {
        // Hiding takes the old page out of the layout's space at once, since it stays in the
        // layout until its deferred deletion.
        page_->hide();
        page_->deleteLater();
    }
    // A refusal concerns a field on the page being left, so it must not stay above the next one.
    showNotice(QString());
    page_ = makePage(stage_);
    page_->setProperty("stage", WizardStages::title(stage_));
    pageLayout_->addWidget(page_);
    updateFooter();
}

// Keeps the primary button while its title stays the same and otherwise replaces it. The old
// button is deleted later because its own click may have led here through goNext. Stages with
// equal titles need equal symbols too, as the button is kept whole. The new one goes to the end of
// the row, after the autosave label.
void RecipeWizardWorkspace::updateFooter() {
    back_->setEnabled(stage_ != RecipeWizardStage::details);
    QString title = WizardStages::primaryTitle(stage_);
    if (primary_ && primary_->title() == title) return;
    if (primary_) {
        primary_->hide();
        primary_->deleteLater();
    }
    primary_ = new BrandButton(title, WizardStages::primarySymbol(stage_), BrandButton::Kind::borderedProminent,
                               BrasswickBrand::orange(), this);
    primary_->setObjectName("wizard.footer.primary");
    connect(primary_, &QAbstractButton::clicked, this, &RecipeWizardWorkspace::goNext);
    footerRow_->addWidget(primary_);
}

void RecipeWizardWorkspace::goBack() { setStage(WizardStages::previous(stage_)); }

void RecipeWizardWorkspace::goNext() {
    // Saves first; the stage moves whatever the save's outcome.
    model_.recipeActions().saveRecipeEdits();
    // On the last stage the button just saves, as there is no stage to move on to.
    if (stage_ == RecipeWizardStage::publishing) return;
    setStage(WizardStages::next(stage_));
}

void RecipeWizardWorkspace::presentIngredientEditor(const IngredientEditorRequest& request) {
    // Allows one editor at a time: an open one is closed before the next takes its place.
    // ingredientEditor_ is a QPointer, so it becomes null by itself when the sheet is destroyed.
    if (ingredientEditor_) ingredientEditor_->close();
    auto* sheet = new IngredientEditorSheet(
        request, [this](const Ingredient& ingredient) { model_.recipeActions().saveIngredient(ingredient); }, window());
    ingredientEditor_ = sheet;
    sheet->open();
}

void RecipeWizardWorkspace::openCamera(const Uuid& shotID) {
    model_.navigation().setSelectedFilmingShotID(shotID);
    model_.navigation().setShouldOpenRecordWorkspace(true);
    model_.navigation().setSelection(ShellNavigation::Workspace::video);
}

void RecipeWizardWorkspace::showNotice(const QString& message) {
    // Skips the update when both text and visibility already match. For an empty message and a
    // hidden strip the second test is true == true, so repeated clearing costs nothing. isHidden
    // reports the strip's own flag, so the test also holds while the whole workspace is off
    // screen.
    if (message == notice_->message() && noticeStrip_->isHidden() == message.isEmpty()) return;
    notice_->setMessage(message);
    noticeStrip_->setVisible(!message.isEmpty());
}

QString RecipeWizardWorkspace::notice() const { return noticeStrip_->isHidden() ? QString() : notice_->message(); }

}  // namespace ovenquill
