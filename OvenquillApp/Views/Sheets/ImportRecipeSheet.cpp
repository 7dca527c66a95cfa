/*
 * Runs a dialog that brings a recipe from a web address, pasted text or a file into a new project
 * or the open one. A web check stores its result in webpageDraft_, rebuildReview() shows it with
 * the rights choices, and importWebpage() applies a copy; pasted text and files skip that review.
 * refresh() recomputes visibility, titles and enabled states from the model and the sheet's
 * fields, so it can run after any change. The constructor creates the sections first, then
 * connects signals, and calls rebuildReview() and refresh() last because both use those widgets.
 */
#include "OvenquillApp/Views/Sheets/ImportRecipeSheet.h"

#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Shared/LibraryWidgets.h"
#include "OvenquillApp/Views/Sheets/ProjectFolderChooser.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/ContentUnavailableView.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SegmentedPicker.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace ovenquill {

using sheets::ImportProjectDestination;

namespace {

// The order here is the order of the radio buttons and numbers their object names: ownedByUser
// becomes sheet.import.rights.0 and personalReferenceOnly sheet.import.rights.2.
constexpr ImportRightsBasis allRightsBases[] = {ImportRightsBasis::ownedByUser, ImportRightsBasis::permissionOrLicence,
                                                ImportRightsBasis::personalReferenceOnly};

// A symbol beside a plain text, in one colour.
QWidget* symbolLabel(const QString& symbol, const QString& text, const QFont& font, const QColor& colour,
                     QWidget* parent, bool wrap = false) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The icon is sized from the font so that it matches one line of text: a font 16 high gives a
    // 16 by 16 view with a symbol of 14.
    int side = QFontMetrics(font).height();
    auto* icon = new SymbolView(symbol, colour, side - 2, box);
    icon->setFixedSize(side, side);
    // Top alignment keeps the icon beside the first line when the text wraps to several.
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* label = makePlainLabel(text, font, colour, box);
    label->setWordWrap(wrap);
    // A wrapping label takes the row's spare width to break its lines in; otherwise the label
    // keeps its own width and the stretch below takes the rest.
    row->addWidget(label, wrap ? 1 : 0);
    if (!wrap) row->addStretch(1);
    return box;
}

// The card that shows what a checked page holds.
QWidget* importPreviewCard(const RecipeImportDraft& draft, QWidget* parent) {
    const Recipe& recipe = draft.recipe;
    auto* card = new RoundedBox(Qt::white, BrasswickBrand::border(), 12, parent);
    card->setObjectName("sheet.import.previewCard");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* top = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* title = makePlainLabel(qstr(recipe.title.str()), textStyleFont(TextStyle::title3, QFont::Bold),
                                 SystemColors::primaryText(), card);
    title->setObjectName("sheet.import.previewTitle");
    title->setWordWrap(true);
    titles->addWidget(title);
    // The author is optional; without one the row is left out rather than shown as a bare "By".
    if (recipe.author) {
        titles->addWidget(makePlainLabel("By " + qstr(recipe.author->str()), textStyleFont(TextStyle::callout),
                                         SystemColors::secondaryText(), card));
    }
    // The stretch goes to the titles, which pushes the "Ready to import" mark to the right edge.
    top->addLayout(titles, 1);
    top->addWidget(symbolLabel("checkmark.circle.fill", "Ready to import",
                               textStyleFont(TextStyle::caption, QFont::DemiBold), BrasswickBrand::green(), card),
                   0, Qt::AlignTop);
    column->addLayout(top);
    auto* counts = new QHBoxLayout;
    counts->setSpacing(18);
    QFont callout = textStyleFont(TextStyle::callout);
    // Steps are counted across all sections: two sections with 4 and 3 steps show as 7.
    std::size_t steps = 0;
    for (const InstructionSection& section : recipe.instructionSections) steps += section.steps.size();
    auto* ingredients = symbolLabel("leaf", sheets::ingredientCountText(recipe.ingredients.size()), callout,
                                    SystemColors::primaryText(), card);
    ingredients->setObjectName("sheet.import.ingredientCount");
    counts->addWidget(ingredients);
    auto* method = symbolLabel("list.number", sheets::stepCountText(steps), callout, SystemColors::primaryText(), card);
    method->setObjectName("sheet.import.stepCount");
    counts->addWidget(method);
    // No text for the total time means no clock entry at all.
    if (auto minutes = sheets::totalTimeText(recipe.times)) {
        auto* time = symbolLabel("clock", *minutes, callout, SystemColors::primaryText(), card);
        time->setObjectName("sheet.import.time");
        counts->addWidget(time);
    }
    counts->addStretch(1);
    column->addLayout(counts);
    if (!draft.warnings.empty()) {
        column->addWidget(new Divider(BrasswickBrand::border(), card));
        for (const ImportWarning& warning : draft.warnings) {
            auto* line = symbolLabel("exclamationmark.triangle.fill", qstr(warning.message.str()),
                                     textStyleFont(TextStyle::caption), SystemColors::orange(), card, true);
            // Each warning line gets the same object name, so a search by name has to ask for all
            // children to see every warning.
            line->setObjectName("sheet.import.warning");
            column->addWidget(line);
        }
    }
    return card;
}

// Returns the old button while its title still fits, and otherwise puts a new one in the host
// layout. Only the title is compared: kind, tint and name are applied when a button is created,
// not to one that is kept. A null old button simply leads to a new one.
BrandButton* replaceButton(BrandButton* old, QVBoxLayout* host, const QString& title, BrandButton::Kind kind,
                           const QColor& tint, const char* name, QWidget* parent) {
    if (old && old->title() == title) return old;
    if (old) {
        // The old button may be the one whose click is being handled, as when "Check Recipe" turns
        // into "Checking…", so it must outlive this call. Hiding it keeps it from showing beside
        // its successor until the event loop deletes it.
        old->hide();
        old->deleteLater();
    }
    auto* button = new BrandButton(title, QString(), kind, tint, parent);
    button->setObjectName(name);
    host->addWidget(button);
    return button;
}

}  // namespace

ImportRecipeSheet::ImportRecipeSheet(StudioModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName("sheet.importRecipe");
    setWindowTitle("Import from a Recipe URL");
    SheetFrame frame = makeSheetColumn(this, 18);
    QVBoxLayout* column = frame.column;
    // This is 672, and rebuildReview() repeats the sum for the review block; the two must change
    // together to keep the sections equally wide.
    const int width = 720 - 48;

    // 1. Header.
    column->addWidget(makeSheetHeader("link.badge.plus", "Import from a Recipe URL",
                                      textStyleFont(TextStyle::title2, QFont::DemiBold),
                                      "Works with Marrowby and other sites that publish standard recipe data.", this));

    column->addLayout(buildProjectSection(width));

    column->addLayout(buildAddressSection());

    // 4. Review.
    reviewHost_ = new QVBoxLayout;
    // An empty layout that holds the review's place between the address and the secondary import,
    // so rebuildReview() can swap its content without knowing the position.
    reviewHost_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(reviewHost_);

    addSecondaryImport(column, width);

    // 6. Buttons.
    auto* buttons = new QHBoxLayout;
    auto* cancel = new BrandButton("Cancel", QString(), BrandButton::Kind::bordered, SystemColors::primaryText(), this);
    cancel->setObjectName("sheet.cancel");
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    // Holds the main button's place at the right end of the row; refresh() fills it through
    // replaceButton().
    mainHost_ = new QVBoxLayout;
    mainHost_->setContentsMargins(0, 0, 0, 0);
    buttons->addLayout(mainHost_);
    frame.footer->addLayout(buttons);

    // The index is used directly, so allImportDestinations has to list the destinations in the
    // order of the picker's segments, which refresh() also assumes with its 0 and 1.
    connect(destinationPicker_, &SegmentedPicker::chosen, this,
            [this](int index) { setDestination(sheets::allImportDestinations[static_cast<std::size_t>(index)]); });
    // The name is one of the inputs of destinationIsReady(), so typing can enable or disable the
    // main button.
    connect(projectName_, &QLineEdit::textChanged, this, &ImportRecipeSheet::refresh);
    connect(address_, &QLineEdit::textChanged, this, [this] {
        // Another address: the draft under review no longer belongs to it.
        if (webpageDraft_) {
            webpageDraft_.reset();
            rebuildReview();
        }
        refresh();
    });
    connect(address_, &QLineEdit::returnPressed, this, &ImportRecipeSheet::loadPreview);
    connect(disclosure_, &QToolButton::toggled, this, [this](bool open) {
        disclosure_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        secondary_->setVisible(open);
    });
    connect(pasted_, &QPlainTextEdit::textChanged, this, &ImportRecipeSheet::refresh);
    connect(importPasted_, &QAbstractButton::clicked, this, &ImportRecipeSheet::importPasted);
    connect(cancel, &QAbstractButton::clicked, this, &ImportRecipeSheet::finish);
    // The sheet holds the window while it is open; Quit still ends the
    // program from here (a download under way stops with it).
    auto* quit = new QAction(this);
    quit->setObjectName("sheet.import.quit");
    quit->setShortcut(QKeySequence::Quit);
    addAction(quit);
    connect(quit, &QAction::triggered, this, [this] {
        // Closes the window that owns the sheet, not just the sheet; without a parent the shortcut
        // does nothing.
        if (QWidget* owner = parentWidget()) owner->window()->close();
    });
    // These states can change from outside while the sheet is open. refresh() rereads all it needs
    // and takes no arguments, so the signals can be connected to it directly.
    connect(&model_, &StudioModel::isBusyChanged, this, &ImportRecipeSheet::refresh);
    connect(&model_.session(), &ProjectSession::projectURLChanged, this, &ImportRecipeSheet::refresh);
    connect(&model_.session(), &ProjectSession::projectChanged, this, &ImportRecipeSheet::refresh);
    connect(&model_.library(), &RecipeLibrary::projectsFolderURLChanged, this, &ImportRecipeSheet::refresh);

    // The first call fills the empty review place with the placeholder, and the second creates the
    // check and main buttons, which do not exist before it.
    rebuildReview();
    refresh();
    address_->setFocus();
}

// 2. Where the recipe goes: a new project (named, in a folder) or the open
// one, which it replaces.
QLayout* ImportRecipeSheet::buildProjectSection(int width) {
    auto* project = new QVBoxLayout;
    project->setSpacing(10);
    auto* projectRow = new QHBoxLayout;
    projectRow->addWidget(makeSheetSectionHeading(QString::fromUtf8("1 \u00B7 Project"), this));
    projectRow->addStretch(1);
    // The segment order, new project first, is the one that the index handling in the constructor
    // and refresh() relies on.
    destinationPicker_ = new SegmentedPicker(
        "Destination",
        {sheets::title(ImportProjectDestination::newProject), sheets::title(ImportProjectDestination::currentProject)},
        this);
    destinationPicker_->setObjectName("sheet.import.destination");
    destinationPicker_->setFixedWidth(260);
    // The picker's signal is connected later in the constructor, so this initial choice does not
    // reach setDestination().
    destinationPicker_->setCurrentIndex(0);
    projectRow->addWidget(destinationPicker_);
    project->addLayout(projectRow);

    // This box and newProjectBox_ are both built up front; refresh() shows exactly one of them,
    // which keeps a typed project name while the user switches back and forth.
    currentProjectBox_ = new QWidget(this);
    currentProjectBox_->setObjectName("sheet.import.currentProject");
    auto* currentColumn = new QVBoxLayout(currentProjectBox_);
    currentColumn->setContentsMargins(0, 0, 0, 0);
    currentColumn->setSpacing(6);
    auto* currentTile =
        new RoundedBox(withOpacity(SystemColors::orange(), 0.08), Qt::transparent, 9, currentProjectBox_);
    auto* currentRow = new QHBoxLayout(currentTile);
    currentRow->setContentsMargins(10, 10, 10, 10);
    currentRow->setSpacing(8);
    auto* docIcon = new SymbolView("doc.fill", SystemColors::primaryText(), 14, currentTile);
    docIcon->setFixedSize(16, 16);
    currentRow->addWidget(docIcon);
    currentProjectTitle_ =
        makePlainLabel(QString(), textStyleFont(TextStyle::body), SystemColors::primaryText(), currentTile);
    currentProjectTitle_->setObjectName("sheet.import.currentProjectTitle");
    currentRow->addWidget(currentProjectTitle_, 1);
    currentColumn->addWidget(currentTile);
    auto* replaceNote =
        makePlainLabel("Importing here replaces the current recipe details and rebuilds its filming plan.",
                       textStyleFont(TextStyle::caption), SystemColors::orange(), currentProjectBox_);
    replaceNote->setWordWrap(true);
    currentColumn->addWidget(replaceNote);
    project->addWidget(currentProjectBox_);

    newProjectBox_ = new QWidget(this);
    auto* newColumn = new QVBoxLayout(newProjectBox_);
    newColumn->setContentsMargins(0, 0, 0, 0);
    newColumn->setSpacing(10);
    // The default name also marks a field the user has not changed: loadPreview() puts the
    // recipe's title here only while the text still equals it.
    projectName_ = new QLineEdit(sheets::defaultImportProjectName, newProjectBox_);
    projectName_->setObjectName("sheet.import.projectName");
    projectName_->setPlaceholderText("Project name");
    projectName_->setAccessibleName("Project name");
    newColumn->addWidget(projectName_);
    // The chooser works on the model, and the sheet learns of a new folder through
    // projectsFolderURLChanged.
    newColumn->addWidget(new ProjectFolderChooser(model_, "Project folder", newProjectBox_));
    project->addWidget(newProjectBox_);
    // With equal widths, switching the destination does not change the width of the sheet.
    for (QWidget* sized : {static_cast<QWidget*>(currentProjectBox_), newProjectBox_}) sized->setFixedWidth(width);
    return project;
}

// 3. The address, with the place the check's button goes.
QLayout* ImportRecipeSheet::buildAddressSection() {
    QVBoxLayout* addressSection = makeSheetSection(QString::fromUtf8("2 \u00B7 Recipe URL"), this);
    auto* addressRow = new QHBoxLayout;
    addressRow->setSpacing(8);
    address_ = new QLineEdit(this);
    address_->setObjectName("sheet.import.address");
    address_->setAccessibleName("Recipe URL");
    address_->setPlaceholderText(QString::fromUtf8("www.example-kitchen.com/recipes/…"));
    addressRow->addWidget(address_, 1);
    checkHost_ = new QVBoxLayout;
    checkHost_->setContentsMargins(0, 0, 0, 0);
    addressRow->addLayout(checkHost_);
    addressSection->addLayout(addressRow);
    return addressSection;
}

// 5. Pasted text or a file, behind a disclosure.
void ImportRecipeSheet::addSecondaryImport(QVBoxLayout* column, int width) {
    disclosure_ = new QToolButton(this);
    disclosure_->setObjectName("sheet.import.disclosure");
    disclosure_->setText("Import pasted text or a local file instead");
    disclosure_->setCheckable(true);
    disclosure_->setChecked(false);
    disclosure_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Arrow, unchecked state and the hidden box below start out in agreement; after that the
    // toggled handler in the constructor changes arrow and box together.
    disclosure_->setArrowType(Qt::RightArrow);
    disclosure_->setAutoRaise(true);
    column->addWidget(disclosure_);
    secondary_ = new QWidget(this);
    secondary_->setObjectName("sheet.import.secondary");
    auto* secondaryColumn = new QVBoxLayout(secondary_);
    secondaryColumn->setContentsMargins(0, 8, 0, 0);
    secondaryColumn->setSpacing(10);
    pasted_ = new QPlainTextEdit(secondary_);
    pasted_->setObjectName("sheet.import.pasted");
    QFont mono = textStyleFont(TextStyle::body);
    mono.setFamily("monospace");
    // The hint lets Qt pick another fixed-width font where no family of that name exists.
    mono.setStyleHint(QFont::Monospace);
    pasted_->setFont(mono);
    pasted_->setMinimumHeight(120);
    pasted_->setFixedWidth(width);
    secondaryColumn->addWidget(pasted_);
    auto* secondaryButtons = new QHBoxLayout;
    secondaryButtons->setSpacing(8);
    auto* chooseFile = new BrandButton(QString::fromUtf8("Choose File…"), QString(), BrandButton::Kind::bordered,
                                       SystemColors::primaryText(), secondary_);
    chooseFile->setObjectName("sheet.import.chooseFile");
    secondaryButtons->addWidget(chooseFile);
    // This button is always usable and stays a local, so it is connected here; importPasted_ is a
    // member because refresh() enables it according to the text.
    connect(chooseFile, &QAbstractButton::clicked, this, &ImportRecipeSheet::importFile);
    importPasted_ = new BrandButton("Import Pasted Recipe", QString(), BrandButton::Kind::bordered,
                                    SystemColors::primaryText(), secondary_);
    importPasted_->setObjectName("sheet.import.importPasted");
    secondaryButtons->addWidget(importPasted_);
    secondaryButtons->addStretch(1);
    secondaryColumn->addLayout(secondaryButtons);
    secondary_->setVisible(false);
    column->addWidget(secondary_);
}

// Stops a check that is still running when the sheet goes away. Its callback holds a QPointer to
// the sheet and would drop the answer anyway, so this spares the work rather than protecting the
// sheet.
ImportRecipeSheet::~ImportRecipeSheet() {
    if (checkJob_) checkJob_->cancel();
}

QString ImportRecipeSheet::projectName() const { return projectName_->text(); }

// Feeds the current choice, the open project, the projects folder and the typed name to the shared
// rule. Only the main button depends on it; pasted and file imports rely on the check in
// prepareDestination().
bool ImportRecipeSheet::destinationIsReady() const {
    return sheets::destinationIsReady(destination_, model_.session().projectURL().has_value(),
                                      model_.library().projectsFolderURL().has_value(), projectName_->text());
}

void ImportRecipeSheet::setDestination(ImportProjectDestination destination) {
    if (destination == destination_) return;
    destination_ = destination;
    refresh();
}

// Stores the declaration and adjusts the two widgets that depend on it, without rebuilding the
// review. Both pointers can be null, as there may be no draft under review or no photograph in it.
void ImportRecipeSheet::setRightsBasis(ImportRightsBasis basis) {
    if (basis == rightsBasis_) return;
    rightsBasis_ = basis;
    // Personal reference withdraws the choice of the photograph for good: tick the box, pick
    // personal reference, then pick permission, and the box comes back unticked.
    if (basis == ImportRightsBasis::personalReferenceOnly) includeSourceImage_ = false;
    // A change of state here runs the toggled handler, which writes the same value back to
    // includeSourceImage_; that is why the field is set first.
    if (includeImage_) includeImage_->setChecked(includeSourceImage_);
    bool personal = basis == ImportRightsBasis::personalReferenceOnly;
    if (lockNote_) lockNote_->setVisible(personal);
    if (includeImage_) includeImage_->setVisible(!personal);
}

// Derives the state of the controls afresh instead of tracking single changes, so calling it again
// with nothing changed leaves the sheet as it is. The review block is not touched; rebuildReview()
// looks after that.
void ImportRecipeSheet::refresh() {
    bool open = model_.session().projectURL().has_value();
    bool intoCurrent = sheets::importsIntoCurrentProject(destination_, open);
    // Without an open project there is nothing to choose between, so the picker disappears.
    destinationPicker_->setVisible(open);
    destinationPicker_->setCurrentIndex(destination_ == ImportProjectDestination::newProject ? 0 : 1);
    currentProjectBox_->setVisible(intoCurrent);
    newProjectBox_->setVisible(!intoCurrent);
    currentProjectTitle_->setText(qstr(model_.session().project().recipe.title.str()));

    bool busy = model_.isBusy();
    // A running photo download must not read as a check: busy without a download gives
    // "Checking…", busy with one keeps "Check Recipe", though disabled.
    const bool downloading = photoDownload_ != nullptr;
    checkButton_ = replaceButton(
        checkButton_, checkHost_, busy && !downloading ? QString::fromUtf8("Checking…") : QString("Check Recipe"),
        BrandButton::Kind::borderedProminent, BrasswickBrand::orange(), "sheet.import.check", this);
    // replaceButton() often returns the button from the last call, and connecting it again would
    // start one more check per click. The property marks a connected button, and a new one starts
    // without it.
    if (!checkButton_->property("wired").toBool()) {
        checkButton_->setProperty("wired", true);
        connect(checkButton_, &QAbstractButton::clicked, this, &ImportRecipeSheet::loadPreview);
    }
    // An address of blanks only counts as empty.
    checkButton_->setEnabled(!busy && !trimmed(address_->text().toStdString()).empty());

    mainButton_ = replaceButton(
        mainButton_, mainHost_,
        downloading ? QString::fromUtf8("Downloading the photo\u2026") : sheets::mainButtonTitle(destination_, open),
        BrandButton::Kind::borderedProminent, BrasswickBrand::orange(), "sheet.import.main", this);
    // Same guard as for the check button, so that one click runs importWebpage() once.
    if (!mainButton_->property("wired").toBool()) {
        mainButton_->setProperty("wired", true);
        connect(mainButton_, &QAbstractButton::clicked, this, &ImportRecipeSheet::importWebpage);
    }
    // All four must hold: a checked page, an idle model, no web import already begun from this
    // sheet, and a destination that can take the recipe.
    mainButton_->setEnabled(webpageDraft_.has_value() && !busy && !importing_ && destinationIsReady());
    // Only the text matters here; a missing project folder is reported by prepareDestination()
    // after the click.
    importPasted_->setEnabled(!trimmed(pasted_->toPlainText().toStdString()).empty());
}

// Replaces the whole block below the address with either the placeholder or the review of
// webpageDraft_. It runs once at the start, when an edited address discards a draft, and when a
// check answers. The chosen rights basis and photograph choice live in fields, so they carry over
// to the next draft.
void ImportRecipeSheet::rebuildReview() {
    if (review_) {
        // Deletion waits for the event loop, so without hiding it the old block would show
        // together with the new one for a moment.
        review_->hide();
        review_->deleteLater();
        review_ = nullptr;
    }
    // Both widgets belong to the block being dropped. Clearing the pointers keeps setRightsBasis()
    // away from them, and includeImage_ has to stay null for a draft without pictures.
    includeImage_ = nullptr;
    lockNote_ = nullptr;
    const int width = 720 - 48;
    if (!webpageDraft_) {
        auto* box = new RoundedBox(BrasswickBrand::workspaceBackground(), Qt::transparent, 12, this);
        box->setObjectName("sheet.import.placeholder");
        box->setFixedWidth(width);
        box->setMinimumHeight(210);
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->addStretch(1);
        boxColumn->addWidget(new ContentUnavailableView("safari", "Paste a recipe link",
                                                        "Brasswick Studio will check the page and show what it found "
                                                        "before changing your project.",
                                                        box),
                             0, Qt::AlignHCenter);
        boxColumn->addStretch(1);
        // The placeholder is kept in review_ like a real review, so the next call removes either
        // in the same way.
        review_ = box;
        reviewHost_->addWidget(box);
        return;
    }
    const RecipeImportDraft& draft = *webpageDraft_;
    auto* review = new QWidget(this);
    review->setObjectName("sheet.import.review");
    review->setFixedWidth(width);
    auto* reviewColumn = new QVBoxLayout(review);
    reviewColumn->setContentsMargins(0, 0, 0, 0);
    reviewColumn->setSpacing(18);
    reviewColumn->addWidget(importPreviewCard(draft, review));

    auto* rights = new RoundedBox(BrasswickBrand::workspaceBackground(), Qt::transparent, 10, review);
    rights->setObjectName("sheet.import.rights");
    auto* rightsColumn = new QVBoxLayout(rights);
    rightsColumn->setContentsMargins(14, 14, 14, 14);
    rightsColumn->setSpacing(10);
    rightsColumn->addWidget(makeSheetSectionHeading(QString::fromUtf8("3 \u00B7 Source rights"), rights));
    auto* group = new QButtonGroup(rights);
    group->setExclusive(true);
    int index = 0;
    for (ImportRightsBasis basis : allRightsBases) {
        auto* option = new QRadioButton(sheets::rightsBasisLabel(basis), rights);
        option->setObjectName(QString("sheet.import.rights.%1").arg(index));
        // Restoring the stored choice comes before the connection below, so building the review
        // does not call setRightsBasis().
        option->setChecked(basis == rightsBasis_);
        group->addButton(option, index++);
        rightsColumn->addWidget(option, 0, Qt::AlignLeft);
        connect(option, &QRadioButton::toggled, this, [this, basis](bool on) {
            // A change of choice toggles two buttons, one off and one on; only the one switched on
            // carries the new basis.
            if (on) setRightsBasis(basis);
        });
    }
    lockNote_ = symbolLabel("lock.fill",
                            "The source photograph will not be copied and publishing will remain disabled until "
                            "ownership or permission is confirmed.",
                            textStyleFont(TextStyle::caption), SystemColors::orange(), rights, true);
    lockNote_->setObjectName("sheet.import.lockNote");
    rightsColumn->addWidget(lockNote_);
    // The checkbox is offered only when the page named at least one picture.
    if (!draft.recipe.imageURLs.empty()) {
        includeImage_ = new QCheckBox("Copy the source photograph into this project", rights);
        includeImage_->setObjectName("sheet.import.includeImage");
        includeImage_->setChecked(includeSourceImage_);
        connect(includeImage_, &QCheckBox::toggled, this, [this](bool on) { includeSourceImage_ = on; });
        rightsColumn->addWidget(includeImage_, 0, Qt::AlignLeft);
    }
    // The initial visibility has to be set here too, because setRightsBasis() returns early when
    // the basis is unchanged.
    bool personal = rightsBasis_ == ImportRightsBasis::personalReferenceOnly;
    lockNote_->setVisible(personal);
    if (includeImage_) includeImage_->setVisible(!personal);
    auto* disclaimer =
        makePlainLabel(QString::fromUtf8("Brasswick Studio records this declaration and the source URL but "
                                         "cannot verify ownership. Check the source website’s terms and "
                                         "obtain permission when required."),
                       textStyleFont(TextStyle::caption), SystemColors::secondaryText(), rights);
    disclaimer->setWordWrap(true);
    rightsColumn->addWidget(disclaimer);
    const auto& source = draft.recipe.provenance.sourceURL;
    // Only a web address is offered as a link; a file address from a local
    // source file is not opened from here.
    if (source && sheets::isWebLink(source->text())) {
        auto* link = new BrandButton("Open source webpage", QString(), BrandButton::Kind::borderless,
                                     BrasswickBrand::blue(), rights);
        link->setObjectName("sheet.import.sourceLink");
        link->setTitleFont(textStyleFont(TextStyle::caption));
        // The handler keeps its own copy of the address and so does not depend on the draft, which
        // an edit of the address field can reset.
        QUrl url(QString::fromStdString(source->text()));
        connect(link, &QAbstractButton::clicked, this, [url] { QDesktopServices::openUrl(url); });
        rightsColumn->addWidget(link, 0, Qt::AlignLeft);
    }
    reviewColumn->addWidget(rights);
    review_ = review;
    reviewHost_->addWidget(review);
}

// Starts a check of the typed address and takes the answer in a callback. The sequence number ties
// the answer to its check: if a second check starts, checkSequence_ is 2 and an answer carrying 1
// is dropped. The number is raised before the older job is cancelled, so that job is already
// outdated by then.
void ImportRecipeSheet::loadPreview() {
    std::uint64_t sequence = ++checkSequence_;
    QString checked = address_->text();
    // The answer can arrive after the sheet is gone, so the callback tests this pointer before it
    // touches any member.
    QPointer<ImportRecipeSheet> self(this);
    // Only the newest check counts: an earlier one still running is stopped.
    if (checkJob_) checkJob_->cancel();
    checkJob_ = model_.recipeImport().previewWebpage(
        checked.toStdString(), [self, sequence, checked](std::optional<RecipeImportDraft> draft) {
            // Only the newest check fills the sheet, and only while the address
            // still reads as it did when the check started.
            if (!self || sequence != self->checkSequence_ || self->address_->text() != checked) return;
            // A check without a result empties the draft, which brings the placeholder back and
            // disables the main button.
            self->webpageDraft_ = std::move(draft);
            // A name the user typed is left alone; only the untouched default gives way to the
            // recipe's title.
            if (self->webpageDraft_ && self->projectName_->text() == sheets::defaultImportProjectName) {
                self->projectName_->setText(qstr(self->webpageDraft_->recipe.title.str()));
            }
            self->rebuildReview();
            self->refresh();
        });
    refresh();
}

// Makes sure there is a project to import into and returns false when the import must not go on.
// Importing into the open project needs no preparation. Otherwise it creates a project on disk or
// in the session through createProject(), so callers run it only once they mean to import.
bool ImportRecipeSheet::prepareDestination(const std::optional<QString>& suggestedName) {
    if (sheets::importsIntoCurrentProject(destination_, model_.session().projectURL().has_value())) return true;
    if (!model_.library().projectsFolderURL()) {
        model_.refuse("Choose a project folder before importing.");
        return false;
    }
    // A web import suggests the recipe's title; pasted text and files have no title yet and pass
    // nothing.
    QString name = sheets::newProjectName(projectName_->text(), suggestedName);
    return model_.session().createProject(name.toStdString(), *model_.library().projectsFolderURL());
}

// Applies the reviewed draft with the declared rights. The photograph goes along only if the basis
// allows it and the box is ticked, and the sheet closes from the completion callback.
void ImportRecipeSheet::importWebpage() {
    if (!webpageDraft_ || importing_) return;
    // The declaration is written into a copy, so the draft under review stays as the check
    // delivered it.
    RecipeImportDraft draft = *webpageDraft_;
    if (!prepareDestination(qstr(draft.recipe.title.str()))) return;
    draft.recipe.provenance.rightsBasis = rightsBasis_;
    bool importFeaturedImage = rightsBasis_ != ImportRightsBasis::personalReferenceOnly && includeSourceImage_;
    // Set only after the destination is ready, so a refusal there leaves the main button usable
    // for another try.
    importing_ = true;
    refresh();
    QPointer<ImportRecipeSheet> self(this);
    // The model is captured on its own because the navigation state has to be cleared even if the
    // sheet no longer exists when the callback runs.
    StudioModel* model = &model_;
    photoDownload_ = model_.recipeImport().applyWebpageImport(draft, importFeaturedImage, [self, model] {
        // The sheet closes whatever the outcome; a failure shows in the alert.
        model->navigation().setPresentingRecipeImport(false);
        if (self) self->accept();
    });
    // photoDownload_ is only known now, and with a download under way the main button changes to
    // its "Downloading the photo…" title.
    refresh();
}

void ImportRecipeSheet::importPasted() {
    // On a refusal the method leaves before the error is dismissed below, so the message about the
    // missing folder stays visible.
    if (!prepareDestination(std::nullopt)) return;
    // An earlier message must not be taken for this import's failure.
    model_.dismissError();
    finishWhenImported(model_.recipeImport().importPastedSource(pasted_->toPlainText().toStdString()));
}

void ImportRecipeSheet::finishWhenImported(StudioJob* job) {
    // The sheet closes once the import worked; a failure keeps it open with
    // everything as typed (the alert says why).
    if (!job) {
        // Without a job there is nothing to wait for, and the error message already tells how it
        // went.
        if (!model_.errorMessage()) finish();
        return;
    }
    // With the sheet as context, Qt drops the connection when the sheet is destroyed, so no
    // QPointer is needed here.
    connect(job, &StudioJob::finished, this, [this] {
        if (!model_.errorMessage()) finish();
    });
}

// Follows the same order as importPasted(): destination first, then the old message cleared, then
// the import whose job decides when the sheet closes.
void ImportRecipeSheet::importFile() {
    if (!prepareDestination(std::nullopt)) return;
    model_.dismissError();
    finishWhenImported(model_.recipeImport().presentRecipeFilePanel());
}

// The common way out for Cancel, Escape and a finished pasted or file import. It ends in reject()
// in each case, so a rejected result does not mean that nothing was imported.
void ImportRecipeSheet::finish() {
    // The recipe is in by the time its photo downloads: Cancel stops only
    // the download.
    if (StudioJob* download = photoDownload_) download->cancel();
    // The navigation state is cleared before the dialog closes, so the model no longer counts the
    // sheet as presented.
    model_.navigation().setPresentingRecipeImport(false);
    reject();
}

void ImportRecipeSheet::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            // Escape goes through finish() because QDialog's own handling would neither stop the
            // download nor clear the navigation state.
            finish();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Return in the address field checks the page (the field did that);
            // anywhere else it is the main button.
            if (focusWidget() == address_ || focusWidget() == pasted_) return;
            // The button's enabled state stands in for all the conditions refresh() checked.
            // Returning without the base class keeps QDialog from clicking a default button on the
            // same key.
            if (mainButton_ && mainButton_->isEnabled()) importWebpage();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

}  // namespace ovenquill
