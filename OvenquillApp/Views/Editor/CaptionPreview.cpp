#include "OvenquillApp/Views/Editor/CaptionPreview.h"

#include "OvenquillExport/BaseCaptionLayout.h"
#include "OvenquillCore/Json.h"
#include "OvenquillExport/CreativePresetRenderer.h"

#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace ovenquill {

namespace {

QThreadPool& pool() {
    static QThreadPool* shared = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return *shared;
}

double finite(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

BaseCaptionPreview::BaseCaptionPreview(QWidget* parent) : QWidget(parent) {
    setAccessibleName("Rendered recipe caption area");
}

BaseCaptionPreview::~BaseCaptionPreview() = default;

QSizeF BaseCaptionPreview::bandSize(const VisualPreset& preset, VideoAspect aspect) {
    const PixelSize px = pixelSize(aspect);
    const double H = px.height;
    const double F = preset.isSignaturePreset() ? std::max(180.0, 0.21 * H) : std::max(170.0, 0.205 * H);
    return QSizeF(px.width, F);
}

QImage BaseCaptionPreview::render(const VisualPreset& preset, const RenderPlan& plan, const Shot& shot,
                                  VideoAspect aspect, double duration, double elapsed) {
    const QSizeF size = bandSize(preset, aspect);
    const DesignScene scene = BaseCaptionLayout::scene(preset, shot.purpose == ShotPurpose::ingredients, size);
    const RenderClip* clip = nullptr;
    for (const RenderClip& c : plan.clips)
        if (c.shotID == shot.id) {
            clip = &c;
            break;
        }
    const CreativePresetRenderer::Content content = BaseCaptionLayout::content(plan, clip);
    const int n = std::max<int>(1, static_cast<int>(CreativePresetRenderer::pages(scene, content, size).size()));
    const double d = std::max(finite(duration), 0.1);
    const double e = std::max(finite(elapsed), 0.0);
    const int page = static_cast<int>(std::min<double>(n - 1, std::floor(std::min(n * e / d, 1e9))));
    return CreativePresetRenderer::image(scene, content, size, page, finite(elapsed), d, CreativePresetDocument());
}

void BaseCaptionPreview::setValues(const VisualPreset& preset, const RenderPlan& plan, const Shot& shot,
                                   VideoAspect aspect, double duration, double elapsed) {
    // Frames of 1/30 s: requests inside one frame draw the same band.
    const double frame = std::round(finite(elapsed) * 30) / 30;
    const RenderClip* clip = nullptr;
    for (const RenderClip& c : plan.clips)
        if (c.shotID == shot.id) {
            clip = &c;
            break;
        }
    const CreativePresetRenderer::Content content = BaseCaptionLayout::content(plan, clip);
    std::string texts = content.title + "\n" + content.author + "\n" + content.stepTitle + "\n" + content.stepText;
    for (const std::string& line : content.ingredients) texts += "\n" + line;
    const QString key = QString::fromStdString(preset.id.str() + "|" + preset.version.str() + "|" + shot.id.toString() +
                                               "|" + std::string(enumString(aspect)) + "|" +
                                               std::to_string(std::hash<std::string>{}(texts))) +
                        "|" + QString::number(duration) + "|" + QString::number(frame);
    wantedKey_ = key;
    if (key == shownKey_) return;
    pendingKey_ = key;
    pending_ = [preset, plan, shot, aspect, duration, frame] {
        return render(preset, plan, shot, aspect, duration, frame);
    };
    startNext();
}

void BaseCaptionPreview::startNext() {
    if (rendering_ || !pending_) return;
    rendering_ = true;
    auto job = std::move(pending_);
    pending_ = nullptr;
    const QString key = pendingKey_;
    QPointer<BaseCaptionPreview> self(this);
    (void)QtConcurrent::run(&pool(), [self, job, key] {
        QImage image;
        try {
            image = job();
        } catch (const std::exception&) {
            image = QImage();
        }
        QMetaObject::invokeMethod(
            qApp,
            [self, image, key] {
                if (!self) return;
                self->rendering_ = false;
                if (!image.isNull()) {
                    self->image_ = image;
                    self->shownKey_ = key;
                    self->update();
                    emit self->imageShown();
                }
                self->startNext();
            },
            Qt::QueuedConnection);
    });
}

void BaseCaptionPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (image_.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), image_);
}

}  // namespace ovenquill
