#pragma once

// The first picture of a take, upright, filling its frame: decoded off the
// GUI thread at the size shown, kept in a bounded cache shared by every
// thumbnail, and applied only when it answers the view's newest request.

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <optional>

namespace ovenquill {

class TakeThumbnailView final : public QWidget {
    Q_OBJECT

public:
    explicit TakeThumbnailView(QSize size, double cornerRadius, QWidget* parent = nullptr);

    // Shows the take's first picture; none shows the "film" placeholder.
    void setFile(const std::optional<std::filesystem::path>& file);
    bool hasImage() const { return !image_.isNull(); }

    // The picture of `file` at time 0, upright, scaled to fill `size` and
    // cropped; null when it cannot be read. Blocks: call it off the GUI thread.
    static QImage firstFrame(const std::filesystem::path& file, QSize size);
    // Bytes of pictures the cache holds, and its limit.
    static std::size_t cachedBytes();
    static constexpr std::size_t cacheLimit = 24u * 1024u * 1024u;

signals:
    void imageShown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<std::filesystem::path> file_;
    QImage image_;
    bool loading_ = false;
    quint64 generation_ = 0;
    double radius_;
};

}  // namespace ovenquill
