#pragma once

// The first picture of a take, upright, filling its frame: decoded by the
// media-task service at the size shown, kept in its bounded cache, and applied
// only when it answers the view's newest request.

#include "OvenquillApp/Model/MediaTaskService.h"

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <optional>

namespace ovenquill {

class TakeThumbnailView final : public QWidget {
    Q_OBJECT

public:
    TakeThumbnailView(MediaTaskService& media, QSize size, double cornerRadius, QWidget* parent = nullptr);

    // Shows the take's first picture; none shows the "film" placeholder.
    void setFile(const std::optional<std::filesystem::path>& file);
    bool hasImage() const { return !image_.isNull(); }

    // The picture of `file` at time 0, upright, scaled to fill `size` and
    // cropped; null when it cannot be read. Blocks: call it off the GUI thread.
    static QImage firstFrame(const std::filesystem::path& file, QSize size);

signals:
    void imageShown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showImage(const QImage& image, qreal ratio);

    MediaTaskService& media_;
    MediaTicket ticket_;
    std::optional<std::filesystem::path> file_;
    QImage image_;
    double radius_;
};

}  // namespace ovenquill
