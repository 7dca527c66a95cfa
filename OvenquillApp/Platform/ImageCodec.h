#pragma once

// Reading and writing the photos a project keeps (finished-dish and step
// pictures). Only PNG and JPEG are read, chosen by the content and never by
// the file name, and a picture whose pixels would need more memory than
// `maximumDecodedBytes` is refused before it is decoded. Safe to call from any
// thread; needs no application object.

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ovenquill {

// A picture that cannot be used. what() is a sentence for the user.
class ImageReadError : public std::runtime_error {
public:
    enum class Kind {
        notAnImage,      // not a PNG or JPEG picture, or damaged
        tooLarge,        // more pixels than may be decoded
        unreadableFile,  // missing, not a regular file, or cannot be opened
    };

    // `name` is the file's name, or empty for data without a file.
    static ImageReadError notAnImage(std::string_view name);
    static ImageReadError tooLarge(std::string_view name);
    static ImageReadError unreadableFile(std::string_view name);

    Kind kind() const { return kind_; }

private:
    ImageReadError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind_;
};

class ImageCodec {
public:
    // Memory the decoded pixels may take (32-bit pixels): 256 MiB, a picture
    // of about 67 megapixels.
    static constexpr std::int64_t maximumDecodedBytes = 256ll * 1024 * 1024;
    // Longest side in pixels.
    static constexpr int maximumSide = 32768;

    // Decodes PNG or JPEG data, turned upright by its orientation tag.
    // Throws ImageReadError (notAnImage, tooLarge); `name` only names the
    // source in the message.
    static QImage decode(const QByteArray& data, std::string_view name = {});

    // Decodes a PNG or JPEG file. A path that is not a regular file (missing,
    // a folder, a device) is refused without being opened. Throws
    // ImageReadError.
    static QImage decodeFile(const std::filesystem::path& file);

    // True when decode would succeed.
    static bool canDecode(const QByteArray& data);

    // PNG with the encoder's defaults. Throws ImageReadError::notAnImage for
    // an empty picture.
    static QByteArray encodePng(const QImage& image);

    // JPEG at a quality of 0...100. Throws ImageReadError::notAnImage for an
    // empty picture.
    static QByteArray encodeJpeg(const QImage& image, int quality);
};

}  // namespace ovenquill
