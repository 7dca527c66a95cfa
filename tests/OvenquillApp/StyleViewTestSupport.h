#pragma once

// The main window at 1280 × 800 with the included presets loaded from the
// application's resources, helpers to wait for slide stills and to write
// screenshots of the style, slide and export views.

#include "OvenquillApp/ShellTestSupport.h"
#include "OvenquillApp/ReviewScreenshots.h"
#include "OvenquillApp/Views/Style/BrandedSlidePreview.h"
#include "OvenquillPresets/ResourceLocation.h"

#include <QPainter>
#include <QSignalSpy>

#include <filesystem>

namespace ovenquill {

class StyleViewTest : public ShellTest {
protected:
    // The service of the previews made outside a window.
    MediaTaskService media;

    StyleViewTest() {
        env.loadIncludedPresets = [] { return StudioEnvironment::loadIncludedPresetsFrom(presetsResourceFolder()); };
    }

    // The window at the review size with a new project open.
    void openProject(const std::string& name = "Weeknight Dal") {
        start();
        window->resize(1280, 800);
        createOpenProject(name);
        settle();
    }

    // Waits until the preview shows the still of the slide it was given last.
    static bool waitForStill(BrandedSlidePreview* preview, int milliseconds = 20000) {
        return waitUntil([preview] { return preview->isCurrent(); }, milliseconds);
    }

    // Writes the window to screenshots/<name>-1280x800.png in the working
    // folder (the build folder under ctest).
    // (and <name>-1920x1080.png with the window at that size).
    void screenshot(const std::string& name) {
        EXPECT_EQ(window->size(), QSize(1280, 800));
        ovenquill::testing::writeReviewScreenshots(window.get(), name, settle);
    }
    // The same with a sheet drawn over the dimmed window, centred at its top.
    void screenshotOf(QWidget* sheet, const std::string& name) {
        ovenquill::testing::writeReviewScreenshots(window.get(), name, settle, sheet);
    }
};

}  // namespace ovenquill
