#pragma once

// The editor's drawn previews (caption bands, creator pages) share one way of
// showing what the media-task service draws for them.

#include "OvenquillApp/Model/MediaTaskService.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

namespace ovenquill {

// A picture drawn by a job of the media-task service, stretched over the
// widget; while a job runs the last picture stays, and only the newest request
// runs next.
class RenderedImageView final : public QWidget {
    Q_OBJECT
public:
    explicit RenderedImageView(MediaTaskService& media, QWidget* parent = nullptr);
    void request(const QString& key, std::function<QImage()> job);
    void clear();
    const QImage& image() const { return image_; }
    const QString& shownKey() const { return shownKey_; }

signals:
    void imageShown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void startNext();
    void finished(const QString& key, const QImage& image);

    MediaTaskService& media_;
    MediaTicket ticket_;
    QImage image_;
    bool running_ = false;
    std::function<QImage()> pending_;
    QString pendingKey_, shownKey_;
};

}  // namespace ovenquill
