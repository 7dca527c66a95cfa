/*
 * Stretches one content widget over a box whose height is worked out from its width, and passes
 * the box's corner radius on to content that can round itself.
 */
#include "OvenquillApp/Views/Style/SlideWidgets.h"

#include "OvenquillApp/Views/Style/BrandedSlidePreview.h"
#include "OvenquillApp/Views/Style/PresetThemeThumbnail.h"

#include <cmath>

namespace ovenquill {

// A ratio that is not above zero becomes 1, so heightForWidth can divide by it. At 16:9 a width of
// 240 gives a height of 135.
AspectFrame::AspectFrame(double ratio, double cornerRadius, QWidget* parent)
    : QWidget(parent), ratio_(ratio > 0 ? ratio : 1) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setProperty("cornerRadius", cornerRadius);
}

void AspectFrame::setContent(QWidget* content) {
    content_ = content;
    content_->setParent(this);
    if (auto* preview = qobject_cast<BrandedSlidePreview*>(content)) {
        preview->setCornerRadius(property("cornerRadius").toDouble());
    } else if (auto* theme = qobject_cast<PresetThemeThumbnail*>(content)) {
        theme->setCornerRadius(property("cornerRadius").toDouble());
    }
    content_->setGeometry(rect());
}

int AspectFrame::heightForWidth(int width) const { return static_cast<int>(std::lround(width / ratio_)); }

QSize AspectFrame::sizeHint() const { return {240, heightForWidth(240)}; }

void AspectFrame::resizeEvent(QResizeEvent* event) {
    // The content sits in no layout, so it has to be resized by hand here.
    if (content_) content_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

}  // namespace ovenquill
