// The shared editor controls: a decimal slider goes to where it is clicked,
// as a media player's position slider does, and a drag goes on from there.

#include "OvenquillApp/Views/Shared/EditorControls.h"

#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace ovenquill;

namespace {

// Where on the slider the handle's centre is at a fraction of the range.
QPoint pointAt(DecimalSlider& slider, double fraction) {
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.QSlider::value();
    const QRect groove = slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, &slider);
    const QRect handle = slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
    const int span = groove.width() - handle.width();
    return QPoint(groove.x() + (handle.width() - 1) / 2 + static_cast<int>(fraction * span), slider.height() / 2);
}

TEST(DecimalSlider, AClickGoesToWhereItLandsAndADragGoesOnFromThere) {
    const struct {
        const char* name;
        double from;  // where the handle is
        double to;    // where the click lands
    } cases[] = {
        {"far along from the start", 0.0, 0.9},
        {"back from near the end", 0.8, 0.15},
        {"a little along", 0.4, 0.55},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        DecimalSlider slider(0, 10, 0);
        slider.resize(320, 24);
        slider.setVisible(true);
        slider.show(10 * each.from);
        QSignalSpy edited(&slider, &DecimalSlider::edited);
        QSignalSpy ended(&slider, &DecimalSlider::editingEnded);
        const QPoint at = pointAt(slider, each.to);
        QTest::mousePress(&slider, Qt::LeftButton, {}, at);
        ASSERT_FALSE(edited.isEmpty());
        // One pixel is a thirtieth of the range, or so.
        EXPECT_NEAR(edited.last()[0].toDouble(), 10 * each.to, 0.1);
        EXPECT_NEAR(slider.value(), 10 * each.to, 0.1);
        EXPECT_TRUE(ended.isEmpty());
        // The press holds the handle: moving drags it on.
        EXPECT_TRUE(slider.isSliderDown());
        const QPoint further = pointAt(slider, 0.5);
        QTest::mouseMove(&slider, further);
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, further);
        EXPECT_NEAR(edited.last()[0].toDouble(), 5, 0.1);
        EXPECT_EQ(ended.size(), 1);
        EXPECT_FALSE(slider.isSliderDown());
    }
}

}  // namespace
