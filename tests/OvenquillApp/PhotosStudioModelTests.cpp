#include "RecipeActionsTestSupport.h"

#include "OvenquillApp/Platform/ImageCodec.h"

#include <gtest/gtest.h>

#include <regex>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;

constexpr const char* uuidPattern = "[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}";

class Photos : public RecipeActionsTest {
protected:
    fs::path recipeImages() const { return package / "media" / "recipe-images"; }
    fs::path methodImages() const { return package / "media" / "method-images"; }

    const RecipeImageAsset& featured() const { return *recipe().featuredImage; }

    void expectCentred(const RecipeImageAsset& asset) {
        EXPECT_EQ(asset.focalPointX, 0.5);
        EXPECT_EQ(asset.focalPointY, 0.5);
        EXPECT_EQ(asset.zoom, 1.0);
    }

    // Everything a failed photo operation must leave alone.
    struct Snapshot {
        ProductionProject project;
        std::vector<std::string> recipeFiles;
        std::vector<std::string> methodFiles;
    };
    Snapshot snapshot() const { return {model->session().project(), filesIn(recipeImages()), filesIn(methodImages())}; }
    void expectUnchanged(const Snapshot& before) {
        EXPECT_EQ(model->session().project(), before.project);
        EXPECT_EQ(filesIn(recipeImages()), before.recipeFiles);
        EXPECT_EQ(filesIn(methodImages()), before.methodFiles);
        EXPECT_EQ(onDisk(), before.project);
    }
};

TEST_F(Photos, ChosenFinishedDishPhotoIsCopiedUnderANewName) {
    std::string bytes = encodedPicture("jpeg");
    fs::path source = sourcePhoto("Dinner.JPG", bytes);
    panels->answers.push_back(source);
    model->recipeActions().presentFeaturedImagePanel();

    ASSERT_EQ(panels->requests.size(), 1u);
    EXPECT_EQ(panels->requests[0].title, "Choose a Finished-Dish Photo");
    EXPECT_EQ(panels->requests[0].prompt, "Use Photo");
    EXPECT_TRUE(panels->requests[0].canChooseFiles);
    EXPECT_FALSE(panels->requests[0].canChooseDirectories);

    EXPECT_EQ(model->statusMessage(), "Added the finished-dish photo.");
    std::string path = featured().relativePath.str();
    EXPECT_TRUE(
        std::regex_match(path, std::regex(std::string("media/recipe-images/finished-dish-") + uuidPattern + "\\.jpg")))
        << path;
    expectCentred(featured());
    EXPECT_EQ(readTestFile(package / path), bytes);
    EXPECT_EQ(readTestFile(source), bytes);
    EXPECT_EQ(onDisk().recipe.featuredImage, recipe().featuredImage);
    EXPECT_EQ(model->recipeActions().featuredImageURL(), package / path);
}

TEST_F(Photos, ExtensionsAndRepeatedImports) {
    // No extension: "jpg" whatever the real format.
    model->recipeActions().importFeaturedImage(sourcePhoto("dish", encodedPicture("png")));
    EXPECT_TRUE(featured().relativePath.str().ends_with(".jpg"));
    std::string first = featured().relativePath.str();

    model->recipeActions().importFeaturedImage(sourcePhoto("dish.Png", encodedPicture("png")));
    std::string second = featured().relativePath.str();
    EXPECT_TRUE(second.ends_with(".png"));
    EXPECT_NE(first, second);
    // The earlier file stays; the recipe names the second.
    EXPECT_EQ(filesIn(recipeImages()).size(), 2u);
}

TEST_F(Photos, ANewPhotoResetsTheFraming) {
    model->recipeActions().importFeaturedImage(sourcePhoto("a.jpg"));
    model->session().mutateProject([](ProductionProject& p) {
        p.recipe.featuredImage->focalPointX = 0.2;
        p.recipe.featuredImage->zoom = 2;
    });
    model->recipeActions().storeCapturedHeroPhoto(QByteArray::fromStdString(encodedPicture("png")), std::nullopt);
    expectCentred(featured());
}

TEST_F(Photos, BadSourcesFailWithoutTouchingThePackage) {
    model->recipeActions().importFeaturedImage(sourcePhoto("keep.jpg"));
    Snapshot before = snapshot();

    struct Case {
        const char* name;
        fs::path source;
        const char* error;
    };
    fs::path folderSource = root.path() / "photos" / "folder.jpg";
    fs::create_directories(folderSource);
    const Case cases[] = {
        {"text file", sourcePhoto("notes.txt", "not a picture at all"),
         "The file “notes.txt” could not be opened because it is not a readable PNG or JPEG picture."},
        {"named like a photo", sourcePhoto("fake.jpg", "GIF89a but not really"),
         "The file “fake.jpg” could not be opened because it is not a readable PNG or JPEG picture."},
        {"a gif", sourcePhoto("anim.gif", encodedPicture("gif")),
         "The file “anim.gif” could not be opened because it is not a readable PNG or JPEG picture."},
        {"vanished", root.path() / "photos" / "gone.jpg", "The file “gone.jpg” could not be read."},
        {"a folder", folderSource, "The file “folder.jpg” could not be read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->dismissError();
        model->recipeActions().importFeaturedImage(c.source);
        EXPECT_EQ(model->statusMessage(), "Action failed.");
        EXPECT_EQ(model->errorMessage(), std::optional<std::string>(c.error));
        expectUnchanged(before);
    }
}

TEST_F(Photos, HugePictureIsRefusedBeforeDecoding) {
    Snapshot before = snapshot();
    // A real PNG of 20,000 x 20,000 pixels would need 1.6 GB decoded.
    QImage wide(ImageCodec::maximumSide + 1, 1, QImage::Format_Mono);
    wide.fill(0);
    model->recipeActions().importFeaturedImage(sourcePhoto("wide.png", encodedPicture("png", wide)));
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    EXPECT_EQ(model->errorMessage(),
              std::optional<std::string>("The file “wide.png” is too large to open as a picture."));
    expectUnchanged(before);
}

TEST_F(Photos, FailedCopyLeavesNoReference) {
    Snapshot before = snapshot();
    // The photo folder is a file: it cannot be made.
    fs::remove_all(recipeImages());
    writeTestFile(recipeImages(), "in the way");
    model->recipeActions().importFeaturedImage(sourcePhoto("a.jpg"));
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    EXPECT_TRUE(model->errorMessage());
    EXPECT_EQ(model->session().project(), before.project);
}

TEST_F(Photos, NoPackageMeansNoPanelAndNoFile) {
    auto starter = makeModel();
    starter->recipeActions().setImageClipboard(clipboard);
    starter->recipeActions().presentFeaturedImagePanel();
    EXPECT_EQ(starter->statusMessage(), "Save the recipe project before adding a finished-dish photo.");
    starter->recipeActions().importFeaturedImage(sourcePhoto("a.jpg"));
    EXPECT_EQ(starter->statusMessage(), "Save the recipe project before adding a finished-dish photo.");
    starter->recipeActions().presentMethodImagePanel(Uuid::random());
    EXPECT_EQ(starter->statusMessage(), "Save the recipe project before adding a step photo.");
    starter->recipeActions().storeCapturedHeroPhoto(QByteArray::fromStdString(encodedPicture("jpeg")),
                                                    std::string("Desk Camera"));
    EXPECT_EQ(starter->statusMessage(), "Save the recipe project before capturing a finished dish photo.");
    EXPECT_TRUE(panels->requests.empty());
    EXPECT_FALSE(starter->session().project().recipe.featuredImage);
    EXPECT_FALSE(starter->errorMessage());

    // The clipboard test comes before the package test.
    starter->recipeActions().pasteFeaturedImage();
    EXPECT_EQ(starter->statusMessage(), "Copy an image first, then choose Paste Photo.");
    clipboard->picture = testPicture();
    starter->recipeActions().pasteFeaturedImage();
    EXPECT_EQ(starter->statusMessage(), "Save the recipe project before adding a finished-dish photo.");
}

TEST_F(Photos, PastedPhotoIsWrittenAsPng) {
    model->recipeActions().pasteFeaturedImage();
    EXPECT_EQ(model->statusMessage(), "Copy an image first, then choose Paste Photo.");
    EXPECT_FALSE(recipe().featuredImage);

    clipboard->picture = testPicture(20, 10, QColor(10, 200, 30));
    model->recipeActions().pasteFeaturedImage();
    EXPECT_EQ(model->statusMessage(), "Pasted the finished-dish photo.");
    std::string path = featured().relativePath.str();
    EXPECT_TRUE(
        std::regex_match(path, std::regex(std::string("media/recipe-images/finished-dish-") + uuidPattern + "\\.png")));
    expectCentred(featured());
    QImage written = ImageCodec::decode(QByteArray::fromStdString(readTestFile(package / path)));
    EXPECT_EQ(written.size(), QSize(20, 10));
    EXPECT_EQ(QColor(written.pixel(3, 3)), QColor(10, 200, 30));
    EXPECT_EQ(onDisk().recipe.featuredImage, recipe().featuredImage);
}

TEST_F(Photos, RemovingTheFinishedDishPhotoKeepsTheFile) {
    model->recipeActions().importFeaturedImage(sourcePhoto("a.jpg"));
    fs::path file = *model->recipeActions().featuredImageURL();
    model->recipeActions().removeFeaturedImage();
    EXPECT_EQ(model->statusMessage(),
              "Removed the finished-dish photo from the recipe. The original photo was not changed.");
    EXPECT_FALSE(recipe().featuredImage);
    EXPECT_FALSE(onDisk().recipe.featuredImage);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(model->recipeActions().featuredImageURL());
}

TEST_F(Photos, FeaturedImageURLNeedsAnExistingSafeFile) {
    EXPECT_FALSE(model->recipeActions().featuredImageURL());
    model->recipeActions().importFeaturedImage(sourcePhoto("a.jpg"));
    fs::remove(*model->recipeActions().featuredImageURL());
    EXPECT_FALSE(model->recipeActions().featuredImageURL());
    model->session().mutateProject(
        [](ProductionProject& p) { p.recipe.featuredImage->relativePath = "../outside.jpg"; });
    writeTestFile(package.parent_path() / "outside.jpg", "x");
    EXPECT_FALSE(model->recipeActions().featuredImageURL());
}

TEST_F(Photos, CapturedHeroPhotoIsReencodedAsJpeg) {
    QByteArray png = QByteArray::fromStdString(encodedPicture("png", testPicture(30, 20)));
    model->recipeActions().storeCapturedHeroPhoto(png, std::string("Desk Camera"));
    EXPECT_EQ(model->statusMessage(), "Captured the finished dish photo with Desk Camera.");
    std::string first = featured().relativePath.str();
    EXPECT_TRUE(
        std::regex_match(first, std::regex(std::string("media/recipe-images/hero-capture-") + uuidPattern + "\\.jpg")));
    std::string bytes = readTestFile(package / first);
    EXPECT_TRUE(bytes.starts_with("\xFF\xD8"));
    EXPECT_EQ(ImageCodec::decode(QByteArray::fromStdString(bytes)).size(), QSize(30, 20));
    EXPECT_EQ(onDisk().recipe.featuredImage, recipe().featuredImage);

    model->recipeActions().storeCapturedHeroPhoto(png, std::nullopt);
    EXPECT_EQ(model->statusMessage(), "Captured the finished dish photo.");
    EXPECT_NE(featured().relativePath.str(), first);
    EXPECT_EQ(filesIn(recipeImages()).size(), 2u);
}

TEST_F(Photos, CapturedDataThatIsNotAPictureChangesNothing) {
    model->recipeActions().storeCapturedHeroPhoto(QByteArray::fromStdString(encodedPicture("jpeg")), std::nullopt);
    Snapshot before = snapshot();
    model->recipeActions().storeCapturedHeroPhoto(QByteArray("\xFF\xD8 broken", 9), std::string("Desk Camera"));
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    EXPECT_EQ(
        model->errorMessage(),
        std::optional<std::string>("The photo could not be opened because it is not a readable PNG or JPEG picture."));
    expectUnchanged(before);
}

TEST_F(Photos, StepPhotoIsNamedAfterTheStep) {
    std::string bytes = encodedPicture("jpeg");
    panels->answers.push_back(sourcePhoto("step.JPEG", bytes));
    model->recipeActions().presentMethodImagePanel(fryStep);
    ASSERT_EQ(panels->requests.size(), 1u);
    EXPECT_EQ(panels->requests[0].title, "Choose a Step Photo");
    EXPECT_EQ(panels->requests[0].prompt, "Use Photo");

    std::string expected = "media/method-images/" + fryStep.toString() + ".jpeg";
    EXPECT_EQ(step(fryStep).imageRelativePath, std::optional<Text>(expected));
    EXPECT_EQ(model->statusMessage(), "Added a photo to the method step.");
    EXPECT_EQ(readTestFile(package / expected), bytes);
    EXPECT_EQ(onDisk().recipe, recipe());
    EXPECT_EQ(model->recipeActions().methodImageURL(step(fryStep)), package / expected);
}

TEST_F(Photos, ReplacingAStepPhoto) {
    panels->answers.push_back(sourcePhoto("one.jpg", encodedPicture("jpeg", testPicture(4, 4))));
    model->recipeActions().presentMethodImagePanel(chopStep);
    // Same extension: the file is replaced.
    std::string second = encodedPicture("jpeg", testPicture(6, 6));
    panels->answers.push_back(sourcePhoto("two.jpg", second));
    model->recipeActions().presentMethodImagePanel(chopStep);
    EXPECT_EQ(filesIn(methodImages()), std::vector<std::string>{chopStep.toString() + ".jpg"});
    EXPECT_EQ(readTestFile(methodImages() / (chopStep.toString() + ".jpg")), second);
    // Another extension: both files stay, the step names the new one.
    panels->answers.push_back(sourcePhoto("three.png", encodedPicture("png")));
    model->recipeActions().presentMethodImagePanel(chopStep);
    EXPECT_EQ(filesIn(methodImages()),
              (std::vector<std::string>{chopStep.toString() + ".jpg", chopStep.toString() + ".png"}));
    EXPECT_TRUE(step(chopStep).imageRelativePath->str().ends_with(".png"));
}

TEST_F(Photos, AFailedReplacementKeepsTheEarlierStepPhoto) {
    std::string first = encodedPicture("jpeg");
    panels->answers.push_back(sourcePhoto("one.jpg", first));
    model->recipeActions().presentMethodImagePanel(chopStep);
    Snapshot before = snapshot();

    panels->answers.push_back(sourcePhoto("two.jpg", "not a picture"));
    model->recipeActions().presentMethodImagePanel(chopStep);
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    panels->answers.push_back(root.path() / "photos" / "missing.jpg");
    model->recipeActions().presentMethodImagePanel(chopStep);
    EXPECT_EQ(model->statusMessage(), "Action failed.");

    expectUnchanged(before);
    EXPECT_EQ(readTestFile(methodImages() / (chopStep.toString() + ".jpg")), first);
}

TEST_F(Photos, ChoosingAStepsOwnPhotoAgainKeepsIt) {
    std::string bytes = encodedPicture("jpeg");
    panels->answers.push_back(sourcePhoto("one.jpg", bytes));
    model->recipeActions().presentMethodImagePanel(fryStep);
    fs::path own = *model->recipeActions().methodImageURL(step(fryStep));
    panels->answers.push_back(own);
    model->recipeActions().presentMethodImagePanel(fryStep);
    EXPECT_EQ(model->statusMessage(), "Added a photo to the method step.");
    EXPECT_EQ(readTestFile(own), bytes);
    EXPECT_EQ(filesIn(methodImages()), std::vector<std::string>{fryStep.toString() + ".jpg"});
}

TEST_F(Photos, APhotoFolderLinkedOutOfThePackageIsRefused) {
    fs::path outside = root.path() / "elsewhere";
    fs::create_directories(outside);
    fs::remove_all(recipeImages());
    fs::create_directory_symlink(outside, recipeImages());
    Snapshot before = snapshot();

    model->recipeActions().importFeaturedImage(sourcePhoto("a.jpg"));
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    clipboard->picture = testPicture();
    model->showStatus("");
    model->recipeActions().pasteFeaturedImage();
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    model->showStatus("");
    model->recipeActions().storeCapturedHeroPhoto(QByteArray::fromStdString(encodedPicture("jpeg")), std::nullopt);
    EXPECT_EQ(model->statusMessage(), "Action failed.");

    EXPECT_TRUE(filesIn(outside).empty());
    EXPECT_EQ(model->session().project(), before.project);
}

TEST_F(Photos, DuplicatedStepGetsItsOwnPhotoFile) {
    std::string original = encodedPicture("jpeg", testPicture(4, 4));
    panels->answers.push_back(sourcePhoto("one.JPG", original));
    model->recipeActions().presentMethodImagePanel(chopStep);

    model->recipeActions().duplicateInstruction(chopStep);
    Uuid copyID = stepIDs(0)[1];
    std::string copyPath = "media/method-images/" + copyID.toString() + ".jpg";
    EXPECT_EQ(step(copyID).imageRelativePath, std::optional<Text>(copyPath));
    EXPECT_EQ(readTestFile(package / copyPath), original);

    // A new photo for the source step leaves the copy's picture alone.
    std::string replacement = encodedPicture("jpeg", testPicture(8, 8));
    panels->answers.push_back(sourcePhoto("two.jpg", replacement));
    model->recipeActions().presentMethodImagePanel(chopStep);
    EXPECT_EQ(readTestFile(methodImages() / (chopStep.toString() + ".jpg")), replacement);
    EXPECT_EQ(readTestFile(package / copyPath), original);

    // Clearing one step's photo leaves the other's path and both files.
    model->recipeActions().removeMethodImage(chopStep);
    EXPECT_FALSE(step(chopStep).imageRelativePath);
    EXPECT_EQ(step(copyID).imageRelativePath, std::optional<Text>(copyPath));
    EXPECT_EQ(filesIn(methodImages()).size(), 2u);
}

TEST_F(Photos, DuplicatingAStepWhosePhotoIsGoneGivesACopyWithoutOne) {
    model->session().mutateProject([&](ProductionProject& p) {
        p.recipe.instructionSections[0].steps[0].imageRelativePath = Text("media/method-images/lost.jpg");
    });
    model->recipeActions().duplicateInstruction(chopStep);
    EXPECT_FALSE(step(stepIDs(0)[1]).imageRelativePath);
    EXPECT_EQ(step(chopStep).imageRelativePath, std::optional<Text>("media/method-images/lost.jpg"));
}

TEST_F(Photos, RemovingAStepPhotoWaitsForTheAutosave) {
    panels->answers.push_back(sourcePhoto("one.jpg"));
    model->recipeActions().presentMethodImagePanel(serveStep);
    std::string status = model->statusMessage();
    fs::path file = *model->recipeActions().methodImageURL(step(serveStep));

    model->recipeActions().removeMethodImage(serveStep);
    EXPECT_FALSE(step(serveStep).imageRelativePath);
    EXPECT_EQ(model->statusMessage(), status);
    EXPECT_TRUE(onDisk().recipe.instructionSections[1].steps[0].imageRelativePath);
    model->session().scheduleAutosave();
    ASSERT_TRUE(waitUntil([&] { return !onDisk().recipe.instructionSections[1].steps[0].imageRelativePath; }));
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(Photos, MethodImageURLDoesNotTestExistence) {
    InstructionStep s = step(fryStep);
    EXPECT_FALSE(model->recipeActions().methodImageURL(s));
    s.imageRelativePath = Text("media/method-images/deleted.jpg");
    EXPECT_EQ(model->recipeActions().methodImageURL(s), package / "media/method-images/deleted.jpg");
    s.imageRelativePath = Text("/etc/passwd");
    EXPECT_FALSE(model->recipeActions().methodImageURL(s));
    s.imageRelativePath = Text("media/../../x.jpg");
    EXPECT_FALSE(model->recipeActions().methodImageURL(s));
}

}  // namespace
}  // namespace ovenquill
