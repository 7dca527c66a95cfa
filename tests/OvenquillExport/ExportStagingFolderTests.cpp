// What an export killed part-way leaves in the chosen folder, and who may
// remove it: a staging folder nobody holds goes with the next export there; a
// folder a running export writes, links and anything not named like a
// staging folder stay.

#include "OvenquillCore/AtomicFile.h"
#include "OvenquillExport/ExportStagingFolder.h"
#include "OvenquillExport/PublishingPackExporter.h"

#include "support/PackFixtures.h"
#include "support/TestMedia.h"
#include "support/TestPlans.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

extern char** environ;

using namespace ovenquill;
using namespace ovenquill::testing;
namespace fs = std::filesystem;

namespace {

fs::path stagingPath(const fs::path& parent) {
    return parent / (std::string(ExportStagingFolder::namePrefix) + Uuid::random().toString());
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

std::vector<fs::path> stagingFoldersIn(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (ExportStagingFolder::isStagingName(entry.path().filename().string())) found.push_back(entry.path());
    return found;
}

// The helper program, started with its output on a pipe; killed with
// SIGKILL (if still running) when it goes.
class Helper {
public:
    explicit Helper(std::vector<std::string> args) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        output_ = ends[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
    }
    ~Helper() {
        kill();
        if (output_ >= 0) ::close(output_);
    }
    bool started() const { return pid_ > 0; }
    // The first line the helper writes; nothing when it ends (or a minute
    // passes) first.
    std::optional<std::string> line() {
        std::string text;
        char c = 0;
        for (;;) {
            pollfd ready{output_, POLLIN, 0};
            if (::poll(&ready, 1, 60'000) <= 0) return std::nullopt;
            if (::read(output_, &c, 1) != 1) return std::nullopt;
            if (c == '\n') return text;
            text += c;
        }
    }
    // kill -9, and waits for the process to be gone.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
};

// A one-shot project exported with stand-in pictures, as the tests of the
// exporter do.
PublishingPackResult exportWithStandIns(const fs::path& package, const fs::path& destination) {
    ProductionProject project;
    project.identity.id = Uuid::random();
    project.recipe = lemonTartRecipe();
    project.shotPlan.shots.clear();
    project.exportSettings.videoAspects = {VideoAspect::landscape16x9};
    Shot shot;
    shot.id = Uuid::random();
    shot.purpose = ShotPurpose::instruction;
    shot.title = "Mix";
    project.shotPlan.shots.push_back(shot);
    Take take;
    take.id = Uuid::random();
    take.shotID = shot.id;
    take.relativeMediaPath = "media/takes/take.mov";
    take.duration = seconds(1);
    project.takes.push_back(take);
    EditDecision decision;
    decision.id = Uuid::random();
    decision.shotID = shot.id;
    decision.selectedTakeID = take.id;
    decision.trimIn = seconds(0);
    decision.trimOut = seconds(1);
    project.editDecisions.push_back(decision);
    PublishingPackServices services;
    services.renderVideo = [](const RenderPlan&, const RenderTarget&, const VisualPreset&, const fs::path&,
                              const fs::path& output, std::stop_token,
                              const std::function<void(double)>&) { writeFileAtomically(output, "video"); };
    services.makeThumbnail = [](const ProductionProject&, const RenderPlan&, const fs::path&, const fs::path& output,
                                double, double) {
        writeFileAtomically(output, "png");
        return true;
    };
    return PublishingPackExporter::exportPack(project, makePreset(), package, destination, {}, {}, services);
}

}  // namespace

TEST(ExportStagingFolder, OnlyStagingFoldersNobodyHoldsAreRemoved) {
    TemporaryFolder root;
    const fs::path chosen = root / "Exports";
    const fs::path elsewhere = root / "Elsewhere";
    fs::create_directories(chosen);
    fs::create_directories(elsewhere / "inside");
    writeFileAtomically(elsewhere / "keep.txt", "keep");
    writeFileAtomically(elsewhere / "inside" / "keep.txt", "keep");

    // Left by an export that was killed: a partial video, and a link out
    // of the folder that must be removed, not followed.
    const fs::path abandoned = stagingPath(chosen);
    fs::create_directories(abandoned / "licenses");
    writeFileAtomically(abandoned / "video-16x9.mp4", "partial");
    fs::create_symlink(elsewhere / "keep.txt", abandoned / "licenses" / "receipt.pdf");
    fs::create_directory_symlink(elsewhere / "inside", abandoned / "inside");

    std::optional<ExportStagingFolder> running(std::in_place, chosen);
    ASSERT_TRUE(running->isLocked());
    writeFileAtomically(running->path() / "video-9x16.mp4", "being written");

    struct Kept {
        const char* why;
        fs::path path;
    } const kept[] = {
        {"a link named like a staging folder", stagingPath(chosen)},
        {"a file named like a staging folder", stagingPath(chosen)},
        {"not a staging name", chosen / ".ovenquill-export-not-an-id"},
        {"a finished pack", chosen / "lemon-tart-publishing-pack"},
        {"a staging folder one level down", stagingPath(chosen / "lemon-tart-publishing-pack")},
    };
    fs::create_directory_symlink(elsewhere, kept[0].path);
    writeFileAtomically(kept[1].path, "a file");
    fs::create_directories(kept[2].path);
    fs::create_directories(kept[4].path);

    const std::vector<fs::path> removed = ExportStagingFolder::removeAbandoned(chosen);
    EXPECT_EQ(removed, std::vector<fs::path>{abandoned});
    EXPECT_FALSE(fs::exists(fs::symlink_status(abandoned)));
    EXPECT_TRUE(fs::exists(running->path() / "video-9x16.mp4")) << "a running export's folder is kept";
    for (const Kept& k : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(k.path))) << k.why;
    EXPECT_TRUE(fs::is_symlink(kept[0].path));
    EXPECT_EQ(readWholeFile(elsewhere / "keep.txt"), "keep");
    EXPECT_EQ(readWholeFile(elsewhere / "inside" / "keep.txt"), "keep");

    // A second sweep finds nothing more; the running export's folder goes
    // when it ends.
    EXPECT_TRUE(ExportStagingFolder::removeAbandoned(chosen).empty());
    const fs::path written = running->path();
    running.reset();
    EXPECT_FALSE(fs::exists(written));
    EXPECT_TRUE(ExportStagingFolder::removeAbandoned(root / "missing").empty());
}

TEST(ExportStagingFolder, AnExportKilledPartWayLeavesNothingForTheNextExport) {
    struct Case {
        const char* step;         // where the killed export stops
        const char* partialFile;  // part of the name of what it has written by then
    } const cases[] = {
        {"encoding", "video-16x9.mp4"},
        {"manifest.json", "recipe.jsonld"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        TemporaryFolder root;
        const fs::path package = root / "Lemon Tart.ovenquill";
        const fs::path chosen = root / "Exports";
        fs::create_directories(package / "media" / "takes");
        fs::create_directories(chosen);
        TestMovie movie;
        movie.width = 320;
        movie.height = 180;
        movie.audio = true;
        writeMovie(package / "media" / "takes" / "take.mov", movie);

        Helper killed({EXPORT_UNTIL_KILLED, package.string(), (chosen / "killed-publishing-pack").string(), c.step});
        ASSERT_TRUE(killed.started());
        ASSERT_EQ(killed.line(), "stopped");
        const std::vector<fs::path> left = stagingFoldersIn(chosen);
        ASSERT_EQ(left.size(), 1u);
        std::optional<fs::path> partial;
        for (const auto& entry : fs::directory_iterator(left[0]))
            if (entry.path().filename().string().find(c.partialFile) != std::string::npos) partial = entry.path();
        ASSERT_TRUE(partial);
        EXPECT_GT(fs::file_size(*partial), 0u);

        // While it runs, another export to the same folder leaves it alone.
        exportWithStandIns(package, chosen / "first-publishing-pack");
        EXPECT_TRUE(fs::exists(*partial));

        // Killed, the next export clears what it left.
        killed.kill();
        EXPECT_TRUE(fs::exists(left[0]));
        exportWithStandIns(package, chosen / "second-publishing-pack");
        EXPECT_EQ(namesIn(chosen), (std::set<std::string>{"first-publishing-pack", "second-publishing-pack"}));
    }
}
