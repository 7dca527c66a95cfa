// From a ready project to a publishing pack through the views, off screen:
// choose a style, design the intro slide, bring the outro back, export two
// formats while the page follows the progress, cancel a second export, and
// check the pack and its manifest.

#include "PublishingTestSupport.h"
#include "ReviewScreenshots.h"
#include "OvenquillApp/Views/Editor/EditWorkspaceModel.h"
#include "OvenquillApp/Views/Export/ExportWorkspace.h"
#include "OvenquillApp/Views/Recipes/IngredientDraft.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/ToggleSwitch.h"
#include "OvenquillApp/Views/Shell/MainWindow.h"
#include "OvenquillApp/Views/Shell/StudioView.h"
#include "OvenquillApp/Views/Shell/VideoStudioHub.h"
#include "OvenquillApp/Views/Style/BrandedSlidePreview.h"
#include "OvenquillApp/Views/Style/InstalledSlideFontPicker.h"
#include "OvenquillApp/Views/Style/StyleWorkspace.h"
#include "OvenquillApp/Views/Style/TitleSlideEditor.h"
#include "OvenquillApp/Views/Style/TitleSlideGeneratorSheet.h"
#include "OvenquillCore/FileIntegrity.h"
#include "OvenquillCore/ProductionReadiness.h"
#include "OvenquillExport/ExportManifest.h"
#include "OvenquillExport/MediaDecoder.h"
#include "OvenquillPresets/ResourceLocation.h"

#include <QColorDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QToolButton>

#include <fstream>
#include <set>
#include <sstream>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;

class PublishingFlowTest : public PublishingWindowTest {
protected:
    // Calls FilmingTest's SetUp by name, and opens the window last, so the views are built on a
    // project that already has its takes and settings.
    void SetUp() override {
        FilmingTest::SetUp();
        useExportsFolder();
        // Two filmed shots, a second of footage each.
        addChosenTakes(1.0, true);
        // One format, so that the test can add the second itself. The missing outro and the
        // one-second slides give the style change something to reset, and are what its question
        // names.
        model->session().mutateProject([](ProductionProject& p) {
            p.exportSettings.videoAspects = {VideoAspect::vertical9x16};
            p.style.includeOutroSlide = false;
            p.style.introDurationOverride = 1.0;
            p.style.outroDurationOverride = 1.0;
        });
        ASSERT_TRUE(model->session().save(false));
        openWindow();
        settle();
    }
    void clickButton(QAbstractButton* button) {
        // A failed ASSERT leaves only this helper; the test that called it goes on and reports its
        // own failures too.
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->objectName().toStdString();
        // A real mouse click at the centre, so the button is used as a person would use it; hence
        // the check above that it is visible and enabled.
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        settle();
    }
    // Looks up both the button and the entry by object name, so the visible texts can change
    // freely. Gives null when either is not found.
    static QAction* menuItem(QWidget* editor, const QString& button, const QString& item) {
        auto* tool = editor->findChild<QToolButton*>(button);
        if (!tool) return nullptr;
        for (QAction* action : tool->menu()->actions()) {
            if (action->objectName() == item) return action;
        }
        return nullptr;
    }
    void screenshot(const std::string& name) { ovenquill::testing::writeReviewScreenshots(window.get(), name, settle); }
    // Sorted because a directory iterator promises no order, and two of these lists are compared
    // as they stand. Only direct entries are listed, not what lies inside them.
    std::vector<std::string> entriesOf(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string readFile(const fs::path& file) {
        // Binary mode, so the bytes arrive as they are on disk. A file that cannot be opened gives
        // an empty string.
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
};

TEST_F(PublishingFlowTest, FromStyleToAVerifiedPack) {
    // The second preset is used below, so a catalogue with only one has to stop the test here.
    ASSERT_GE(model->presetCatalog().presets().size(), 2u);
    const VisualPreset chosenStyle = model->presetCatalog().presets()[1];

    // 1. Choose a style.
    model->navigation().setSelection(ShellNavigation::Workspace::video);
    settle();
    find<VideoStudioWorkspace>("workspace.video")->setSection(VideoStudioWorkspace::Section::style);
    settle();
    auto* style = find<StyleWorkspace>("workspace.style");
    ASSERT_NE(style, nullptr);
    // It resets the slide times and the removed outro, after asking.
    panels->confirmationAnswers = {true};
    clickButton(style->card(chosenStyle.id.str()));
    // One question covers all that is reset; the answer was queued before the click because it is
    // asked while the click is handled.
    ASSERT_EQ(panels->confirmations.size(), 1u);
    EXPECT_EQ(panels->confirmations[0].message,
              "Your intro and outro durations and the removed outro will be reset to this style's.");
    EXPECT_EQ(model->session().project().style.presetID, chosenStyle.id);
    // The outro was taken off the timeline.
    model->session().mutateProject([](ProductionProject& p) { p.style.includeOutroSlide = false; });

    // 2. Design the intro slide and bring the outro back.
    TitleSlideGeneratorSheet sheet(*model, VideoAspect::vertical9x16, window.get());
    sheet.open();
    settle();
    TitleSlideEditor* intro = sheet.introEditor();
    ASSERT_NE(intro, nullptr);
    auto* title = intro->findChild<QLineEdit*>("slideEditor.title");
    title->setFocus();
    // With the old title selected, the first key typed replaces it instead of adding to it.
    title->selectAll();
    QTest::keyClicks(title, "Dal for a weeknight");
    clickButton(intro->findChild<QAbstractButton*>("slideEditor.colourWell"));
    intro->colourPanel()->setCurrentColor(QColor(0x20, 0x40, 0x60));
    clickButton(intro->findChild<QAbstractButton*>("slideEditor.applyColour"));
    QImage logo(80, 80, QImage::Format_ARGB32);
    logo.fill(QColor(240, 200, 40));
    const fs::path logoFile = root.path() / "art" / "logo.png";
    fs::create_directories(logoFile.parent_path());
    ASSERT_TRUE(logo.save(QString::fromStdString(logoFile.string())));
    // Queued before the menu entry is triggered, as the file question comes up while that entry is
    // handled.
    panels->answers.push_back(logoFile);
    menuItem(intro, "slideEditor.asset.logo", "slideEditor.asset.import")->trigger();
    settle();
    menuItem(intro, "slideEditor.font.title", "slideEditor.font.choose")->trigger();
    settle();
    ASSERT_NE(intro->fontPicker(), nullptr);
    QStringList fonts = intro->fontPicker()->shownNames();
    // Which fonts are installed depends on the machine, so the test takes a common one if it is
    // there and otherwise the first listed. The name is kept for comparison with the saved design.
    const QString font = fonts.contains("DejaVuSans-Bold") ? QString("DejaVuSans-Bold") : fonts.first();
    intro->fontPicker()->choose(font);
    settle();
    auto* outroInclude = sheet.outroEditor()->findChild<ToggleSwitch*>("slideEditor.include");
    EXPECT_FALSE(outroInclude->isChecked());
    clickButton(outroInclude);
    clickButton(sheet.findChild<QAbstractButton*>("slideGenerator.done"));

    // A reference into the project, not a copy: it is read at once, before the export steps change
    // the project again.
    const StyleSelection& slides = model->session().project().style;
    ASSERT_TRUE(slides.introDesign);
    EXPECT_EQ(slides.introTitleOverride, Text("Dal for a weeknight"));
    EXPECT_EQ(slides.introDesign->backgroundHex, Text("#204060"));
    ASSERT_TRUE(slides.introDesign->logoRelativePath);
    // The design stores a path relative to the package, so the logo must be found there and not
    // only in the art folder it was picked from.
    EXPECT_TRUE(fs::is_regular_file(package / slides.introDesign->logoRelativePath->str()));
    EXPECT_EQ(slides.introDesign->titleFontName, Text(font.toStdString()));
    EXPECT_EQ(slides.includeOutroSlide, true);
    // The test has not called save() since the setup, so the steps in the views must have saved
    // the project by themselves.
    EXPECT_FALSE(model->session().hasUnsavedChanges());

    // 3. Export two formats from the publishing page, following the progress.
    model->navigation().setSelection(ShellNavigation::Workspace::publishing);
    settle();
    auto* page = find<ExportWorkspace>("workspace.export");
    ASSERT_NE(page, nullptr);
    auto* square = find<ToggleSwitch>("export.format.1:1");
    auto* vertical = find<ToggleSwitch>("export.format.9:16");
    // The last format cannot be switched off, so the set of formats never becomes empty from here.
    // Once the square one is added, either may be removed.
    EXPECT_FALSE(vertical->isEnabled()) << "the only format stays";
    clickButton(square);
    EXPECT_TRUE(vertical->isEnabled());
    EXPECT_EQ(model->session().project().exportSettings.videoAspects,
              (std::set<VideoAspect>{VideoAspect::vertical9x16, VideoAspect::square1x1}));
    ASSERT_TRUE(model->exportCheck().exportReadiness().isReady())
        << ReadinessError(model->exportCheck().exportReadiness()).what();

    std::vector<double> fractions;
    bool progressShownWhileRunning = false;
    // Connected before the export starts, so that early reports are not missed. The signal can
    // also come while no progress is held, hence the test before a fraction is noted.
    QObject::connect(&model->exporting(), &ExportActions::exportProgressChanged, page, [&] {
        if (const auto& progress = model->exporting().exportProgress())
            fractions.push_back(progress->fractionCompleted);
        // Collected with |=, so it is enough that bar and cancel button were both visible at one
        // report during the run.
        progressShownWhileRunning |= model->exporting().isExporting() &&
                                     find<QWidget>("export.progress")->isVisible() &&
                                     find<QWidget>("export.cancel")->isVisible();
    });
    panels->answers.push_back(chosen);
    clickButton(find<QAbstractButton>("export.render"));
    // The click returns while the export is still running. The render button is then disabled,
    // which keeps a second export from being started on top of the first.
    EXPECT_TRUE(model->exporting().isExporting());
    EXPECT_FALSE(find<QAbstractButton>("export.render")->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !model->exporting().isExporting(); }, 180000));
    settle();
    // Read now: the message gives way after a few seconds, and the checks
    // of the pack below take longer than that on a busy machine.
    const std::string finishedStatus = model->statusMessage();
    ASSERT_FALSE(model->errorMessage()) << *model->errorMessage();
    EXPECT_TRUE(progressShownWhileRunning);
    ASSERT_GE(fractions.size(), 3u);
    // Equal neighbours are allowed, a step backwards is not; the last report has to be exactly 1.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_EQ(fractions.back(), 1.0);
    EXPECT_TRUE(find<QWidget>("export.progress")->isVisible());
    EXPECT_FALSE(find<QWidget>("export.cancel")->isVisible());
    // The bar counts in thousandths, so a fraction of 1.0 stands at 1000.
    EXPECT_EQ(find<QProgressBar>("export.progressBar")->value(), 1000);
    EXPECT_TRUE(find<QWidget>("export.showLast")->isVisible());
    screenshot("export-workspace");
    auto* scroll = find<QScrollArea>("export.scroll");
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    screenshot("export-workspace-finished");

    ASSERT_TRUE(model->exporting().lastExportURL());
    const fs::path pack = *model->exporting().lastExportURL();
    EXPECT_EQ(pack.parent_path(), chosen);
    const auto manifest = json::decode<ExportManifest>(readFile(pack / "manifest.json"));
    EXPECT_EQ(manifest.presetID, chosenStyle.id);
    EXPECT_EQ(manifest.projectID, model->session().project().identity.id);
    std::set<std::string> listed;
    for (const ExportedFile& file : manifest.files) {
        listed.insert(file.relativePath.str());
        const fs::path onDisk = pack / file.relativePath.str();
        // Asserted rather than expected, because file_size() throws when the file is not there.
        ASSERT_TRUE(fs::is_regular_file(onDisk)) << file.relativePath.str();
        EXPECT_EQ(static_cast<int64_t>(fs::file_size(onDisk)), file.byteCount) << file.relativePath.str();
        EXPECT_EQ(FileIntegrity::sha256(onDisk), file.sha256.str()) << file.relativePath.str();
    }
    std::set<std::string> present;
    for (const auto& entry : fs::recursive_directory_iterator(pack)) {
        // Relative and with forward slashes, so that the names can be compared with the manifest's
        // on any platform.
        if (entry.is_regular_file()) present.insert(fs::relative(entry.path(), pack).generic_string());
    }
    // The manifest does not list itself, as it could not hold its own checksum. Comparing the two
    // sets then finds both a file that is missing and one that was never listed.
    present.erase("manifest.json");
    EXPECT_EQ(listed, present);
    for (const char* name : {"recipe.html", "recipe.jsonld", "captions.srt", "captions.vtt"})
        EXPECT_TRUE(listed.count(name)) << name;
    EXPECT_EQ(std::count_if(manifest.files.begin(), manifest.files.end(),
                            [](const ExportedFile& f) { return f.kind == ExportArtifactKind::video; }),
              2);
    EXPECT_EQ(finishedStatus,
              "Publishing pack exported with " + std::to_string(manifest.files.size()) + " verified files.");

    // 4. A second export, cancelled halfway: nothing of it stays.
    const auto before = entriesOf(chosen);
    panels->answers.push_back(chosen);
    clickButton(find<QAbstractButton>("export.render"));
    // Also ends when the export stops early, so that a fast or failed one does not use up the
    // three minutes; the assertion below tells the two cases apart. Cancelling past a tenth means
    // some work has already been done.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto& progress = model->exporting().exportProgress();
            return !model->exporting().isExporting() || (progress && progress->fractionCompleted > 0.1);
        },
        180000));
    ASSERT_TRUE(model->exporting().isExporting()) << "the export ended before it could be cancelled";
    clickButton(find<QAbstractButton>("export.cancel"));
    // Cancelling is a request: the export may need a while to stop and clear up, so the folder is
    // read only after it reports that it is no longer running.
    ASSERT_TRUE(waitUntil([&] { return !model->exporting().isExporting(); }, 60000));
    settle();
    EXPECT_EQ(model->statusMessage(), "Export cancelled. No partial publishing pack was kept.");
    EXPECT_FALSE(find<QWidget>("export.progress")->isVisible());
    EXPECT_EQ(entriesOf(chosen), before) << "no second pack and no staging folder";
    // A cancelled export must not replace or clear the link to the last finished pack.
    EXPECT_EQ(model->exporting().lastExportURL(), pack);
}

// A recipe as a cook types it in the studio: a finished-dish photo and no web
// image, twelve ingredients over a three-second ingredients shot, texts typed
// with CR LF and lone CR line ends. Its pack has the length the editor
// shows, passes Google's Recipe properties and uses line feeds only.
class TypedRecipePackTest : public PublishingWindowTest {
protected:
    // No window is opened here; the test drives the model directly. The file system is passed by
    // address, so it has to outlive its use by the export check.
    void SetUp() override {
        FilmingTest::SetUp();
        model->exportCheck().setFileSystem(&roomy);
    }

    static std::string readFile(const fs::path& file) {
        // Binary mode matters here: a text mode that translates line ends could hide the carriage
        // returns this test looks for.
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
};

TEST_F(TypedRecipePackTest, ThePackHasTheEditorsLengthPassesTheRecipeCheckAndUsesLineFeeds) {
    // The checks for tools come before all other work, so a machine without them skips at once
    // instead of after a long render.
    const fs::path validators = fs::path(OVENQUILL_SOURCE_DIR) / "tools" / "validators";
    for (const char* tool : {"node"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed: run scripts/install-deps.sh";
    if (!fs::exists(validators / "node_modules" / "structured-data-testing-tool"))
        GTEST_SKIP()
            << "structured-data-testing-tool is not installed in tools/validators: run scripts/install-deps.sh";

    // The recipe, typed.
    const Uuid chop = chopStep;
    model->session().mutateProject([chop](ProductionProject& p) {
        p.recipe.summary = Text("A bright soup.\r\nReady in half an hour.\rServe it hot.");
        p.recipe.yield = Text("4 bowls");
        for (InstructionSection& section : p.recipe.instructionSections)
            for (InstructionStep& step : section.steps)
                if (step.id == chop) step.text = Text("Chop the onion.\r\n\r\nKeep the pieces small.");
    });
    // Each line is quantity, name and, where there is one, unit. The quantities are written in
    // several ways on purpose: whole, mixed, as a fraction and with a decimal comma.
    for (const char* line : {"2|tomato", "1 1/2|carrot", "0,5|stock|l", "1|garlic clove", "2|celery stick",
                             "1/4|chilli", "3|basil leaf", "1|bay leaf", "200|cream|ml"}) {
        const QStringList parts = QString(line).split('|');
        IngredientDraft draft;
        draft.quantity = parts[0].toStdString();
        draft.name = parts[1].toStdString();
        if (parts.size() > 2) draft.unit = parts[2].toStdString();
        model->recipeActions().saveIngredient(draft.ingredient(Uuid::random()));
    }
    ASSERT_EQ(recipe().ingredients.size(), 12u);
    // The project starts with three ingredients, as nine are added to make twelve. Index 5 is
    // therefore the third line typed, the stock, and its 0,5 must be read as exactly one half.
    EXPECT_EQ(recipe().ingredients[5].quantity, Rational(1, 2));
    EXPECT_TRUE(recipe().imageURLs.empty());
    model->recipeActions().importFeaturedImage(sourcePhoto("soup.jpg"));
    // The import finishes in the background, so the photo is waited for; without it the export
    // would be checked against an incomplete recipe.
    ASSERT_TRUE(waitUntil([&] { return recipe().featuredImage.has_value(); }, 30000));

    // Three seconds of the ingredients shot; nothing else filmed.
    const std::string take = "media/originals/step-002-ingredients/take-001.mov";
    // Ninety frames make three seconds, the length given to addTake below; the two have to agree.
    // The path is relative to the package, which is why it is joined here but passed on as it is.
    recordTestMovie(package / take, 90);
    timeline().selectTake(addTake(shotTitled("Ingredients").id, 3.0, take));
    model->session().mutateProject([](ProductionProject& p) {
        p.exportSettings.videoAspects = {VideoAspect::landscape16x9};
        p.exportSettings.videoBitrate = 1'000'000;
        p.style.introDurationOverride = 1.0;
        p.style.outroDurationOverride = 1.0;
    });
    ASSERT_TRUE(model->session().save(false));
    ASSERT_TRUE(model->exportCheck().exportReadiness().isReady())
        << ReadinessError(model->exportCheck().exportReadiness()).what();

    // What the editor shows: the ingredients shot plays as long as its scroll.
    const VisualPreset preset = *model->exportCheck().selectedPreset();
    const EditSnapshot editor(project(), preset, package);
    const double edited = editor.editedSeconds();
    // Three seconds filmed and two for the slides make five. Asking for more than three on top
    // means that the shot must have grown to over twice its filmed length.
    EXPECT_GT(edited, 3.0 + 2.0 + 3.0) << "the ingredients shot was not stretched to its scroll";

    const fs::path chosenFolder = root.path() / "Exports";
    fs::create_directories(chosenFolder);
    panels->answers.push_back(chosenFolder);
    model->exporting().presentExportPanel();
    ASSERT_TRUE(waitUntil([&] { return !model->exporting().isExporting(); }, 600000));
    ASSERT_FALSE(model->errorMessage()) << *model->errorMessage();
    ASSERT_TRUE(model->exporting().lastExportURL());
    const fs::path pack = *model->exporting().lastExportURL();

    // 1. The video is the edit the cook saw.
    const MediaInfo video = probeMedia(pack / "video-16x9.mp4", "video-16x9.mp4");
    ASSERT_TRUE(video.video);
    // At 30 frames a second the length can only be met to within one frame, 0.033 s; the extra
    // millisecond allows for rounding of timestamps.
    EXPECT_NEAR(video.video->duration, edited, 1.0 / 30 + 0.001);

    // 2. Google's Recipe properties pass; the pack's own thumbnail stands in
    // for the missing web image everywhere.
    QProcess sdtt;
    // The script is named without a path, so node has to start in its folder. The pack's files are
    // given with their full location, as they lie elsewhere.
    sdtt.setWorkingDirectory(QString::fromStdString(validators.string()));
    sdtt.start("node", {"check-structured-data.js", QString::fromStdString((pack / "recipe.html").string()),
                        QString::fromStdString((pack / "recipe.jsonld").string())});
    ASSERT_TRUE(sdtt.waitForFinished(180000));
    // Kept in a string because reading empties the process's buffer, and the report is needed
    // twice: as the failure message and as JSON.
    const std::string report = sdtt.readAllStandardOutput().toStdString();
    EXPECT_EQ(sdtt.exitCode(), 0) << report << sdtt.readAllStandardError().toStdString();
    // The exit code alone would not say which property failed, so each file's entry must have an
    // empty failed list, and is printed whole if it has not.
    for (const auto& file : json::Value::parse(report)) EXPECT_TRUE(file["failed"].empty()) << file.dump();
    // The same thumbnail has to stand in the structured data, in the metadata and in the page, so
    // that none of them is left without an image.
    const std::vector<std::string> thumbnails = {"thumbnail-16x9.png"};
    EXPECT_EQ(json::Value::parse(readFile(pack / "recipe.jsonld"))["image"].get<std::vector<std::string>>(),
              thumbnails);
    EXPECT_EQ(json::Value::parse(readFile(pack / "seo-metadata.json"))["imageURLs"].get<std::vector<std::string>>(),
              thumbnails);
    EXPECT_NE(readFile(pack / "recipe.html").find("\"thumbnail-16x9.png\""), std::string::npos);

    // 3. Line feeds only, in every text file of the pack.
    for (const auto& entry : fs::recursive_directory_iterator(pack)) {
        const std::string extension = entry.path().extension().string();
        // Only videos and pictures are passed over, since the byte of a carriage return can occur
        // in them by chance. A new binary kind of file in the pack would have to be added here.
        if (!entry.is_regular_file() || extension == ".mp4" || extension == ".png") continue;
        EXPECT_EQ(readFile(entry.path()).find('\r'), std::string::npos) << entry.path().filename();
    }
    // The summary was typed with one CR LF and one lone CR. Each must become a single line feed: a
    // CR LF turned into two would leave an empty line and fail here.
    EXPECT_NE(readFile(pack / "social-copy.txt").find("A bright soup.\nReady in half an hour.\nServe it hot."),
              std::string::npos);
}

}  // namespace
}  // namespace ovenquill
