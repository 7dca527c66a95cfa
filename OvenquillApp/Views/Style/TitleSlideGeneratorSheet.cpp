/*
 * Builds a dialog that shows an intro and an outro slide editor side by side, with one format
 * picker driving both previews. The constructor lays out the header, the editors and the footer,
 * and puts a placeholder in place of the editors when no rendering style is selected. A format
 * change, from the picker or from a caller, goes through setPreviewAspect, which brings the
 * picker, both editors and the signal's listeners into step. The Done button and the Return and
 * Enter keys share one exit, which closes the model's slide editing before accepting the dialog.
 */
#include "OvenquillApp/Views/Style/TitleSlideGeneratorSheet.h"

#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/ContentUnavailableView.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SegmentedPicker.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"
#include "OvenquillApp/Views/Style/TitleSlideEditor.h"
#include "OvenquillApp/Views/Shared/SheetFrame.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace ovenquill {

TitleSlideGeneratorSheet::TitleSlideGeneratorSheet(StudioModel& model, VideoAspect previewAspect, QWidget* parent)
    : QDialog(parent), model_(model), previewAspect_(previewAspect) {
    setObjectName("slideGenerator");
    setWindowTitle("Intro & Outro Slide Generator");
    keepSheetOnScreen(this);
    setMinimumSize(1040, 720);
    fillBackground(this, BrasswickBrand::workspaceBackground());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(16);

    // 1. Header.
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(makePlainLabel("Intro & Outro Slide Generator", systemFont(25, QFont::Bold),
                                     SystemColors::primaryText(), this));
    auto* detail = makePlainLabel(
        "Create branded stills from the selected rendering style. They become real timeline "
        "items and render at full video resolution.",
        textStyleFont(TextStyle::body), SystemColors::secondaryText(), this);
    detail->setWordWrap(true);
    titles->addWidget(detail);
    header->addLayout(titles, 1);
    // Segments follow the order of enumCases, and both the chosen handler and setPreviewAspect
    // convert between index and aspect by that order, so the third case is index 2 in each.
    QStringList formats;
    for (VideoAspect aspect : enumCases<VideoAspect>()) formats << qstr(displayName(aspect));
    picker_ = new SegmentedPicker("Preview format", formats, this);
    picker_->setObjectName("slideGenerator.format");
    picker_->setFixedWidth(360);
    connect(picker_, &SegmentedPicker::chosen, this,
            [this](int index) { setPreviewAspect(enumCases<VideoAspect>().at(index)); });
    header->addWidget(picker_, 0, Qt::AlignTop);
    column->addLayout(header);

    // 2. The editors.
    if (const VisualPreset* preset = model_.presetCatalog().selectedPreset()) {
        auto* editors = new QHBoxLayout;
        editors->setSpacing(14);
        intro_ = new TitleSlideEditor(model_, *preset, BrandedSlideKind::intro, previewAspect_, this);
        outro_ = new TitleSlideEditor(model_, *preset, BrandedSlideKind::outro, previewAspect_, this);
        // Equal stretch splits the row evenly: at the minimum width of 1040, margins of 22 on each
        // side and the gap of 14 leave 982, or 491 per editor.
        editors->addWidget(intro_, 1);
        editors->addWidget(outro_, 1);
        column->addLayout(editors, 1);
    } else {
        column->addStretch(1);
        auto* empty = new ContentUnavailableView(
            "paintpalette", "Choose a Rendering Style",
            "A style supplies the colours, type, logo and ornamental artwork used by the slide generator.", this);
        empty->setObjectName("slideGenerator.noStyle");
        column->addWidget(empty, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }

    // 3. Footer.
    auto* footer = new QHBoxLayout;
    footer->setSpacing(6);
    auto* icon = new SymbolView("arrow.triangle.2.circlepath", SystemColors::secondaryText(), 13, this);
    icon->setFixedSize(16, 16);
    footer->addWidget(icon);
    footer->addWidget(
        makePlainLabel("Slide artwork is regenerated automatically when the recipe title or rendering style "
                       "changes.",
                       textStyleFont(TextStyle::caption), SystemColors::secondaryText(), this));
    footer->addStretch(1);
    auto* doneButton =
        new BrandButton("Done", QString(), BrandButton::Kind::borderedProminent, BrasswickBrand::orange(), this);
    doneButton->setObjectName("slideGenerator.done");
    connect(doneButton, &QAbstractButton::clicked, this, &TitleSlideGeneratorSheet::finish);
    footer->addWidget(doneButton);
    column->addLayout(footer);

    // Runs last because it needs the picker and looks at the editors. With editors already on this
    // aspect it only selects the segment and returns without a signal.
    setPreviewAspect(previewAspect);
}

void TitleSlideGeneratorSheet::setPreviewAspect(VideoAspect aspect) {
    auto cases = enumCases<VideoAspect>();
    picker_->setCurrentIndex(static_cast<int>(std::find(cases.begin(), cases.end(), aspect) - cases.begin()));
    // Stops a repeat of the current format from updating the editors and emitting again. Without
    // an intro editor the test fails, so the signal goes out even for an unchanged aspect.
    if (aspect == previewAspect_ && intro_ && intro_->aspect() == aspect) return;
    previewAspect_ = aspect;
    if (intro_) intro_->setAspect(aspect);
    if (outro_) outro_->setAspect(aspect);
    emit previewAspectChanged(aspect);
}

void TitleSlideGeneratorSheet::keyPressEvent(QKeyEvent* event) {
    // Handles both the main and the keypad key; other keys, Escape among them, keep QDialog's own
    // handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        finish();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TitleSlideGeneratorSheet::finish() {
    // Must come before accept(), so that listeners to the dialog's accepted signal run after slide
    // editing has been finished in the model.
    model_.slides().finishSlideEditing();
    accept();
}

}  // namespace ovenquill
