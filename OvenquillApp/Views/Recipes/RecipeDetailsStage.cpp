/*
 * Builds the page where a recipe's title, description, facts, times, keywords, author, source and
 * slug are edited, with the import warnings below. The constructor stacks the parts in one column,
 * and each text field is tied to the recipe by a RecipeTextBinding with one function that reads
 * the shown text and one that writes it back. The source box and the warnings have no such
 * binding: refreshSource and refreshWarnings fill them from the model, once at the end of
 * construction and again on the model's signals. Both use widgets that the build methods create,
 * so they must run after those.
 */
#include "OvenquillApp/Views/Recipes/RecipeDetailsStage.h"

#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Recipes/FeaturedImageEditor.h"
#include "OvenquillApp/Views/Recipes/RecipeRules.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace ovenquill {

namespace {

// The note wraps, so a long sentence grows downwards instead of forcing the page wider.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = makePlainLabel(text, textStyleFont(TextStyle::caption), SystemColors::secondaryText(), parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

RecipeDetailsStage::RecipeDetailsStage(StudioModel& model, QWidget* parent) : RecipeStagePage(parent), model_(model) {
    setObjectName("stage.details");
    StageScroll stageScroll = makeStageScroll(this);
    stageScroll.scroll->setAccessibleName("Recipe Details");
    QWidget* content = stageScroll.content;
    content->setObjectName("details.content");
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* columnWidget = new QWidget(content);
    columnWidget->setMaximumWidth(980);
    // The stretches have factor 0 and the column has factor 1, so the column takes the width
    // first, up to its maximum of 980. Content 1400 wide leaves 210 on each side; content 800 wide
    // is filled by the column.
    centring->addStretch(0);
    centring->addWidget(columnWidget, 1);
    centring->addStretch(0);
    auto* column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(26, 26, 26, 26);
    column->setSpacing(18);

    column->addWidget(
        new WizardTitle("Recipe Details", "Give your recipe a title, description and key information.", columnWidget));

    // The details card.
    auto* card = makeCard(columnWidget);
    card->setObjectName("details.card");
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(20, 20, 20, 20);
    cardColumn->setSpacing(16);

    cardColumn->addLayout(buildTitleAndPhoto(card));
    cardColumn->addLayout(buildFacts(card));
    cardColumn->addLayout(buildTimes(card));

    // 4, 5. Keywords and author.
    auto* keywords = new LabeledTextField("Dietary tags and keywords", "vegan, gluten-free, quick", card);
    keywords->field()->setObjectName("details.keywords");
    bind(
        keywords->field(), [](const Recipe& r) { return qstr(DetailsFields::commaListText(r.keywords)); },
        [](Recipe& r, const QString& t) { r.keywords = DetailsFields::storeCommaList(str(t)); });
    cardColumn->addWidget(keywords);
    auto* author = new LabeledTextField("Author", "Recipe creator", card);
    author->field()->setObjectName("details.author");
    bind(
        author->field(), [](const Recipe& r) { return qstr(DetailsFields::optionalText(r.author)); },
        [](Recipe& r, const QString& t) { r.author = DetailsFields::storeOptionalText(str(t)); });
    cardColumn->addWidget(author);

    cardColumn->addWidget(buildSourceBox(card));
    cardColumn->addLayout(buildSlug(card));
    column->addWidget(card);
    column->addWidget(buildReviewBox(columnWidget));
    // Takes up the spare height, so the boxes keep to the top of a tall page instead of being
    // spread over it.
    column->addStretch(1);

    connect(&model_.session(), &ProjectSession::projectChanged, this, &RecipeDetailsStage::refreshSource);
    connect(&model_.recipeImport(), &RecipeImport::importWarningsChanged, this, &RecipeDetailsStage::refreshWarnings);
    // The signals tell of later changes only, so the state at the time the page is made has to be
    // fetched by hand.
    refreshSource();
    refreshWarnings();
}

// 1. Title and description beside the photo.
QLayout* RecipeDetailsStage::buildTitleAndPhoto(QWidget* card) {
    // The layout starts without a parent and gets one when the constructor adds it to the card's
    // column. The widgets in it are children of the card from the start.
    auto* topRow = new QHBoxLayout;
    topRow->setSpacing(18);
    auto* left = new QVBoxLayout;
    left->setSpacing(12);
    left->addWidget(new FieldLabel("Title", true, card));
    auto* title = makeLineField("Recipe title", card);
    title->setObjectName("details.title");
    title->setAccessibleName("Title");
    left->addWidget(title);
    bind(
        title, [](const Recipe& r) { return qstr(r.title.str()); },
        [](Recipe& r, const QString& t) { r.title = Text(str(t)); });
    left->addWidget(new FieldLabel("Short description", true, card));
    auto* summary = new GrowingTextEdit(4, 8, card);
    summary->setObjectName("details.summary");
    summary->setAccessibleName("Short description");
    summary->setPlaceholderText("Describe the finished dish");
    left->addWidget(summary);
    // Bound by hand because bind() takes a QLineEdit and uses the limits for single-line fields;
    // the steps are otherwise the same.
    auto* summaryBinding = new RecipeTextBinding(
        model_, summary, [](const Recipe& r) { return qstr(DetailsFields::optionalText(r.summary)); },
        [](Recipe& r, const QString& t) { r.summary = DetailsFields::storeOptionalText(str(t)); }, textFieldLimits);
    summaryBinding->fill();
    watch(summaryBinding);
    left->addWidget(
        caption("A strong finished-dish photograph makes the recipe easier to recognise throughout the studio.", card));
    // Keeps the text fields together at the top when the photo beside them is taller.
    left->addStretch(1);
    topRow->addLayout(left, 1);
    topRow->addWidget(new FeaturedImageEditor(model_, card), 0, Qt::AlignTop);
    return topRow;
}

// 2. Cuisine, type, servings.
QLayout* RecipeDetailsStage::buildFacts(QWidget* card) {
    auto* factsRow = new QHBoxLayout;
    factsRow->setSpacing(14);
    auto* cuisine = new LabeledTextField("Cuisine", "e.g. Indian", card);
    cuisine->field()->setObjectName("details.cuisine");
    // The recipe holds a list here but the field shows its first element. The member pointer names
    // the list, so cuisine and type share one method.
    bindFirstItem(cuisine->field(), &Recipe::cuisines);
    auto* type = new LabeledTextField("Recipe type", "e.g. Main course", card);
    type->field()->setObjectName("details.type");
    bindFirstItem(type->field(), &Recipe::categories);
    auto* servings = new LabeledTextField("Servings", "e.g. 4", card);
    servings->field()->setObjectName("details.servings");
    bind(
        servings->field(), [](const Recipe& r) { return qstr(DetailsFields::optionalText(r.yield)); },
        [](Recipe& r, const QString& t) { r.yield = DetailsFields::storeOptionalText(str(t)); });
    for (auto* field : {cuisine, type, servings}) factsRow->addWidget(field, 1);
    return factsRow;
}

// 3. Times, in whole minutes.
QLayout* RecipeDetailsStage::buildTimes(QWidget* card) {
    auto* timesRow = new QHBoxLayout;
    timesRow->setSpacing(14);
    // One entry per time field. The member pointer says which of the recipe's times it edits, so
    // the loop below serves the three alike.
    struct TimeField {
        const char* label;
        const char* name;
        std::optional<int64_t> RecipeTimes::*minutes;
    };
    for (const TimeField& t :
         {TimeField{"Prep time", "details.prepTime", &RecipeTimes::preparationMinutes},
          TimeField{"Cook time", "details.cookTime", &RecipeTimes::cookingMinutes},
          TimeField{"Additional time", "details.additionalTime", &RecipeTimes::additionalMinutes}}) {
        auto* field = new LabeledTextField(t.label, "Minutes", card);
        field->field()->setObjectName(t.name);
        field->field()->setValidator(new DigitsValidator(false, field->field()));
        // Copied out of the table because the binding's functions outlive this loop, while t
        // refers to a temporary list that is gone after it.
        auto minutes = t.minutes;
        bind(
            field->field(), [minutes](const Recipe& r) { return qstr(DetailsFields::integerText(r.times.*minutes)); },
            [minutes](Recipe& r, const QString& text) { r.times.*minutes = DetailsFields::storeInteger(str(text)); });
        timesRow->addWidget(field, 1);
    }
    return timesRow;
}

// 6. Source and rights of a webpage import.
QWidget* RecipeDetailsStage::buildSourceBox(QWidget* card) {
    sourceBox_ = new RoundedBox(BrasswickBrand::workspaceBackground(), Qt::transparent, 9, card);
    sourceBox_->setObjectName("details.source");
    auto* sourceColumn = new QVBoxLayout(sourceBox_);
    sourceColumn->setContentsMargins(14, 14, 14, 14);
    sourceColumn->setSpacing(9);
    sourceColumn->addWidget(makePlainLabel("Imported source and rights", textStyleFont(TextStyle::headline),
                                           SystemColors::primaryText(), sourceBox_));
    // A widget of its own, so that refreshSource can hide the address line and leave the rights
    // picker in view.
    sourceRow_ = new QWidget(sourceBox_);
    auto* sourceLine = new QHBoxLayout(sourceRow_);
    sourceLine->setContentsMargins(0, 0, 0, 0);
    sourceLine->setSpacing(8);
    auto* sourceLabel =
        makePlainLabel("Source", textStyleFont(TextStyle::body), SystemColors::primaryText(), sourceRow_);
    sourceLabel->setFixedWidth(80);
    sourceLine->addWidget(sourceLabel);
    sourceText_ = makePlainLabel({}, textStyleFont(TextStyle::body), BrasswickBrand::blue(), sourceRow_);
    sourceText_->setObjectName("details.source.link");
    sourceText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sourceText_->setCursor(Qt::PointingHandCursor);
    // The label holds selectable plain text, not a link that Qt would open, so eventFilter watches
    // for the mouse release and opens the address.
    sourceText_->installEventFilter(this);
    sourceLine->addWidget(sourceText_, 1);
    sourceColumn->addWidget(sourceRow_);
    auto* rightsRow = new QHBoxLayout;
    rightsRow->setSpacing(8);
    auto* rightsLabel =
        makePlainLabel("Permission", textStyleFont(TextStyle::body), SystemColors::primaryText(), sourceBox_);
    rightsLabel->setFixedWidth(80);
    rightsRow->addWidget(rightsLabel);
    rights_ = new QComboBox(sourceBox_);
    rights_->setObjectName("details.rights");
    // Each entry carries its enum value as data. Both the handler below and refreshSource go by
    // that value, so neither depends on the order of the entries.
    for (ImportRightsBasis basis : enumCases<ImportRightsBasis>()) {
        auto name = displayName(basis);
        // The length is passed along, so the name need not end in a null character.
        rights_->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), static_cast<int>(basis));
    }
    // Only a choice of the user writes: showing the picker stores nothing.
    connect(rights_, &QComboBox::activated, this, [this](int index) {
        auto basis = static_cast<ImportRightsBasis>(rights_->itemData(index).toInt());
        model_.recipeActions().editRecipe([&](Recipe& r) { r.provenance.rightsBasis = basis; });
    });
    rightsRow->addWidget(rights_);
    rightsRow->addStretch(1);
    sourceColumn->addLayout(rightsRow);
    sourceColumn->addWidget(caption(
        "Personal-reference imports cannot be published until ownership or permission is confirmed.", sourceBox_));
    return sourceBox_;
}

// 7. The slug.
QLayout* RecipeDetailsStage::buildSlug(QWidget* card) {
    auto* slugRow = new QHBoxLayout;
    auto* slug = new LabeledTextField("URL slug", "recipe-name", card);
    slug->field()->setObjectName("details.slug");
    bind(
        slug->field(), [](const Recipe& r) { return qstr(r.slug.str()); },
        [](Recipe& r, const QString& t) { r.slug = Text(str(t)); });
    slugRow->addWidget(slug, 1);
    auto* regenerate = new BrandButton("Regenerate", {}, BrandButton::Kind::bordered, BrasswickBrand::orange(), card);
    regenerate->setObjectName("details.regenerateSlug");
    // The button asks the model for a new slug and does not write to the field itself.
    connect(regenerate, &QAbstractButton::clicked, this, [this] { model_.recipeActions().regenerateSlug(); });
    slugRow->addWidget(regenerate, 0, Qt::AlignBottom);
    return slugRow;
}

// The import review.
QWidget* RecipeDetailsStage::buildReviewBox(QWidget* parent) {
    reviewBox_ = new RoundedBox(withOpacity(SystemColors::orange(), 0.07), Qt::transparent, 10, parent);
    reviewBox_->setObjectName("details.review");
    auto* reviewColumn = new QVBoxLayout(reviewBox_);
    reviewColumn->setContentsMargins(16, 16, 16, 16);
    reviewColumn->setSpacing(8);
    reviewColumn->addWidget(
        makePlainLabel("Import review", textStyleFont(TextStyle::headline), SystemColors::primaryText(), reviewBox_));
    // The rows have their own layout below the heading, so refreshWarnings can empty it completely
    // and leave the heading alone.
    reviewRows_ = new QVBoxLayout;
    reviewRows_->setSpacing(8);
    reviewColumn->addLayout(reviewRows_);
    return reviewBox_;
}

RecipeTextBinding* RecipeDetailsStage::bind(QLineEdit* field, RecipeTextBinding::Read read,
                                            RecipeTextBinding::Write write) {
    auto* binding = new RecipeTextBinding(model_, field, std::move(read), std::move(write), lineFieldLimits);
    // The field is filled before it is handed to watch(), so it shows the recipe's value from the
    // start.
    binding->fill();
    watch(binding);
    return binding;
}

void RecipeDetailsStage::bindFirstItem(QLineEdit* field, std::vector<Text> Recipe::*list) {
    // The elements the field does not show, as they were when it was last
    // filled from the recipe.
    auto rest = std::make_shared<std::vector<Text>>();
    // With cuisines Indian and Thai the field shows Indian and rest holds Thai, so typing Greek
    // stores Greek together with Thai. Taking the rest from the recipe at each write would be
    // wrong once a cleared field had left Thai as the first element: the next text would replace
    // it.
    auto* binding = new RecipeTextBinding(
        model_, field, [list](const Recipe& r) { return qstr(DetailsFields::firstItemText(r.*list)); },
        [list, rest](Recipe& r, const QString& t) { r.*list = DetailsFields::storeFirstItem(str(t), *rest); },
        lineFieldLimits);
    // Set before the first fill, so that rest can be taken from the recipe before the user's first
    // edit.
    binding->setBeforeRefill([list, rest](const Recipe& r) {
        const auto& items = r.*list;
        // An empty list must not be stepped into with begin() + 1, so it gives an empty range and
        // clears rest. A list of three leaves its last two elements.
        rest->assign(items.empty() ? items.end() : items.begin() + 1, items.end());
    });
    binding->fill();
    watch(binding);
}

void RecipeDetailsStage::refreshSource() {
    const RecipeProvenance& provenance = model_.session().project().recipe.provenance;
    bool webpage = provenance.kind == ImportSourceKind::webpage;
    // For a recipe from elsewhere the box is hidden with its old contents, which are set again
    // before they matter: when a webpage recipe comes, the lines below run.
    sourceBox_->setVisible(webpage);
    if (!webpage) return;
    sourceRow_->setVisible(provenance.sourceURL.has_value());
    if (provenance.sourceURL) {
        const Url& url = *provenance.sourceURL;
        sourceText_->setText(qstr(DetailsFields::sourceLinkText(url)));
        bool openable = DetailsFields::canOpenSourceLink(url);
        setLabelColour(sourceText_, openable ? BrasswickBrand::blue() : SystemColors::primaryText());
        sourceText_->setProperty("opens", openable);
        // An address that can be opened clears the tooltip, because the label may still have one
        // from the recipe shown before.
        sourceText_->setToolTip(openable ? QString() : QString("Only web addresses open from here."));
    }
    // The stored basis goes through rightsChoice to find the entry to show; the result is not
    // written back to the recipe.
    ImportRightsBasis choice = DetailsFields::rightsChoice(provenance.rightsBasis);
    QSignalBlocker block(rights_);
    // Looked up by the enum value stored with each entry. If none holds it, findData gives -1 and
    // the picker shows no choice.
    rights_->setCurrentIndex(rights_->findData(static_cast<int>(choice)));
}

bool RecipeDetailsStage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sourceText_ && event->type() == QEvent::MouseButtonRelease) {
        // The address is read from the recipe at the moment of the release, not from the label,
        // whose text is a form made for display.
        const auto& url = model_.session().project().recipe.provenance.sourceURL;
        // The check is needed here too, because the colour and tooltip set by refreshSource do not
        // stop mouse events on an address that cannot be opened.
        if (url && DetailsFields::canOpenSourceLink(*url)) QDesktopServices::openUrl(QUrl(qstr(url->text())));
    }
    // The release is passed on as well, so the label can finish a text selection.
    return RecipeStagePage::eventFilter(watched, event);
}

void RecipeDetailsStage::refreshWarnings() {
    // takeAt hands over the layout item but the item does not own its widget, so both are deleted.
    // Taking index 0 until nothing is left avoids skipping rows as the others move up.
    while (QLayoutItem* item = reviewRows_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    const auto& warnings = model_.recipeImport().importWarnings();
    reviewBox_->setVisible(!warnings.empty());
    for (const auto& warning : warnings) {
        auto* row = new QWidget(reviewBox_);
        row->setObjectName("details.review.row");
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto* icon = new SymbolView("exclamationmark.triangle.fill", SystemColors::orange(), 13, row);
        icon->setFixedSize(16, 16);
        // Aligned to the top, so the icon stays beside the first line when a long message wraps.
        line->addWidget(icon, 0, Qt::AlignTop);
        auto* message =
            makePlainLabel(qstr(warning.message), textStyleFont(TextStyle::callout), SystemColors::orange(), row);
        message->setWordWrap(true);
        line->addWidget(message, 1);
        reviewRows_->addWidget(row);
    }
}

}  // namespace ovenquill
