/*
 * Builds the panel for a recipe's featured photo, with a cropped preview, three framing sliders
 * and a dashed empty area that invites a photo. Data runs in one direction: clicks, drops and
 * slider moves are handed to the model's recipe actions, and refresh reads the recipe back into
 * the widgets. It runs once at the end of construction, then on project, project URL and image
 * cache signals. Because refresh also sets the sliders that trigger edits, setting them must stay
 * silent, or showing a value would count as editing it.
 */
#include "OvenquillApp/Views/Recipes/FeaturedImageEditor.h"

#include "OvenquillApp/Views/Recipes/RecipeImageCache.h"
#include "OvenquillApp/Views/Recipes/RecipeRules.h"
#include "OvenquillApp/Views/Recipes/RecipeWidgets.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QUrl>
#include <QVBoxLayout>

namespace ovenquill {

namespace {

// The size photos are decoded at for the preview: enough for the largest zoom.
const QSize previewDecodeSize(1200, 900);

// The first dropped item that is a local file.
std::optional<std::filesystem::path> droppedFile(const QMimeData* data) {
    // Only the first URL is looked at, so a web link followed by a local file gives nothing. The
    // file's type is not examined here.
    if (!data || !data->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return std::nullopt;
    return std::filesystem::path(urls.first().toLocalFile().toStdString());
}

}  // namespace

// --- FocalRecipeImage ---------------------------------------------------------------------

FocalRecipeImage::FocalRecipeImage(QWidget* parent) : QWidget(parent) {}

void FocalRecipeImage::setImage(const QImage& image) {
    // Refresh calls this on every project change, so an equal image returns before a repaint is
    // queued. QImage compares pixels unless both images share their data.
    if (image == image_) return;
    image_ = image;
    update();
}

void FocalRecipeImage::setAsset(const RecipeImageAsset& asset) {
    // A slider move changes only these values, so the same image is painted again in a new
    // rectangle.
    if (asset == asset_) return;
    asset_ = asset;
    update();
}

// The text decides whether there is a badge: with an empty text, paintEvent draws no symbol
// either.
void FocalRecipeImage::setBadge(const QString& symbol, const QString& text) {
    badgeSymbol_ = symbol;
    badgeText_ = text;
    update();
}

void FocalRecipeImage::paint(QPainter& painter, const QRectF& frame, const QImage& image,
                             const RecipeImageAsset& asset) {
    // A null image has zero width and height, so it must not reach the scaling below.
    if (image.isNull()) return;
    QRectF placed = focalImageRect(frame.width(), frame.height(), image.width(), image.height(), asset.focalPointX,
                                   asset.focalPointY, asset.zoom);
    // The rectangle is worked out from the frame's size alone, so it is relative to a corner at 0,
    // 0. For a frame at (20, 30), a left edge of -10 becomes 10.
    placed.translate(frame.topLeft());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(placed, image);
}

void FocalRecipeImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius_, radius_);
    // The placed photo can be larger than the widget, and paint does not clip, so the rounded clip
    // has to be set first. It stays on for the badge too.
    painter.setClipPath(shape);
    // A faint tint, about 5 percent black, is what shows as long as there is no image to draw.
    painter.fillRect(rect(), QColor(0, 0, 0, 13));
    paint(painter, QRectF(rect()), image_, asset_);

    if (badgeText_.isEmpty()) return;
    QFont font = textStyleFont(TextStyle::caption2, QFont::DemiBold);
    QFontMetricsF metrics(font);
    double iconSide = 11;
    // From left to right: 8 padding, the 11 wide icon, a gap of 4, the text, 8 padding. A text 90
    // wide gives 121.
    double width = 8 + iconSide + 4 + metrics.horizontalAdvance(badgeText_) + 8;
    double height = std::max(iconSide, metrics.height()) + 10;
    // The badge sits 9 from the left and bottom edges: 24 high in a 220 high widget, its top is at
    // 187. The local height hides the widget's method of that name, hence this->height().
    QRectF badge(9, this->height() - 9 - height, width, height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 140));
    painter.drawRoundedRect(badge, height / 2, height / 2);
    QRectF icon(badge.left() + 8, badge.center().y() - iconSide / 2, iconSide, iconSide);
    SymbolIcons::paint(painter, icon, badgeSymbol_, Qt::white);
    // The pen was switched off for the badge's outline, and text drawn without a pen would not
    // appear.
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(QRectF(icon.right() + 4, badge.top(), badge.right() - icon.right() - 4, badge.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, badgeText_);
}

// --- CropSlider -----------------------------------------------------------------------------

CropSlider::CropSlider(const QString& title, const QString& icon, double minimum, double maximum, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* symbol = new SymbolView(icon, SystemColors::secondaryText(), 14, this);
    symbol->setFixedSize(18, 18);
    row->addWidget(symbol);
    auto* label = makePlainLabel(title, textStyleFont(TextStyle::caption), SystemColors::primaryText(), this);
    // A fixed width makes the tracks of stacked sliders start at the same x, whatever their
    // titles.
    label->setFixedWidth(68);
    row->addWidget(label);
    slider_ = new QSlider(Qt::Horizontal, this);
    // QSlider holds integers only, so the real range is spread over cropSliderSteps positions and
    // converted on the way in and out.
    slider_->setRange(0, cropSliderSteps);
    // Arrow keys move a hundredth of the track and page steps a tenth. These are integer
    // divisions, so fewer than 100 steps would leave the arrow keys with a step of 0.
    slider_->setSingleStep(cropSliderSteps / 100);
    slider_->setPageStep(cropSliderSteps / 10);
    slider_->setStyleSheet(QString("QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }"
                                   "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }"
                                   "QSlider::handle:horizontal { background: white; border: 1px solid %3;"
                                   " width: 16px; height: 16px; margin: -7px 0; border-radius: 8px; }")
                               .arg(BrasswickBrand::border().name(), BrasswickBrand::orange().name(),
                                    QColor(0, 0, 0, 60).name(QColor::HexArgb)));
    row->addWidget(slider_, 1);
    // This fires for drags, keys and clicks on the track, and for setValue as well, which is why
    // showValue blocks it.
    connect(slider_, &QSlider::valueChanged, this,
            [this](int position) { emit moved(cropSliderValue(position, minimum_, maximum_)); });
}

double CropSlider::value() const { return cropSliderValue(slider_->value(), minimum_, maximum_); }

void CropSlider::showValue(double value) {
    // During a drag each move edits the recipe, and a refresh may come back here. Setting the knob
    // then would pull it against the user's hand.
    if (slider_->isSliderDown()) return;
    // Without the block, setValue would emit moved and write the value, rounded to a slider step,
    // back into the recipe. The knob is still redrawn, since QSlider does that without the signal.
    QSignalBlocker block(slider_);
    slider_->setValue(cropSliderPosition(value, minimum_, maximum_));
}

// --- DashedDropButton ----------------------------------------------------------------------

DashedDropButton::DashedDropButton(QWidget* parent) : ButtonBox(parent) { setCursor(Qt::PointingHandCursor); }

void DashedDropButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Half of the 1.5 pen width is taken off each side, so that the outline is not cut off at the
    // widget's edge.
    QRectF bounds = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath shape;
    shape.addRoundedRect(bounds, 10, 10);
    QColor orange = BrasswickBrand::orange();
    painter.fillPath(shape, withOpacity(orange, isDown() ? 0.08 : 0.035));
    QPen pen(withOpacity(orange, 0.45), 1.5);
    // Qt counts dashes in pen widths: 6 / 1.5 is 4 widths, which draws a 6 pixel dash, and the gap
    // comes out at 5 pixels.
    pen.setDashPattern({6 / 1.5, 5 / 1.5});
    painter.setPen(pen);
    painter.drawPath(shape);
}

// --- FeaturedImageEditor --------------------------------------------------------------------

FeaturedImageEditor::FeaturedImageEditor(StudioModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("featuredImage");
    setFixedWidth(330);
    // Without this, Qt delivers no drag or drop events to the panel.
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(
        makePlainLabel("Finished Dish", textStyleFont(TextStyle::headline), SystemColors::primaryText(), this));
    titles->addWidget(makePlainLabel("Used on recipe cards and publishing artwork", textStyleFont(TextStyle::caption),
                                     SystemColors::secondaryText(), this));
    header->addLayout(titles);
    header->addStretch(1);
    menu_ = new SymbolMenuButton("ellipsis.circle", QSize(28, 24), this);
    menu_->setObjectName("featuredImage.menu");
    QMenu* menu = menu_->menu();
    menu->addAction(SymbolIcons::icon("photo.badge.plus", SystemColors::primaryText()), "Choose Another Photo", this,
                    [this] { model_.recipeActions().presentFeaturedImagePanel(); })
        ->setObjectName("featuredImage.choose");
    menu->addAction(SymbolIcons::icon("doc.on.clipboard", SystemColors::primaryText()), "Paste Photo", this,
                    [this] { model_.recipeActions().pasteFeaturedImage(); })
        ->setObjectName("featuredImage.paste");
    menu->addSeparator();
    menu->addAction(SymbolIcons::icon("trash", SystemColors::red()), "Remove from Recipe", this,
                    [this] { model_.recipeActions().removeFeaturedImage(); })
        ->setObjectName("featuredImage.remove");
    header->addWidget(menu_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // The photo section.
    photoSection_ = new QWidget(this);
    photoSection_->setObjectName("featuredImage.photo");
    auto* photoColumn = new QVBoxLayout(photoSection_);
    photoColumn->setContentsMargins(0, 0, 0, 0);
    photoColumn->setSpacing(10);
    preview_ = new FocalRecipeImage(photoSection_);
    preview_->setObjectName("featuredImage.preview");
    // The width is what the panel leaves inside its margins: 330 - 16 - 16 = 298. Change these
    // together.
    preview_->setFixedSize(298, 220);
    preview_->setBadge("viewfinder", "Card crop preview");
    photoColumn->addWidget(preview_);
    auto* framing = new RoundedBox(BrasswickBrand::workspaceBackground(), BrasswickBrand::border(), 9, photoSection_);
    auto* framingColumn = new QVBoxLayout(framing);
    framingColumn->setContentsMargins(10, 10, 10, 10);
    framingColumn->setSpacing(8);
    horizontal_ = new CropSlider("Left / right", "arrow.left.and.right", 0, 1, framing);
    horizontal_->setObjectName("featuredImage.focalX");
    vertical_ = new CropSlider("Up / down", "arrow.up.and.down", 0, 1, framing);
    vertical_->setObjectName("featuredImage.focalY");
    // The limit of 2.5 goes with previewDecodeSize: 298 by 220 enlarged 2.5 times is 745 by 550,
    // which 1200 by 900 covers. A higher limit may need a larger decode.
    zoom_ = new CropSlider("Zoom", "plus.magnifyingglass", 1, 2.5, framing);
    zoom_->setObjectName("featuredImage.zoom");
    for (auto* slider : {horizontal_, vertical_, zoom_}) framingColumn->addWidget(slider);
    // Each slider names the asset field it edits through a member pointer, so one setter serves
    // all three.
    connect(horizontal_, &CropSlider::moved, this,
            [this](double v) { setAssetValue(&RecipeImageAsset::focalPointX, v); });
    connect(vertical_, &CropSlider::moved, this,
            [this](double v) { setAssetValue(&RecipeImageAsset::focalPointY, v); });
    connect(zoom_, &CropSlider::moved, this, [this](double v) { setAssetValue(&RecipeImageAsset::zoom, v); });
    photoColumn->addWidget(framing);
    column->addWidget(photoSection_);

    // The empty state.
    auto* empty = new DashedDropButton(this);
    empty->setObjectName("featuredImage.add");
    // The button's paintEvent draws no text, so the visible title is the label below. Qt uses a
    // button's text as its accessible name.
    empty->setText("Add the finished-dish photo");
    empty->setMinimumHeight(218);
    connect(empty, &QAbstractButton::clicked, this, [this] { model_.recipeActions().presentFeaturedImagePanel(); });
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(18, 18, 18, 18);
    emptyColumn->setSpacing(10);
    emptyColumn->addStretch(1);
    auto* plus = new SymbolView("photo.badge.plus", BrasswickBrand::orange(), 30, empty);
    plus->setFixedSize(36, 36);
    // The symbol and both labels lie on top of the button, so they are passed through to keep the
    // whole area clickable. The paste button is left out because it handles its own clicks.
    ButtonBox::passClicksThrough(plus);
    emptyColumn->addWidget(plus, 0, Qt::AlignHCenter);
    auto* addTitle = makePlainLabel("Add the finished-dish photo", textStyleFont(TextStyle::callout, QFont::DemiBold),
                                    SystemColors::primaryText(), empty);
    ButtonBox::passClicksThrough(addTitle);
    emptyColumn->addWidget(addTitle, 0, Qt::AlignHCenter);
    auto* addDetail = makePlainLabel("Choose a file, drag a photo here, or paste from the clipboard.",
                                     textStyleFont(TextStyle::caption), SystemColors::secondaryText(), empty);
    addDetail->setAlignment(Qt::AlignHCenter);
    addDetail->setWordWrap(true);
    ButtonBox::passClicksThrough(addDetail);
    emptyColumn->addWidget(addDetail);
    auto* paste = new BrandButton("Paste Photo", "doc.on.clipboard", BrandButton::Kind::bordered,
                                  BrasswickBrand::orange(), empty);
    paste->setObjectName("featuredImage.pastePhoto");
    paste->setTitleFont(textStyleFont(TextStyle::caption, QFont::Medium));
    connect(paste, &QAbstractButton::clicked, this, [this] { model_.recipeActions().pasteFeaturedImage(); });
    emptyColumn->addWidget(paste, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    emptySection_ = empty;
    column->addWidget(emptySection_);
    column->addStretch(1);

    connect(&model_.session(), &ProjectSession::projectChanged, this, &FeaturedImageEditor::refresh);
    connect(&model_.session(), &ProjectSession::projectURLChanged, this, &FeaturedImageEditor::refresh);
    // A photo still being decoded at one refresh is picked up by the next, which this signal
    // starts.
    connect(&RecipeImageCache::of(model_.media()), &RecipeImageCache::loaded, this, &FeaturedImageEditor::refresh);
    // The signals report later changes only, so the current state is read here. It must come last,
    // as refresh uses the widgets built above.
    refresh();
}

// Asks isHidden because isVisible would also be false whenever a parent is not on screen.
bool FeaturedImageEditor::showsPhoto() const { return !photoSection_->isHidden(); }

void FeaturedImageEditor::refresh() {
    const auto& asset = model_.session().project().recipe.featuredImage;
    // The menu follows the asset, not the photo. If the image fails to load, the empty area
    // appears but the menu stays, so the entry can still be replaced or removed.
    menu_->setVisible(asset.has_value());
    // Stays false when there is no asset, no URL for it, or a failed decode; each leads to the
    // empty area.
    bool photo = false;
    if (asset) {
        if (auto url = model_.recipeActions().featuredImageURL()) {
            auto result = RecipeImageCache::of(model_.media()).image(*url, previewDecodeSize);
            // While the photo decodes the section stays, so that the panel
            // does not flash the empty state.
            photo = result.state != RecipeImageCache::State::failed;
            preview_->setImage(result.image);
            preview_->setAsset(*asset);
            horizontal_->showValue(asset->focalPointX);
            vertical_->showValue(asset->focalPointY);
            zoom_->showValue(asset->zoom);
        }
    }
    // Both sections take the same flag, so exactly one of them is shown.
    photoSection_->setVisible(photo);
    emptySection_->setVisible(!photo);
}

void FeaturedImageEditor::setAssetValue(double RecipeImageAsset::*field, double value) {
    // The lambda captures its arguments by reference, so it relies on editRecipe running it before
    // returning.
    model_.recipeActions().editRecipe([&](Recipe& recipe) {
        // A slider event that finds no featured image changes nothing, rather than creating an
        // asset without a photo. The value is stored as given; its range comes from the slider.
        if (recipe.featuredImage) recipe.featuredImage.value().*field = value;
    });
}

void FeaturedImageEditor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 11, 11);
    painter.fillPath(shape, BrasswickBrand::workspaceBackground());
}

void FeaturedImageEditor::dragEnterEvent(QDragEnterEvent* event) {
    // Qt sends the drop only if the drag was accepted on entry, so this uses the same test as
    // dropEvent.
    if (droppedFile(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void FeaturedImageEditor::dropEvent(QDropEvent* event) {
    auto file = droppedFile(event->mimeData());
    if (!file) {
        event->ignore();
        return;
    }
    // Accepted before the import starts, so the drag source is not told whether the import
    // succeeds.
    event->acceptProposedAction();
    model_.recipeActions().importFeaturedImage(*file);
}

}  // namespace ovenquill
