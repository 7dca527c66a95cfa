/*
 * Provides the form for a project's opening or closing slide. Controls write changes straight to
 * the model's slide actions, and refresh reads the state back from the project into the widgets
 * and the preview. Setting a switch or slider in refresh fires the same signals as a user's
 * action, so their handlers do nothing while refreshing_ is set. The background colour takes
 * another path: a picked colour waits in pendingBackgroundColour_ and reaches the project only
 * through applyBackgroundColour. The widgets must all exist before the first refresh, which the
 * constructor therefore leaves to its end.
 */
#include "OvenquillApp/Views/Style/TitleSlideEditor.h"

#include "OvenquillApp/Views/Shared/Accessibility.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"
#include "OvenquillApp/Views/Shared/ToggleSwitch.h"
#include "OvenquillApp/Views/Style/BrandedSlidePreview.h"
#include "OvenquillApp/Views/Style/InstalledSlideFontPicker.h"
#include "OvenquillExport/RenderPlanner.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace ovenquill {

namespace {

using AssetRole = SlideDesignActions::SlideAssetRole;
using FontRole = SlideDesignActions::SlideFontRole;
using DesignSlider = SlideRules::DesignSlider;

// QSlider holds whole numbers only, so each design value is mapped onto 0 to 1000 across its own
// range; one step is a thousandth of that range.
constexpr int designSliderSteps = 1000;
// The order matters: the position in this array also selects the label, the object name and the
// entry of designSliders_ that belong to a value.
constexpr DesignSlider designSliders[] = {DesignSlider::logoScale, DesignSlider::titleScale, DesignSlider::offsetX,
                                          DesignSlider::offsetY};

// The handle is 16 pixels high plus a border of 1 on each side, 18 in all. The groove is 4 high,
// so a margin of -7 above and below (4 + 14 = 18) lets the handle stand out evenly.
QString sliderStyle() {
    return QString(
               "QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }"
               "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }"
               "QSlider::handle:horizontal { background: white; border: 1px solid %3;"
               " width: 16px; height: 16px; margin: -7px 0; border-radius: 8px; }")
        .arg(BrasswickBrand::border().name(), BrasswickBrand::orange().name(),
             QColor(0, 0, 0, 60).name(QColor::HexArgb));
}

QString menuButtonStyle() {
    return QString(
               "QToolButton { background: white; border: 1px solid %1; border-radius: 7px; padding: 6px 8px;"
               " text-align: left; }"
               "QToolButton::menu-indicator { image: none; width: 0px; }")
        .arg(BrasswickBrand::border().name());
}

// These words, like those of fontRoleName, end up in object names and properties, not on screen,
// so they are identifiers and must stay stable.
QString assetRoleName(AssetRole role) {
    switch (role) {
        case AssetRole::background:
            return "background";
        case AssetRole::logo:
            return "logo";
        case AssetRole::frame:
            return "frame";
    }
    return {};
}

QString fontRoleName(FontRole role) { return role == FontRole::title ? "title" : "supporting"; }

// Returns a reference into the given design, which therefore has to outlive its use. The last
// return is reached only for a value outside the enumeration.
const std::optional<Text>& assetPath(const BrandedSlideDesign& design, AssetRole role) {
    switch (role) {
        case AssetRole::background:
            return design.backgroundRelativePath;
        case AssetRole::logo:
            return design.logoRelativePath;
        case AssetRole::frame:
            return design.frameRelativePath;
    }
    return design.backgroundRelativePath;
}

const std::optional<Text>& fontName(const BrandedSlideDesign& design, FontRole role) {
    return role == FontRole::title ? design.titleFontName : design.supportingFontName;
}

// Turns a value into its share of the range and then into steps: in a range from 0.5 to 1.5, the
// value 0.75 has the share 0.25 and sits at 250. Values outside the range stop at an end, and one
// that is not finite goes to the middle, 500, because it could not be rounded to a position.
int sliderPosition(DesignSlider slider, double value) {
    auto range = SlideRules::sliderRange(slider);
    double share = std::isfinite(value) ? (value - range.low) / (range.high - range.low) : 0.5;
    return static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * designSliderSteps));
}

double sliderValue(DesignSlider slider, int position) {
    auto range = SlideRules::sliderRange(slider);
    // The reverse of sliderPosition: 250 in a range from 0.5 to 1.5 gives 0.75. The multiplication
    // comes first so that the sum is done in floating point; position / designSliderSteps alone
    // would be an integer division and give 0 for each position below 1000.
    return range.low + (range.high - range.low) * position / designSliderSteps;
}

QLabel* captionLabel(const QString& text, QWidget* parent, bool semibold = true) {
    return makePlainLabel(text, textStyleFont(TextStyle::caption, semibold ? QFont::DemiBold : QFont::Normal),
                          SystemColors::primaryText(), parent);
}

void setFieldText(QLineEdit* field, const QString& text) {
    // Only a changed value is shown: the caret stays where the cook types.
    if (field->text() != text) field->setText(text);
}

}  // namespace

TitleSlideEditor::TitleSlideEditor(StudioModel& model, const VisualPreset& preset, BrandedSlideKind kind,
                                   VideoAspect aspect, QWidget* parent)
    : QWidget(parent), model_(model), preset_(preset), kind_(kind), aspect_(aspect) {
    const QString kindText = SlideRules::kindName(kind);
    // The kind is part of the name, so the editors of the opening and the closing slide can be
    // told apart.
    setObjectName("slideEditor." + kindText);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new RoundedBox(Qt::white, BrasswickBrand::border(), 12, this);
    outer->addWidget(box);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    // 1. Header.
    auto* header = new QHBoxLayout;
    const bool intro = kind == BrandedSlideKind::intro;
    auto* symbol = new SymbolView(intro ? "play.square.fill" : "stop.fill", SystemColors::primaryText(), 15, box);
    symbol->setFixedSize(18, 18);
    header->addWidget(symbol);
    header->addWidget(makePlainLabel(intro ? "Opening Slide" : "Closing Slide", textStyleFont(TextStyle::headline),
                                     SystemColors::primaryText(), box));
    header->addStretch(1);
    header->addWidget(captionLabel("Include", box, false));
    include_ = new ToggleSwitch(box);
    include_->setObjectName("slideEditor.include");
    include_->setAccessibleName("Include");
    connect(include_, &QAbstractButton::toggled, this, [this](bool on) {
        // setChecked in refresh emits toggled as well. Without this test, merely showing the state
        // would store it in the project as if the user had chosen it.
        if (refreshing_) return;
        model_.slides().setSlideIncluded(kind_, preset_, on);
    });
    header->addWidget(include_);
    column->addLayout(header);

    // 2. Preview, fitted to the format's shape.
    previewBox_ = new QWidget(box);
    auto* previewRow = new QHBoxLayout(previewBox_);
    previewRow->setContentsMargins(0, 0, 0, 0);
    preview_ = new BrandedSlidePreview(model_.media(), previewBox_);
    preview_->setObjectName("slideEditor.preview");
    preview_->setCornerRadius(10);
    previewRow->addStretch(1);
    previewRow->addWidget(preview_);
    previewRow->addStretch(1);
    column->addWidget(previewBox_);

    // 3. The fields, scrolling.
    auto* scroll = new QScrollArea(box);
    scroll->setObjectName("slideEditor.scroll");
    scroll->setAccessibleName(intro ? "Opening Slide" : "Closing Slide");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* fields = new QWidget(scroll);
    fillBackground(fields, Qt::white);
    scroll->setWidget(fields);
    auto* stack = new QVBoxLayout(fields);
    stack->setContentsMargins(0, 0, 6, 0);
    stack->setSpacing(12);
    column->addWidget(scroll, 1);

    auto* titleGroup = new QVBoxLayout;
    titleGroup->setSpacing(5);
    QLabel* titleLabel = captionLabel(intro ? "Recipe title" : "Website or closing line", fields);
    titleGroup->addWidget(titleLabel);
    title_ = new QLineEdit(fields);
    nameAfterLabel(title_, titleLabel);
    title_->setObjectName("slideEditor.title");
    // textEdited fires for the user's typing but not for setText, so the two text fields need no
    // refreshing_ test. Each keystroke goes to the model, and the refresh that follows a project
    // change leaves the field alone if its text already matches.
    connect(title_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.slides().setSlideTitle(kind_, text.toStdString()); });
    titleGroup->addWidget(title_);
    stack->addLayout(titleGroup);

    auto* subtitleGroup = new QVBoxLayout;
    subtitleGroup->setSpacing(5);
    QLabel* subtitleLabel = captionLabel("Supporting line", fields);
    subtitleGroup->addWidget(subtitleLabel);
    subtitle_ = new QLineEdit(fields);
    nameAfterLabel(subtitle_, subtitleLabel);
    subtitle_->setObjectName("slideEditor.subtitle");
    connect(subtitle_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.slides().setSlideSubtitle(kind_, text.toStdString()); });
    subtitleGroup->addWidget(subtitle_);
    textIgnored_ = makePlainLabel(QString(), textStyleFont(TextStyle::caption), SystemColors::secondaryText(), fields);
    textIgnored_->setObjectName("slideEditor.textIgnored");
    textIgnored_->setWordWrap(true);
    subtitleGroup->addWidget(textIgnored_);
    stack->addLayout(subtitleGroup);

    auto* timeRow = new QHBoxLayout;
    timeRow->setSpacing(8);
    QLabel* durationLabel = captionLabel("On screen", fields);
    timeRow->addWidget(durationLabel);
    duration_ = new QSlider(Qt::Horizontal, fields);
    nameAfterLabel(duration_, durationLabel);
    duration_->setObjectName("slideEditor.duration");
    // Positions 2 to 24 stand for 1 to 12 seconds, and a page step of 2 is one second. The handler
    // divides by 2.0, so position 7 becomes 3.5 seconds.
    duration_->setRange(2, 24);  // half seconds
    duration_->setPageStep(2);
    duration_->setStyleSheet(sliderStyle());
    connect(duration_, &QSlider::valueChanged, this, [this](int halves) {
        if (refreshing_) return;
        model_.slides().setSlideDuration(kind_, halves / 2.0);
    });
    timeRow->addWidget(duration_, 1);
    QFont digits = textStyleFont(TextStyle::caption);
    digits.setStyleHint(QFont::Monospace);
    durationValue_ = makePlainLabel(QString(), digits, SystemColors::primaryText(), fields);
    durationValue_->setObjectName("slideEditor.durationValue");
    // A fixed width keeps the slider beside it from changing length as the text changes.
    durationValue_->setFixedWidth(54);
    durationValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    timeRow->addWidget(durationValue_);
    stack->addLayout(timeRow);

    auto* styleRow = new QHBoxLayout;
    auto* uses = makePlainLabel("Uses " + QString::fromStdString(preset_.name.str()),
                                textStyleFont(TextStyle::caption2), SystemColors::secondaryText(), fields);
    uses->setObjectName("slideEditor.uses");
    styleRow->addWidget(uses);
    styleRow->addStretch(1);
    auto* resetButton = new BrandButton("Reset to Style", "arrow.counterclockwise", BrandButton::Kind::bordered,
                                        BrasswickBrand::orange(), fields);
    resetButton->setObjectName("slideEditor.reset");
    resetButton->setTitleFont(textStyleFont(TextStyle::caption));
    connect(resetButton, &QAbstractButton::clicked, this, &TitleSlideEditor::reset);
    styleRow->addWidget(resetButton);
    stack->addLayout(styleRow);

    stack->addWidget(new Divider(BrasswickBrand::border(), fields));
    stack->addWidget(makeCreativeDesignPanel(fields));
    stack->addStretch(1);

    connect(&model_.session(), &ProjectSession::projectChanged, this, &TitleSlideEditor::refresh);
    // The preview is also given the project's URL, so a new URL calls for a refresh even when the
    // project's content is unchanged.
    connect(&model_.session(), &ProjectSession::projectURLChanged, this, &TitleSlideEditor::refresh);
    // Refreshes the whole form, so it may run only after all widgets, including those of the
    // design panel, have been made.
    setAspect(aspect);
    refresh();
}

QWidget* TitleSlideEditor::makeCreativeDesignPanel(QWidget* parent) {
    auto* panel = new RoundedBox(BrasswickBrand::workspaceBackground(), Qt::transparent, 9, parent);
    panel->setObjectName("slideEditor.design");
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(11, 11, 11, 11);
    column->setSpacing(10);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(makePlainLabel("Creative Design", textStyleFont(TextStyle::subheadline, QFont::DemiBold),
                                      SystemColors::primaryText(), panel));
    heading->addWidget(makePlainLabel("Stored with this recipe", textStyleFont(TextStyle::caption2),
                                      SystemColors::secondaryText(), panel));
    heading->addStretch(1);
    auto* resetDesign =
        new BrandButton("Reset Design", QString(), BrandButton::Kind::borderless, BrasswickBrand::orange(), panel);
    resetDesign->setObjectName("slideEditor.resetDesign");
    resetDesign->setTitleFont(textStyleFont(TextStyle::caption));
    connect(resetDesign, &QAbstractButton::clicked, this, [this] { model_.slides().resetSlideDesign(kind_); });
    heading->addWidget(resetDesign);
    column->addLayout(heading);

    auto* colourRow = new QHBoxLayout;
    colourRow->setSpacing(8);
    colourRow->addWidget(captionLabel("Background colour", panel, false));
    colourWell_ = new QToolButton(panel);
    colourWell_->setObjectName("slideEditor.colourWell");
    colourWell_->setAccessibleName("Background colour");
    colourWell_->setFixedSize(44, 24);
    connect(colourWell_, &QToolButton::clicked, this, &TitleSlideEditor::openColourPanel);
    colourRow->addWidget(colourWell_);
    applyColour_ = new BrandButton("Apply colour", QString(), BrandButton::Kind::borderedProminent,
                                   BrasswickBrand::orange(), panel);
    applyColour_->setObjectName("slideEditor.applyColour");
    applyColour_->setTitleFont(textStyleFont(TextStyle::caption, QFont::DemiBold));
    connect(applyColour_, &QAbstractButton::clicked, this, &TitleSlideEditor::applyBackgroundColour);
    colourRow->addWidget(applyColour_);
    colourRow->addStretch(1);
    column->addLayout(colourRow);

    auto* help = makePlainLabel("Choose a colour, then click Apply colour to save it to this slide.",
                                textStyleFont(TextStyle::caption), SystemColors::secondaryText(), panel);
    help->setWordWrap(true);
    column->addWidget(help);

    useStyleBackground_ = new BrandButton("Use Style Background", QString(), BrandButton::Kind::borderless,
                                          BrasswickBrand::orange(), panel);
    useStyleBackground_->setObjectName("slideEditor.useStyleBackground");
    useStyleBackground_->setTitleFont(textStyleFont(TextStyle::caption));
    connect(useStyleBackground_, &QAbstractButton::clicked, this, [this] {
        // The pending colour goes first because backgroundColour prefers it over the saved one; a
        // refresh started by the model call would otherwise still show it. The explicit refresh is
        // needed because dropping a pending colour is no project change and sends no signal.
        pendingBackgroundColour_.reset();
        model_.slides().useStyleBackground(kind_);
        refresh();
    });
    column->addWidget(useStyleBackground_, 0, Qt::AlignLeft);

    auto* artwork = new QHBoxLayout;
    artwork->setSpacing(8);
    // refreshMenus reads these by index with its own list of roles in the same order: background,
    // logo, frame. The font menus below follow the same rule with title before supporting.
    assetMenus_[0] = makeAssetMenu("Background", "photo", AssetRole::background, panel);
    assetMenus_[1] = makeAssetMenu("Logo", "seal", AssetRole::logo, panel);
    assetMenus_[2] = makeAssetMenu("Border", "rectangle.inset.filled", AssetRole::frame, panel);
    for (auto* menu : assetMenus_) artwork->addWidget(menu, 1);
    column->addLayout(artwork);

    auto* fonts = new QHBoxLayout;
    fonts->setSpacing(8);
    fontMenus_[0] = makeFontMenu("Title Font", FontRole::title, panel);
    fontMenus_[1] = makeFontMenu("Supporting Font", FontRole::supporting, panel);
    for (auto* menu : fontMenus_) fonts->addWidget(menu, 1);
    column->addLayout(fonts);

    // Both arrays run parallel to designSliders, so an added or moved slider has to be changed in
    // all three, and designSliders_ needs room for it.
    const char* labels[] = {"Logo size", "Title size", "Move left / right", "Move up / down"};
    const char* names[] = {"logoScale", "titleScale", "offsetX", "offsetY"};
    QFont digits = textStyleFont(TextStyle::caption2);
    for (std::size_t i = 0; i < std::size(designSliders); ++i) {
        // Copied so that each handler captures its own slider and does not depend on the loop
        // index.
        DesignSlider which = designSliders[i];
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* label = captionLabel(labels[i], panel, false);
        label->setFixedWidth(112);
        row->addWidget(label);
        auto* slider = new QSlider(Qt::Horizontal, panel);
        slider->setObjectName(QString("slideEditor.slider.") + names[i]);
        nameAfterLabel(slider, label);
        slider->setRange(0, designSliderSteps);
        slider->setPageStep(designSliderSteps / 20);
        slider->setStyleSheet(sliderStyle());
        connect(slider, &QSlider::valueChanged, this, [this, which](int position) {
            // Keeps refresh from writing rounded values back. In a range from 0.5 to 1.5 a stored
            // 0.7504 is shown at position 250, and without this test that would overwrite it with
            // 0.75.
            if (refreshing_) return;
            setDesignValue(which, sliderValue(which, position));
        });
        row->addWidget(slider, 1);
        auto* value = makePlainLabel(QString(), digits, SystemColors::primaryText(), panel);
        value->setObjectName(QString("slideEditor.value.") + names[i]);
        value->setFixedWidth(46);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(value);
        column->addLayout(row);
        designSliders_[i] = {slider, value};
    }
    return panel;
}

QToolButton* TitleSlideEditor::makeAssetMenu(const QString& title, const QString& icon, AssetRole role,
                                             QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName("slideEditor.asset." + assetRoleName(role));
    // refreshMenus adds a tick to the visible text, so the bare title is kept here to build the
    // text from each time.
    button->setProperty("title", title);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(SymbolIcons::icon(icon, SystemColors::primaryText(), 14));
    button->setFont(textStyleFont(TextStyle::caption));
    button->setStyleSheet(menuButtonStyle());
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // QToolButton::setMenu does not take ownership, so the menu gets the button as its parent and
    // is deleted with it.
    auto* menu = new QMenu(button);
    auto* import =
        menu->addAction(SymbolIcons::icon("square.and.arrow.down", SystemColors::primaryText()), "Import Image…");
    import->setObjectName("slideEditor.asset.import");
    connect(import, &QAction::triggered, this, [this, role] { model_.slides().presentSlideAssetPanel(kind_, role); });
    auto* useDefault =
        menu->addAction(SymbolIcons::icon("arrow.uturn.backward", SystemColors::primaryText()), "Use Style Default");
    // refreshMenus finds this action by its object name to show or hide it, so the two strings
    // have to stay equal.
    useDefault->setObjectName("slideEditor.asset.useDefault");
    connect(useDefault, &QAction::triggered, this, [this, role] { model_.slides().clearSlideAsset(kind_, role); });
    button->setMenu(menu);
    return button;
}

QToolButton* TitleSlideEditor::makeFontMenu(const QString& title, FontRole role, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName("slideEditor.font." + fontRoleName(role));
    // The button has no text of its own, only labels laid over it, so assistive tools need the
    // name set here.
    button->setAccessibleName(title);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(menuButtonStyle());
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The button's own size hint counts its text and icon, not the labels in the layout on top of
    // it, so the height for two lines has to be set.
    button->setFixedHeight(44);
    auto* lines = new QVBoxLayout(button);
    lines->setContentsMargins(9, 5, 9, 5);
    lines->setSpacing(1);
    auto* caption = makePlainLabel(title, textStyleFont(TextStyle::caption2), SystemColors::secondaryText(), button);
    // The label covers part of the button; letting mouse events through means a click on it still
    // opens the menu. The name label below is treated the same way.
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    lines->addWidget(caption);
    auto* name = new ElidedLabel("Style default", textStyleFont(TextStyle::caption, QFont::Medium),
                                 SystemColors::primaryText(), button);
    name->setObjectName("slideEditor.font.name");
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    lines->addWidget(name);
    auto* menu = new QMenu(button);
    auto* choose =
        menu->addAction(SymbolIcons::icon("textformat", SystemColors::primaryText()), "Choose Installed Font…");
    choose->setObjectName("slideEditor.font.choose");
    connect(choose, &QAction::triggered, this, [this, role] { openFontPicker(role); });
    auto* import =
        menu->addAction(SymbolIcons::icon("square.and.arrow.down", SystemColors::primaryText()), "Import Font File…");
    import->setObjectName("slideEditor.font.import");
    connect(import, &QAction::triggered, this, [this, role] { model_.slides().presentSlideFontPanel(kind_, role); });
    auto* useStyleFont =
        menu->addAction(SymbolIcons::icon("arrow.uturn.backward", SystemColors::primaryText()), "Use Style Font");
    // Looked up by this name in refreshMenus, which hides the action while the slide uses the
    // style's font.
    useStyleFont->setObjectName("slideEditor.font.useStyleFont");
    connect(useStyleFont, &QAction::triggered, this, [this, role] { model_.slides().clearSlideFont(kind_, role); });
    button->setMenu(menu);
    return button;
}

void TitleSlideEditor::setAspect(VideoAspect aspect) {
    aspect_ = aspect;
    PixelSize pixels = pixelSize(aspect);
    previewBox_->setFixedHeight(220);
    // The height stays at 220 and the width follows the format: 16:9 gives 391, 9:16 gives 124.
    // Writing 220.0 keeps the division from being done in whole numbers. The refresh afterwards
    // hands the new format to the preview.
    preview_->setFixedSize(static_cast<int>(std::lround(220.0 * pixels.width / pixels.height)), 220);
    refresh();
}

QString TitleSlideEditor::defaultTitle() const {
    return SlideRules::defaultTitle(model_.session().project(), preset_, kind_);
}

QString TitleSlideEditor::defaultSubtitle() const { return SlideRules::defaultSubtitle(preset_, kind_); }

void TitleSlideEditor::reset() { model_.slides().resetSlideToStyle(kind_); }

// The first colour that exists wins: the one picked but not yet applied, then the one saved for
// this slide, then the background of the style.
QColor TitleSlideEditor::backgroundColour() const {
    if (pendingBackgroundColour_) return *pendingBackgroundColour_;
    BrandedSlideDesign design = model_.slides().slideDesign(kind_);
    if (design.backgroundHex) return colorFromHex(design.backgroundHex->str());
    return colorFromHex(preset_.colors.background.str());
}

void TitleSlideEditor::openColourPanel() {
    // Made on first use and then kept, so a later click shows the same panel again. It has no
    // buttons of its own; each change of colour arrives through currentColorChanged and is only
    // made pending.
    if (!colourPanel_) {
        colourPanel_ = new QColorDialog(this);
        colourPanel_->setObjectName("slideEditor.colourPanel");
        colourPanel_->setWindowTitle("Background colour");
        colourPanel_->setOptions(QColorDialog::NoButtons);
        connect(colourPanel_, &QColorDialog::currentColorChanged, this, [this](const QColor& colour) {
            if (refreshing_ || !colour.isValid()) return;
            pendingBackgroundColour_ = colour;
            refresh();
        });
    }
    {
        // setCurrentColor emits currentColorChanged when the colour differs, which would turn the
        // colour merely being shown into a pending choice. The inner block ends the silence before
        // the panel appears, so the user's picks are heard.
        QSignalBlocker quiet(colourPanel_);
        colourPanel_->setCurrentColor(backgroundColour());
    }
    colourPanel_->show();
    colourPanel_->raise();
}

void TitleSlideEditor::applyBackgroundColour() {
    if (!pendingBackgroundColour_) return;
    // If the model refuses the colour, nothing else happens: the choice stays in the well, the
    // panel stays as it is and the button stays enabled for another try.
    if (!model_.slides().applySlideBackgroundColour(kind_, *pendingBackgroundColour_)) return;  // stays pending
    pendingBackgroundColour_.reset();
    if (colourPanel_) colourPanel_->hide();
    // A refresh started by the model call ran while the colour was still pending; this one runs
    // after it is cleared and so turns the Apply button off.
    refresh();
}

void TitleSlideEditor::openFontPicker(FontRole role) {
    // Allows one picker at a time. The picker deletes itself on closing, so fontPicker_ has to
    // become null at that point for the next call to get past this test.
    if (fontPicker_) return;
    fontPicker_ = new InstalledSlideFontPicker(
        [this, role](const QString& name) { model_.slides().useInstalledSlideFont(kind_, role, name.toStdString()); },
        this);
    fontPicker_->setProperty("role", fontRoleName(role));
    fontPicker_->setWindowModality(Qt::WindowModal);
    fontPicker_->setAttribute(Qt::WA_DeleteOnClose);
    // open returns at once, unlike exec, so the result comes through the callback given above,
    // which holds its own copy of the role.
    fontPicker_->open();
}

void TitleSlideEditor::setDesignValue(DesignSlider slider, double value) {
    model_.slides().setSlideDesignValue(kind_, slider, value);
}

void TitleSlideEditor::refresh() {
    // Setting widgets below can lead back here through their signals; a nested call returns at
    // once and leaves the outer one to finish.
    if (refreshing_) return;
    // Must be cleared again on each way out. A return added between here and the last line would
    // leave the switch and the sliders without effect and block all later refreshes.
    refreshing_ = true;
    const ProductionProject& project = model_.session().project();
    StyleSelection style = project.style;
    // One plan serves both the Include switch, through the slide's length in it, and the preview
    // at the end, so both reflect the same state of the project.
    const RenderPlan plan = RenderPlanner::makePlan(project, preset_);
    const double planDuration =
        kind_ == BrandedSlideKind::intro ? plan.introDurationSeconds : plan.outroDurationSeconds;

    include_->setChecked(SlideRules::includeShown(style, preset_, kind_, planDuration));
    const QString defaultTitleText = defaultTitle();
    const QString defaultSubtitleText = defaultSubtitle();
    // The default texts appear as placeholders, visible only while a field is empty. A style
    // without a default supporting line shows "Optional" instead.
    title_->setPlaceholderText(defaultTitleText);
    subtitle_->setPlaceholderText(defaultSubtitleText.isEmpty() ? QString("Optional") : defaultSubtitleText);
    setFieldText(title_, SlideRules::titleShown(style, project, preset_, kind_));
    setFieldText(subtitle_, SlideRules::subtitleShown(style, preset_, kind_));
    // A style that draws the slide with its own text ignores both fields.
    const QString ignored = SlideRules::ignoredTextReason(preset_, kind_);
    title_->setEnabled(ignored.isEmpty());
    subtitle_->setEnabled(ignored.isEmpty());
    textIgnored_->setText(ignored);
    // Hidden rather than left empty, so that the note takes no room when both fields count.
    textIgnored_->setVisible(!ignored.isEmpty());
    const double duration = SlideRules::durationShown(style, preset_, kind_);
    // A slider being dragged is not moved, since a snapped position would pull the handle from
    // under the pointer; the text beside it is still updated. Positions are half seconds, so 3.5
    // seconds is 7.
    if (!duration_->isSliderDown())
        duration_->setValue(static_cast<int>(std::lround(SlideRules::snappedDuration(duration) * 2)));
    durationValue_->setText(SlideRules::durationText(duration));

    const BrandedSlideDesign design = model_.slides().slideDesign(kind_);
    for (std::size_t i = 0; i < std::size(designSliders); ++i) {
        // designValue takes a design that is not const, hence the cast. The value may only be read
        // here: design is a const object, and writing to it through the cast would be undefined.
        double value = SlideRules::designValue(const_cast<BrandedSlideDesign&>(design), designSliders[i]);
        // As with the duration, a slider held by the user keeps its place while its number follows
        // the model.
        if (!designSliders_[i].slider->isSliderDown())
            designSliders_[i].slider->setValue(sliderPosition(designSliders[i], value));
        designSliders_[i].value->setText(SlideRules::sliderValueText(designSliders[i], value));
    }
    const QColor well = backgroundColour();
    // The style sheet gets the colour as plain red, green and blue, because name() leaves out the
    // alpha; the property set below keeps the full colour.
    colourWell_->setStyleSheet(QString("QToolButton { background: %1; border: 1px solid %2; border-radius: 5px; }")
                                   .arg(well.name(), BrasswickBrand::border().name()));
    colourWell_->setProperty("colour", well);
    applyColour_->setEnabled(pendingBackgroundColour_.has_value());
    // Depends on the saved design alone, so a colour that is only pending does not bring this
    // button up.
    useStyleBackground_->setVisible(design.backgroundHex.has_value());
    refreshMenus(design);

    // The plan holds what the project has saved, so a pending colour shows in the well but not in
    // the preview until it is applied.
    preview_->setSlide(plan, preset_, kind_, aspect_, model_.session().projectURL());
    refreshing_ = false;
}

void TitleSlideEditor::refreshMenus(const BrandedSlideDesign& design) {
    const AssetRole roles[] = {AssetRole::background, AssetRole::logo, AssetRole::frame};
    for (std::size_t i = 0; i < assetMenus_.size(); ++i) {
        const bool custom = assetPath(design, roles[i]).has_value();
        QToolButton* button = assetMenus_[i];
        // Built afresh from the stored title; adding to the current text would collect one more
        // tick with each refresh.
        button->setText(button->property("title").toString() + (custom ? QString::fromUtf8(" ✓") : QString()));
        button->setProperty("custom", custom);
        for (QAction* action : button->menu()->actions()) {
            if (action->objectName() == "slideEditor.asset.useDefault") action->setVisible(custom);
        }
    }
    const FontRole fontRoles[] = {FontRole::title, FontRole::supporting};
    for (std::size_t i = 0; i < fontMenus_.size(); ++i) {
        const auto& name = fontName(design, fontRoles[i]);
        // The name has to match the one given in makeFontMenu, because the label found by it is
        // used straight away.
        auto* label = fontMenus_[i]->findChild<ElidedLabel*>("slideEditor.font.name");
        label->setText(name ? QString::fromStdString(name->str()) : QString("Style default"));
        for (QAction* action : fontMenus_[i]->menu()->actions()) {
            if (action->objectName() == "slideEditor.font.useStyleFont") action->setVisible(name.has_value());
        }
    }
}

}  // namespace ovenquill
