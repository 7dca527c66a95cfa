#pragma once

// A still of one intro or outro slide in one video format, drawn by the
// renderer the export uses so that the preview is what the video opens or
// closes with. Stills are rendered at the format's full pixel size on a
// worker thread and kept in a bounded cache keyed by the slide's identity and
// the package; while a new still is rendered the last one stays on screen,
// and requests that arrive meanwhile are coalesced into one for the newest
// values.

// moc cannot parse the C++20 headers below; it needs none of their types.
#ifndef Q_MOC_RUN
#include "OvenquillExport/RenderPlan.h"
#include "OvenquillExport/SplashSlides.h"
#include "OvenquillPresets/Preset.h"
#endif

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <filesystem>
#include <list>
#include <map>
#include <optional>
#include <set>

class QThreadPool;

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

// The process's rendered stills, shared by every preview. Lives on the GUI
// thread; renders run on its own small thread pool.
class SlideStillCache : public QObject {
    Q_OBJECT
public:
    static SlideStillCache& shared();

    // A finished still: a null image when the renderer gave none.
    std::optional<QImage> find(const QString& key);
    // Starts rendering unless that key is cached or already rendering;
    // `ready` follows on the GUI thread.
    void request(const QString& key, const RenderPlan& plan, const VisualPreset& preset, BrandedSlideKind kind,
                 VideoAspect aspect, const std::optional<std::filesystem::path>& package);
    // The same at a size of the caller's choosing.
    void request(const QString& key, const RenderPlan& plan, const VisualPreset& preset, BrandedSlideKind kind,
                 QSizeF size, const std::optional<std::filesystem::path>& package);
    bool isRendering(const QString& key) const { return rendering_.count(key) > 0; }

    // At shutdown: drops the renders not started and waits for the running
    // ones.
    void waitForRenders();
    // Forgets every still (tests).
    void clear();
    std::size_t byteCount() const { return bytes_; }
    // How many stills were rendered since the process started.
    std::size_t renderCount() const { return renders_; }

    // At most this many bytes of stills are kept; the least recently used go first.
    static constexpr std::size_t byteLimit = 160u * 1024u * 1024u;

signals:
    void ready(const QString& key);

private:
    explicit SlideStillCache(QObject* parent);
    void store(const QString& key, QImage image);

    QThreadPool* pool_;
    std::map<QString, QImage> stills_;
    std::list<QString> recent_;  // most recent first
    std::set<QString> rendering_;
    std::size_t bytes_ = 0;
    std::size_t renders_ = 0;
};

class BrandedSlidePreview : public QWidget {
    Q_OBJECT
public:
    explicit BrandedSlidePreview(QWidget* parent = nullptr);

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
    void stillReady(const QString& key);
    void showStill(const QString& key, const QImage& image);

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
