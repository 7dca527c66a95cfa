/*
 * Builds the publishing page and keeps it in step with the studio model. The constructor creates
 * the sections once, connects the model's signals and then calls refresh, which rewrites the
 * changing widgets from the model's present state. User actions go the other way: a handler calls
 * the model, and the page shows what the model then holds, not what was clicked. The refreshing_
 * flag keeps the page's own updates from being taken for user input. Progress signals take a
 * shorter path through refreshProgress, so a running export does not rebuild the rest.
 */
#include "OvenquillApp/Views/Export/ExportWorkspace.h"

#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Export/ExportRules.h"
#include "OvenquillApp/Views/Export/ReadinessSummary.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/ScrollingPage.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"
#include "OvenquillApp/Views/Shared/ToggleSwitch.h"
#include "OvenquillApp/Views/Shared/WorkspaceHeader.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace ovenquill {

namespace {

QLabel* rowTitle(const QString& text, QWidget* parent) {
    return makePlainLabel(text, textStyleFont(TextStyle::body), SystemColors::primaryText(), parent);
}

// The returned layout has no parent yet; the caller must add it to another layout, which then owns
// it. The stretch pushes the value to the right edge.
QHBoxLayout* labelledRow(const QString& title, QWidget* value, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(rowTitle(title, parent));
    row->addStretch(1);
    row->addWidget(value);
    return row;
}

// Unlike labelledRow this returns a widget, which owns its icon and label through box. The label
// takes the spare width and wraps, while the icon keeps its fixed 18 by 18 place.
QWidget* symbolLabel(const QString& symbol, const QString& text, const QColor& colour, const QFont& font,
                     QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* icon = new SymbolView(symbol, colour, 14, box);
    icon->setFixedSize(18, 18);
    row->addWidget(icon);
    auto* label = makePlainLabel(text, font, SystemColors::primaryText(), box);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return box;
}

}  // namespace

// Only a reference to the model is kept, so the model must outlive this page.
ExportWorkspace::ExportWorkspace(StudioModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("workspace.export");
    const ScrollingPage page = makeScrollingPage(this, 18);
    page.scroll->setAccessibleName("Publishing");
    page.scroll->setObjectName("export.scroll");
    QWidget* content = page.content;
    QVBoxLayout* column = page.column;

    // 1. Header.
    column->addWidget(new WorkspaceHeader("6 · Publish", "Render the publishing pack",
                                          "Create platform-ready videos and thumbnails alongside the recipe, captions, "
                                          "publishing metadata and a checksummed manifest.",
                                          content));

    // The builders set the widget members that refresh uses without null checks, so all of them
    // must run before the first refresh. Their order here is the order on the page.
    column->addWidget(buildPreflight(content));
    column->addWidget(buildFormats(content));
    column->addWidget(buildPackContents(content));
    column->addWidget(buildActions(content));
    // Takes up the spare height, so that the sections stay together at the top of a tall window.
    column->addStretch(1);

    ExportActions& exporting = model_.exporting();
    // The full refresh has no arguments and reads everything again, so it does not matter which of
    // these signals arrives first or whether several arrive for one change.
    connect(&model_.session(), &ProjectSession::projectChanged, this, &ExportWorkspace::refresh);
    connect(&model_.session(), &ProjectSession::projectURLChanged, this, &ExportWorkspace::refresh);
    connect(&model_.presetCatalog(), &PresetCatalog::presetsChanged, this, &ExportWorkspace::refresh);
    connect(&model_, &StudioModel::isBusyChanged, this, &ExportWorkspace::refresh);
    connect(&exporting, &ExportActions::isExportingChanged, this, &ExportWorkspace::refresh);
    connect(&exporting, &ExportActions::lastExportURLChanged, this, &ExportWorkspace::refresh);
    // Progress can change many times during an export, so it updates only the progress block and
    // skips the readiness check and the preset list.
    connect(&exporting, &ExportActions::exportProgressChanged, this, &ExportWorkspace::refreshProgress);
    // The signals report later changes only; this call fills the labels that were created empty.
    refresh();
}

// 2. Preflight: the clips, the rendering style, the output and the
// readiness.
QWidget* ExportWorkspace::buildPreflight(QWidget* content) {
    QVBoxLayout* preflightRows = nullptr;
    QWidget* preflight = makeSection("Preflight", content, preflightRows);
    // Created with no text and kept in a member, because refresh writes the count into it.
    selectedClips_ =
        makePlainLabel(QString(), textStyleFont(TextStyle::body), SystemColors::secondaryText(), preflight);
    selectedClips_->setObjectName("export.selectedClips");
    preflightRows->addLayout(labelledRow("Selected clips", selectedClips_, preflight));
    presetPicker_ = new QComboBox(preflight);
    presetPicker_->setObjectName("export.presetPicker");
    presetPicker_->setAccessibleName("Rendering style");
    presetPicker_->setMinimumWidth(240);
    // activated comes from a choice made by the user, not from setCurrentIndex, so the
    // refreshPresets call below does not lead back here.
    connect(presetPicker_, &QComboBox::activated, this, [this](int index) {
        if (refreshing_ || index < 0) return;
        // If the page is destroyed before selectPreset returns, self becomes null and the members
        // are left alone.
        QPointer<ExportWorkspace> self(this);
        model_.presetCatalog().selectPreset(presetPicker_->itemData(index).toString().toStdString());
        // A style change the cook cancelled leaves the project's style, which
        // the picker shows again.
        if (self) refreshPresets();
    });
    preflightRows->addLayout(labelledRow("Rendering style", presetPicker_, preflight));
    auto* note = new QHBoxLayout;
    note->setSpacing(6);
    presetNoteSymbol_ = new SymbolView("paintpalette.fill", SystemColors::secondaryText(), 12, preflight);
    presetNoteSymbol_->setFixedSize(16, 16);
    note->addWidget(presetNoteSymbol_);
    presetNote_ =
        makePlainLabel(QString(), textStyleFont(TextStyle::caption), SystemColors::secondaryText(), preflight);
    presetNote_->setObjectName("export.presetNote");
    presetNote_->setWordWrap(true);
    note->addWidget(presetNote_, 1);
    preflightRows->addLayout(note);
    videoOutput_ = makePlainLabel(QString(), textStyleFont(TextStyle::body), SystemColors::secondaryText(), preflight);
    videoOutput_->setObjectName("export.videoOutput");
    preflightRows->addLayout(labelledRow("Video output", videoOutput_, preflight));
    // This text is fixed, so the label needs no member and refresh does not touch it.
    auto* captions =
        makePlainLabel(captionSource, textStyleFont(TextStyle::body), SystemColors::secondaryText(), preflight);
    preflightRows->addLayout(labelledRow("Caption source", captions, preflight));
    // Starts with an empty report as a placeholder; refresh sets the real one before the
    // constructor ends.
    readiness_ = new ReadinessSummary(ReadinessReport{}, ExportRules::readyText, preflight);
    readiness_->setObjectName("export.readiness");
    preflightRows->addWidget(readiness_);
    return preflight;
}

// 3. A switch per video format.
QWidget* ExportWorkspace::buildFormats(QWidget* content) {
    QVBoxLayout* formatRows = nullptr;
    QWidget* formats = makeSection("Video formats", content, formatRows);
    // One row per enum case, so a new video format gets its switch here without further code.
    for (VideoAspect aspect : enumCases<VideoAspect>()) {
        auto* row = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(rowTitle(ExportRules::formatTitle(aspect), formats));
        texts->addWidget(makePlainLabel(ExportRules::formatDetail(aspect), textStyleFont(TextStyle::caption),
                                        SystemColors::secondaryText(), formats));
        row->addLayout(texts, 1);
        auto* toggle = new ToggleSwitch(formats);
        toggle->setObjectName("export.format." + qstr(enumString(aspect)));
        toggle->setAccessibleName(ExportRules::formatTitle(aspect));
        // toggled also fires when refresh calls setChecked, hence the refreshing_ test: without
        // it, a refresh would write the switches back into the project. aspect is captured by
        // value because the loop variable is gone by the time of a click.
        connect(toggle, &QAbstractButton::toggled, this, [this, aspect](bool on) {
            if (refreshing_) return;
            model_.exporting().setExportAspect(aspect, on);
            // Sets the switch back to what the project holds, even when the model left the
            // selection unchanged and sent no signal.
            refresh();
        });
        row->addWidget(toggle, 0, Qt::AlignVCenter);
        formatRows->addLayout(row);
        // refresh finds each switch again through this map.
        formats_[aspect] = toggle;
    }
    auto* keepOne = makePlainLabel(
        "At least one format is always kept selected. Each additional format increases rendering time and pack size.",
        textStyleFont(TextStyle::caption), SystemColors::secondaryText(), formats);
    keepOne->setWordWrap(true);
    formatRows->addWidget(keepOne);
    return formats;
}

// 4. What the pack holds.
QWidget* ExportWorkspace::buildPackContents(QWidget* content) {
    QVBoxLayout* packRows = nullptr;
    QWidget* pack = makeSection("Publishing pack", content, packRows);
    const std::pair<const char*, const char*> items[] = {
        {"One MP4 and thumbnail for every selected format", "film"},
        {"recipe.html and recipe.jsonld", "globe"},
        {"captions.srt and captions.vtt", "captions.bubble"},
        {"SEO, production metadata, social copy and manifest", "doc.badge.gearshape"},
    };
    // The list is fixed and does not depend on the selected formats, so nothing here is kept for
    // refresh.
    for (auto [text, symbol] : items)
        packRows->addWidget(symbolLabel(symbol, text, BrasswickBrand::orange(), textStyleFont(TextStyle::body), pack));
    return pack;
}

// 5. The action area: the running export's progress over the buttons.
QWidget* ExportWorkspace::buildActions(QWidget* content) {
    auto* actions = new RoundedBox(Qt::white, BrasswickBrand::border(), 10, content);
    auto* actionColumn = new QVBoxLayout(actions);
    actionColumn->setContentsMargins(16, 14, 16, 14);
    actionColumn->setSpacing(12);
    // The block takes its place above the buttons from the start; refreshProgress shows or hides
    // it, so it never has to be inserted later.
    actionColumn->addWidget(buildProgress(actions));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    render_ = new BrandButton("Render Publishing Pack…", "shippingbox.and.arrow.backward",
                              BrandButton::Kind::borderedProminent, BrasswickBrand::orange(), actions);
    render_->setObjectName("export.render");
    // The page does not follow the export from here. Its start, progress and end come back through
    // the signals connected in the constructor.
    connect(render_, &QAbstractButton::clicked, this, [this] { model_.exporting().presentExportPanel(); });
    buttons->addWidget(render_);
    showLast_ =
        new BrandButton("Show Last Export", "folder", BrandButton::Kind::bordered, BrasswickBrand::orange(), actions);
    showLast_->setObjectName("export.showLast");
    connect(showLast_, &QAbstractButton::clicked, this, [this] {
        const auto& last = model_.exporting().lastExportURL();
        // The button is hidden while there is no last export, but the value is optional and is
        // tested again before it is dereferenced.
        if (last) model_.revealInFileManager(*last);
    });
    buttons->addWidget(showLast_);
    buttons->addStretch(1);
    actionColumn->addLayout(buttons);
    return actions;
}

QWidget* ExportWorkspace::buildProgress(QWidget* actions) {
    progressBlock_ = new QWidget(actions);
    progressBlock_->setObjectName("export.progress");
    auto* progressColumn = new QVBoxLayout(progressBlock_);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    progressColumn->setSpacing(8);
    auto* progressLine = new QHBoxLayout;
    progressMessage_ =
        makePlainLabel(QString(), textStyleFont(TextStyle::callout), SystemColors::primaryText(), progressBlock_);
    progressMessage_->setObjectName("export.progressMessage");
    progressMessage_->setWordWrap(true);
    progressLine->addWidget(progressMessage_, 1);
    QFont digits = textStyleFont(TextStyle::callout);
    progressPercent_ = makePlainLabel(QString(), digits, SystemColors::secondaryText(), progressBlock_);
    progressPercent_->setObjectName("export.progressPercent");
    progressLine->addWidget(progressPercent_);
    progressColumn->addLayout(progressLine);
    progressBar_ = new QProgressBar(progressBlock_);
    progressBar_->setObjectName("export.progressBar");
    // A thousand steps let the bar move between whole percentages. refreshProgress scales by the
    // same 1000, so the two must change together.
    progressBar_->setRange(0, 1000);
    progressBar_->setTextVisible(false);
    // The radius of 4 in the style below is half this height, which gives the bar round ends.
    progressBar_->setFixedHeight(8);
    progressBar_->setStyleSheet(QString("QProgressBar { background: %1; border: none; border-radius: 4px; }"
                                        "QProgressBar::chunk { background: %2; border-radius: 4px; }")
                                    .arg(BrasswickBrand::border().name(), BrasswickBrand::orange().name()));
    progressColumn->addWidget(progressBar_);
    cancel_ = new BrandButton("Cancel Export", "xmark.circle", BrandButton::Kind::bordered, SystemColors::red(),
                              progressBlock_);
    cancel_->setObjectName("export.cancel");
    cancel_->setContentColour(SystemColors::red());
    connect(cancel_, &QAbstractButton::clicked, this, [this] { model_.exporting().cancelExport(); });
    progressColumn->addWidget(cancel_, 0, Qt::AlignLeft);
    return progressBlock_;
}

// Returns the whole section for the page column and hands back through rowsOut the layout inside
// its white box, where the caller adds its rows. The layout belongs to the box, so the caller must
// not delete it. The title is also part of the object name, as in "export.section.Preflight";
// rewording a title changes that name too.
QWidget* ExportWorkspace::makeSection(const QString& title, QWidget* parent, QVBoxLayout*& rowsOut) {
    auto* section = new QWidget(parent);
    section->setObjectName("export.section." + title);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(makePlainLabel(title, textStyleFont(TextStyle::headline), SystemColors::primaryText(), section));
    auto* box = new RoundedBox(Qt::white, BrasswickBrand::border(), 10, section);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(16, 14, 16, 14);
    rows->setSpacing(12);
    column->addWidget(box);
    rowsOut = rows;
    return section;
}

void ExportWorkspace::refresh() {
    // Stays set until the last widget is updated, so the handlers that test it ignore changes made
    // here. An early return added below would have to clear it, or the format switches would stop
    // reaching the model.
    refreshing_ = true;
    const ProductionProject& project = model_.session().project();
    selectedClips_->setText(ExportRules::selectedClipsText(project));
    refreshPresets();
    videoOutput_->setText(ExportRules::selectedFormatsSummary(project.exportSettings.videoAspects));
    readiness_->setReport(model_.exportCheck().exportReadiness());
    const auto& aspects = project.exportSettings.videoAspects;
    for (auto& [aspect, toggle] : formats_) {
        // The switch is set before its enable state. With a single selected format that switch
        // ends up on and locked; as soon as a second is selected, both are free.
        toggle->setChecked(aspects.count(aspect) > 0);
        toggle->setEnabled(ExportRules::isFormatToggleEnabled(aspects, aspect));
    }
    const bool exporting = model_.exporting().isExporting();
    // The report is read back from readiness_, so setReport must come first; otherwise the button
    // would follow the previous report.
    render_->setEnabled(ExportRules::isRenderEnabled(readiness_->report().isReady(), exporting, model_.isBusy()));
    showLast_->setVisible(model_.exporting().lastExportURL().has_value());
    refreshProgress();
    refreshing_ = false;
}

// Also called alone after a style is picked, so it must not rely on refreshing_ being set.
void ExportWorkspace::refreshPresets() {
    const auto& presets = model_.presetCatalog().presets();
    QStringList ids;
    for (const auto& preset : presets) ids << QString::fromStdString(preset.id.str());
    QStringList shown;
    for (int i = 0; i < presetPicker_->count(); ++i) shown << presetPicker_->itemData(i).toString();
    // Compares the ids in order and refills the list only when they differ. With a and b shown and
    // a, b, c in the catalogue, the list is cleared and filled with three items; with equal lists
    // the items stay as they are.
    if (ids != shown) {
        presetPicker_->clear();
        for (const auto& preset : presets)
            presetPicker_->addItem(QString::fromStdString(preset.name.str()), QString::fromStdString(preset.id.str()));
    }
    const VisualPreset* selected = model_.presetCatalog().selectedPreset();
    // Items are added in the order of ids, so a position in ids is also a row in the picker. This
    // must follow the refill, since a combo box selects its first item when filled from empty.
    // With no selected preset, or one that is not in the list, the index is -1 and no row is
    // selected.
    presetPicker_->setCurrentIndex(selected ? static_cast<int>(ids.indexOf(QString::fromStdString(selected->id.str())))
                                            : -1);
    std::optional<QString> name;
    if (selected) name = QString::fromStdString(selected->name.str());
    // An empty name gives the request to choose a style; the orange colour and warning symbol
    // below follow the same test on selected.
    presetNote_->setText(ExportRules::presetNote(name));
    setLabelColour(presetNote_, selected ? SystemColors::secondaryText() : SystemColors::orange());
    presetNoteSymbol_->setSymbol(selected ? "paintpalette.fill" : "exclamationmark.triangle.fill");
    presetNoteSymbol_->setColour(selected ? SystemColors::secondaryText() : SystemColors::orange());
}

void ExportWorkspace::refreshProgress() {
    const auto& progress = model_.exporting().exportProgress();
    // The block depends on there being progress to show, the cancel button on an export running.
    // If progress is still held after the export ends, the bar and message stay and only the
    // button goes.
    progressBlock_->setVisible(progress.has_value());
    cancel_->setVisible(model_.exporting().isExporting());
    // The old texts may remain, since the block that holds them is now hidden.
    if (!progress) return;
    double fraction =
        std::isfinite(progress->fractionCompleted) ? std::clamp(progress->fractionCompleted, 0.0, 1.0) : 0.0;
    // With 0.4567 the bar stands at 457 of 1000 while the label reads 46 percent.
    progressBar_->setValue(static_cast<int>(std::lround(fraction * 1000)));
    progressMessage_->setText(QString::fromStdString(progress->message));
    progressPercent_->setText(ExportRules::percentText(fraction));
    // The bar draws no text of its own, so a screen reader gets the current message as its name.
    progressBar_->setAccessibleName(progressMessage_->text());
}

}  // namespace ovenquill
