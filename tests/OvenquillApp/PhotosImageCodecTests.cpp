#include "OvenquillApp/Model/PackageFileCopy.h"
#include "OvenquillApp/Platform/ImageCodec.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <string>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

QImage sample(int width = 8, int height = 6) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 20));
    return image;
}

quint32 crc32(const char* data, int size) {
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 0; i < size; ++i) {
        crc ^= static_cast<unsigned char>(data[i]);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putBigEndian(QByteArray& bytes, int at, quint32 value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

// A valid PNG whose header claims the given size: a decompression bomb in
// miniature, refused from its header alone.
QByteArray pngHeaderClaiming(quint32 width, quint32 height) {
    QByteArray png = encoded(sample(1, 1), "png");
    // The IHDR chunk: length at 8, type at 12, width at 16, height at 20, CRC at 29.
    putBigEndian(png, 16, width);
    putBigEndian(png, 20, height);
    putBigEndian(png, 29, crc32(png.constData() + 12, 17));
    return png;
}

class TempFolder {
public:
    TempFolder() {
        path_ = fs::temp_directory_path() /
                ("ovenquill-codec-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PhotosImageCodec, DecodesPngAndJpegByContent) {
    QImage png = ImageCodec::decode(encoded(sample(), "png"));
    EXPECT_EQ(png.size(), QSize(8, 6));
    QImage jpeg = ImageCodec::decode(encoded(sample(), "jpeg"));
    EXPECT_EQ(jpeg.size(), QSize(8, 6));
}

TEST(PhotosImageCodec, RefusesWhatIsNotPngOrJpeg) {
    struct Case {
        const char* name;
        QByteArray data;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("just some words, not a picture")},
        {"gif", encoded(sample(), "gif")},
        {"truncated png", encoded(sample(64, 64), "png").left(60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ImageCodec::decode(c.data, "x.png");
            ADD_FAILURE() << "decoded";
        } catch (const ImageReadError& error) {
            EXPECT_EQ(error.kind(), ImageReadError::Kind::notAnImage);
            EXPECT_STREQ(error.what(),
                         "The file “x.png” could not be opened because it is not a readable PNG or JPEG picture.");
        }
        EXPECT_FALSE(ImageCodec::canDecode(c.data));
    }
}

TEST(PhotosImageCodec, RefusesHugePicturesBeforeDecoding) {
    for (auto [w, h] : {std::pair{40000u, 10u}, std::pair{20000u, 20000u}}) {
        try {
            ImageCodec::decode(pngHeaderClaiming(w, h));
            ADD_FAILURE() << "decoded " << w << "x" << h;
        } catch (const ImageReadError& error) {
            EXPECT_EQ(error.kind(), ImageReadError::Kind::tooLarge);
            EXPECT_STREQ(error.what(), "The photo is too large to open as a picture.");
        }
    }
}

TEST(PhotosImageCodec, DecodeFileRefusesMissingFilesAndFolders) {
    TempFolder folder;
    for (const fs::path& p : {folder.path() / "gone.jpg", folder.path()}) {
        try {
            ImageCodec::decodeFile(p);
            ADD_FAILURE();
        } catch (const ImageReadError& error) {
            EXPECT_EQ(error.kind(), ImageReadError::Kind::unreadableFile);
        }
    }
    fs::path photo = folder.path() / "photo.JPG";
    QByteArray jpeg = encoded(sample(), "jpeg");
    writeBytes(photo, jpeg.toStdString());
    EXPECT_EQ(ImageCodec::decodeFile(photo).size(), QSize(8, 6));
}

TEST(PhotosImageCodec, EncodesPngAndJpegThatDecodeAgain) {
    QByteArray png = ImageCodec::encodePng(sample());
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_EQ(ImageCodec::decode(png).size(), QSize(8, 6));
    QByteArray jpeg = ImageCodec::encodeJpeg(sample(), 92);
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8"));
    EXPECT_THROW(ImageCodec::encodePng(QImage()), ImageReadError);
}

TEST(PhotosPackageFileCopy, CopiesAndReplacesWithoutTouchingTheSource) {
    TempFolder folder;
    fs::path source = folder.path() / "source.bin";
    fs::path destination = folder.path() / "copy.bin";
    writeBytes(source, std::string(3'000'000, 'a') + "end");
    writeBytes(destination, "old");
    copyFileAtomically(source, destination);
    EXPECT_EQ(readBytes(destination), readBytes(source));
    EXPECT_EQ(readBytes(source).size(), 3'000'003u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

TEST(PhotosPackageFileCopy, FailureLeavesTheEarlierFileAndNoTemporary) {
    TempFolder folder;
    fs::path destination = folder.path() / "copy.bin";
    writeBytes(destination, "old");
    EXPECT_THROW(copyFileAtomically(folder.path() / "missing", destination), fs::filesystem_error);
    EXPECT_THROW(copyFileAtomically(folder.path(), destination), fs::filesystem_error);
    EXPECT_EQ(readBytes(destination), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    // A destination folder that does not exist.
    writeBytes(folder.path() / "source", "x");
    EXPECT_THROW(copyFileAtomically(folder.path() / "source", folder.path() / "nope" / "copy"), fs::filesystem_error);
}

}  // namespace
}  // namespace ovenquill
