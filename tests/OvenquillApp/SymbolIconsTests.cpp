#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

using namespace ovenquill;

namespace {

// Every symbol name the views draw, as passed to SymbolIcons, SymbolView and
// the buttons, menus and rules that hand names on to them.
// clang-format off
const QStringList usedNames = {
    "archivebox", "archivebox.fill", "arrow.clockwise", "arrow.counterclockwise", "arrow.down", "arrow.left",
    "arrow.left.and.right", "arrow.left.and.right.righttriangle.left.righttriangle.right", "arrow.right",
    "arrow.right.circle", "arrow.triangle.2.circlepath", "arrow.up", "arrow.up.and.down",
    "arrow.up.left.and.arrow.down.right", "arrow.uturn.backward", "arrow.uturn.backward.circle", "backward.frame",
    "bookmark.fill", "books.vertical", "camera", "camera.badge.ellipsis", "camera.fill", "camera.shutter.button",
    "captions.bubble", "carrot.fill", "chart.bar", "chart.bar.xaxis", "checklist", "checkmark", "checkmark.circle",
    "checkmark.circle.fill", "checkmark.seal", "checkmark.seal.fill", "checkmark.shield.fill", "chevron.down",
    "chevron.left", "chevron.left.to.line", "chevron.right", "chevron.right.to.line", "circle", "circle.dashed",
    "circle.fill", "clock", "clock.arrow.circlepath", "crop", "dial.medium", "doc.badge.clock",
    "doc.badge.gearshape", "doc.badge.plus", "doc.fill", "doc.on.clipboard", "doc.text", "doc.text.fill",
    "doc.text.magnifyingglass", "ellipsis", "ellipsis.circle", "envelope.fill", "exclamationmark.triangle.fill",
    "externaldrive.fill", "eye", "film", "film.fill", "film.stack", "folder", "folder.badge.gearshape",
    "folder.badge.plus", "folder.fill", "fork.knife", "forward.frame", "frying.pan", "frying.pan.fill",
    "gearshape", "gearshape.2", "globe", "gobackward.5", "goforward.5", "grid", "hourglass", "house",
    "icloud.and.arrow.up.fill", "leaf", "leaf.fill", "lifepreserver.fill", "line.3.horizontal", "link.badge.plus",
    "list.bullet.rectangle", "list.number", "lock.fill", "magnifyingglass", "mic", "mic.circle.fill", "mic.fill",
    "music.note", "music.note.house", "music.note.list", "note.text", "paintpalette", "paintpalette.fill",
    "paperplane", "pause.fill", "pencil", "pencil.and.list.clipboard", "photo", "photo.badge.checkmark",
    "photo.badge.plus", "photo.on.rectangle.angled", "pin", "play.fill", "play.rectangle", "play.square.fill",
    "plus", "plus.magnifyingglass", "plus.square.on.square", "record.circle", "record.circle.fill",
    "rectangle.inset.filled", "rectangle.on.rectangle", "rectangle.on.rectangle.angled", "rectangle.rotate",
    "rotate.right", "safari", "scissors", "scissors.badge.ellipsis", "scope", "seal", "shield.lefthalf.filled",
    "shippingbox.and.arrow.backward", "shippingbox.fill", "slider.horizontal.3", "sparkles", "speaker.slash",
    "speaker.slash.fill", "speaker.wave.2.fill", "speedometer", "square.and.arrow.down", "square.and.pencil",
    "star.fill", "stop.circle", "stop.circle.fill", "stop.fill", "text.bubble.fill",
    "text.line.first.and.arrowtriangle.forward", "textformat", "thermometer.medium", "timer", "trash",
    "video", "video.badge.plus", "video.badge.waveform", "video.fill", "video.slash", "video.slash.fill",
    "viewfinder", "wand.and.rays", "waveform", "waveform.badge.mic", "waveform.badge.plus", "waveform.path.ecg",
    "xmark", "xmark.circle", "xmark.circle.fill", "xmark.octagon.fill",
};
// clang-format on

QImage painted(const QString& name, const QColor& colour, int size, double pixelRatio = 1) {
    QImage image(qRound(size * pixelRatio), qRound(size * pixelRatio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    SymbolIcons::paint(painter, QRectF(0, 0, size, size), name, colour);
    painter.end();
    return image;
}

int coveredPixels(const QImage& image) {
    int covered = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) covered += qAlpha(image.pixel(x, y)) > 0;
    return covered;
}

// Largest difference in coverage between two pictures of the same size.
int largestAlphaDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            largest = std::max(largest, std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))));
    return largest;
}

// Each name the views use, and each drawing there is, draws a picture of its
// own at 16 pixels: not nothing, and not the circle that stands in for a
// missing or unreadable drawing.
TEST(SymbolIcons, EveryUsedNameHasADrawingOfItsOwn) {
    const QImage fallback = painted("no.such.symbol", Qt::black, 16);
    QStringList names = usedNames;
    for (const QString& file : QDir(":/symbols").entryList({"*.svg"}, QDir::Files)) names << file.chopped(4);
    names.removeDuplicates();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(SymbolIcons::isKnown(name));
        QSvgRenderer drawing(":/symbols/" + name + ".svg");
        EXPECT_TRUE(drawing.isValid());
        EXPECT_EQ(drawing.viewBoxF(), QRectF(0, 0, 24, 24));
        const QImage image = painted(name, Qt::black, 16);
        EXPECT_GT(coveredPixels(image), 0);
        EXPECT_NE(image, fallback);
    }
    EXPECT_FALSE(SymbolIcons::isKnown(""));
}

// A picture follows the size it has on the device and the colour asked for,
// whatever was drawn and kept before: the same symbol at other sizes, pixel
// ratios and colours must not be handed back.
TEST(SymbolIcons, PicturesFollowDeviceSizeAndColour) {
    struct Case {
        const char* name;
        int size;
        double pixelRatio;
        QColor colour;
    };
    const Case cases[] = {
        {"stop.fill", 16, 1, Qt::black},
        {"stop.fill", 16, 2, Qt::black},
        {"stop.fill", 32, 1, BrasswickBrand::orange()},
        {"stop.fill", 16, 1, QColor(20, 90, 200)},
        {"stop.fill", 16, 1, withOpacity(BrasswickBrand::orange(), 0.35)},
        {"record.circle.fill", 12, 1, Qt::white},
        {"record.circle.fill", 12, 2, QColor(255, 255, 255, 150)},
        {"record.circle.fill", 44, 1, Qt::red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2 px × %3").arg(c.name).arg(c.size).arg(c.pixelRatio).toStdString());
        const QImage image = painted(c.name, c.colour, c.size, c.pixelRatio);

        // The drawing itself, rendered straight at the device size.
        const int pixels = qRound(c.size * c.pixelRatio);
        QImage expected(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer(QString(":/symbols/%1.svg").arg(c.name)).render(&painter, QRectF(0, 0, pixels, pixels));
        painter.end();
        const QImage opaque = painted(c.name, Qt::black, c.size, c.pixelRatio);
        EXPECT_LE(largestAlphaDifference(opaque, expected), 1);

        // Every pixel drawn has the colour; the most covered ones have its alpha.
        int strongest = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                strongest = std::max(strongest, pixel.alpha());
                if (pixel.alpha() < 64) continue;  // unpremultiplying faint edges is too coarse
                EXPECT_NEAR(pixel.red(), c.colour.red(), 4);
                EXPECT_NEAR(pixel.green(), c.colour.green(), 4);
                EXPECT_NEAR(pixel.blue(), c.colour.blue(), 4);
            }
        }
        EXPECT_NEAR(strongest, c.colour.alpha(), 1);
    }
}

// An icon carries the symbol at one and two device pixels per point, and a
// faded copy for the disabled state.
TEST(SymbolIcons, IconsHaveSharpAndDisabledPictures) {
    const QIcon icon = SymbolIcons::icon("folder", Qt::black, 18);
    for (double ratio : {1.0, 2.0}) {
        const QPixmap normal = icon.pixmap(QSize(18, 18), ratio, QIcon::Normal);
        const QPixmap disabled = icon.pixmap(QSize(18, 18), ratio, QIcon::Disabled);
        EXPECT_EQ(normal.size(), QSize(18, 18) * ratio);
        EXPECT_EQ(normal.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  painted("folder", Qt::black, 18, ratio).convertToFormat(QImage::Format_ARGB32_Premultiplied));
        int strongest = 0;
        const QImage faded = disabled.toImage();
        for (int y = 0; y < faded.height(); ++y)
            for (int x = 0; x < faded.width(); ++x) strongest = std::max(strongest, qAlpha(faded.pixel(x, y)));
        EXPECT_NEAR(strongest, 0.35 * 255, 2);
    }
}

}  // namespace
