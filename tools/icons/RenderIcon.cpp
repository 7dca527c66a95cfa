// Draws the program's scalable icon as square PNG pictures, one per size, for
// the desktop's icon theme folders.
// Usage: RenderIcon <icon.svg> <output folder> <size>...
// Each picture goes to <output folder>/<size>x<size>/apps/<icon name>.png.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

// Exits with 2 for bad arguments and 1 when the drawing can't be read or a picture can't be
// written. Sizes are checked one at a time, so pictures drawn before a bad size stay on disk.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "Usage: %s <icon.svg> <output folder> <size>...\n", argv[0]);
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    QSvgRenderer renderer(source);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "%s is not a drawing that can be read\n", argv[1]);
        return 1;
    }
    // Only the last suffix is dropped: "a.b.svg" gives "a.b".
    const QString name = QFileInfo(source).completeBaseName();
    for (int index = 3; index < argc; ++index) {
        char* end = nullptr;
        long size = std::strtol(argv[index], &end, 10);
        // "48x" leaves end at the "x", an empty argument parses as 0, and an overflowing number is
        // clamped to the limits of long, so all three are refused.
        if (!end || *end != '\0' || size < 1 || size > 4096) {
            std::fprintf(stderr, "%s is not a size in pixels\n", argv[index]);
            return 2;
        }
        const int pixels = static_cast<int>(size);
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, which would show wherever the drawing is
        // transparent.
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is saved.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            renderer.render(&painter, QRectF(0, 0, double(size), double(size)));
        }
        // One arg() fills both %2 places: 48 gives "48x48/apps".
        const QString folder = QString("%1/%2x%2/apps").arg(output).arg(size);
        if (!QDir().mkpath(folder) || !image.save(folder + "/" + name + ".png", "PNG")) {
            std::fprintf(stderr, "could not write the %ld-pixel picture in %s\n", size,
                         folder.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
