/*
 * Shows the video workspace as a header with a section picker above one page that is swapped as
 * the section changes. The current section is the shared state: setSection stores it, then
 * rebuildHeader and rebuildPage derive everything visible from it and from whether a project is
 * open. Cards, picker and back button all go through setSection. The overview is a snapshot of the
 * project, so it is built anew when the project or the presets change, while the other pages stay
 * in place. A request to record travels through navigation flags, so it also works when this
 * workspace has yet to be created.
 */
#include "OvenquillApp/Views/Shell/VideoStudioHub.h"

#include "OvenquillApp/Views/Audio/AudioWorkspace.h"
#include "OvenquillApp/Views/Filming/RecordWorkspace.h"
#include "OvenquillApp/Views/Filming/ShotPlanWorkspace.h"
#include "OvenquillApp/Views/Shared/AdaptiveGridLayout.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/ContentUnavailableView.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/ScrollingPage.h"
#include "OvenquillApp/Views/Shared/SegmentedPicker.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"
#include "OvenquillApp/Views/Editor/EditWorkspace.h"
#include "OvenquillApp/Views/Style/StyleWorkspace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <set>

namespace ovenquill {

using Section = VideoStudioWorkspace::Section;

namespace {

// The title doubles as the picker's segment text and as the page's "section" property.
QString sectionTitle(Section section) {
    auto title = enumString(section);
    return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
}

// Position of the section in enumCases. The picker's titles are added in that same order, so this
// number is also the segment index, and the chosen handler can turn an index back into a section.
int sectionIndex(Section section) {
    auto cases = enumCases<Section>();
    return static_cast<int>(std::find(cases.begin(), cases.end(), section) - cases.begin());
}

// The tile shows the number it is given and does not update itself; a new count needs a new tile,
// which rebuilding the overview provides.
QWidget* metricTile(const QString& title, int value, const QString& icon, const QColor& tint, QWidget* parent) {
    auto* tile = new RoundedBox(Qt::white, BrasswickBrand::border(), 10, parent);
    tile->setObjectName("hub.metric." + title);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    auto* symbol = new SymbolView(icon, tint, 17, tile);
    symbol->setFixedSize(34, 34);
    symbol->setTile(0.11, 8);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    QFont valueFont = textStyleFont(TextStyle::headline);
    // The hint asks for a monospace substitute when the named font family is not available.
    valueFont.setStyleHint(QFont::Monospace);
    auto* valueLabel = makePlainLabel(QString::number(value), valueFont, SystemColors::primaryText(), tile);
    valueLabel->setObjectName("hub.metric.value");
    column->addWidget(valueLabel);
    column->addWidget(makePlainLabel(title, textStyleFont(TextStyle::caption), SystemColors::secondaryText(), tile));
    row->addLayout(column);
    row->addStretch(1);
    return tile;
}

// Builds a card that acts as one large button. The labels and symbols on it would otherwise take
// the mouse clicks meant for the card, so each is set to pass them through; a new child needs the
// same call.
ButtonBox* destinationCard(const QString& title, const QString& detail, const QString& status, const QString& icon,
                           const QColor& tint, QWidget* parent) {
    auto* card = new ButtonBox(parent);
    card->setObjectName("hub.card." + title);
    card->setText(title);
    card->setAccessibleName(title);
    // Symbol, status and tint are also kept as properties, so they can be read from the card
    // without searching its children.
    card->setProperty("symbol", icon);
    card->setProperty("status", status);
    card->setProperty("tint", tint);
    card->setFill(Qt::white);
    card->setStroke(BrasswickBrand::border());
    card->setCornerRadius(12);
    card->setMinimumHeight(126);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    row->setAlignment(Qt::AlignTop);
    auto* symbol = new SymbolView(icon, tint, 22, card);
    symbol->setFixedSize(46, 46);
    symbol->setTile(0.11, 11);
    ButtonBox::passClicksThrough(symbol);
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(5);
    auto* titleLabel = makePlainLabel(title, textStyleFont(TextStyle::headline), SystemColors::primaryText(), card);
    ButtonBox::passClicksThrough(titleLabel);
    column->addWidget(titleLabel);
    auto* detailLabel = makePlainLabel(detail, textStyleFont(TextStyle::caption), SystemColors::secondaryText(), card);
    detailLabel->setWordWrap(true);
    ButtonBox::passClicksThrough(detailLabel);
    column->addWidget(detailLabel);
    auto* statusLabel = makePlainLabel(status, textStyleFont(TextStyle::caption, QFont::DemiBold), tint, card);
    statusLabel->setObjectName("hub.card.status");
    ButtonBox::passClicksThrough(statusLabel);
    column->addWidget(statusLabel);
    column->addStretch(1);
    row->addLayout(column, 1);
    auto* arrow = new SymbolView("arrow.right", tint, 15, card);
    arrow->setFixedSize(18, 18);
    ButtonBox::passClicksThrough(arrow);
    row->addWidget(arrow, 0, Qt::AlignTop);
    return card;
}

}  // namespace

// Counts shots that have a take, not the takes: three takes, two of them of the same shot, give 2.
// The set drops the repeated IDs.
int VideoStudioWorkspace::capturedShotCount(const ProductionProject& project) {
    std::set<Uuid> shots;
    for (const auto& take : project.takes) shots.insert(take.shotID);
    return static_cast<int>(shots.size());
}

// Returns the status lines in the order plan, record, edit, audio, style. makeOverview pairs them
// with its cards by index, so both orders must change together.
std::array<QString, 5> VideoStudioWorkspace::destinationStatuses(const ProductionProject& project,
                                                                 const VisualPreset* preset) {
    // Zero selects the text that suggests a first step; any other number is put before the suffix,
    // so 3 planned shots give "3 shots planned".
    auto count = [](std::size_t n, const char* some, const char* none) {
        return n > 0 ? QString::number(n) + some : QString(none);
    };
    return {
        count(project.shotPlan.shots.size(), " shots planned", "Create the first shot"),
        count(static_cast<std::size_t>(capturedShotCount(project)), " shots captured", "Ready for first take"),
        count(project.editDecisions.size(), " edit decisions", "No shots edited yet"),
        count(project.audioTracks.size(), " added tracks", "Camera sound only"),
        preset ? QString::fromStdString(preset->name.str()) : QString("Choose a rendering style"),
    };
}

// Builds header, divider and page area, then connects the model and fills header and page once by
// hand. A record request made before this widget existed is picked up at the end.
VideoStudioWorkspace::VideoStudioWorkspace(StudioModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("workspace.video");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // 1. Header.
    auto* header = new QWidget(this);
    header->setObjectName("hub.header");
    fillBackground(header, Qt::white);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 14, 24, 14);
    backButton_ = new BrandButton("Back to Video Studio", "chevron.left", BrandButton::Kind::borderless,
                                  BrasswickBrand::orange(), header);
    backButton_->setObjectName("hub.back");
    backButton_->setTitleFont(textStyleFont(TextStyle::title3, QFont::DemiBold));
    connect(backButton_, &QAbstractButton::clicked, this, [this] { setSection(Section::overview); });
    headerRow->addWidget(backButton_);
    title_ = makePlainLabel("Video Studio", textStyleFont(TextStyle::title2, QFont::Bold), SystemColors::primaryText(),
                            header);
    title_->setObjectName("hub.title");
    headerRow->addWidget(title_);
    headerRow->addStretch(1);
    QStringList titles;
    // Titles follow enumCases so that the picker's indexes agree with sectionIndex and with the
    // lookup in the chosen handler.
    for (Section section : enumCases<Section>()) titles << sectionTitle(section);
    picker_ = new SegmentedPicker("Video workspace", titles, header);
    picker_->setObjectName("hub.picker");
    // The picker keeps its own width whichever section is chosen and
    // whether the back button or the title stands beside it.
    picker_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The lookup is by index into enumCases, the list the titles came from; setSection then
    // ignores a choice of the section already shown.
    connect(picker_, &SegmentedPicker::chosen, this, [this](int index) { setSection(enumCases<Section>().at(index)); });
    headerRow->addWidget(picker_);
    column->addWidget(header);

    // 2. Divider.
    column->addWidget(new Divider(BrasswickBrand::border(), this));

    // 3. The page.
    auto* pageBox = new QWidget(this);
    pageLayout_ = new QVBoxLayout(pageBox);
    pageLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(pageBox, 1);

    // Opening or closing a project affects both parts: the header enables or disables the picker,
    // and the page switches between the placeholder and the current section.
    connect(&model_.session(), &ProjectSession::projectURLChanged, this, [this] {
        rebuildHeader();
        rebuildPage();
    });
    // Counts and statuses on the overview are copied when it is built, so a project change needs a
    // new one. The other sections are left standing, since a rebuild would replace a page the user
    // is working in.
    connect(&model_.session(), &ProjectSession::projectChanged, this, [this] {
        if (section_ == Section::overview) rebuildPage();
    });
    // The Style card shows the name of the selected preset, which may have changed with the list.
    connect(&model_.presetCatalog(), &PresetCatalog::presetsChanged, this, [this] {
        if (section_ == Section::overview) rebuildPage();
    });
    rebuildHeader();
    rebuildPage();

    // On screen now: honour a pending request for the Record section, and
    // any later one.
    openRequestedRecordingIfNeeded();
    // Connected after the direct call above, so a request already pending is handled once and
    // later ones arrive through the signal.
    connect(&model_.navigation(), &ShellNavigation::shouldOpenRecordWorkspaceChanged, this,
            &VideoStudioWorkspace::openRequestedRecordingIfNeeded);
}

// The single way to change the section. It is stored before the rebuilds because both read it, and
// the model hears of the change when the new page is in place. Asking for the section already
// shown does nothing, which keeps its page and whatever state that holds.
void VideoStudioWorkspace::setSection(Section section) {
    if (section == section_) return;
    section_ = section;
    rebuildHeader();
    rebuildPage();
    model_.pageChanged();
}

// The order matters. The shot is selected first because raising the flag can switch this workspace
// to the Record page at once, and that page should find the shot already chosen. Selecting the
// video workspace last covers a request made while another one is shown.
void VideoStudioWorkspace::openCamera(const Uuid& shotID) {
    model_.navigation().setSelectedFilmingShotID(shotID);
    model_.navigation().setShouldOpenRecordWorkspace(true);
    model_.navigation().setSelection(StudioModel::Workspace::video);
}

// Uses up the request: the flag is lowered after the switch, so one request opens the Record
// section once and does not pull the user back later. If lowering it sends the change signal, the
// nested call ends at the first check.
void VideoStudioWorkspace::openRequestedRecordingIfNeeded() {
    if (!model_.navigation().shouldOpenRecordWorkspace()) return;
    setSection(Section::record);
    model_.navigation().setShouldOpenRecordWorkspace(false);
}

// The back button and the title take turns: the overview shows the title, every other section the
// way back. Without a project the picker is disabled, as each section would show the same
// placeholder.
void VideoStudioWorkspace::rebuildHeader() {
    bool onOverview = section_ == Section::overview;
    backButton_->setVisible(!onOverview);
    title_->setVisible(onOverview);
    picker_->setCurrentIndex(sectionIndex(section_));
    picker_->setEnabled(model_.session().projectURL().has_value());
}

// Throws the current page away and builds the one that fits the project and the section. It runs
// even when the section is unchanged, which is how the overview gets new numbers.
void VideoStudioWorkspace::rebuildPage() {
    if (page_) {
        page_->hide();
        // Deletion is deferred because the call may come from a button or callback inside this
        // very page, such as a card's click or the shot plan's camera request; deleting it here
        // would destroy an object still running its handler.
        page_->deleteLater();
        page_ = nullptr;
    }
    // Having no project outranks the section, which is kept as it is; once a project opens, the
    // page for that section appears.
    if (!model_.session().projectURL()) {
        page_ = makeNoProjectPlaceholder();
    } else {
        switch (section_) {
            case Section::overview:
                page_ = makeOverview();
                break;
            case Section::plan:
                page_ = makeFilmingPage(Section::plan);
                break;
            case Section::record:
                page_ = makeFilmingPage(Section::record);
                break;
            case Section::edit:
                page_ = new EditWorkspace(model_);
                break;
            case Section::audio:
                page_ = new AudioWorkspace(model_);
                break;
            case Section::style:
                page_ = new StyleWorkspace(model_);
                break;
        }
        // Set on section pages and not on the placeholder, so the property tells the two apart.
        page_->setProperty("section", sectionTitle(section_));
    }
    // The pages are created without a parent; the layout gives them to the page box, which then
    // owns them.
    pageLayout_->addWidget(page_);
    // A layout shows a new child only on the next pass of the event loop; the
    // page that replaces one just hidden is shown at once, so there is never a
    // moment without one (a save rebuilds the overview at any time).
    page_->show();
}

// Makes the two pages that lead to each other: the plan gets a callback that opens the camera for
// a shot, and the record page gets one that returns to the plan. Both callbacks end in a section
// change that replaces the page they were called from.
QWidget* VideoStudioWorkspace::makeFilmingPage(Section section) {
    if (section == Section::plan) {
        return new ShotPlanWorkspace(model_, [this](const Uuid& shotID) { openCamera(shotID); });
    }
    auto* record = new RecordWorkspace(model_, [this] { setSection(Section::plan); });
    // Called by hand on each new record page, before rebuildPage puts it into the layout and shows
    // it.
    record->appeared();
    return record;
}

// Offers the two ways to get a project: pick one in the library or start a new recipe. Equal
// stretches above and below, and on both sides of the buttons, keep the content centred.
QWidget* VideoStudioWorkspace::makeNoProjectPlaceholder() {
    auto* box = new QWidget;
    box->setObjectName("hub.noProject");
    fillBackground(box, BrasswickBrand::workspaceBackground());
    auto* column = new QVBoxLayout(box);
    column->setSpacing(16);
    column->addStretch(1);
    column->addWidget(new ContentUnavailableView(
                          "video.badge.plus", "Open a Recipe to Start Filming",
                          "The filming plan, camera setup and recorded takes belong to a recipe project.", box),
                      0, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto* library =
        new BrandButton("Recipe Library", "books.vertical", BrandButton::Kind::bordered, BrasswickBrand::orange(), box);
    library->setObjectName("hub.recipeLibrary");
    connect(library, &QAbstractButton::clicked, this, [this] {
        // The library is refreshed before the switch, so the request is made by the time the
        // recipes are shown.
        model_.library().refreshLibrary();
        model_.navigation().showRecipes(StudioModel::RecipeSection::library);
    });
    buttons->addWidget(library);
    auto* newRecipe =
        new BrandButton("New Recipe", "plus", BrandButton::Kind::borderedProminent, BrasswickBrand::orange(), box);
    newRecipe->setObjectName("hub.newRecipe");
    connect(newRecipe, &QAbstractButton::clicked, this,
            [this] { model_.navigation().setPresentingNewRecipeSetup(true); });
    buttons->addWidget(newRecipe);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    return box;
}

// Builds the page from the project as it is now: title, counts, then one card for each
// destination. Nothing here is connected to later changes of the project; the signals wired in the
// constructor replace the whole page instead.
QWidget* VideoStudioWorkspace::makeOverview() {
    const ProductionProject& project = model_.session().project();
    auto* overview = new QWidget;
    overview->setObjectName("hub.overview");
    const ScrollingPage page = makeScrollingPage(overview, 20);
    page.scroll->setAccessibleName("Overview");
    QWidget* content = page.content;
    QVBoxLayout* column = page.column;

    // 1. Title block.
    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(5);
    titleBlock->addWidget(makePlainLabel("Create the complete recipe film", systemFont(30, QFont::Bold),
                                         SystemColors::primaryText(), content));
    auto* subtitle = makePlainLabel(
        "Plan the coverage, record each shot, shape the edit, build the soundtrack and finish the visual style.",
        textStyleFont(TextStyle::body), SystemColors::secondaryText(), content);
    subtitle->setWordWrap(true);
    titleBlock->addWidget(subtitle);
    column->addLayout(titleBlock);

    // 2. Counts.
    int planned = static_cast<int>(project.shotPlan.shots.size());
    // Uses the same count as the Record card's status, so the tile and the card agree.
    int captured = capturedShotCount(project);
    int edited = static_cast<int>(project.editDecisions.size());
    int tracks = static_cast<int>(project.audioTracks.size());
    auto* metrics = new QHBoxLayout;
    metrics->setSpacing(10);
    // Each tile gets a stretch of 1, so the four share the extra width evenly.
    metrics->addWidget(metricTile("Planned", planned, "list.bullet.rectangle", BrasswickBrand::blue(), content), 1);
    metrics->addWidget(metricTile("Captured", captured, "record.circle.fill", BrasswickBrand::green(), content), 1);
    metrics->addWidget(metricTile("Edited", edited, "scissors", BrasswickBrand::purple(), content), 1);
    metrics->addWidget(metricTile("Audio tracks", tracks, "waveform", BrasswickBrand::orange(), content), 1);
    column->addLayout(metrics);

    // 3. Destination cards.
    auto statuses = destinationStatuses(project, model_.presetCatalog().selectedPreset());
    struct Destination {
        const char* title;
        const char* detail;
        const char* icon;
        QColor tint;
        Section section;
    };
    // The rows stand in the order of destinationStatuses, because the loop below takes the status
    // with the same index. Moving a row here alone would put a status on the wrong card, and a
    // sixth row would read past the five statuses.
    const Destination destinations[] = {
        {"Filming Plan", "Review every planned shot and its camera setup.", "list.bullet.rectangle",
         BrasswickBrand::blue(), Section::plan},
        {"Record", "Choose a camera position and capture the next take.", "record.circle.fill", SystemColors::red(),
         Section::record},
        {"Edit", "Select takes, trim mistakes and reframe each format.", "scissors", BrasswickBrand::purple(),
         Section::edit},
        {"Audio", "Record narration, edit speech and add licensed music.", "waveform", BrasswickBrand::orange(),
         Section::audio},
        {"Style", "Choose the render preset and design opening and closing slides.", "paintpalette.fill",
         BrasswickBrand::green(), Section::style},
    };
    auto* cards = new QWidget(content);
    cards->setObjectName("hub.cards");
    auto* grid = new AdaptiveGridLayout(260, 14, 14, cards);
    for (std::size_t i = 0; i < std::size(destinations); ++i) {
        const auto& destination = destinations[i];
        auto* card = destinationCard(destination.title, destination.detail, statuses[i], destination.icon,
                                     destination.tint, cards);
        // The section is copied for the click handler. The array is local and gone once this
        // method returns, so a captured reference to its row would dangle by the time of a click.
        Section target = destination.section;
        connect(card, &QAbstractButton::clicked, this, [this, target] { setSection(target); });
        grid->addWidget(card);
    }
    column->addWidget(cards);
    // The stretch takes up spare height below the cards, so the content stays at the top of a tall
    // window.
    column->addStretch(1);
    return overview;
}

}  // namespace ovenquill
