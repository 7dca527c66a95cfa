/*
 * Stacks a live video player under a rendered page picture and a page counter, and feeds all three
 * from one set of inputs. setInputs first decides whether the preset can draw this shot in this
 * format; if not, a placeholder shows and the player gets empty inputs. Otherwise it works out the
 * canvas, the video rectangle and the current page, updates the player and requests the page
 * picture. canvas_ and videoRect_ are in render pixels and place() scales them to the widget, so
 * it must run after new inputs as well as after a resize.
 */
#include "OvenquillApp/Views/Editor/CreatorPagePreview.h"

#include "OvenquillCore/Finite.h"
#include "OvenquillApp/Playback/CroppedVideoPreview.h"
#include "OvenquillApp/Views/Editor/EditWorkspaceModel.h"
#include "OvenquillApp/Views/Shared/ContentUnavailableView.h"
#include "OvenquillCore/Json.h"
#include "OvenquillExport/CreativePresetRenderer.h"

#include <QLabel>
#include <QPainter>

#include <cmath>

namespace ovenquill {

namespace {

// canShow and setInputs both map the shot through here, so the scene that was tested is also the
// scene that is drawn.
SceneRole roleOf(const Shot& shot) {
    return shot.purpose == ShotPurpose::ingredients ? SceneRole::ingredients : SceneRole::method;
}

}  // namespace

// --- Creator page ----------------------------------------------------------------------

CreatorPagePreview::CreatorPagePreview(MediaTaskService& media, QWidget* parent) : QWidget(parent) {
    setObjectName("editor.creator");
    player_ = new CroppedVideoPreview(this);
    player_->setObjectName("editor.creator.player");
    overlay_ = new RenderedImageView(media, this);
    overlay_->setObjectName("editor.creator.page");
    badge_ = new QLabel(this);
    badge_->setObjectName("editor.creator.badge");
    badge_->setTextFormat(Qt::PlainText);
    QFont small = badge_->font();
    small.setPixelSize(10);
    badge_->setFont(small);
    badge_->setStyleSheet("QLabel { background: rgba(0,0,0,178); color: white; padding: 5px; }");
    empty_ =
        new ContentUnavailableView("rectangle.on.rectangle", QString::fromUtf8("Choose the preset’s matching format"),
                                   "This development pack contains one explicitly designed format.", this);
}

// The layout is tested first because the last line dereferences it. setInputs relies on a true
// result to dereference both the scene and the layout without tests of its own.
bool CreatorPagePreview::canShow(const VisualPreset& preset, const Shot& shot, VideoAspect aspect) {
    if (!preset.creativeLayout) return false;
    if (!CreativePresetRenderer::scene(preset, roleOf(shot))) return false;
    return CreativePresetRenderer::supports(*preset.creativeLayout, aspect);
}

void CreatorPagePreview::setInputs(const CreatorPageInputs& in) {
    inputs_ = in;
    showable_ = canShow(in.preset, in.shot, in.aspect);
    empty_->setVisible(!showable_);
    player_->setVisible(showable_ && in.file.has_value());
    overlay_->setVisible(showable_);
    if (!showable_) {
        badge_->hide();
        player_->update(PlayerInputs{});
        place();
        return;
    }
    const PixelSize px = pixelSize(in.aspect);
    canvas_ = QSizeF(px.width, px.height);
    const DesignScene scene = *CreativePresetRenderer::scene(in.preset, roleOf(in.shot));
    videoRect_ = CreativePresetRenderer::videoRect(scene, canvas_);
    // A shot can have several clips in the plan. The first one supplies the page's content, while
    // the ranges and the scroll's length take in each of them: clips of 2 to 5 s and 7 to 9 s give
    // a scrollDuration of 5.
    const RenderClip* clip = nullptr;
    std::vector<ClipPreviewRange> ranges;
    double scrollDuration = 0;
    for (const RenderClip& c : in.plan.clips)
        if (c.shotID == in.shot.id) {
            if (!clip) clip = &c;
            ranges.push_back({c.trimIn.seconds(), c.trimOut.seconds()});
            scrollDuration += c.trimOut.seconds() - c.trimIn.seconds();
        }
    const CreativePresetRenderer::Content content = CreativePresetRenderer::Content::make(in.plan, clip);
    // An empty page list still counts as one page, so the count handed to creatorPage is at least
    // 1.
    pages_ = std::max<int>(1, static_cast<int>(CreativePresetRenderer::pages(scene, content, canvas_).size()));
    // Page timing starts at the trim-in. A trim of 2 to 8 s with the playhead at 5 gives a length
    // of 6 and a position of 3; without a decision the length is 5 s from 0.
    const double trimIn = in.decision ? in.decision->trimIn.seconds() : 0.0;
    const double length = in.decision ? in.decision->trimOut.seconds() - trimIn : 5.0;
    const EditorText::CreatorPage at = EditorText::creatorPage(pages_, length, finite(in.playhead) - trimIn);
    page_ = at.page;

    // The live clip.
    PlayerInputs player;
    if (in.file) {
        player.file = in.file;
        const AspectReframe reframe = in.decision ? in.decision->reframe(in.aspect) : AspectReframe{};
        player.framing.digitalZoomFactor = in.shot.camera.digitalZoomFactor.value_or(1);
        player.framing.formatScale = in.decision ? reframe.scale : 1;
        player.framing.offsetX = in.decision ? reframe.offsetX : 0;
        player.framing.offsetY = in.decision ? reframe.offsetY : 0;
        player.framing.rotationDegrees =
            (in.decision ? reframe.rotationDegrees.value_or(0) : 0.0) + in.shot.camera.rotationDegrees.value_or(0);
        player.framing.motionStyle =
            in.decision ? in.decision->motionStyle.value_or(ClipMotionStyle::none) : ClipMotionStyle::none;
        player.framing.renderWidth = videoRect_.width();
        player.framing.renderHeight = videoRect_.height();
        // With ranges the playhead counts along the joined clips; without them it is a time in the
        // take.
        if (in.renderedIngredient) player.ranges = ranges;
        player.playing = in.playing;
        player.playheadSeconds = in.playhead;
    }
    // Reached without a file too: the default inputs then replace those of the shot shown before.
    player_->update(player);

    // The page over it: the ingredient scroll, or the still page.
    const CreativePresetDocument document = *in.preset.creativeLayout;
    std::optional<Uuid> scrollLayer;
    if (in.shot.purpose == ShotPurpose::ingredients)
        for (const DesignLayer& layer : scene.layers)
            if (layer.resolvedIngredientScroll()) {
                scrollLayer = layer.id;
                break;
            }
    const QSizeF canvas = canvas_;
    const std::string identity = in.preset.id.str() + "|" + in.preset.version.str() + "|" +
                                 std::string(enumString(in.aspect)) + "|" + in.shot.id.toString();
    if (scrollLayer) {
        // The floor keeps the clamp's bounds in order and the duration above zero when the plan
        // has no clip for this shot.
        const double duration = std::max(scrollDuration, 0.1);
        const double t = in.renderedIngredient ? std::clamp(finite(in.playhead), 0.0, duration) : 0.0;
        // Snapped to thirtieths of a second, so playheads within one frame share a key: 1.01 s
        // becomes round(30.3) / 30 = 1.0.
        const double frame = std::round(t * 30) / 30;
        std::string lines;
        for (const std::string& l : content.ingredients) lines += l;
        const QString key =
            QString::fromStdString(identity + "|scroll|" + std::to_string(std::hash<std::string>{}(lines))) + "|" +
            QString::number(frame);
        // The closure captures copies and not `this`, since it runs off the GUI thread while the
        // members may already hold the next inputs.
        overlay_->request(key, [scene, content, canvas, frame, duration, document, scrollLayer] {
            // The artwork without the list, then the list's layer at the playhead.
            QImage artwork = CreativePresetRenderer::image(scene, content, canvas, 0, 3.0, duration, document,
                                                           std::nullopt, true, false);
            const QImage list =
                CreativePresetRenderer::image(scene, content, canvas, 0, frame, duration, document, scrollLayer);
            QPainter painter(&artwork);
            painter.drawImage(QPointF(0, 0), list);
            return artwork;
        });
    } else {
        // Quarter-second steps limit how many pictures a still page asks for: 1.3 s into the page
        // becomes round(5.2) / 4 = 1.25.
        const double quarter = std::round(at.timeIntoPage * 4) / 4;
        const QString key =
            QString::fromStdString(identity + "|page|" + content.title + content.stepTitle + content.stepText) + "|" +
            QString::number(at.page) + "|" + QString::number(quarter);
        const int page = at.page;
        overlay_->request(key, [scene, content, canvas, page, quarter, document] {
            return CreativePresetRenderer::image(scene, content, canvas, page, quarter, std::nullopt, document);
        });
    }
    badge_->setVisible(pages_ >= 2);
    badge_->setText(QString::asprintf("Page %d / %d", page_ + 1, pages_));
    badge_->adjustSize();
    place();
}

void CreatorPagePreview::resizeEvent(QResizeEvent*) { place(); }

// isHidden() reads the badge's own flag, so the answer is right even before the window is on the
// screen.
int CreatorPagePreview::pageBadgeBottom() const { return badge_->isHidden() ? 0 : badge_->geometry().bottom(); }

void CreatorPagePreview::place() {
    empty_->setGeometry(rect());
    overlay_->setGeometry(rect());
    // canvas_ stays empty until the first inputs that can be shown. One scale from the width
    // serves both axes, so the widget needs the canvas's aspect ratio: 540 px for a canvas of 1080
    // gives 0.5.
    if (canvas_.width() > 0) {
        const double scale = width() / canvas_.width();
        player_->setGeometry(QRectF(videoRect_.topLeft() * scale, videoRect_.size() * scale).toRect());
    }
    badge_->move(8, 8);
    // The page must lie over the player, and the badge over the page.
    overlay_->raise();
    badge_->raise();
}

void CreatorPagePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), showable_ ? QColor(Qt::black) : palette().window().color());
}

}  // namespace ovenquill
