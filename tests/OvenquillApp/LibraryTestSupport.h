#pragma once

// The main window at 1280 × 800 with helpers for the library, sheet and
// overview tests: pictures written into packages, recipe pages served on the
// loopback interface, and screenshots (a sheet is drawn over the dimmed
// window, as a person sees it).

#include "OvenquillApp/ShellTestSupport.h"
#include "OvenquillApp/ReviewScreenshots.h"
#include "OvenquillApp/Views/Library/ArchivedRecipeLibraryCard.h"
#include "OvenquillApp/Views/Library/CardArtworkCache.h"
#include "OvenquillApp/Views/Library/RecipeLibraryCard.h"
#include "OvenquillApp/Views/Library/RecipeLibraryWorkspace.h"
#include "OvenquillImport/LoopbackHttpServer.h"

#include <QDialog>
#include <QImage>
#include <QPainter>

#include <filesystem>
#include <string>

namespace ovenquill {

class LibraryViewTest : public ShellTest {
public:
    void startAt1280() {
        std::filesystem::create_directories(projectsFolder);
        start();
        window->resize(1280, 800);
        settle();
    }

    RecipeLibraryWorkspace* libraryPage() { return find<RecipeLibraryWorkspace>("workspace.library"); }

    void showLibrary() {
        model->navigation().setRecipeSection(StudioModel::RecipeSection::library);
        model->navigation().setSelection(StudioModel::Workspace::recipe);
        settle();
    }

    // Lets the shared picture cache finish and the cards repaint.
    void settleArtwork() {
        settle();
        window->grab();  // paints the visible cards, which asks for their pictures
        model->media().waitForIdle();
        settle();
    }

    QStringList activeTitles() {
        QStringList out;
        if (auto* page = libraryPage()) {
            for (auto* card : page->activeCards()) out << card->text();
        }
        return out;
    }
    QStringList archivedTitles() {
        QStringList out;
        if (auto* page = libraryPage()) {
            for (auto* card : page->archivedCards()) out << card->text();
        }
        return out;
    }

    // A photo of a size and colour written into a package's recipe images;
    // returns its package-relative path.
    static std::string writePhoto(const std::filesystem::path& package, const std::string& name, QSize size,
                                  const QColor& colour) {
        std::filesystem::create_directories(package / "media" / "recipe-images");
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QPainter painter(&image);
        painter.fillRect(QRect(0, 0, size.width() / 2, size.height() / 2), colour.darker(160));
        painter.setBrush(QColor(250, 220, 120));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(size.width() / 2, size.height() / 2), size.height() / 4, size.height() / 4);
        painter.end();
        std::string relative = "media/recipe-images/" + name;
        image.save(QString::fromStdString((package / relative).string()));
        return relative;
    }

    static std::filesystem::path screenshotFolder() {
        std::filesystem::path folder = std::filesystem::current_path() / "screenshots";
        std::filesystem::create_directories(folder);
        return folder;
    }

    // The window as it is now.
    // (at 1280 × 800, and at 1920 × 1080).
    void screenshot(const std::string& name) {
        EXPECT_EQ(window->size(), QSize(1280, 800)) << name;
        ovenquill::testing::writeReviewScreenshots(window.get(), name, [this] { settleArtwork(); });
    }

    // The window dimmed, with the dialog drawn over it near the top.
    void screenshotWithDialog(QWidget* dialog, const std::string& name) {
        dialog->adjustSize();
        ovenquill::testing::writeReviewScreenshots(
            window.get(), name, [this] { settleArtwork(); }, dialog);
    }
};

// A recipe page with schema.org JSON-LD.
inline std::string recipeWebPage(const std::string& title, const std::vector<std::string>& ingredients,
                                 const std::vector<std::string>& steps, const std::string& extra = {}) {
    auto list = [](const std::vector<std::string>& items) {
        std::string out = "[";
        for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", \"" : "\"") + items[i] + "\"";
        return out + "]";
    };
    return "<html><head><script type=\"application/ld+json\">"
           "{\"@context\": \"https://schema.org\", \"@type\": \"Recipe\", \"name\": \"" +
           title + "\", \"author\": {\"@type\": \"Person\", \"name\": \"Ada Baker\"}, \"recipeIngredient\": " +
           list(ingredients) + ", \"recipeInstructions\": " + list(steps) + extra +
           "}</script></head><body>Recipe</body></html>";
}

}  // namespace ovenquill
