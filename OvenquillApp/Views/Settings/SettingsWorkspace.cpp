/*
 * Builds the settings frame and its General section. A choice in the picker is written only to the
 * navigation model, and the model's change signal then runs showSection, which moves the picker
 * and replaces the view below, so a change made elsewhere takes the same path. The General section
 * builds its rows once with empty values and gives each value label an object name. Its update()
 * finds the labels by those names and fills them, once at construction and again after each
 * library or session signal.
 */
#include "OvenquillApp/Views/Settings/SettingsWorkspace.h"

#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Settings/CaptureDeviceSettingsView.h"
#include "OvenquillApp/Views/Settings/SettingsText.h"
#include "OvenquillApp/Views/Settings/SettingsWidgets.h"
#include "OvenquillApp/Views/Settings/SupportSettings.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/ScrollingPage.h"
#include "OvenquillApp/Views/Shared/SegmentedPicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ovenquill {

namespace {

using SettingsSection = StudioModel::SettingsSection;

QString sectionTitle(SettingsSection section) {
    auto title = enumString(section);
    // The length is passed along with the pointer, so the conversion does not depend on a closing
    // zero. The same text names the section in the picker and in the view's "section" property.
    return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
}

// A group of the form: an optional header above a white rounded box whose
// rows are separated by dividers.
class FormGroup : public QWidget {
public:
    FormGroup(const QString& header, QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        // Without a header no label is made, so the box starts at the very top of the group
        // instead of below an empty line.
        if (!header.isEmpty()) {
            auto* title = makePlainLabel(header, textStyleFont(TextStyle::subheadline, QFont::DemiBold),
                                         SystemColors::secondaryText(), this);
            title->setContentsMargins(12, 0, 0, 0);
            column->addWidget(title);
        }
        box_ = new RoundedBox(Qt::white, BrasswickBrand::border(), 10, this);
        rows_ = new QVBoxLayout(box_);
        rows_->setContentsMargins(14, 4, 14, 4);
        rows_->setSpacing(0);
        column->addWidget(box_);
    }

    QWidget* box() const { return box_; }

    void addRow(QWidget* row) {
        // A divider goes in front of each row except the first, so none trails the last one. Three
        // rows give five items in the layout, and for this test only zero or not zero matters.
        if (rows_->count() > 0) rows_->addWidget(new Divider(BrasswickBrand::border(), box_));
        // The box becomes the row's owner, which lets callers create rows without a parent, as
        // GeneralSettings does with its notes and its button row.
        row->setParent(box_);
        rows_->addWidget(row);
    }

    // A row with a label at the leading edge and a value at the trailing one.
    MiddleElidedLabel* addValueRow(const QString& label, const QString& role, int maxLines = 1) {
        auto* row = new QWidget(box_);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 9, 0, 9);
        layout->setSpacing(16);
        layout->addWidget(makePlainLabel(label, textStyleFont(TextStyle::body), SystemColors::primaryText(), row), 0,
                          Qt::AlignTop);
        auto* value = new MiddleElidedLabel(QString(), textStyleFont(TextStyle::body), SystemColors::secondaryText(),
                                            maxLines, row);
        // The role is the only link between this label and the code that fills it later. The label
        // starts empty and must be found again under this exact name.
        value->setObjectName(role);
        value->setAlignment(Qt::AlignRight);
        // The label text keeps its natural width and the value takes all that is left, so a long
        // value is shortened rather than its label.
        layout->addWidget(value, 1);
        addRow(row);
        return value;
    }

private:
    RoundedBox* box_;
    QVBoxLayout* rows_;
};

}  // namespace

// --- Workspace -------------------------------------------------------------------

SettingsWorkspace::SettingsWorkspace(StudioModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("settings.workspace");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* titleBar = new RoundedBox(Qt::white, Qt::transparent, 0, this);
    titleBar->setObjectName("settings.titleBar");
    auto* titleRow = new QHBoxLayout(titleBar);
    titleRow->setContentsMargins(24, 14, 24, 14);
    titleRow->addWidget(makePlainLabel("Settings", textStyleFont(TextStyle::title2, QFont::Bold),
                                       SystemColors::primaryText(), titleBar));
    titleRow->addStretch(1);
    QStringList titles;
    // The titles follow the order of enumCases, so a picker index is also an index into the cases.
    // The handler below and showSection both rely on this.
    for (SettingsSection section : enumCases<SettingsSection>()) titles << sectionTitle(section);
    picker_ = new SegmentedPicker("Settings section", titles, titleBar);
    picker_->setObjectName("settings.section");
    picker_->setMaximumWidth(520);
    // Only the model is changed here. The view is replaced when settingsSectionChanged comes back,
    // so the picker needs no code of its own for showing a section.
    connect(picker_, &SegmentedPicker::chosen, this, [this](int index) {
        model_.navigation().setSettingsSection(enumCases<SettingsSection>().at(static_cast<std::size_t>(index)));
    });
    titleRow->addWidget(picker_, 1);
    column->addWidget(titleBar);
    column->addWidget(new Divider(BrasswickBrand::border(), this));

    // The section has a layout of its own, so showSection can swap the view without touching the
    // title bar and divider above it. The stretch gives it all the remaining height.
    sectionLayout_ = new QVBoxLayout;
    sectionLayout_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(sectionLayout_, 1);

    connect(&model_.navigation(), &ShellNavigation::settingsSectionChanged, this, &SettingsWorkspace::showSection);
    // The signal reports later changes only, so the first section has to be shown by hand. The
    // picker and the section layout must exist by now, since showSection uses both.
    showSection();
}

void SettingsWorkspace::showSection() {
    SettingsSection chosen = model_.navigation().settingsSection();
    auto cases = enumCases<SettingsSection>();
    // Turns the chosen case into its position in the list, so the picker also follows a change
    // that did not start with a click on it.
    picker_->setCurrentIndex(static_cast<int>(std::find(cases.begin(), cases.end(), chosen) - cases.begin()));
    if (section_) {
        // Deletion waits for the event loop, so a change started by code inside the old view does
        // not destroy that view in the middle of its own call. Hiding it at once keeps the old and
        // the new section from sharing the space until then.
        section_->hide();
        section_->deleteLater();
        section_ = nullptr;
    }
    // Each section needs a case in the switch, because view is used right after it without a
    // check.
    QWidget* view = nullptr;
    switch (chosen) {
        case SettingsSection::general:
            view = new GeneralSettings(model_, this);
            break;
        case SettingsSection::captureDevices: {
            auto* devices = new CaptureDeviceSettingsView(model_, this);
            // Called for each new view, and thus on every choice of this section, since the
            // earlier view is not kept.
            devices->appeared();
            view = devices;
            break;
        }
        case SettingsSection::support:
            view = new SupportSettings(model_, this);
            break;
    }
    view->setProperty("section", sectionTitle(chosen));
    section_ = view;
    sectionLayout_->addWidget(view);
}

// --- General ---------------------------------------------------------------------

GeneralSettings::GeneralSettings(StudioModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("settings.general");
    const ScrollingPage page = makeScrollingPage(this, 20);
    page.scroll->setAccessibleName("General");
    QWidget* content = page.content;
    QVBoxLayout* column = page.column;
    column->setContentsMargins(24, 22, 24, 24);

    // 1. The local-first note.
    auto* note = new FormGroup(QString(), content);
    // Made without a parent, because addRow hands it to the group's box.
    auto* noteText = makePlainLabel(
        "Brasswick Studio is local-first. Recipe data and media stay in each project package "
        "unless you export them.",
        textStyleFont(TextStyle::body), SystemColors::secondaryText());
    noteText->setWordWrap(true);
    noteText->setContentsMargins(0, 10, 0, 10);
    noteText->setObjectName("settings.general.note");
    note->addRow(noteText);
    column->addWidget(note);

    // 2. The projects folder.
    auto* folder = new FormGroup("Recipe Projects Folder", content);
    // Two lines let a long path wrap before it starts to lose characters from its middle.
    folder->addValueRow("Location", "settings.general.location", 2);
    auto* buttons = new QWidget;
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 10, 0, 10);
    buttonRow->setSpacing(10);
    auto* choose = new BrandButton(QString::fromUtf8("Choose Folder\u2026"), "folder.badge.gearshape",
                                   BrandButton::Kind::bordered, BrasswickBrand::orange(), buttons);
    choose->setObjectName("settings.general.chooseFolder");
    // This button and the two after it only call the library and do not refresh the page. New
    // values arrive through projectsFolderURLChanged, connected at the end of the constructor.
    connect(choose, &QAbstractButton::clicked, this, [this] { model_.library().chooseProjectsFolder(); });
    buttonRow->addWidget(choose);
    auto* reveal = new BrandButton("Show in File Manager", "folder", BrandButton::Kind::bordered,
                                   BrasswickBrand::orange(), buttons);
    reveal->setObjectName("settings.general.revealFolder");
    connect(reveal, &QAbstractButton::clicked, this, [this] { model_.library().revealProjectsFolder(); });
    buttonRow->addWidget(reveal);
    auto* clear = new BrandButton("Clear Preference", "xmark.circle", BrandButton::Kind::bordered,
                                  BrasswickBrand::orange(), buttons);
    clear->setObjectName("settings.general.clearPreference");
    connect(clear, &QAbstractButton::clicked, this, [this] { model_.library().clearProjectsFolderPreference(); });
    buttonRow->addWidget(clear);
    buttonRow->addStretch(1);
    folder->addRow(buttons);
    auto* folderNote = makePlainLabel(
        "New recipes default to this folder. Each recipe is stored as one self-contained "
        ".ovenquill project containing its recipe data, imported source, photographs, "
        "recordings, edits and exports.",
        textStyleFont(TextStyle::caption), SystemColors::secondaryText());
    folderNote->setWordWrap(true);
    folderNote->setContentsMargins(0, 10, 0, 10);
    folder->addRow(folderNote);
    column->addWidget(folder);

    // 3. The open project.
    auto* current = new FormGroup("Current Project", content);
    // The names given to these rows must match the ones update() looks up. A renamed role has to
    // change in both places.
    current->addValueRow("Recipe", "settings.general.recipe");
    current->addValueRow("Location", "settings.general.projectLocation");
    current->addValueRow("Schema", "settings.general.schema");
    column->addWidget(current);

    // 4. Its export settings.
    auto* exports = new FormGroup("Export Defaults", content);
    exports->addValueRow("Video formats", "settings.general.formats");
    exports->addValueRow("Video bitrate", "settings.general.bitrate");
    column->addWidget(exports);
    column->addStretch(1);

    connect(&model_.library(), &RecipeLibrary::projectsFolderURLChanged, this, &GeneralSettings::update);
    connect(&model_.session(), &ProjectSession::projectChanged, this, &GeneralSettings::update);
    connect(&model_.session(), &ProjectSession::projectURLChanged, this, &GeneralSettings::update);
    // Fills the labels before the page is first shown. It has to follow the building of all
    // groups, since the lookups expect each row to exist.
    update();
}

// Hides QWidget's own update(), so a plain update() call inside this class refills the values
// instead of asking for a repaint. It is the single function of that name here, so the connections
// above can take its address without picking an overload.
void GeneralSettings::update() {
    // The result is used without a null check, so the role must be one given to addValueRow in the
    // constructor.
    auto value = [this](const char* role) { return findChild<MiddleElidedLabel*>(role); };
    const auto& folder = model_.library().projectsFolderURL();
    auto* location = value("settings.general.location");
    location->setText(folder ? QString::fromStdString(folder->string()) : "Choose a folder for new recipe projects");
    // A real path stands out in the primary colour, while the prompt shown without a folder stays
    // muted.
    location->setColour(folder ? SystemColors::primaryText() : SystemColors::secondaryText());
    location->updateGeometry();
    if (auto* choose = findChild<BrandButton*>("settings.general.chooseFolder")) {
        QString text = QString::fromUtf8(folder ? "Change Folder\u2026" : "Choose Folder\u2026");
        choose->setText(text);
        choose->setAccessibleName(text);
        // The button can hold a label of its own for its caption. That label, the button's text
        // and its accessible name must all change together, or the words seen and the words read
        // aloud would differ.
        if (auto* title = choose->findChild<QLabel*>()) title->setText(text);
    }
    // With no folder set there is nothing to show or clear. Hidden buttons are still found by
    // name, so they return once a folder is chosen.
    findChild<QWidget*>("settings.general.revealFolder")->setVisible(folder.has_value());
    findChild<QWidget*>("settings.general.clearPreference")->setVisible(folder.has_value());

    // The project is read whether or not it has a location. Without one, only the location row
    // says so, and the other rows show the values the session's project holds.
    const ProductionProject& project = model_.session().project();
    const auto& projectURL = model_.session().projectURL();
    value("settings.general.recipe")->setText(qstr(project.recipe.title.str()));
    value("settings.general.projectLocation")
        ->setText(projectURL ? QString::fromStdString(projectURL->string()) : "No project open");
    value("settings.general.schema")->setText("Version " + QString::number(project.schemaVersion));
    value("settings.general.formats")->setText(settingsFormatsLine(project.exportSettings.videoAspects));
    // A stored rate of 12,500,000 appears as "12 Mbps", so the row can show less than the exact
    // setting.
    value("settings.general.bitrate")->setText(settingsBitrateLine(project.exportSettings.videoBitrate));
}

}  // namespace ovenquill
