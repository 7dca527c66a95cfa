#pragma once

// A studio model in a temporary world: user defaults, presets folders and
// projects folder under one temporary folder, answerable open panels and a
// file manager whose Trash is a folder of the test.

#include "OvenquillApp/EventLoopWait.h"
#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillCore/StarterProject.h"
#include "OvenquillCore/StorageTestSupport.h"
#include "OvenquillPresets/PresetTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ovenquill {

// Sets fields that only the model's own work sets, for tests of the views
// and of the notification rule.
struct StudioModelTestAccess {
    static void setLastExportURL(StudioModel& model, std::optional<std::filesystem::path> url) {
        model.exporting().setLastExportURL(std::move(url));
    }
    static void setProject(StudioModel& model, ProductionProject project) {
        model.session().setProject(std::move(project));
    }
    static void setRecordingRecoveryNotices(StudioModel& model, std::vector<RecordingRecoveryNotice> notices) {
        model.session().setRecordingRecoveryNotices(std::move(notices));
    }
    static bool closeProject(StudioModel& model) { return model.session().closeCurrentProjectToLibrary(); }
    static void setAutosaveDelay(StudioModel& model, std::unique_ptr<AutosaveDelay> delay) {
        model.session().setAutosaveDelay(std::move(delay));
    }
};

// An autosave delay on a clock the test advances: a change restarts it, and
// it fires once the clock has gone its length past the last restart.
class ManualAutosaveDelay final : public AutosaveDelay {
public:
    struct Clock {
        long long now = 0;
        long long due = -1;  // when the running delay ends; -1 while none runs
        std::function<void()> fire;
        int starts = 0;
    };

    explicit ManualAutosaveDelay(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

    // Installs a manual delay in the model and returns its clock.
    static std::shared_ptr<Clock> install(StudioModel& model) {
        auto clock = std::make_shared<Clock>();
        StudioModelTestAccess::setAutosaveDelay(model, std::make_unique<ManualAutosaveDelay>(clock));
        return clock;
    }
    // Moves the clock on, firing the delay if it ends within the step.
    static void advance(Clock& clock, long long milliseconds) {
        clock.now += milliseconds;
        if (clock.due >= 0 && clock.now >= clock.due) {
            clock.due = -1;
            auto fire = std::move(clock.fire);
            if (fire) fire();
        }
    }

    void start(int milliseconds, std::function<void()> fire) override {
        clock_->due = clock_->now + milliseconds;
        clock_->fire = std::move(fire);
        ++clock_->starts;
    }
    void stop() override { clock_->due = -1; }
    bool isActive() const override { return clock_->due >= 0; }

private:
    std::shared_ptr<Clock> clock_;
};

// A job that does nothing until it is cancelled: it keeps the model busy.
inline StudioJob* startIdleJob(StudioModel& model, std::string title = "Waiting") {
    return model.startJob<int>(
        std::move(title), JobScope::application,
        [](std::stop_token stop, const JobProgress&) {
            std::mutex mutex;
            std::condition_variable_any stopped;
            std::unique_lock lock(mutex);
            stopped.wait(lock, std::move(stop), [] { return false; });
            return 0;
        },
        [](int) {});
}

class FakePanels : public PlatformPanels {
public:
    std::deque<std::optional<std::filesystem::path>> answers;
    std::vector<OpenPanelRequest> requests;

    std::optional<std::filesystem::path> runOpenPanel(const OpenPanelRequest& request) override {
        requests.push_back(request);
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // Questions asked, and the answers to give in turn (Cancel when none
    // is left).
    std::vector<ConfirmationRequest> confirmations;
    std::deque<bool> confirmationAnswers;

    bool runConfirmation(const ConfirmationRequest& request) override {
        confirmations.push_back(request);
        if (confirmationAnswers.empty()) return false;
        bool answer = confirmationAnswers.front();
        confirmationAnswers.pop_front();
        return answer;
    }
};

class FakeFileManager : public FileManagerService {
public:
    std::filesystem::path trashFolder;
    std::vector<std::filesystem::path> revealed;
    std::vector<std::filesystem::path> trashed;
    bool refuseTrash = false;
    bool answers = true;  // whether a file manager shows what it is asked to

    bool answersLater = false;  // keep the answers in `pending` until `answer` gives them
    std::vector<RevealDone> pending;

    void reveal(const std::filesystem::path& item, RevealDone done) override {
        revealed.push_back(item);
        if (answersLater) {
            pending.push_back(std::move(done));
        } else {
            done(answers);
        }
    }
    void answer(bool shown) {
        std::vector<RevealDone> waiting = std::move(pending);
        pending.clear();
        for (RevealDone& done : waiting) done(shown);
    }
    void moveToTrash(const std::filesystem::path& item) override {
        if (refuseTrash) throw TrashError("“" + item.filename().string() + "” could not be moved to the Trash.");
        std::filesystem::create_directories(trashFolder);
        std::filesystem::rename(item, trashFolder / item.filename());
        trashed.push_back(item);
    }
};

// Three presets standing in for the included ones, in their fixed order.
inline std::vector<VisualPreset> testIncludedPresets() {
    return {ovenquill::testing::soundPreset("com.ovenquill.included.editorial-light", "Editorial Light"),
            ovenquill::testing::soundPreset("com.ovenquill.included.studio-dark", "Studio Dark"),
            ovenquill::testing::soundPreset("com.ovenquill.included.warm-table", "Warm Table")};
}

class StudioModelTest : public ::testing::Test {
protected:
    TestFolder root;
    std::filesystem::path projectsFolder = root.path() / "Projects";
    std::shared_ptr<FakePanels> panels = std::make_shared<FakePanels>();
    std::shared_ptr<FakeFileManager> fileManager = std::make_shared<FakeFileManager>();
    StudioEnvironment env;

    StudioModelTest() {
        env.applicationIdentifier = StudioEnvironment::standardApplicationIdentifier;
        env.settingsFile = QString::fromStdString((root.path() / "config" / "studio.conf").string());
        env.legacySettingsFile = QString::fromStdString((root.path() / "config" / "legacy.conf").string());
        env.installedPresetsFolder = root.path() / "data" / "Brasswick Studio" / "Presets";
        env.loadIncludedPresets = testIncludedPresets;
        env.homeFolder = root.path() / "home";
        env.panels = panels;
        env.fileManager = fileManager;
        fileManager->trashFolder = root.path() / "Trash";
    }

    // A model whose first library rebuild is done.
    std::unique_ptr<StudioModel> makeModel() {
        auto model = std::make_unique<StudioModel>(env);
        waitForLibrary(*model);
        return model;
    }

    // Waits for the running library rebuild, if any, to put its lists in place.
    static void waitForLibrary(StudioModel& model) {
        if (!model.library().isRefreshingLibrary()) return;
        QSignalSpy refreshed(&model.library(), &RecipeLibrary::libraryRefreshed);
        EXPECT_TRUE(refreshed.wait(20000));
    }
    // Waits until no job of the model runs.
    static void waitForJobs(StudioModel& model) {
        QSignalSpy changed(&model, &StudioModel::isBusyChanged);
        while (model.isBusy()) {
            if (!changed.wait(20000)) {
                ADD_FAILURE() << "the model's jobs did not end";
                return;
            }
        }
    }
    static void refreshLibraryAndWait(StudioModel& model) {
        model.library().refreshLibrary();
        waitForLibrary(model);
    }

    // The user defaults as another reader sees them.
    std::unique_ptr<QSettings> defaults() {
        return std::make_unique<QSettings>(env.settingsFile, QSettings::IniFormat);
    }
    std::vector<std::string> storedList(std::string_view key) {
        StudioSettings settings(env.settingsFile);
        return settings.stringList(key).value_or(std::vector<std::string>{});
    }
    bool hasStored(std::string_view key) {
        StudioSettings settings(env.settingsFile);
        return settings.hasValue(key) || settings.stringList(key).has_value();
    }
    void storeList(std::string_view key, const std::vector<std::string>& paths) {
        StudioSettings settings(env.settingsFile);
        settings.setStringList(key, paths);
        settings.sync();
    }
    void storeString(std::string_view key, const std::string& value) {
        StudioSettings settings(env.settingsFile);
        settings.setString(key, value);
        settings.sync();
    }

    // A package written straight to disk, outside the model.
    std::filesystem::path writePackage(const std::filesystem::path& folder, const std::string& name,
                                       const std::string& title, double modifiedAt = 0) {
        ProductionProject project = makeStarterProject();
        project.recipe.title = title;
        project.identity.title = title;
        if (modifiedAt != 0) project.identity.modifiedAt = Date{modifiedAt};
        std::filesystem::path package = folder / name;
        ProjectPackageStore::create(package, project);
        return package;
    }

    // Runs the event loop until the predicate holds or the time is up.
    static bool waitUntil(const std::function<bool()>& done, int milliseconds = 5000) {
        return testing::waitForEvents(done, milliseconds);
    }

    static std::vector<std::string> titles(const std::vector<RecipeLibraryEntry>& entries) {
        std::vector<std::string> out;
        out.reserve(entries.size());
        for (const auto& entry : entries) out.push_back(entry.project.recipe.title.str());
        return out;
    }
};

}  // namespace ovenquill
