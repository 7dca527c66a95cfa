#pragma once

// The picture at the top of every library card and in the archived preview:
// the recipe's photo framed around the featured image's focal point (or
// simply filling the frame), over a green-to-charcoal gradient; the
// application icon on that gradient when the project has no usable picture.
// The photo is decoded off the GUI thread by the shared CardArtworkCache
// once the widget is first painted, so cards that never scroll into view
// decode nothing.

#include "OvenquillApp/Model/StudioModel.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

namespace ovenquill {

class CardArtworkCache;

// Where a picture of `imageSize` is drawn in a frame: scaled to cover it
// (fitting the height when the picture is relatively wider than the frame,
// else the width), times `zoom`, its centre moved from the frame's centre by
// (0.5 − focal point) × overflow on each axis. Not clipped.
QRectF focalImageRect(QSizeF imageSize, QSizeF frameSize, double focalPointX, double focalPointY, double zoom);

class RecipeCardArtwork : public QWidget {
    Q_OBJECT
public:
    RecipeCardArtwork(StudioModel& model, const RecipeLibraryEntry& entry, QWidget* parent = nullptr);

    // Shows another snapshot of the entry (after a library refresh).
    void setEntry(const RecipeLibraryEntry& entry);
    // Archived cards: saturation 0.55 under black at 12 % opacity.
    void setDesaturated(bool desaturated);
    // Rounds the top corners (on a card) or all four (in the preview).
    void setCornerRadius(double radius, bool bottomToo);

    // Whether a photo is drawn (false: the application icon).
    bool showsPhoto() const;
    // Why the picture could not be shown, when a file was found but failed.
    QString failure() const { return failure_; }

    void setCache(CardArtworkCache* cache);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void resolve();
    void cacheLoaded(const QString& key);

    StudioModel& model_;
    std::optional<std::filesystem::path> file_;  // the entry's picture, if any
    std::optional<RecipeImageAsset> asset_;      // the featured photo's framing
    CardArtworkCache* cache_;
    bool desaturated_ = false;
    double radius_ = 0;
    bool roundBottom_ = false;

    bool resolved_ = false;
    QString key_;   // empty: no picture file
    QImage image_;  // the decoded picture for key_
    QString failure_;
    QImage composed_;  // the archived look, drawn once per size and picture
};

}  // namespace ovenquill
