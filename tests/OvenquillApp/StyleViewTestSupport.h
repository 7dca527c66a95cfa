#pragma once

// The main window at 1280 × 800 with the included presets loaded from the
// application's resources, helpers to wait for slide stills and to write
// screenshots of the style, slide and export views.

#include "OvenquillApp/ShellTestSupport.h"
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
    void screenshot(const std::string& name) {
        settle();
        QPixmap shot = window->grab();
        EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(1280, 800));
        save(shot, name);
    }
    // The same with a sheet drawn over the dimmed window, centred at its top.
    void screenshotOf(QWidget* sheet, const std::string& name) {
        settle();
        QPixmap shot = window->grab();
        QPixmap face = sheet->grab();
        {
            QPainter painter(&shot);
            painter.fillRect(QRect(QPoint(0, 0), shot.size() / shot.devicePixelRatio()), QColor(0, 0, 0, 60));
            QSize size = face.size() / face.devicePixelRatio();
            int x = (window->width() - size.width()) / 2;
            int y = std::max(0, std::min(40, window->height() - size.height()));
            painter.drawPixmap(x, y, face);
        }
        save(shot, name);
    }

private:
    static void save(const QPixmap& shot, const std::string& name) {
        std::filesystem::path folder = std::filesystem::current_path() / "screenshots";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(shot.save(QString::fromStdString((folder / (name + "-1280x800.png")).string())));
    }
};

}  // namespace ovenquill
