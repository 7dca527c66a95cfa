// The studio model's export: checks, the folder panel, the pack folder's
// name, the running export with its progress, cancellation and outcome, and
// the choice of output formats.

#include "PublishingTestSupport.h"
#include "OvenquillApp/Model/ExportActions.h"
#include "OvenquillCore/AtomicFile.h"
#include "OvenquillExport/ExportStagingFolder.h"
#include "OvenquillExport/Mp4Encoder.h"
#include "OvenquillExport/PublishingPackError.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;

class ExportActionsTest : public ExportTest {
protected:
    // Guards holdRender, which the render callback reads while it waits.
    std::mutex mutex;
    // The _any variant is needed because its wait accepts a stop token, which
    // std::condition_variable does not.
    std::condition_variable_any released;
    // While true, a render blocks until its stop is requested. Tests set it before they start the
    // export, so no render has read it yet.
    bool holdRender = false;
    // Atomic because tests poll it without taking the mutex while a render may be counting itself.
    std::atomic<int> renders{0};

    void SetUp() override {
        FilmingTest::SetUp();
        useExportsFolder();
        exporting().setServices(standInPackServices([this](std::stop_token stop) {
            // Counted before the wait, so a test that sees 1 knows that the render has begun, even
            // while it is held.
            ++renders;
            std::unique_lock lock(mutex);
            // Returns when holdRender is false or when a stop is requested, whichever comes first.
            // Without the token a cancelled export would stay blocked here and the wait for its
            // end would run out.
            released.wait(lock, stop, [this] { return !holdRender; });
        }));
        // Two shots with takes whose files exist.
        addChosenTakes(3, false);
        // Two formats, which the tests rely on: the status counts "2 video formats", and the
        // format test starts from this pair.
        model->session().mutateProject([](ProductionProject& p) {
            p.exportSettings.videoAspects = {VideoAspect::vertical9x16, VideoAspect::square1x1};
        });
        ASSERT_TRUE(model->session().save(false));
        // A project that is not ready is refused before the panel opens, so a broken setup is
        // reported here with its blocking issues instead of as a puzzling failure in each test.
        ASSERT_TRUE(model->exportCheck().exportReadiness().isReady())
            << ReadinessError(model->exportCheck().exportReadiness()).what();
    }

    ExportActions& exporting() { return model->exporting(); }

    void release() {
        {
            std::lock_guard lock(mutex);
            holdRender = false;
        }
        released.notify_all();
    }
    // True once no export is running, whether it succeeded, failed or was cancelled; callers check
    // the outcome themselves.
    bool waitForExportEnd() {
        return waitUntil([this] { return !exporting().isExporting(); }, 30000);
    }
    std::vector<std::string> entriesOf(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order, so sorting is what lets tests compare whole
        // lists and use positions.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ExportActionsTest, ExportsIntoANamedPackFolder) {
    panels->answers.push_back(chosen);
    std::vector<std::string> statuses;
    // Collects each status as it is set, since a later one replaces it in the model.
    QObject::connect(model.get(), &StudioModel::statusMessageChanged,
                     [&] { statuses.push_back(model->statusMessage()); });
    // Left unsaved on purpose: only a save made by the export itself can put this text on disk for
    // the check further down.
    model->session().mutateProject([](ProductionProject& p) { p.recipe.summary = Text("Unsaved edit"); });
    exporting().presentExportPanel();

    ASSERT_EQ(panels->requests.size(), 1u);
    EXPECT_EQ(panels->requests[0].title, "Choose a Folder for the Publishing Pack");
    EXPECT_EQ(panels->requests[0].prompt, "Export Here");
    EXPECT_TRUE(panels->requests[0].canChooseDirectories);
    EXPECT_FALSE(panels->requests[0].canChooseFiles);
    EXPECT_TRUE(panels->requests[0].canCreateDirectories);
    // From here to the wait, the checks see what presentExportPanel() set before it returned: the
    // export counts as running and shows its first message.
    EXPECT_TRUE(exporting().isExporting());
    EXPECT_TRUE(model->isBusy());
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), "Rendering 2 video formats and the publishing pack…");
    ASSERT_TRUE(exporting().exportProgress());
    EXPECT_EQ(exporting().exportProgress()->message, "Starting export…");
    // Pending edits were saved before the export took its copy.
    EXPECT_EQ(onDisk().recipe.summary, Text("Unsaved edit"));

    ASSERT_TRUE(waitForExportEnd());
    const fs::path pack = chosen / "tomato-soup-publishing-pack";
    EXPECT_EQ(exporting().lastExportURL(), pack);
    EXPECT_TRUE(fs::exists(pack / "manifest.json"));
    EXPECT_EQ(model->statusMessage(), "Publishing pack exported with 9 verified files.");
    EXPECT_FALSE(model->errorMessage());
    ASSERT_TRUE(exporting().exportProgress());
    EXPECT_EQ(exporting().exportProgress()->fractionCompleted, 1.0);
    // The pack is the sole entry, so this also shows that no staging folder stays behind after a
    // success.
    EXPECT_EQ(entriesOf(chosen), std::vector<std::string>{"tomato-soup-publishing-pack"});
    EXPECT_TRUE(waitUntilIdle());

    // A second export beside the first gets the time appended.
    panels->answers.push_back(chosen);
    exporting().presentExportPanel();
    ASSERT_TRUE(waitForExportEnd());
    const auto entries = entriesOf(chosen);
    ASSERT_EQ(entries.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The plain name is a prefix of the timed one and sorts before it, which puts the new pack at
    // index 1.
    EXPECT_EQ(entries[1].rfind("tomato-soup-publishing-pack-", 0), 0u);
    EXPECT_EQ(exporting().lastExportURL(), chosen / entries[1]);
}

// The first export has to finish, because the folder it went to is the one the next model looks in
// when it starts.
TEST_F(ExportActionsTest, TheNextStartClearsWhatAKilledExportLeftInTheLastExportFolder) {
    panels->answers.push_back(chosen);
    exporting().presentExportPanel();
    ASSERT_TRUE(waitForExportEnd());
    EXPECT_TRUE(waitUntilIdle());
    // In that folder: the staging folder of an export that was killed (nobody
    // holds it) and the one of an export still running.
    const fs::path killed = chosen / (std::string(ExportStagingFolder::namePrefix) + Uuid::random().toString());
    writeBytes(killed / "video-9x16.mp4", "partial");
    // Has to stay in scope until the checks are done: the live object is what marks this folder as
    // in use, while the one made by hand above has no holder.
    const ExportStagingFolder running(chosen);

    std::unique_ptr<StudioModel> restarted = makeModel();
    // The clean-up runs as a job of the new model, so looking at the folders before its jobs end
    // would be too early.
    waitForJobs(*restarted);
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(running.path()));
    EXPECT_TRUE(fs::exists(chosen / "tomato-soup-publishing-pack" / "manifest.json"));
}

// Checks how a slug becomes a folder name: separators and leading dots cannot lead out of the
// chosen folder, accents are dropped, and a slug with nothing usable left, such as "..", falls
// back to "recipe".
TEST_F(ExportActionsTest, PackFolderNamesAreOnePlainName) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"pancakes", "pancakes-publishing-pack"}, {"../../x", "x-publishing-pack"},
        {"a/b", "a-b-publishing-pack"},           {"..", "recipe-publishing-pack"},
        {"", "recipe-publishing-pack"},           {"Crème Brûlée", "creme-brulee-publishing-pack"}};
    // None of these folders exists yet, so the time passed as the last argument must not show up
    // in the names.
    for (const auto& [slug, name] : cases)
        EXPECT_EQ(ExportActions::packFolder(chosen, slug, 1700000000), chosen / name) << slug;
    // Once the plain name is taken, the same call appends the time: "pancakes-publishing-pack"
    // becomes "pancakes-publishing-pack-1700000000".
    fs::create_directory(chosen / "pancakes-publishing-pack");
    EXPECT_EQ(ExportActions::packFolder(chosen, "pancakes", 1700000000),
              chosen / "pancakes-publishing-pack-1700000000");
    EXPECT_EQ(ExportActions::renderingStatus(1), "Rendering 1 video format and the publishing pack…");
    EXPECT_EQ(ExportActions::renderingStatus(4), "Rendering 4 video formats and the publishing pack…");

    // A hostile slug stored in the project writes inside the chosen folder.
    model->session().mutateProject([](ProductionProject& p) { p.recipe.slug = "../../x"; });
    panels->answers.push_back(chosen);
    exporting().presentExportPanel();
    ASSERT_TRUE(waitForExportEnd());
    EXPECT_EQ(exporting().lastExportURL(), chosen / "x-publishing-pack");
    EXPECT_FALSE(fs::exists(root.path() / "x-publishing-pack"));
}

TEST_F(ExportActionsTest, CancelStopsTheExportAndKeepsNothing) {
    // Set before the export starts, so the first render is sure to block and the cancellation
    // meets an export that is still at work.
    holdRender = true;
    panels->answers.push_back(chosen);
    exporting().presentExportPanel();
    // The render count and the reported progress are separate signals, so both are awaited: the
    // render must have begun and its stage must have reached the model.
    ASSERT_TRUE(waitUntil([this] {
        return renders.load() == 1 && exporting().exportProgress() &&
               exporting().exportProgress()->stage == PublishingPackStage::renderingVideo;
    }));
    // A second request while it runs does nothing.
    exporting().presentExportPanel();
    // Still one request: the second call was turned away before it opened a panel.
    EXPECT_EQ(panels->requests.size(), 1u);

    exporting().cancelExport();
    EXPECT_EQ(model->statusMessage(), "Cancelling export…");
    // Cancelling only asks the export to stop. It counts as running until the work has ended, and
    // only then does the final status replace "Cancelling export…".
    EXPECT_TRUE(exporting().isExporting());
    ASSERT_TRUE(waitForExportEnd());
    EXPECT_EQ(model->statusMessage(), "Export cancelled. No partial publishing pack was kept.");
    EXPECT_FALSE(exporting().exportProgress());
    EXPECT_FALSE(exporting().lastExportURL());
    EXPECT_FALSE(model->errorMessage());
    EXPECT_TRUE(entriesOf(chosen).empty());
    EXPECT_TRUE(waitUntilIdle());
    exporting().cancelExport();  // nothing runs: no change
    EXPECT_EQ(model->statusMessage(), "Export cancelled. No partial publishing pack was kept.");
}

// Takes the other way to cancel, through the entry in the model's job list instead of
// cancelExport(), and expects the same final message and an empty folder.
TEST_F(ExportActionsTest, CancellingTheJobStopsTheExportToo) {
    holdRender = true;
    panels->answers.push_back(chosen);
    exporting().presentExportPanel();
    // Waits until the render is held, so that the cancellation cannot arrive before the work or
    // after it.
    ASSERT_TRUE(waitUntil([this] { return renders.load() == 1; }));
    ASSERT_EQ(model->jobs().size(), 1u);
    model->jobs().front()->cancel();
    ASSERT_TRUE(waitForExportEnd());
    EXPECT_EQ(model->statusMessage(), "Export cancelled. No partial publishing pack was kept.");
    EXPECT_TRUE(entriesOf(chosen).empty());
}

TEST_F(ExportActionsTest, FailuresAndRefusals) {
    // An exporter error: its text and "Action failed.".
    PublishingPackServices failing;
    // The only service that is set: the export fails at the first video, so it ends here. The 9:16
    // format comes first, which is why the message names it.
    failing.renderVideo = [](const RenderPlan&, const RenderTarget&, const VisualPreset&, const fs::path&,
                             const fs::path&, std::stop_token, const std::function<void(double)>&) {
        throw PublishingPackError::missingMedia("media/originals/x/Hook.mov");
    };
    exporting().setServices(failing);
    panels->answers.push_back(chosen);
    exporting().presentExportPanel();
    ASSERT_TRUE(waitForExportEnd());
    EXPECT_EQ(model->errorMessage(),
              "Video export failed: the 9:16 video: A selected recording is missing: media/originals/x/Hook.mov. No "
              "partial publishing pack was kept in “Exports”.");
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    EXPECT_FALSE(exporting().exportProgress());
    EXPECT_TRUE(entriesOf(chosen).empty());
    model->dismissError();

    // A cancelled panel: nothing at all.
    model->showStatus("before");
    // The earlier export used up the only queued answer, so this panel returns no folder.
    exporting().presentExportPanel();
    EXPECT_EQ(model->statusMessage(), "before");
    EXPECT_FALSE(exporting().isExporting());

    // A destination that cannot be written: its issue, nothing started.
    const fs::path locked = root.path() / "Locked";
    fs::create_directory(locked);
    // Read and execute let the folder be listed and entered, but without write permission nothing
    // can be created in it.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    panels->answers.push_back(locked);
    exporting().presentExportPanel();
    // Restored before any check, so that a failed one cannot leave a locked folder behind. The
    // refusal therefore has to be decided inside presentExportPanel().
    fs::permissions(locked, fs::perms::owner_all);
    // Root is not bound by permission bits, so for root the folder is writable and the export may
    // start.
    if (::geteuid() != 0) {
        EXPECT_EQ(model->statusMessage(), "Action failed.");
        EXPECT_TRUE(model->errorMessage());
        EXPECT_FALSE(exporting().isExporting());
        EXPECT_TRUE(entriesOf(locked).empty());
    }
    // Matters when the tests run as root: an export that did start must end before the project
    // changes below. The failing services are still set, so it ends with an error, which is then
    // dismissed.
    ASSERT_TRUE(waitForExportEnd());
    model->dismissError();

    // A project that is not ready: its blocking issues, no panel.
    const std::size_t asked = panels->requests.size();
    // Removes the chosen takes, which makes the project not ready.
    model->session().mutateProject([](ProductionProject& p) { p.editDecisions.clear(); });
    exporting().presentExportPanel();
    EXPECT_EQ(panels->requests.size(), asked);
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    ASSERT_TRUE(model->errorMessage());
    EXPECT_NE(model->errorMessage()->find("Select at least one take"), std::string::npos);
}

// Runs one export for each row of a table and compares the whole error text, so a cause or a
// closing sentence given twice would fail. Each row builds its services from the folder it will
// export to, because some faults act on that folder or name a path in it.
TEST_F(ExportActionsTest, EveryFailureNamesTheChosenFolderAndSaysWhatHappenedOnce) {
    // Faults met while the pack is made in the chosen folder, whichever step
    // meets them. None of the messages names the hidden staging folder.
    using Services = std::function<PublishingPackServices(const fs::path& folder)>;
    // Makes each video render call fail. A fault met there is reported with the prefix "Video
    // export failed: the 9:16 video:".
    auto failingRender = [](const std::function<void()>& fail) {
        PublishingPackServices services = standInPackServices();
        services.renderVideo = [fail](const RenderPlan&, const RenderTarget&, const VisualPreset&, const fs::path&,
                                      const fs::path&, std::stop_token, const std::function<void(double)>&) { fail(); };
        return services;
    };
    // Fails just before one named step and lets the others pass. The step and the callback are
    // captured by value because the returned factory is called later, when the arguments given
    // here are gone.
    auto failingStep = [](const std::string& step, const std::function<void(const fs::path&)>& fail) {
        return [step, fail](const fs::path& folder) {
            PublishingPackServices services = standInPackServices();
            services.beforeStep = [step, fail, folder](std::string_view at) {
                if (at == step) fail(folder);
            };
            return services;
        };
    };
    // A made-up path that need not exist. It gives the errors a staging folder's name to carry, so
    // the expected texts prove that it is left out.
    auto staged = [](const fs::path& folder, const std::string& name) {
        return folder / ".ovenquill-export-E40D6C2A" / name;
    };
    struct Case {
        const char* name;
        std::string folderName;
        Services services;
        std::string message;
    };
    const Case cases[] = {
        {"a full disk under the video", "Exports",
         [&](const fs::path&) {
             // The cause already ends with a full stop; the expected message has just one before
             // its closing sentence.
             return failingRender([] {
                 throw PublishingPackError::exportFailed("The video file cannot be written: No space left on device.");
             });
         },
         "Video export failed: the 9:16 video: The video file cannot be written: No space left on device. "
         "No partial publishing pack was kept in \u201CExports\u201D."},
        {"a read-only disk under a thumbnail", "Exports",
         failingStep("thumbnail",
                     [&](const fs::path& folder) {
                         // The message is built from the path's file name and the error code:
                         // neither the folder part nor the text "cannot create a temporary file"
                         // appears in it.
                         throw fs::filesystem_error("cannot create a temporary file",
                                                    staged(folder, "thumbnail-9x16.png"),
                                                    std::make_error_code(std::errc::read_only_file_system));
                     }),
         "Video export failed: the 9:16 thumbnail: \u201Cthumbnail-9x16.png\u201D could not be written: "
         "Read-only file system. No partial publishing pack was kept in \u201CExports\u201D."},
        {"a full disk under a document", "Exports",
         failingStep("recipe.jsonld",
                     [&](const fs::path& folder) {
                         // Same kind of error as for the thumbnail, but for a document the message
                         // names the chosen folder, not the file.
                         throw fs::filesystem_error("cannot create a temporary file", staged(folder, "recipe.jsonld"),
                                                    std::make_error_code(std::errc::no_space_on_device));
                     }),
         "The publishing pack could not be written to the folder \u201CExports\u201D: No space left on device. No "
         "partial publishing pack was kept."},
        {"the folder removed while the pack is made", "Exports",
         failingStep("recipe.jsonld", [](const fs::path& folder) { fs::remove_all(folder); }),
         "The folder \u201CExports\u201D chosen for the publishing pack is no longer available. No partial publishing "
         "pack was kept."},
        // The real encoder, whose file cannot be made in the staging folder.
        {"the video file cannot be made, in a folder named to read backwards", "Exports \u202Ekcap.exe",
         [&](const fs::path&) {
             PublishingPackServices services = standInPackServices();
             services.renderVideo = [](const RenderPlan&, const RenderTarget&, const VisualPreset&, const fs::path&,
                                       const fs::path& output, std::stop_token, const std::function<void(double)>&) {
                 // Removes only the folder the video goes into, so the encoder cannot create its
                 // file. The chosen folder remains, and the message is therefore about the file
                 // and not about a folder that is no longer available.
                 fs::remove_all(output.parent_path());
                 Mp4Encoder encoder(output, {.width = 64, .height = 64, .audio = false});
             };
             return services;
         },
         "Video export failed: the 9:16 video: The video file \u201Cvideo-9x16.mp4\u201D cannot be created: No such "
         "file or directory. No partial publishing pack was kept in \u201CExports <U+202E>kcap.exe\u201D."},
        {"a file and a folder named to read backwards", "Ex\u202Eports",
         [&](const fs::path&) {
             // U+202E makes the text after it display from right to left, so a name ending in it
             // and "kcap.exe" would look as if it ended in "exe.pack". Messages spell the
             // character out as <U+202E>; here it is in both the file's name and the folder's.
             return failingRender(
                 [] { throw PublishingPackError::missingMedia("media/originals/x/clip\u202Evom.mov"); });
         },
         "Video export failed: the 9:16 video: A selected recording is missing: "
         "media/originals/x/clip<U+202E>vom.mov. "
         "No partial publishing pack was kept in \u201CEx<U+202E>ports\u201D."},
    };
    for (const Case& c : cases) {
        const fs::path folder = root.path() / c.folderName;
        // Several rows share "Exports". The call accepts a folder that already exists, and each
        // row expects it to be left empty or gone, so no row sees another's files.
        fs::create_directories(folder);
        exporting().setServices(c.services(folder));
        panels->answers.push_back(folder);
        exporting().presentExportPanel();
        ASSERT_TRUE(exporting().isExporting()) << c.name << ": " << model->errorMessage().value_or("");
        ASSERT_TRUE(waitForExportEnd()) << c.name;
        EXPECT_EQ(model->errorMessage(), c.message) << c.name;
        EXPECT_EQ(model->statusMessage(), "Action failed.") << c.name;
        // One row removes the folder itself, and listing a folder that does not exist would throw.
        if (fs::exists(folder)) {
            EXPECT_TRUE(entriesOf(folder).empty()) << c.name;
        }
        // Clears the error so that the next row cannot pass or fail on this one's message.
        model->dismissError();
    }
}

// Both names a pack can have are taken by the time it is moved into place:
// the message names the one taken and says what to do.
TEST_F(ExportActionsTest, WhenThePackNamesAreTakenTheMessageSaysWhichAndWhatToDo) {
    const std::string name = "tomato-soup-publishing-pack";
    // With the plain name taken from the start, the export has to choose the name with the time in
    // it.
    fs::create_directories(chosen / name);
    const auto seconds = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    // Read before the export starts, so the time it puts in the name cannot be earlier.
    const int64_t started = seconds();
    std::vector<std::string> taken;
    PublishingPackServices services = standInPackServices();
    // Takes the second name only at the move, after the export has chosen it. Each second from the
    // start until now is covered: with a start at 100 and the move at 102, the folders ending in
    // -100, -101 and -102 are made.
    services.beforeStep = [&](std::string_view step) {
        if (step != "move") return;
        // The time the export added to the name is one of these.
        for (int64_t t = started; t <= seconds(); ++t) {
            taken.push_back(name + "-" + std::to_string(t));
            fs::create_directories(chosen / taken.back());
        }
    };
    exporting().setServices(services);
    panels->answers.push_back(chosen);
    exporting().presentExportPanel();
    ASSERT_TRUE(waitForExportEnd());
    ASSERT_TRUE(model->errorMessage());
    const std::string& message = *model->errorMessage();
    // The test cannot know which second the export used, so the message may name any one of the
    // folders made, but the rest of the text must match exactly.
    EXPECT_TRUE(std::any_of(taken.begin(), taken.end(), [&](const std::string& t) {
        return message == "\u201CExports\u201D already holds an item named \u201C" + t +
                              "\u201D, so the publishing pack could not be put there. Rename or move that item, or "
                              "choose another folder, then export again. No partial publishing pack was kept.";
    })) << message;
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    EXPECT_FALSE(exporting().lastExportURL());
    // Nothing but the folders that held the names.
    EXPECT_EQ(entriesOf(chosen).size(), taken.size() + 1);
}

// Starts from the two formats set in SetUp(). Taking away square leaves 9:16, taking away that
// last one is ignored, and adding landscape twice gives the same set as adding it once.
TEST_F(ExportActionsTest, OutputFormatsNeverBecomeEmpty) {
    exporting().setExportAspect(VideoAspect::square1x1, false);
    EXPECT_EQ(project().exportSettings.videoAspects, std::set<VideoAspect>{VideoAspect::vertical9x16});
    exporting().setExportAspect(VideoAspect::vertical9x16, false);
    EXPECT_EQ(project().exportSettings.videoAspects, std::set<VideoAspect>{VideoAspect::vertical9x16});
    exporting().setExportAspect(VideoAspect::landscape16x9, true);
    exporting().setExportAspect(VideoAspect::landscape16x9, true);
    EXPECT_EQ(project().exportSettings.videoAspects,
              (std::set<VideoAspect>{VideoAspect::vertical9x16, VideoAspect::landscape16x9}));
    // No save is called in this test, so equal formats on disk and no unsaved changes show that
    // setExportAspect() saves by itself.
    EXPECT_EQ(onDisk().exportSettings.videoAspects, project().exportSettings.videoAspects);
    EXPECT_FALSE(model->session().hasUnsavedChanges());
}

}  // namespace
}  // namespace ovenquill
