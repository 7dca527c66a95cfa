#pragma once

// The editor's drawn previews (caption bands, creator pages) share one
// worker thread and one way of showing what it draws.

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

namespace ovenquill {

// A picture drawn by a job off the GUI thread, stretched over the widget;
// while a job runs the last picture stays, and only the newest request runs
// next.
class RenderedImageView final : public QWidget {
    Q_OBJECT
public:
    explicit RenderedImageView(QWidget* parent = nullptr);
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
    QImage image_;
    bool running_ = false;
    quint64 generation_ = 0;
    std::function<QImage()> pending_;
    QString pendingKey_, shownKey_;
};

}  // namespace ovenquill
