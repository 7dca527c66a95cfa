// The export readiness of the open project, computed anew on every read,
// and the check of a folder chosen for the publishing pack.

#include "SoundtrackTestSupport.h"

#include "OvenquillApp/Model/ExportReadinessCheck.h"
#include "OvenquillExport/PublishingPackExporter.h"

namespace ovenquill {
namespace {

namespace fs = std::filesystem;

// A file system whose answers the test sets.
class AnsweringFileSystem : public ReadinessFileSystem {
public:
    // The defaults describe a destination that passes every folder check, so a test has to change
    // only the answer it is about.
    bool writable = true;
    // The first factor is an int64_t, so the whole product is computed in 64 bits. It comes to
    // 107,374,182,400 bytes, which a 32-bit int could not hold.
    std::optional<int64_t> capacity = int64_t{100} * 1024 * 1024 * 1024;
    // The path is ignored here and in availableCapacity, so one answer holds for whichever folder
    // is asked about.
    bool isWritable(const fs::path&) const override { return writable; }
    std::optional<int64_t> availableCapacity(const fs::path&) const override { return capacity; }
};

class ExportReadinessTest : public SoundtrackTest {
protected:
    // The model's check is handed the address of this member, so changing its fields later in a
    // test changes what the next read reports.
    AnsweringFileSystem files;

    // The base SetUp has to run first, because the next line already uses the model.
    void SetUp() override {
        SoundtrackTest::SetUp();
        model->exportCheck().setFileSystem(&files);
    }

    ExportReadinessCheck& check() { return model->exportCheck(); }

    // Matches by prefix because some codes end in a track's id, such as "export.audio.license."
    // followed by the id. The first match is returned as a copy, so callers may pass a temporary
    // report and still use the issue afterwards. No match gives an empty optional.
    static std::optional<ReadinessIssue> issueStartingWith(const ReadinessReport& report, const std::string& code) {
        for (const ReadinessIssue& issue : report.issues) {
            if (issue.code.starts_with(code)) return issue;
        }
        return std::nullopt;
    }

    // Only writes the id into the project's style and does not look it up in the catalog, so a
    // test can also use it to name a preset that is not installed.
    void useInstalledPreset(const std::string& id) {
        model->session().mutateProject([&](ProductionProject& p) { p.style.presetID = Text(id); });
    }

    // A selected take whose movie lies in the package.
    void filmHook() {
        const Shot& hook = shotTitled("Hook");
        // One relative path serves twice: joined to the package it is where the movie is recorded,
        // and on its own it is what the take stores. The two must agree, or the take would point
        // at no file and the media check would block the export.
        std::string relative = "media/originals/step-001-hook/take-001.mov";
        recordTestMovie(package / relative);
        Take take = addTake(hook.id, 1, relative);
        timeline().selectTake(take);
    }
};

TEST_F(ExportReadinessTest, TheSelectedPresetIsTheProjectsOrElseTheFirst) {
    const auto& presets = model->presetCatalog().presets();
    ASSERT_GE(presets.size(), 2u);
    // The second preset is chosen on purpose. With the first, a check that ignored the project and
    // always returned the first preset would pass as well.
    useInstalledPreset(presets[1].id.str());
    ASSERT_TRUE(check().selectedPreset());
    EXPECT_EQ(check().selectedPreset()->id, presets[1].id);
    EXPECT_TRUE(check().isProjectPresetAvailable());
    EXPECT_FALSE(issueStartingWith(check().exportReadiness(), "export.preset.missing"));

    // A preset that is not installed here: the first stands in for the
    // views, but the export is blocked.
    useInstalledPreset("com.example.elsewhere");
    EXPECT_EQ(check().selectedPreset()->id, presets[0].id);
    EXPECT_FALSE(check().isProjectPresetAvailable());
    std::optional<ReadinessIssue> missing = issueStartingWith(check().exportReadiness(), "export.preset.missing");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->severity, ReadinessSeverity::blocking);
    EXPECT_EQ(missing->title.str(), "Choose an available style");
    EXPECT_EQ(missing->guidance.str(),
              "The selected preset is unavailable, so the video cannot be styled reproducibly.");
}

TEST_F(ExportReadinessTest, WithNoPresetLoadedThereIsNoneSelectedAndTheExportIsBlocked) {
    // The loader has to be replaced before makeModel, since the fixture's own model already exists
    // with its presets loaded. The assertion on the empty catalog confirms that the new model took
    // the replacement.
    env.loadIncludedPresets = [] { return IncludedPresetList{}; };
    auto bare = makeModel();
    ASSERT_TRUE(bare->presetCatalog().presets().empty());
    // Without an open project the report would hold the unsaved issue alone, and the missing
    // preset would not show in it.
    ASSERT_TRUE(bare->session().createProject("Plain Bread", projectsFolder));
    EXPECT_EQ(bare->exportCheck().selectedPreset(), nullptr);
    EXPECT_TRUE(issueStartingWith(bare->exportCheck().exportReadiness(), "export.preset.missing"));
}

TEST_F(ExportReadinessTest, AnUnsavedProjectGetsOnlyTheUnsavedIssue) {
    // A second model is made because the fixture's already has a project open. Expecting exactly
    // one issue also shows that the other checks add nothing while there is no project to look at.
    auto fresh = makeModel();
    ReadinessReport report = fresh->exportCheck().exportReadiness();
    ASSERT_EQ(report.issues.size(), 1u);
    EXPECT_EQ(report.issues[0].code, "export.project.unsaved");
    EXPECT_EQ(report.issues[0].title.str(), "Create or open a project");
    EXPECT_EQ(report.issues[0].guidance.str(), "The publishing pack must be rendered from a saved local project.");
    EXPECT_FALSE(report.isReady());
}

TEST_F(ExportReadinessTest, TheReportFollowsTheProjectAndItsFilesOnEveryRead) {
    useInstalledPreset(model->presetCatalog().presets()[0].id.str());
    filmHook();
    // The baseline: the movie is in place, so the issue found after the removal can only come from
    // the file having gone. No call tells the model about the removal, so the check has to look at
    // the disk on each read.
    EXPECT_FALSE(issueStartingWith(check().exportReadiness(), "export.media.missing"));

    // The take's movie goes missing.
    fs::remove(package / "media/originals/step-001-hook/take-001.mov");
    std::optional<ReadinessIssue> missing = issueStartingWith(check().exportReadiness(), "export.media.missing");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->severity, ReadinessSeverity::blocking);
    EXPECT_EQ(missing->title.str(), "Selected media is unavailable");
    EXPECT_EQ(missing->guidance.str(),
              "Restore the original file for media/originals/step-001-hook/take-001.mov, or select another take.");
    EXPECT_FALSE(check().exportReadiness().isReady());

    // Imported music has no confirmed licence yet: the report asks for one
    // until it is recorded.
    fs::path source = root.path() / "sources" / "Sunday Theme.wav";
    // The file's name without its extension, "Sunday Theme", is what the guidance texts further
    // down call the track.
    writeWavTone(source);
    ASSERT_TRUE(importAndWait(source, ProjectAudioRole::music).added);
    // A copy of the track's record, so changing it does nothing to the project until it is passed
    // to updateAudioLicense.
    AudioLicenseRecord record = *track().licenseRecord;
    EXPECT_EQ(record.basis, AudioLicenseBasis::unknown);
    std::optional<ReadinessIssue> licence = issueStartingWith(check().exportReadiness(), "export.audio.license.");
    ASSERT_TRUE(licence);
    EXPECT_EQ(licence->code, "export.audio.license." + track().id.toString());
    // A licence that is not confirmed is only a warning, unlike the missing movie above, which
    // blocks the export.
    EXPECT_EQ(licence->severity, ReadinessSeverity::warning);
    EXPECT_EQ(licence->title.str(), "Music licence is not confirmed");
    EXPECT_EQ(licence->guidance.str(), "Record the provider and licence for Sunday Theme before publishing.");

    record.basis = AudioLicenseBasis::commercial;
    model->musicRights().updateAudioLicense(track().id, record);
    EXPECT_FALSE(issueStartingWith(check().exportReadiness(), "export.audio.license."));

    // The music file goes missing.
    fs::remove(package / track().relativePath.str());
    // The removed file is the one under the package. The imported source in the sources folder is
    // still there, so finding it would not be enough for the check.
    std::optional<ReadinessIssue> audio = issueStartingWith(check().exportReadiness(), "export.audio.missing.");
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->title.str(), "Added audio is unavailable");
    EXPECT_EQ(audio->guidance.str(), "Restore Sunday Theme inside the project or remove it from the edit.");
}

TEST_F(ExportReadinessTest, EveryCheckTheExportMakesBeforeRenderingIsReported) {
    useInstalledPreset(model->presetCatalog().presets()[0].id.str());
    filmHook();
    // The project must be ready before any case edits it. Otherwise a blocked report below could
    // stem from the setup and not from the edit. On failure the message lists what stood in the
    // way.
    ASSERT_TRUE(check().exportReadiness().isReady()) << ReadinessError(check().exportReadiness()).what();
    // A full copy of the ready project. Each case starts from it again, so the damage of one case
    // does not carry over into the next.
    const ProductionProject filmed = project();

    struct Case {
        const char* name;
        std::function<void(ProductionProject&)> edit;
        std::string code;
        std::string guidance;
    };
    const std::vector<Case> cases = {
        {"no ingredient", [](ProductionProject& p) { p.recipe.ingredients.clear(); }, "export.recipe.ingredients",
         "At least one ingredient is required."},
        {"no method step",
         [](ProductionProject& p) {
             // The sections themselves stay and only their steps go, so a recipe with headings but
             // no steps must count as having no instructions.
             for (auto& s : p.recipe.instructionSections) s.steps.clear();
         },
         "export.recipe.instructions", "At least one instruction is required."},
        {"every second of the only clip omitted",
         [](ProductionProject& p) {
             // The clip stays in the edit, but a single cut runs from its trimIn to its trimOut
             // and leaves nothing to show. The check therefore cannot just count clips. front()
             // relies on filmHook having selected a take.
             EditDecision& clip = p.editDecisions.front();
             clip.cuts = std::vector<ClipCut>{{Uuid::random(), clip.trimIn, clip.trimOut}};
         },
         "export.clips.empty", "Select at least one recorded take before exporting."},
    };
    for (const Case& c : cases) {
        model->session().mutateProject([&](ProductionProject& p) {
            p = filmed;
            c.edit(p);
        });
        // One report is kept for all the expectations, so the issue that is found and the count of
        // issues come from the same reading.
        const ReadinessReport report = check().exportReadiness();
        EXPECT_FALSE(report.isReady()) << c.name;
        std::optional<ReadinessIssue> issue = issueStartingWith(report, c.code);
        ASSERT_TRUE(issue) << c.name;
        EXPECT_EQ(issue->severity, ReadinessSeverity::blocking) << c.name;
        EXPECT_EQ(issue->guidance.str(), c.guidance) << c.name;
        // The lookup above stops at the first match, so the count is needed to show that the same
        // code is not reported twice.
        EXPECT_EQ(std::count_if(report.issues.begin(), report.issues.end(),
                                [&](const ReadinessIssue& i) { return i.code == c.code; }),
                  1)
            << c.name;
        // The export stops on the same check, before it writes anything.
        const fs::path destination = root.path() / "packs" / "pack";
        try {
            // Called directly, without asking the readiness check first, so it is the exporter's
            // own check that has to throw. The preset can be dereferenced because the test began
            // by choosing an installed one.
            PublishingPackExporter::exportPack(project(), *check().selectedPreset(), package, destination);
            // ADD_FAILURE records the failure and carries on, so the remaining cases still run;
            // FAIL would leave the test here.
            ADD_FAILURE() << c.name << ": the export did not stop";
        } catch (const std::exception& error) {
            // The exporter's message must equal the guidance word for word, so the page and a
            // stopped export tell the user the same thing.
            EXPECT_EQ(error.what(), c.guidance) << c.name;
        }
        EXPECT_FALSE(fs::exists(destination)) << c.name;
    }
}

// Each case writes a damaged project straight to disk, opens it in a second model, expects the
// blocking issue, then sets the values again through the soundtrack actions and expects the issue
// to be gone.
TEST_F(ExportReadinessTest, AbsurdTrackValuesInTheProjectFileBlockTheExportUntilSetAgain) {
    fs::path source = root.path() / "sources" / "Sunday Theme.wav";
    writeWavTone(source);
    ASSERT_TRUE(importAndWait(source, ProjectAudioRole::music).added);
    struct Case {
        const char* name;
        std::function<void(ProjectAudioTrack&)> spoil;
        // The mending calls pass values as absurd as the spoiled ones, for example a volume of
        // 1e12 in both. Since the issue must be gone afterwards, the setters have to bring such
        // values into range themselves.
        std::function<void(SoundtrackActions&, const Uuid&)> mend;
    };
    const std::vector<Case> cases = {
        {"start before zero", [](ProjectAudioTrack& t) { t.startTime = MediaTime(-6'000'000, 600); },
         [](SoundtrackActions& s, const Uuid& id) { s.setAudioStartTime(id, -1000); }},
        {"volume far above full", [](ProjectAudioTrack& t) { t.volume = 1e12; },
         [](SoundtrackActions& s, const Uuid& id) { s.setAudioVolume(id, 1e12); }},
        {"negative fades",
         [](ProjectAudioTrack& t) {
             t.fadeInSeconds = -4;
             t.fadeOutSeconds = -1;
         },
         [](SoundtrackActions& s, const Uuid& id) { s.setAudioFade(id, -4, -1); }},
    };
    // The import has to reach the disk before onDisk reads the project back, or the copy used for
    // the cases would have no track to spoil.
    ASSERT_TRUE(model->session().save(false));
    ProductionProject good = onDisk();
    for (const Case& c : cases) {
        ProductionProject spoiled = good;
        c.spoil(spoiled.audioTracks.front());
        // Saved through the store and not through a model's actions, so the absurd values reach
        // the file unchanged.
        ProjectPackageStore::save(spoiled, package);
        auto reopened = makeModel();
        reopened->session().openProject(package);
        waitForJobs(*reopened);
        // SetUp gave the answering file system only to the fixture's model, so each reopened model
        // has to be given it as well.
        reopened->exportCheck().setFileSystem(&files);
        const ProjectAudioTrack& t = reopened->session().project().audioTracks.front();
        std::optional<ReadinessIssue> issue =
            issueStartingWith(reopened->exportCheck().exportReadiness(), "export.audio.settings.");
        ASSERT_TRUE(issue) << c.name;
        EXPECT_EQ(issue->code, "export.audio.settings." + t.id.toString()) << c.name;
        EXPECT_EQ(issue->severity, ReadinessSeverity::blocking) << c.name;
        EXPECT_EQ(issue->title.str(), "An audio track has invalid settings") << c.name;
        EXPECT_EQ(issue->guidance.str(),
                  "Set the start, volume and fades of Sunday Theme again in the soundtrack, or remove it from the "
                  "edit.")
            << c.name;
        // Opening the project and reading its report must not quietly repair the file: what is on
        // disk still equals the spoiled project, absurd values included.
        EXPECT_EQ(ProjectPackageStore::load(package), spoiled) << c.name << ": reading changes nothing";

        c.mend(reopened->soundtrack(), t.id);
        EXPECT_FALSE(issueStartingWith(reopened->exportCheck().exportReadiness(), "export.audio.settings.")) << c.name;
        // Writes the mended project out now, before the next case saves its own spoiled project to
        // the same package.
        ASSERT_TRUE(reopened->session().flushAutosave());
    }
}

TEST_F(ExportReadinessTest, APackFolderMustExistBeWritableAndHaveRoom) {
    fs::path folder = root.path() / "Exports";
    fs::create_directories(folder);
    // A path that exists but is not a folder. It is expected to give the same issue as a path that
    // does not exist.
    writeBytes(root.path() / "a-file", "x");
    struct Case {
        const char* name;
        fs::path folder;
        bool writable;
        // For the "ready" case codes is empty, and title and guidance are then not compared.
        std::optional<int64_t> capacity;
        std::vector<std::string> codes;
        std::string title;
        std::string guidance;
    };
    // The shifts give bytes: 5 << 30 is 5,368,709,120, well above the 1 GB the guidance asks for,
    // and 512 << 20 is 536,870,912, about half of it. The int64_t operand is needed because 5 <<
    // 30 does not fit a 32-bit int. Each failing case breaks one condition only, so exactly one
    // code is expected.
    const std::vector<Case> cases = {
        {"ready", folder, true, int64_t{5} << 30, {}, "", ""},
        {"missing",
         root.path() / "nowhere",
         true,
         int64_t{5} << 30,
         {"export.destination.missing"},
         "Export folder is unavailable",
         "Choose an existing local folder."},
        {"a file",
         root.path() / "a-file",
         true,
         int64_t{5} << 30,
         {"export.destination.missing"},
         "Export folder is unavailable",
         "Choose an existing local folder."},
        {"read-only",
         folder,
         false,
         int64_t{5} << 30,
         {"export.destination.readonly"},
         "Export folder is read-only",
         "Choose a folder where Ovenquill can create the publishing pack."},
        {"nearly full",
         folder,
         true,
         int64_t{512} << 20,
         {"export.destination.disk"},
         "Not enough export space",
         "Free at least 1 GB on the destination drive or choose another folder."},
    };
    for (const Case& c : cases) {
        // The fake answers alike for every path, so "missing" and "a file" can differ from "ready"
        // only through what is really on disk.
        files.writable = c.writable;
        files.capacity = c.capacity;
        ReadinessReport report = check().exportDestinationReadiness(c.folder);
        std::vector<std::string> codes;
        for (const ReadinessIssue& issue : report.issues) codes.push_back(issue.code);
        // Comparing the whole list also catches an additional issue, which a search for one code
        // would miss.
        EXPECT_EQ(codes, c.codes) << c.name;
        if (!c.codes.empty()) {
            EXPECT_EQ(report.issues[0].title.str(), c.title) << c.name;
            EXPECT_EQ(report.issues[0].guidance.str(), c.guidance) << c.name;
            EXPECT_FALSE(report.isReady()) << c.name;
        }
    }
}

}  // namespace
}  // namespace ovenquill
