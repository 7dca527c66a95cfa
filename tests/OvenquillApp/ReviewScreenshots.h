#pragma once

// Screenshots for review by eye. Each is written twice into screenshots/ in
// the working folder (the build folder under ctest): at the window's review
// size, and with the window at 1920 × 1080, so that cut or overflowing text
// shows at both ends. A sheet is drawn over the dimmed window, centred at its
// top edge, as it is presented.

#include <QPainter>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

namespace ovenquill::testing {

inline std::filesystem::path reviewScreenshotFolder() {
    std::filesystem::path folder = std::filesystem::current_path() / "screenshots";
    std::filesystem::create_directories(folder);
    return folder;
}

// The window as it is now, with `sheet` over it when one is given.
inline QPixmap reviewPicture(QWidget* window, QWidget* sheet) {
    QPixmap shot = window->grab();
    if (!sheet) return shot;
    QPixmap face = sheet->grab();
    QPainter painter(&shot);
    painter.fillRect(QRect(QPoint(0, 0), shot.size() / shot.devicePixelRatio()), QColor(0, 0, 0, 60));
    QSize size = face.size() / face.devicePixelRatio();
    int x = (window->width() - size.width()) / 2;
    int y = std::max(0, std::min(40, window->height() - size.height()));
    painter.drawPixmap(x, y, face);
    return shot;
}

inline QString reviewFileName(const std::string& name, QSize size) {
    return QString::fromStdString((reviewScreenshotFolder() / (name + "-" + std::to_string(size.width()) + "x" +
                                                               std::to_string(size.height()) + ".png"))
                                      .string());
}

// Writes <name>-<w>x<h>.png at the window's size and <name>-1920x1080.png
// with the window at that size; the window gets its own size back. `settle`
// lets the window lay itself out and draw.
inline void writeReviewScreenshots(QWidget* window, const std::string& name, const std::function<void()>& settle,
                                   QWidget* sheet = nullptr) {
    settle();
    const QSize reviewSize = window->size();
    EXPECT_TRUE(reviewPicture(window, sheet).save(reviewFileName(name, reviewSize))) << name;
    const QSize large(1920, 1080);
    if (reviewSize == large) return;
    window->resize(large);
    settle();
    EXPECT_TRUE(reviewPicture(window, sheet).save(reviewFileName(name, large))) << name;
    window->resize(reviewSize);
    settle();
}

}  // namespace ovenquill::testing
