/*
 * Shows each method step as a card that edits the step in place. The stage listens for project
 * changes and matches cards to steps by id, making, refreshing, discarding and reordering cards as
 * needed. A card holds the step's id and not a pointer, so its text bindings, menu actions and
 * photo lookup find the step afresh in the current recipe. Menu and photo buttons go through the
 * model's recipe actions, and the result comes back to the cards through `reconcile`.
 */
#include "OvenquillApp/Views/Recipes/RecipeMethodStage.h"

#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Recipes/RecipeImageCache.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/ContentUnavailableView.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <filesystem>

namespace ovenquill {

namespace {

// Both the size of the thumbnail widget and, doubled, the size asked of the image cache, so
// changing it also changes which cached pictures match.
const QSize thumbnailSize(108, 72);

constexpr const char* timerNotWholeMinutesMessage =
    "Cooking time takes whole minutes, such as 2. Until it has one, this step has no timer.";

// Searches the sections in order and returns the first match, which is also the step that gets the
// card when an id is repeated. The pointer leads into the recipe itself, so use it at once and
// don't keep it across a change to the steps.
InstructionStep* findStep(Recipe& recipe, const Uuid& id) {
    for (auto& section : recipe.instructionSections) {
        for (auto& step : section.steps) {
            if (step.id == id) return &step;
        }
    }
    return nullptr;
}

const InstructionStep* findStep(const Recipe& recipe, const Uuid& id) {
    // Casting const away is sound here because the other overload only reads, and the result is
    // const again on return.
    return findStep(const_cast<Recipe&>(recipe), id);
}

// Reads and writes one field of the step with the id; nothing when the step
// is gone.
RecipeTextBinding::Read readStep(const Uuid& id, std::function<QString(const InstructionStep&)> read) {
    // The id and the reader are captured by value, since the binding calls this long after the
    // card's constructor has returned. Searching on each call keeps the field on its step when
    // steps are moved or the recipe is replaced.
    return [id, read = std::move(read)](const Recipe& recipe) {
        const InstructionStep* step = findStep(recipe, id);
        return step ? read(*step) : QString();
    };
}

RecipeTextBinding::Write writeStep(const Uuid& id, std::function<void(InstructionStep&, const QString&)> write) {
    return [id, write = std::move(write)](Recipe& recipe, const QString& text) {
        if (InstructionStep* step = findStep(recipe, id)) write(*step, text);
    };
}

// The clickable header of the cooking details.
class DisclosureHeader : public ButtonBox {
public:
    DisclosureHeader(QWidget* parent) : ButtonBox(parent) {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(8);
        chevron_ = new SymbolView("chevron.right", BrasswickBrand::orange(), 11, this);
        chevron_->setFixedSize(13, 13);
        // The icons and labels let clicks through so that a press anywhere along the row reaches
        // the header and toggles it.
        passClicksThrough(chevron_);
        row->addWidget(chevron_);
        auto* dial = new SymbolView("dial.medium", BrasswickBrand::orange(), 13, this);
        dial->setFixedSize(15, 15);
        passClicksThrough(dial);
        row->addWidget(dial);
        auto* title = makePlainLabel("Cooking details", textStyleFont(TextStyle::caption, QFont::DemiBold),
                                     BrasswickBrand::orange(), this);
        passClicksThrough(title);
        row->addWidget(title);
        // A first name only; once the card is numbered, `setStep` replaces it with one such as
        // "Cooking details, step 3".
        setAccessibleName(title->text());
        auto* optional =
            new TintedCapsule({}, "Optional", SystemColors::secondaryText(), 0.1,
                              textStyleFont(TextStyle::caption2, QFont::DemiBold), QMargins(7, 3, 7, 3), this);
        passClicksThrough(optional);
        row->addWidget(optional);
        summary_ = new ElidedLabel({}, textStyleFont(TextStyle::caption), SystemColors::secondaryText(), this);
        summary_->setObjectName("method.card.summary");
        passClicksThrough(summary_);
        row->addWidget(summary_, 1);
        // The chevron follows the toggled signal and not the click, so it also turns when the
        // state is set from code.
        connect(this, &QAbstractButton::toggled, this,
                [this](bool on) { chevron_->setSymbol(on ? "chevron.down" : "chevron.right"); });
    }
    ElidedLabel* summary() const { return summary_; }

private:
    SymbolView* chevron_;
    ElidedLabel* summary_;
};

}  // namespace

// --- Small pieces --------------------------------------------------------------------------

MethodDetailField::MethodDetailField(const QString& label, const QString& icon, const QString& placeholder,
                                     QWidget* parent)
    : QWidget(parent) {
    // Puts an icon and a caption above a one-line field. The field starts without an object name,
    // accessible name or binding; the card reaches it through `field()` and adds all three.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto* title = new QHBoxLayout;
    title->setSpacing(4);
    auto* symbol = new SymbolView(icon, SystemColors::primaryText(), 12, this);
    symbol->setFixedSize(14, 14);
    title->addWidget(symbol);
    title->addWidget(
        makePlainLabel(label, textStyleFont(TextStyle::caption, QFont::DemiBold), SystemColors::primaryText(), this));
    title->addStretch(1);
    column->addLayout(title);
    field_ = makeLineField(placeholder, this);
    column->addWidget(field_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

StepPhotoThumbnail::StepPhotoThumbnail(QWidget* parent) : QWidget(parent) { setFixedSize(thumbnailSize); }

void StepPhotoThumbnail::setImage(const QImage& image) {
    // Each card is refreshed whenever any picture finishes loading, so being handed the same image
    // again is normal. Stopping here saves the repaint.
    if (image == image_) return;
    image_ = image;
    update();
}

void StepPhotoThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    // No image covers three cases alike: a step without a photo, one still being decoded and one
    // that failed.
    if (image_.isNull()) {
        painter.fillPath(shape, BrasswickBrand::workspaceBackground());
        painter.setPen(QPen(BrasswickBrand::border(), 1));
        painter.drawPath(shape);
        QRectF symbol(0, 0, 24, 24);
        symbol.moveCenter(QRectF(rect()).center());
        SymbolIcons::paint(painter, symbol, "photo", SystemColors::secondaryText());
        return;
    }
    // The clip rounds the corners and also cuts off what the expanded picture has beyond the
    // frame.
    painter.setClipPath(shape);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Scaled to fill the frame, centred.
    QSizeF filled = QSizeF(image_.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatioByExpanding);
    // A 216x162 picture expands to 108x81 for the 108x72 frame. Centring it puts 4.5 above and 4.5
    // below the edge, where the clip hides them.
    QRectF placed(QPointF(0, 0), filled);
    placed.moveCenter(QRectF(rect()).center());
    painter.drawImage(placed, image_);
}

// --- MethodStepCard ------------------------------------------------------------------------

MethodStepCard::MethodStepCard(StudioModel& model, RecipeStagePage& page, const InstructionStep& step, QWidget* parent)
    : QWidget(parent), model_(model), stepID_(step.id) {
    // The constructor builds the controls and binds the fields, but the number, the accessible
    // names with the step in them, the summary and the Choose Photo button come from `setStep`. A
    // new card is therefore complete only after its first `setStep`.
    setObjectName("method.card");
    setProperty("stepID", QString::fromStdString(step.id.toString()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);

    badge_ = makePlainLabel({}, textStyleFont(TextStyle::headline), BrasswickBrand::orange(), this);
    badge_->setObjectName("method.card.number");
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setFixedSize(34, 34);
    // A radius of 17 is half of the 34 side, which makes the badge a circle. The colour is written
    // with its alpha, because the plain colour name would drop the 0.12 opacity and paint solid
    // orange.
    badge_->setStyleSheet(QString("background: %1; border-radius: 17px;")
                              .arg(withOpacity(BrasswickBrand::orange(), 0.12).name(QColor::HexArgb)));
    row->addWidget(badge_, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(12);
    auto* textRow = new QHBoxLayout;
    textRow->setSpacing(10);
    text_ = new GrowingTextEdit(2, 7, this);
    text_->setObjectName("method.card.text");
    text_->setBordered(false);
    textRow->addWidget(text_, 1, Qt::AlignTop);
    // The step's text has its own binding, so typing goes straight into the recipe and `setStep`
    // never touches the text. `fill` shows the stored text before the page starts to watch the
    // binding.
    auto* textBinding = new RecipeTextBinding(
        model_, text_, readStep(stepID_, [](const InstructionStep& s) { return qstr(s.text.str()); }),
        writeStep(stepID_, [](InstructionStep& s, const QString& t) { s.text = Text(t.toStdString()); }),
        textFieldLimits);
    textBinding->fill();
    page.watch(textBinding);

    auto* menuButton = new SymbolMenuButton("ellipsis", QSize(28, 24), this);
    menuButton->setObjectName("method.card.menu");
    QMenu* menu = menuButton->menu();
    QColor ink = SystemColors::primaryText();
    // The offsets are one place up and one place down. `setStep` enables or disables both moves
    // from the step's position, and the card itself is moved later by `reconcile`, not here.
    moveUp_ = menu->addAction(SymbolIcons::icon("arrow.up", ink), "Move Up", this,
                              [this] { model_.recipeActions().moveInstruction(stepID_, -1); });
    moveUp_->setObjectName("method.card.moveUp");
    moveDown_ = menu->addAction(SymbolIcons::icon("arrow.down", ink), "Move Down", this,
                                [this] { model_.recipeActions().moveInstruction(stepID_, +1); });
    moveDown_->setObjectName("method.card.moveDown");
    menu->addSeparator();
    menu->addAction(SymbolIcons::icon("plus.square.on.square", ink), "Duplicate Step", this,
                    [this] { model_.recipeActions().duplicateInstruction(stepID_); })
        ->setObjectName("method.card.duplicate");
    menu->addAction(SymbolIcons::icon("trash", SystemColors::red()), "Delete Step", this,
                    [this] { model_.recipeActions().removeInstruction(stepID_); })
        ->setObjectName("method.card.delete");
    textRow->addWidget(menuButton, 0, Qt::AlignTop);
    column->addLayout(textRow);

    // The cooking details.
    auto* header = new DisclosureHeader(this);
    header->setObjectName("method.card.details");
    disclosure_ = header;
    summary_ = header->summary();
    // `details_` does not exist yet at this point. The lambda reads it only when the header is
    // toggled, so nothing may check the header before the panel is made below.
    connect(header, &QAbstractButton::toggled, this, [this](bool on) {
        showingDetails_ = on;
        details_->setVisible(on);
    });
    column->addWidget(header);

    details_ = new RoundedBox(BrasswickBrand::workspaceBackground(), Qt::transparent, 9, this);
    details_->setObjectName("method.card.detailsPanel");
    auto* detailsColumn = new QVBoxLayout(details_);
    detailsColumn->setContentsMargins(14, 14, 14, 14);
    detailsColumn->setSpacing(13);
    auto* fields = new QHBoxLayout;
    fields->setSpacing(12);
    auto* timer = new MethodDetailField("Cooking time", "timer", "Minutes", details_);
    timer->field()->setObjectName("method.card.timer");
    auto* temperature = new MethodDetailField("Heat or temperature", "thermometer.medium",
                                              "e.g. medium heat or 180\u00B0C fan", details_);
    temperature->field()->setObjectName("method.card.temperature");
    auto* equipment = new MethodDetailField("Equipment", "frying.pan", "e.g. large saut\u00E9 pan", details_);
    equipment->field()->setObjectName("method.card.equipment");
    for (auto* field : {timer, temperature, equipment}) fields->addWidget(field, 1);
    // Pairs each lasting control with a name pattern whose %1 becomes the step number, so the
    // timer of step 3 reads "Cooking time, step 3". The Choose Photo button is left out because it
    // gets replaced, and a pointer kept here would outlive it.
    stepControls_ = {{menuButton, "Actions for step %1"},
                     {header, "Cooking details, step %1"},
                     {timer->field(), "Cooking time, step %1"},
                     {temperature->field(), "Heat or temperature, step %1"},
                     {equipment->field(), "Equipment, step %1"}};
    detailsColumn->addLayout(fields);

    // Shared by the three one-line detail fields; it does for them what was done for the step
    // text, with the limits for lines.
    auto bindLine = [&](QLineEdit* field, RecipeTextBinding::Read read, RecipeTextBinding::Write write) {
        auto* binding = new RecipeTextBinding(model_, field, std::move(read), std::move(write), lineFieldLimits);
        binding->fill();
        page.watch(binding);
    };
    bindLine(
        timer->field(),
        readStep(stepID_, [](const InstructionStep& s) { return qstr(MethodRules::timerMinutesText(s.timerSeconds)); }),
        writeStep(stepID_, [](InstructionStep& s, const QString& t) {
            s.timerSeconds = MethodRules::storeTimerMinutes(t.toStdString());
        }));
    // A time is whole minutes or nothing. Any other text ("1.5", "20 min")
    // leaves the step without a timer and says why; the field keeps what was
    // typed while the cook is in it and is emptied when the cook leaves it,
    // so no part of the text is ever read as another number. Runs after the
    // binding, whose acceptance clears the page's notice.
    QLineEdit* timerField = timer->field();
    RecipeStagePage* notices = &page;
    // The check uses the same function that stores the value, so the notice and the missing timer
    // go together. An emptied field means no timer and brings no notice. Qt calls slots in the
    // order they were connected, so this connection has to stay below the binding of the timer
    // field.
    connect(timerField, &QLineEdit::textEdited, this, [timerField, notices] {
        const QString shown = timerField->text();
        if (!shown.isEmpty() && !MethodRules::storeTimerMinutes(shown.toStdString()))
            emit notices->notice(timerNotWholeMinutesMessage);
    });
    bindLine(
        temperature->field(),
        readStep(stepID_, [](const InstructionStep& s) { return qstr(DetailsFields::optionalText(s.temperature)); }),
        writeStep(stepID_, [](InstructionStep& s, const QString& t) {
            s.temperature = MethodRules::storeDetailText(t.toStdString());
        }));
    bindLine(equipment->field(),
             readStep(stepID_, [](const InstructionStep& s) { return qstr(DetailsFields::optionalText(s.equipment)); }),
             writeStep(stepID_, [](InstructionStep& s, const QString& t) {
                 s.equipment = MethodRules::storeDetailText(t.toStdString());
             }));

    auto* photoRow = new QHBoxLayout;
    photoRow->setSpacing(12);
    thumbnail_ = new StepPhotoThumbnail(details_);
    thumbnail_->setObjectName("method.card.thumbnail");
    photoRow->addWidget(thumbnail_);
    auto* photoColumn = new QVBoxLayout;
    photoColumn->setSpacing(5);
    photoColumn->addWidget(makePlainLabel("Step photo", textStyleFont(TextStyle::caption, QFont::DemiBold),
                                          SystemColors::primaryText(), details_));
    auto* photoDetail = makePlainLabel("Optional visual reference for preparation, texture or doneness.",
                                       textStyleFont(TextStyle::caption), SystemColors::secondaryText(), details_);
    photoDetail->setWordWrap(true);
    photoColumn->addWidget(photoDetail);
    // Only Remove and the stretch are added here. `setStep` later puts Choose Photo or Change
    // Photo in front of them at index 0.
    photoButtons_ = new QHBoxLayout;
    photoButtons_->setSpacing(8);
    removePhoto_ = new BrandButton("Remove", {}, BrandButton::Kind::bordered, SystemColors::red(), details_);
    removePhoto_->setObjectName("method.card.removePhoto");
    removePhoto_->setContentColour(SystemColors::red());
    removePhoto_->setTitleFont(textStyleFont(TextStyle::caption, QFont::Medium));
    connect(removePhoto_, &QAbstractButton::clicked, this,
            [this] { model_.recipeActions().removeMethodImage(stepID_); });
    photoButtons_->addWidget(removePhoto_);
    stepControls_.push_back({removePhoto_, "Remove photo, step %1"});
    photoButtons_->addStretch(1);
    photoColumn->addLayout(photoButtons_);
    photoRow->addLayout(photoColumn, 1);
    detailsColumn->addLayout(photoRow);
    column->addWidget(details_);
    row->addLayout(column, 1);

    // The cache is shared and its signal names no picture, so every card looks again for its own.
    // With the card as receiver, Qt ends the connection when the card is destroyed.
    connect(&RecipeImageCache::of(model_.media()), &RecipeImageCache::loaded, this, &MethodStepCard::refreshPhoto);

    // A card opens expanded when its step already has details; after that
    // only the cook opens and closes it.
    showingDetails_ = MethodRules::hasCookingDetails(step);
    header->setChecked(showingDetails_);
    // Needed as well as the line above: a header that is already unchecked emits no toggled signal
    // when set to unchecked, so the panel of a step without details would otherwise not be hidden.
    details_->setVisible(showingDetails_);
}

// Goes through the header so that the chevron, the stored flag and the panel all change together
// by way of its toggled signal. Setting the state it already has does nothing.
void MethodStepCard::setShowingDetails(bool shown) { disclosure_->setChecked(shown); }

QString MethodStepCard::summary() const { return summary_->text(); }

namespace {

// A step photo's file as it is now: a photo replaced under the same name has
// another size or time of change. Empty without a file.
QString photoSignature(const std::optional<std::filesystem::path>& file) {
    if (!file) return {};
    std::error_code error;
    const auto size = std::filesystem::file_size(*file, error);
    // With no readable size the path alone is the signature. When the file turns up later, its
    // size and time are added, the signature differs and the card looks for the photo again.
    if (error) return QString::fromStdString(file->string());
    const auto modified = std::filesystem::last_write_time(*file, error);
    return QString("%1|%2|%3")
        .arg(QString::fromStdString(file->string()))
        .arg(static_cast<qulonglong>(size))
        .arg(error ? 0 : static_cast<qlonglong>(modified.time_since_epoch().count()));
}

}  // namespace

// Brings the card in line with its step and its place in the method. It runs for each card on
// every project change, typing included, so the costlier parts are guarded: names only when the
// number changes, the photo button only when its title changes, the photo only when its file
// changes or no picture is shown.
void MethodStepCard::setStep(const InstructionStep& step, int number, MethodRules::StepPosition position) {
    if (number != number_) {
        number_ = number;
        badge_->setText(QString::number(number));
        text_->setAccessibleName(QString("Step %1").arg(number));
        // Every card has the same controls: each reads with its step.
        for (const auto& [control, name] : stepControls_) control->setAccessibleName(name.arg(number));
        // Handled apart from the other controls since the button does not exist before the first
        // call and is replaced when its title changes.
        if (choosePhoto_)
            choosePhoto_->setAccessibleName(QString("%1, step %2").arg(choosePhoto_->title()).arg(number));
        text_->setPlaceholderText(MethodRules::stepPlaceholder(number));
    }
    moveUp_->setEnabled(position.canMoveUp);
    moveDown_->setEnabled(position.canMoveDown);
    summary_->setText(qstr(MethodRules::detailSummary(step)));

    QString title = step.imageRelativePath ? "Change Photo" : "Choose Photo";
    // The title tells whether the button still fits: it goes from Choose Photo to Change Photo
    // once the step has an image path, and back when the path is removed.
    if (!choosePhoto_ || choosePhoto_->title() != title) {
        if (choosePhoto_) {
            // Deletion waits for the event loop, because this can run while the button's own click
            // is still being handled. Until then the old button is hidden so that two are never
            // seen side by side.
            choosePhoto_->hide();
            choosePhoto_->deleteLater();
        }
        choosePhoto_ =
            new BrandButton(title, "photo.badge.plus", BrandButton::Kind::bordered, BrasswickBrand::orange(), details_);
        choosePhoto_->setObjectName("method.card.choosePhoto");
        choosePhoto_->setAccessibleName(QString("%1, step %2").arg(title).arg(number));
        choosePhoto_->setTitleFont(textStyleFont(TextStyle::caption, QFont::Medium));
        connect(choosePhoto_, &QAbstractButton::clicked, this,
                [this] { model_.recipeActions().presentMethodImagePanel(stepID_); });
        photoButtons_->insertWidget(0, choosePhoto_);
    }
    removePhoto_->setVisible(step.imageRelativePath.has_value());
    QString signature = photoSignature(model_.recipeActions().methodImageURL(step));
    // The signature catches a photo replaced under the same path. The second test asks again while
    // the thumbnail is empty, so a photo that was loading or had failed gets another chance at the
    // next project change.
    if (signature != shownPhotoSignature_ || !thumbnail_->hasImage()) {
        shownPhotoSignature_ = signature;
        refreshPhoto();
    }
}

// Takes the step from the model and not from its caller, because the cache's signal brings no step
// with it. If the step is gone or has no photo, the image stays null and the thumbnail returns to
// its placeholder.
void MethodStepCard::refreshPhoto() {
    const InstructionStep* step = findStep(model_.session().project().recipe, stepID_);
    QImage image;
    if (step) {
        if (auto url = model_.recipeActions().methodImageURL(*step)) {
            // Asks for 216x144, twice the thumbnail's size, which gives a display with two pixels
            // per unit enough detail. While the picture is loading the result has no image, and
            // the cache's signal brings the card back here.
            auto result = RecipeImageCache::of(model_.media()).image(*url, thumbnailSize * 2);
            image = result.image;
        }
    }
    thumbnail_->setImage(image);
}

void MethodStepCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintRoundedBox(painter, QRectF(rect()), Qt::white, BrasswickBrand::border(), 1, 12, Qt::transparent, 0);
}

// --- RecipeMethodStage ---------------------------------------------------------------------

RecipeMethodStage::RecipeMethodStage(StudioModel& model, QWidget* parent) : RecipeStagePage(parent), model_(model) {
    // Unlike the ingredients, a new step needs no editor: Add Step changes the recipe, and the
    // card appears through `reconcile`.
    setObjectName("stage.method");
    ListStageColumn stage =
        makeListStageColumn(this, "Method", "Write the recipe as you would explain it to another cook.", "Add Step");
    stage.scroll->setObjectName("method.scroll");
    QWidget* content = stage.content;
    QVBoxLayout* column = stage.column;
    stage.add->setObjectName("method.add");
    connect(stage.add, &QAbstractButton::clicked, this, [this] { model_.recipeActions().addInstruction(); });

    empty_ = makeCard(content);
    empty_->setObjectName("method.empty");
    fillEmptyList(empty_, "list.number", "No method steps yet",
                  "Add the first instruction. Keep each step focused on one clear cooking action.");
    column->addWidget(empty_);

    list_ = new QVBoxLayout;
    list_->setSpacing(10);
    // The layout must be part of the column before the first `reconcile`, which takes the parent
    // for new cards from it.
    column->addLayout(list_);
    column->addStretch(1);

    connect(&model_.session(), &ProjectSession::projectChanged, this, &RecipeMethodStage::reconcile);
    reconcile();
}

// Cards are moved from `cards_` to `kept` as their steps turn up, so whatever remains in `cards_`
// afterwards belongs to removed steps. A card that is kept stays the same widget, with its focus,
// caret and open details.
void RecipeMethodStage::reconcile() {
    const Recipe& recipe = model_.session().project().recipe;
    std::vector<Uuid> order;
    std::map<Uuid, MethodStepCard*> kept;
    int number = 0;
    for (const auto& section : recipe.instructionSections) {
        for (const auto& step : section.steps) {
            // The count runs on through the sections: after a first section of three steps, the
            // second one starts at 4.
            ++number;
            // A repeated id (a hand-edited file) gets one card.
            if (kept.count(step.id)) continue;
            MethodStepCard* card = nullptr;
            if (auto it = cards_.find(step.id); it != cards_.end()) {
                card = it->second;
                cards_.erase(it);
            } else {
                card = new MethodStepCard(model_, *this, step, list_->parentWidget());
            }
            card->setStep(step, number, MethodRules::stepPosition(section, step.id));
            kept[step.id] = card;
            order.push_back(step.id);
        }
    }
    // Must come before the assignment below, which would otherwise drop the last record of the
    // leftover cards while their widgets stayed on the page.
    discardRows(cards_, list_);
    cards_ = std::move(kept);
    // An equal order also means that no card is new, as a new id would have changed it, so the
    // layout is already right.
    if (order != order_) {
        // Moving a widget within its layout keeps its focus and caret.
        for (std::size_t i = 0; i < order.size(); ++i) {
            // Positions are settled from the top. Going from A, B, C to C, A, B, card C is taken
            // from 2 and put at 0, after which A and B are already in place. A new card has index
            // -1 and is only inserted.
            MethodStepCard* card = cards_[order[i]];
            int at = list_->indexOf(card);
            if (at == static_cast<int>(i)) continue;
            if (at >= 0) list_->removeWidget(card);
            list_->insertWidget(static_cast<int>(i), card);
        }
        order_ = order;
    }
    empty_->setVisible(order_.empty());
}

MethodStepCard* RecipeMethodStage::card(const Uuid& id) const { return rowFor(cards_, id); }

std::vector<MethodStepCard*> RecipeMethodStage::cards() const { return rowsInOrder(cards_, order_); }

}  // namespace ovenquill
