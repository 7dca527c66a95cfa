// Pack thumbnails: the fill crop, the finished-dish photo with its framing,
// and the first clip's frame upright at its trim-in.

#include "OvenquillCore/AtomicFile.h"
#include "OvenquillExport/PublishingPackExporter.h"

#include "support/OverlayFixtures.h"
#include "support/TestMedia.h"
#include "support/TestPlans.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace ovenquill;
using namespace ovenquill::testing;
namespace fs = std::filesystem;

namespace {

RecipeImageAsset asset(double x, double y, double zoom) {
    RecipeImageAsset a;
    a.relativePath = "media/photos/dish.png";
    a.focalPointX = x;
    a.focalPointY = y;
    a.zoom = zoom;
    return a;
}

}  // namespace

TEST(PackThumbnails, FillCrop) {
    struct Case {
        QSize picture;
        double w, h;
        std::optional<RecipeImageAsset> asset;
        QRect crop;
    };
    const std::vector<Case> cases = {
        // A landscape frame for a vertical video: 607.5 wide from x 656.25, widened to whole pixels.
        {{1920, 1080}, 1080, 1920, std::nullopt, QRect(656, 0, 608, 1080)},
        // A portrait frame for a landscape video: 607.5 high from y 656.25.
        {{1080, 1920}, 1920, 1080, std::nullopt, QRect(0, 656, 1080, 608)},
        {{1000, 1000}, 1080, 1080, std::nullopt, QRect(0, 0, 1000, 1000)},
        // Zoom 2, focal point at the left edge and half way down.
        {{1000, 1000}, 1080, 1080, asset(0, 0.5, 2), QRect(0, 250, 500, 500)},
        // A zoom below 1 crops as zoom 1.
        {{1000, 1000}, 1080, 1080, asset(0.5, 0.5, 0.5), QRect(0, 0, 1000, 1000)},
        // The focal point moves the window within the overflow: 0 is the top edge, 1 the bottom.
        {{1000, 2000}, 1080, 1080, asset(0.5, 0, 1), QRect(0, 0, 1000, 1000)},
        {{1000, 2000}, 1080, 1080, asset(0.5, 1, 1), QRect(0, 1000, 1000, 1000)},
        {{2000, 1000}, 1080, 1080, asset(1, 0.5, 1), QRect(1000, 0, 1000, 1000)},
        {{1000, 1000}, 1080, 1080, asset(std::nan(""), 7, 1), QRect(0, 0, 1000, 1000)},
        {{0, 1000}, 1080, 1080, std::nullopt, QRect()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PublishingPackExporter::fillCrop(c.picture, c.w, c.h, c.asset), c.crop)
            << c.picture.width() << "x" << c.picture.height() << " → " << c.w << "x" << c.h;
}

TEST(PackThumbnails, PhotoFirstThenTheFirstClipUpright) {
    ensureGui();
    TemporaryFolder package;
    fs::create_directories(package / "media/photos");
    fs::create_directories(package / "media/takes");
    // A photo: top half red, bottom half green.
    QImage photo(400, 800, QImage::Format_RGB32);
    photo.fill(Qt::red);
    for (int y = 400; y < 800; ++y)
        for (int x = 0; x < 400; ++x) photo.setPixelColor(x, y, Qt::green);
    ASSERT_TRUE(photo.save(QString::fromStdString((package / "media/photos/dish.png").string())));
    // A movie stored on its side: a phone held upright; left half orange, right half blue as stored.
    TestMovie movie;
    movie.width = 320;
    movie.height = 180;
    movie.frames = 30;
    movie.paint = halves(QColor(230, 120, 20), QColor(20, 60, 230));
    movie.displayMatrix = portraitDisplayMatrix(movie.height);
    writeMovie(package / "media/takes/take.mov", movie);

    ProductionProject project;
    RenderPlan plan;
    plan.clips.push_back(makeClip(Uuid::random(), "media/takes/take.mov", 0.5, 1.0));
    const fs::path out = package / "thumb.png";

    // The photo, framed at its top.
    project.recipe.featuredImage = asset(0.5, 0, 1);
    writeFileAtomically(out, "old");
    ASSERT_TRUE(PublishingPackExporter::makeThumbnail(project, plan, package.path(), out, 1080, 1080));
    QImage thumb(QString::fromStdString(out.string()), "PNG");
    ASSERT_EQ(thumb.size(), QSize(1080, 1080));
    EXPECT_TRUE(near(averageColour(thumb, 540, 540), Qt::red)) << describe(averageColour(thumb, 540, 540));

    // A missing photo falls back to the clip's frame, turned upright: the
    // stored left half is now on top.
    project.recipe.featuredImage = asset(0.5, 0.5, 1);
    project.recipe.featuredImage->relativePath = "media/photos/gone.png";
    ASSERT_TRUE(PublishingPackExporter::makeThumbnail(project, plan, package.path(), out, 1080, 1920));
    thumb = QImage(QString::fromStdString(out.string()), "PNG");
    ASSERT_EQ(thumb.size(), QSize(1080, 1920));
    const QColor top = averageColour(thumb, 540, 300, 9);
    const QColor bottom = averageColour(thumb, 540, 1620, 9);
    EXPECT_GT(top.red(), top.blue()) << describe(top);
    EXPECT_GT(bottom.blue(), bottom.red()) << describe(bottom);

    // A folder where the photo should be is no photo either.
    fs::create_directories(package / "media/photos/folder.png");
    project.recipe.featuredImage->relativePath = "media/photos/folder.png";
    EXPECT_TRUE(PublishingPackExporter::makeThumbnail(project, plan, package.path(), out, 1080, 1080));

    // No photo and no clips: no thumbnail.
    project.recipe.featuredImage.reset();
    fs::remove(out);
    EXPECT_FALSE(PublishingPackExporter::makeThumbnail(project, RenderPlan{}, package.path(), out, 1080, 1080));
    EXPECT_FALSE(fs::exists(out));

    // A photo that is not an image and no clips: no thumbnail; a path out of the package: an error.
    writeFileAtomically(package / "media/photos/bad.png", "not an image");
    project.recipe.featuredImage = asset(0.5, 0.5, 1);
    project.recipe.featuredImage->relativePath = "media/photos/bad.png";
    EXPECT_FALSE(PublishingPackExporter::makeThumbnail(project, RenderPlan{}, package.path(), out, 1080, 1080));
    project.recipe.featuredImage->relativePath = "../outside.png";
    EXPECT_ANY_THROW(PublishingPackExporter::makeThumbnail(project, plan, package.path(), out, 1080, 1080));
}
