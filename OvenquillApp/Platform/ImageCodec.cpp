/*
 * Turns PNG and JPEG bytes or files into QImage and back, reporting failures as ImageReadError.
 * Both decoding entry points only open a device and pass it to readChecked, which settles format
 * and dimensions before it asks for pixels. The encoders write into a byte array through a buffer.
 */
#include "OvenquillApp/Platform/ImageCodec.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QString>

#include <memory>
#include <system_error>

namespace ovenquill {

namespace {

// "The file “<name>”" or, for data without a file, "The photo".
std::string subject(std::string_view name) {
    if (name.empty()) return "The photo";
    return "The file “" + std::string(name) + "”";
}

// Decodes from a reader whose device is already set. `name` is for messages.
QImage readChecked(QImageReader& reader, std::string_view name) {
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    // Our own size check below comes first and gives the clearer error; the
    // reader's limit is a second guard for formats that lie about their size.
    reader.setAllocationLimit(static_cast<int>(ImageCodec::maximumDecodedBytes / (1024 * 1024)));
    if (!reader.canRead()) throw ImageReadError::notAnImage(name);
    QByteArray format = reader.format().toLower();
    // Qt reads more formats than these two, so a GIF or BMP can pass canRead and still has to be
    // turned away here.
    if (format != "png" && format != "jpeg" && format != "jpg") throw ImageReadError::notAnImage(name);

    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) throw ImageReadError::notAnImage(name);
    // The cast makes the product 64-bit; 32768 × 32768 × 4 would overflow an int. A picture of
    // 32768 × 2048 needs exactly 268435456 bytes and passes; one more row is refused.
    if (size.width() > ImageCodec::maximumSide || size.height() > ImageCodec::maximumSide ||
        static_cast<std::int64_t>(size.width()) * size.height() * 4 > ImageCodec::maximumDecodedBytes) {
        throw ImageReadError::tooLarge(name);
    }
    QImage image;
    // A good header can be followed by damaged data. A picture stopped by the reader's allocation
    // limit also ends here, as notAnImage and not tooLarge.
    if (!reader.read(&image) || image.isNull()) throw ImageReadError::notAnImage(name);
    return image;
}

}  // namespace

ImageReadError ImageReadError::notAnImage(std::string_view name) {
    return ImageReadError(Kind::notAnImage,
                          subject(name) + " could not be opened because it is not a readable PNG or JPEG picture.");
}

ImageReadError ImageReadError::tooLarge(std::string_view name) {
    return ImageReadError(Kind::tooLarge, subject(name) + " is too large to open as a picture.");
}

ImageReadError ImageReadError::unreadableFile(std::string_view name) {
    return ImageReadError(Kind::unreadableFile, "The file “" + std::string(name) + "” could not be read.");
}

QImage ImageCodec::decode(const QByteArray& data, std::string_view name) {
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly)) throw ImageReadError::notAnImage(name);
    QImageReader reader(&buffer);
    return readChecked(reader, name);
}

QImage ImageCodec::decodeFile(const std::filesystem::path& file) {
    // Messages carry the last path component, not the whole path.
    std::string name = file.filename().string();
    std::error_code error;
    // A device or a pipe would block the reader or never end.
    if (!std::filesystem::is_regular_file(file, error)) throw ImageReadError::unreadableFile(name);
    QFile device(QString::fromStdString(file.string()));
    if (!device.open(QIODevice::ReadOnly)) throw ImageReadError::unreadableFile(name);
    QImageReader reader(&device);
    return readChecked(reader, name);
}

// Runs the full decode and discards the picture, so it costs as much time and memory as decode
// itself.
bool ImageCodec::canDecode(const QByteArray& data) {
    try {
        decode(data);
        return true;
    } catch (const ImageReadError&) {
        return false;
    }
}

QByteArray ImageCodec::encodePng(const QImage& image) {
    // The empty name makes the message begin with "The photo".
    if (image.isNull()) throw ImageReadError::notAnImage({});
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) throw ImageReadError::notAnImage({});
    return out;
}

QByteArray ImageCodec::encodeJpeg(const QImage& image, int quality) {
    if (image.isNull()) throw ImageReadError::notAnImage({});
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image)) throw ImageReadError::notAnImage({});
    return out;
}

}  // namespace ovenquill
