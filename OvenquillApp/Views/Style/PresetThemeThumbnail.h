#pragma once

// A still of the intro slide a preset would make for a recipe, drawn on the
// preset's background colour: the picture on a style card. Until the still
// is ready (or when none can be made) the preset's name shows in its title
// font and foreground colour. Stills are rendered by the media-task service
// and drawn again only when the preset or the recipe changes.

#ifndef Q_MOC_RUN
#include "OvenquillCore/Project.h"
#include "OvenquillExport/RenderPlan.h"
#include "OvenquillPresets/Preset.h"
#endif

#include "OvenquillApp/Model/MediaTaskService.h"

#include <QImage>
#include <QPixmap>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>

namespace ovenquill {

namespace PresetThemeRules {
// The project the still is drawn from: the recipe alone, with its seeded
// shot plan, styled by the preset with no overrides, in all four formats.
ProductionProject sampleProject(const VisualPreset& preset, const Recipe& recipe);
// The still's size: 1080 high; 1920 wide unless the preset's creator layout
// cannot be drawn in 16:9, when its canvas format decides the width.
QSizeF pictureSize(const VisualPreset& preset);
}  // namespace PresetThemeRules

class PresetThemeThumbnail : public QWidget {
    Q_OBJECT
public:
    explicit PresetThemeThumbnail(MediaTaskService& media, QWidget* parent = nullptr);

    // Shows the preset applied to the recipe; nothing is rendered again
    // when both are equal to the ones shown.
    void setTheme(const VisualPreset& preset, const Recipe& recipe);

    // The still on screen; null while the name shows.
    const QImage& thumbnail() const { return thumbnail_; }
    // True when the still asked for last is on screen.
    bool isCurrent() const { return !wantedKey_.isEmpty() && shownKey_ == wantedKey_; }

    // Rounds the picture's corners (0: square).
    void setCornerRadius(double radius);

    QSize sizeHint() const override { return {160, 90}; }

signals:
    void thumbnailShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void stillReady(const QString& key, const QImage& still);

    MediaTaskService& media_;
    MediaTicket ticket_;
    std::optional<VisualPreset> preset_;
    std::optional<Recipe> recipe_;
    QString wantedKey_;
    QString shownKey_;
    QImage thumbnail_;
    QPixmap scaled_;
    double cornerRadius_ = 0;
};

}  // namespace ovenquill
