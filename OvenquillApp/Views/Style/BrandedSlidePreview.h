#pragma once

// A still of one intro or outro slide in one video format, drawn by the
// renderer the export uses so that the preview is what the video opens or
// closes with. Stills are rendered at the format's full pixel size by the
// media-task service and kept in its bounded cache keyed by the slide's
// identity and the package; while a new still is rendered the last one stays on screen,
// and requests that arrive meanwhile are coalesced into one for the newest
// values.

// moc cannot parse the C++20 headers below; it needs none of their types.
#ifndef Q_MOC_RUN
#include "OvenquillExport/RenderPlan.h"
#include "OvenquillExport/SplashSlides.h"
#include "OvenquillPresets/Preset.h"
#endif

#include "OvenquillApp/Model/MediaTaskService.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>

namespace ovenquill {

namespace SlidePreviewRules {
// The text that changes whenever anything the still depends on changes: the
// kind, the aspect, the preset's id and version, both slides' texts and both
// slides' designs.
QString previewIdentity(const RenderPlan& plan, const VisualPreset& preset, BrandedSlideKind kind, VideoAspect aspect);
// The identity together with the package the artwork resolves against.
QString cacheKey(const QString& identity, const std::optional<std::filesystem::path>& package);
// The rectangle a still of `still` size takes when fitted, centred, into
// `bounds` with its proportions kept.
QRectF fittedRect(const QSizeF& still, const QRectF& bounds);
}  // namespace SlidePreviewRules

// Rendered stills come from the media-task service and stay in its cache.
namespace SlideStills {
// The still for `key` when it is cached (a null image: the renderer gave none).
std::optional<QImage> find(MediaTaskService& media, const QString& key);
// Renders the slide at `size` unless it is cached; `ready` follows on the GUI
// thread, or at once when cached, unless the ticket is dropped first.
[[nodiscard]] MediaTicket request(MediaTaskService& media, const QString& key, const RenderPlan& plan,
                                  const VisualPreset& preset, BrandedSlideKind kind, QSizeF size,
                                  const std::optional<std::filesystem::path>& package,
                                  std::function<void(const QImage&)> ready);
}  // namespace SlideStills

class BrandedSlidePreview : public QWidget {
    Q_OBJECT
public:
    explicit BrandedSlidePreview(MediaTaskService& media, QWidget* parent = nullptr);

    // Shows the slide for these values: at once when its still is cached,
    // else once it is rendered (the last still stays until then).
    void setSlide(const RenderPlan& plan, const VisualPreset& preset, BrandedSlideKind kind, VideoAspect aspect,
                  const std::optional<std::filesystem::path>& projectPackageURL);

    // The identity of the slide asked for last, and of the still on screen.
    QString previewIdentity() const { return identity_; }
    QString shownIdentity() const { return shownIdentity_; }
    // True when the still on screen is the one asked for last.
    bool isCurrent() const { return !identity_.isEmpty() && shownKey_ == wantedKey_; }
    // The still on screen at full size; null when none (a black area).
    const QImage& still() const { return still_; }

    // Rounds the black area's corners (0: square).
    void setCornerRadius(double radius);

    QSize sizeHint() const override { return {160, 90}; }

signals:
    // A still for the slide asked for last is on screen.
    void stillShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Request {
        RenderPlan plan;
        VisualPreset preset;
        BrandedSlideKind kind = BrandedSlideKind::intro;
        VideoAspect aspect = VideoAspect::vertical9x16;
        std::optional<std::filesystem::path> package;
    };

    void startWanted();
    void stillReady(const QString& key, const QImage& image);
    void showStill(const QString& key, const QImage& image);

    MediaTaskService& media_;
    MediaTicket ticket_;
    QString identity_;
    QString wantedKey_;
    QString shownKey_;
    QString shownIdentity_;
    QString inFlightKey_;
    std::optional<Request> wanted_;
    QImage still_;
    QPixmap scaled_;
    double cornerRadius_ = 0;
};

}  // namespace ovenquill
