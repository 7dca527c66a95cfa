#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include "OvenquillApp/Views/Shared/BrasswickBrand.h"

#include <QCache>
#include <QFile>
#include <QHashFunctions>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>

#include <algorithm>
#include <mutex>

namespace ovenquill {

namespace {

// What a name without a drawing of its own shows.
constexpr char fallbackDrawing[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)"
    R"(<circle cx="12" cy="12" r="8" fill="none" stroke="currentColor" stroke-width="1.8"/></svg>)";

QString drawingFile(const QString& name) { return QStringLiteral(":/symbols/%1.svg").arg(name); }

struct PictureKey {
    QString name;
    int pixels;
    QRgb colour;
    bool operator==(const PictureKey&) const = default;
};

size_t qHash(const PictureKey& key, size_t seed = 0) { return qHashMulti(seed, key.name, key.pixels, key.colour); }

// The drawing in black on a transparent square of `pixels`, then given the
// colour (its alpha included) over everything drawn.
QImage drawPicture(const QString& name, const QColor& colour, int pixels) {
    QSvgRenderer renderer;
    const QString file = drawingFile(name);
    if (!QFile::exists(file) || !renderer.load(file)) renderer.load(QByteArray(fallbackDrawing));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour);
    painter.end();
    return image;
}

// The symbol at a size in device pixels: drawn on the first request, then
// kept while it is among the most recently used up to the cache's bound.
QImage picture(const QString& name, const QColor& colour, int pixels) {
    static std::mutex mutex;
    static QCache<PictureKey, QImage> cache(4 * 1024 * 1024);  // cost in bytes
    const PictureKey key{name, pixels, colour.rgba()};
    {
        std::lock_guard lock(mutex);
        if (const QImage* kept = cache.object(key)) return *kept;
    }
    QImage image = drawPicture(name, colour, pixels);
    std::lock_guard lock(mutex);
    cache.insert(key, new QImage(image), static_cast<qsizetype>(image.sizeInBytes()));
    return image;
}

}  // namespace

bool SymbolIcons::isKnown(const QString& name) { return !name.isEmpty() && QFile::exists(drawingFile(name)); }

void SymbolIcons::paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& colour) {
    const double side = std::min(rect.width(), rect.height());
    if (side <= 0) return;
    QRectF square(0, 0, side, side);
    square.moveCenter(rect.center());
    // Drawn at the size the square has on the device (device pixel ratio and
    // any scaling of the painter included), so that it lands pixel for pixel.
    const QRectF onDevice = painter.deviceTransform().mapRect(square);
    const int pixels = std::max(1, qRound(std::max(onDevice.width(), onDevice.height())));
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(square, picture(name, colour, pixels));
    painter.restore();
}

QIcon SymbolIcons::icon(const QString& name, const QColor& colour, int size) {
    QIcon icon;
    for (double scale : {1.0, 2.0}) {
        for (auto [mode, tint] :
             {std::pair{QIcon::Normal, colour}, std::pair{QIcon::Disabled, withOpacity(colour, 0.35)}}) {
            QPixmap pixmap = QPixmap::fromImage(picture(name, tint, static_cast<int>(size * scale)));
            pixmap.setDevicePixelRatio(scale);
            icon.addPixmap(pixmap, mode);
        }
    }
    return icon;
}

SymbolView::SymbolView(const QString& name, const QColor& colour, int symbolSize, QWidget* parent)
    : QWidget(parent), name_(name), colour_(colour), symbolSize_(symbolSize) {
    setProperty("symbol", name);
    setAttribute(Qt::WA_TranslucentBackground);
    setMinimumSize(symbolSize, symbolSize);
}

void SymbolView::setSymbol(const QString& name) {
    if (name == name_) return;
    name_ = name;
    setProperty("symbol", name);
    update();
}

void SymbolView::setColour(const QColor& colour) {
    if (colour == colour_) return;
    colour_ = colour;
    update();
}

void SymbolView::setTile(double tileOpacity, double cornerRadius) {
    tileOpacity_ = tileOpacity;
    tileRadius_ = cornerRadius;
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QColor colour = isEnabled() ? colour_ : withOpacity(colour_, 0.35);
    if (tileOpacity_ > 0) {
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), tileRadius_, tileRadius_);
        painter.fillPath(tile, withOpacity(colour_, tileOpacity_));
    }
    QRectF area(0, 0, symbolSize_, symbolSize_);
    area.moveCenter(QRectF(rect()).center());
    SymbolIcons::paint(painter, area, name_, colour);
}

}  // namespace ovenquill
