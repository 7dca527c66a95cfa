#pragma once

// The main window at 1280 × 800 with a project open in the recipe editor,
// helpers to reach the editor's pages and widgets, to type like a cook and to
// write screenshots for review.

#include "OvenquillApp/RecipeActionsTestSupport.h"
#include "OvenquillApp/ReviewScreenshots.h"
#include "OvenquillApp/ShellTestSupport.h"
#include "OvenquillApp/Views/Recipes/RecipeWizardWorkspace.h"
#include "OvenquillApp/Views/Recipes/RecipesWorkspace.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

#include <filesystem>

namespace ovenquill {

class RecipeViewTest : public ShellTest {
protected:
    std::shared_ptr<FakeImageClipboard> clipboard = std::make_shared<FakeImageClipboard>();

    // The window at the review size, with a new project open in the editor.
    void openEditor(const std::string& name = "Weeknight Dal") {
        start();
        window->resize(1280, 800);
        model->recipeActions().setImageClipboard(clipboard);
        createOpenProject(name);
        model->navigation().setRecipeSection(ShellNavigation::RecipeSection::editor);
        model->navigation().setSelection(ShellNavigation::Workspace::recipe);
        settle();
    }

    RecipesWorkspace* recipes() { return qobject_cast<RecipesWorkspace*>(view().currentWorkspace()); }
    RecipeWizardWorkspace* wizard() { return recipes() ? recipes()->editor() : nullptr; }

    template <class T = QWidget>
    T* inPage(const QString& name) {
        return wizard()->page()->findChild<T*>(name);
    }

    void goTo(RecipeWizardStage stage) {
        click("wizard.step." + WizardStages::title(stage));
        ASSERT_EQ(wizard()->stage(), stage);
    }

    // Clicks into a field and types as a cook does, key by key.
    static void type(QWidget* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        field->setFocus(Qt::MouseFocusReason);
        QApplication::setActiveWindow(field->window());
        for (QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(field, c.toLatin1());
                continue;
            }
            // Characters beyond ASCII arrive as text without a key code.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &press);
            QApplication::sendEvent(field, &release);
        }
        settle();
    }
    // Replaces a field's text by selecting all and typing.
    static void retype(QWidget* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        field->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        settle();
        if (!text.isEmpty()) type(field, text);
    }
    // Pastes text into a field through the clipboard, as a cook would.
    static void paste(QWidget* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        field->setFocus(Qt::MouseFocusReason);
        QApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        settle();
    }

    // Runs a menu entry by its object name.
    static void trigger(QMenu* menu, const QString& name) {
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (action->objectName() == name) {
                ASSERT_TRUE(action->isEnabled()) << name.toStdString();
                action->trigger();
                settle();
                return;
            }
            if (action->menu()) {
                for (QAction* inner : action->menu()->actions()) {
                    if (inner->objectName() == name) {
                        inner->trigger();
                        settle();
                        return;
                    }
                }
            }
        }
        FAIL() << "no menu entry " << name.toStdString();
    }

    // Writes the window to screenshots/<name>-1280x800.png and
    // <name>-1920x1080.png in the working folder (the build folder under
    // ctest).
    void screenshot(const std::string& name) { ovenquill::testing::writeReviewScreenshots(window.get(), name, settle); }
    // The same with a sheet drawn over the window as it is presented: dimmed
    // window, the sheet centred at its top edge.
    void screenshotOf(QWidget* sheet, const std::string& name) {
        ovenquill::testing::writeReviewScreenshots(window.get(), name, settle, sheet);
    }

    // A file outside the package with the given bytes.
    std::filesystem::path sourcePhoto(const std::string& name, const std::string& bytes) {
        std::filesystem::path file = root.path() / "photos" / name;
        writeTestFile(file, bytes);
        return file;
    }

    // The start of a PNG file that claims the given size: enough for a
    // reader to see its dimensions.
    static std::string hugePngHeader(uint32_t width, uint32_t height) {
        auto crc32 = [](const std::string& bytes) {
            uint32_t crc = 0xFFFFFFFFu;
            for (unsigned char b : bytes) {
                crc ^= b;
                for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            }
            return crc ^ 0xFFFFFFFFu;
        };
        auto be32 = [](uint32_t v) {
            return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                               static_cast<char>(v)};
        };
        std::string ihdr = "IHDR" + be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5);
        std::string png = "\x89PNG\r\n\x1a\n";
        png += be32(13) + ihdr + be32(crc32(ihdr));
        std::string idat = "IDAT";
        png += be32(0) + idat + be32(crc32(idat));
        std::string iend = "IEND";
        png += be32(0) + iend + be32(crc32(iend));
        return png;
    }

    // A photo file of the given size made at test time.
    std::filesystem::path photoFile(const std::string& name, int width, int height, QColor colour) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        // A plate in the middle so that framing shows.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                double dx = (x - width / 2.0) / (width / 3.0);
                double dy = (y - height / 2.0) / (height / 3.0);
                if (dx * dx + dy * dy < 1) image.setPixelColor(x, y, QColor(250, 246, 238));
                if (dx * dx + dy * dy < 0.45) image.setPixelColor(x, y, QColor(214, 140, 40));
            }
        }
        std::filesystem::path file = root.path() / "photos" / name;
        std::filesystem::create_directories(file.parent_path());
        EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "JPEG", 85));
        return file;
    }
};

}  // namespace ovenquill
