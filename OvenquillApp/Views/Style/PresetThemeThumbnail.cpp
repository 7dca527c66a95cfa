/*
 * Shows a still of a preset's intro slide for a recipe, with the preset's name as a placeholder
 * until the first still arrives. setTheme turns its input into a key, then either finds a finished
 * still under that key or requests one, and both routes end in stillReady. That method takes a
 * picture only while its key is the wanted one, so late results do no harm. paintEvent draws the
 * accepted image through a pixmap cached at device size, and whoever replaces the image must drop
 * that cache.
 */
#include "OvenquillApp/Views/Style/PresetThemeThumbnail.h"

#include "OvenquillApp/Views/Style/BrandedSlidePreview.h"
#include "OvenquillCore/Json.h"
#include "OvenquillExport/CreativePresetRenderer.h"
#include "OvenquillExport/PresetFonts.h"
#include "OvenquillExport/RenderPlanner.h"
#include "OvenquillPresets/HexColor.h"

#include <QCryptographicHash>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <cmath>

namespace ovenquill {

// Each call draws a new random id and the current time, so two projects made from the same input
// differ. A cache key therefore has to come from the preset and recipe, as in themeKey, not from
// this project.
ProductionProject PresetThemeRules::sampleProject(const VisualPreset& preset, const Recipe& recipe) {
    const Date now = Date::now();
    ProjectIdentity identity;
    identity.id = Uuid::random();
    identity.title = recipe.title;
    identity.createdAt = now;
    identity.modifiedAt = now;
    StyleSelection style;
    style.presetID = preset.id;
    style.presetVersion = preset.version;
    style.displayName = preset.name;
    ExportSettings exportSettings;
    for (VideoAspect aspect : enumCases<VideoAspect>()) exportSettings.videoAspects.insert(aspect);
    for (ExportArtifactKind kind : enumCases<ExportArtifactKind>()) exportSettings.artifacts.insert(kind);
    exportSettings.videoBitrate = 12'000'000;
    return ProductionProject(ProductionProject::currentSchemaVersion, identity, recipe, std::nullopt, {}, {}, {}, {},
                             {}, std::nullopt, {}, style, exportSettings);
}

QSizeF PresetThemeRules::pictureSize(const VisualPreset& preset) {
    constexpr double height = 1080;
    if (!preset.creativeLayout || CreativePresetRenderer::supports(*preset.creativeLayout, VideoAspect::landscape16x9))
        return {1920, height};
    // The widths follow from the height of 1080: 9:16 gives 607.5, which is why the size is a
    // QSizeF, and 4:5 gives 864. A layout without a canvas format counts as landscape.
    switch (preset.creativeLayout->canvasFormat.value_or(CanvasFormat::landscape)) {
        case CanvasFormat::vertical:
            return {607.5, height};
        case CanvasFormat::portrait:
            return {864, height};
        case CanvasFormat::square:
            return {1080, height};
        case CanvasFormat::landscape:
            break;
    }
    return {1920, height};
}

namespace {

// The preset's colours are checked when it is loaded; a bad one draws black.
QColor presetColour(const Text& hex) {
    const HexColor colour = HexColor::readOrBlack(hex.str());
    return QColor(colour.red, colour.green, colour.blue, colour.alpha);
}

// Changes whenever the preset or the recipe changes, and with the size.
QString themeKey(const VisualPreset& preset, const Recipe& recipe, QSizeF size) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const std::string presetText = json::encode(preset);
    const std::string recipeText = json::encode(recipe);
    hash.addData(QByteArrayView(presetText.data(), static_cast<qsizetype>(presetText.size())));
    // The separator keeps the end of the preset text and the start of the recipe text apart, so
    // moving characters across that border changes the hash.
    hash.addData(QByteArrayView("\n", 1));
    hash.addData(QByteArrayView(recipeText.data(), static_cast<qsizetype>(recipeText.size())));
    return QString("theme|%1x%2|%3")
        .arg(size.width())
        .arg(size.height())
        .arg(QString::fromLatin1(hash.result().toHex()));
}

}  // namespace

PresetThemeThumbnail::PresetThemeThumbnail(MediaTaskService& media, QWidget* parent) : QWidget(parent), media_(media) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PresetThemeThumbnail::setTheme(const VisualPreset& preset, const Recipe& recipe) {
    // Callers may pass the same theme again and again; this comparison avoids encoding, hashing
    // and planning when nothing changed.
    if (preset_ && recipe_ && *preset_ == preset && *recipe_ == recipe) return;
    const bool samePreset = preset_ && *preset_ == preset;
    preset_ = preset;
    recipe_ = recipe;
    setAccessibleName(QString::fromStdString(preset.name.str()) + " theme preview");
    if (!samePreset) update();  // another background and name

    const QSizeF size = PresetThemeRules::pictureSize(preset);
    // Set before the lookup and the request, because stillReady compares each delivered key with
    // it.
    wantedKey_ = themeKey(preset, recipe, size);
    if (auto still = SlideStills::find(media_, wantedKey_)) {
        ticket_.reset();
        stillReady(wantedKey_, *still);
        return;
    }
    // The last picture stays until the new one is ready.
    const RenderPlan plan = RenderPlanner::makePlan(PresetThemeRules::sampleProject(preset, recipe), preset);
    // The callback captures its own copy of the key, since wantedKey_ may name another theme by
    // the time the still arrives.
    const QString key = wantedKey_;
    ticket_ = SlideStills::request(media_, key, plan, preset, BrandedSlideKind::intro, size, std::nullopt,
                                   [this, key](const QImage& still) { stillReady(key, still); });
}

// Refuses a still that is no longer wanted: if theme A is requested and then B, A's picture
// arrives with a key unlike wantedKey_ and is dropped. A still already on screen is skipped too,
// without a repaint or a signal.
void PresetThemeThumbnail::stillReady(const QString& key, const QImage& still) {
    if (key != wantedKey_ || key == shownKey_) return;
    shownKey_ = key;
    thumbnail_ = still;
    // The new picture can have the same pixel size as the old one, and the size test in paintEvent
    // would then keep the old pixmap.
    scaled_ = QPixmap();
    update();
    emit thumbnailShown();
}

void PresetThemeThumbnail::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    update();
}

void PresetThemeThumbnail::resizeEvent(QResizeEvent* event) {
    scaled_ = QPixmap();
    QWidget::resizeEvent(event);
}

void PresetThemeThumbnail::paintEvent(QPaintEvent*) {
    if (!preset_) return;
    QPainter painter(this);
    if (cornerRadius_ > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
        painter.setClipPath(shape);
    }
    // Fills the whole widget first, so the colour shows wherever the fitted picture does not
    // reach.
    painter.fillRect(rect(), presetColour(preset_->colors.background));
    if (!thumbnail_.isNull()) {
        QRectF target = SlidePreviewRules::fittedRect(QSizeF(thumbnail_.size()), QRectF(rect()));
        if (target.isEmpty()) return;
        // The pixmap is made in device pixels and then marked with the ratio. At ratio 2 a target
        // of 160 x 90 needs 320 x 180 pixels, which still cover 160 x 90 when drawn. The lower
        // bound of 1 stops a very thin target from rounding to an empty size.
        const double ratio = devicePixelRatioF();
        QSize pixels(std::max(1, static_cast<int>(std::lround(target.width() * ratio))),
                     std::max(1, static_cast<int>(std::lround(target.height() * ratio))));
        // Also rebuilds the pixmap when the widget's device pixel ratio changes without a resize.
        if (scaled_.isNull() || scaled_.size() != pixels) {
            scaled_ = QPixmap::fromImage(thumbnail_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            scaled_.setDevicePixelRatio(ratio);
        }
        painter.drawPixmap(target.topLeft(), scaled_);
        return;
    }
    // Until the picture is ready: the name in the preset's own type.
    const int padding = style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, this);
    painter.setFont(PresetFonts::resolved(preset_->typography.titleFont.str(), 24));
    painter.setPen(presetColour(preset_->colors.foreground));
    painter.drawText(rect().adjusted(padding, padding, -padding, -padding), Qt::AlignCenter | Qt::TextWordWrap,
                     QString::fromStdString(preset_->name.str()));
}

}  // namespace ovenquill
