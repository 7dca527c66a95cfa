// An import killed at a random moment: the child process imports one file
// into a package again and again, as a take or as music, until the parent
// kills it with SIGKILL. The next open of the package must leave no hidden
// file, no empty folder the import made and no media file the project does
// not name, and must keep every finished copy.
//
// A killed child removes nothing, so it keeps its settings in a folder the
// parent made.

#include "FilmingTestSupport.h"

#include "OvenquillApp/Model/SoundtrackActions.h"
#include "OvenquillCore/AtomicFile.h"
#include "OvenquillCore/StarterProject.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <thread>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;

constexpr const char* childPackageVariable = "OVENQUILL_IMPORT_CHILD_PACKAGE";
constexpr const char* childSourceVariable = "OVENQUILL_IMPORT_CHILD_SOURCE";
constexpr const char* childFolderVariable = "OVENQUILL_IMPORT_CHILD_FOLDER";
// "music" when the child imports the file as music; a take otherwise.
constexpr const char* childKindVariable = "OVENQUILL_IMPORT_CHILD_KIND";
// How many kills the test makes (a run by hand can ask for more).
constexpr const char* killCountVariable = "OVENQUILL_IMPORT_KILLS";

// A movie of noise, which compresses badly: a copy of some megabytes, so
// that kills land in the copy as well as in the checks around it.
void recordNoiseMovie(const fs::path& file) {
    testing::runPipeline(
        "videotestsrc pattern=snow num-buffers=60 ! video/x-raw,width=320,height=180,framerate=30/1 ! "
        "x264enc speed-preset=ultrafast ! qtmux ! filesink location=\"" +
        file.string() + "\"");
}

// The hidden files anywhere in the package, relative to it.
std::vector<std::string> hiddenFiles(const fs::path& package) {
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(package, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->path().filename().string().front() == '.') {
            found.push_back(it->path().lexically_relative(package).string());
        }
    }
    return found;
}

enum class ImportKind { take, music };

// The studio model of either process, its settings in `folder`.
StudioEnvironment environmentIn(const fs::path& folder) {
    StudioEnvironment env;
    env.applicationIdentifier = StudioEnvironment::standardApplicationIdentifier;
    env.settingsFile = QString::fromStdString((folder / "studio.conf").string());
    env.legacySettingsFile = QString::fromStdString((folder / "legacy.conf").string());
    env.installedPresetsFolder = folder / "presets";
    env.loadIncludedPresets = testIncludedPresets;
    env.homeFolder = folder / "home";
    env.panels = std::make_shared<FakePanels>();
    env.fileManager = std::make_shared<FakeFileManager>();
    return env;
}

// Starts this test binary's importing child, waits until it has begun its
// first import, lets it run for `delay` and kills it. False when the child
// ended before it was killed.
bool importUntilKilled(ImportKind kind, const fs::path& package, const fs::path& source,
                       std::chrono::microseconds delay, std::string& output) {
    TestFolder settings;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return false;
    pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return false;
    }
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::setenv(childPackageVariable, package.c_str(), 1);
        ::setenv(childSourceVariable, source.c_str(), 1);
        ::setenv(childFolderVariable, settings.path().c_str(), 1);
        ::setenv(childKindVariable, kind == ImportKind::music ? "music" : "take", 1);
        ::execl("/proc/self/exe", "OvenquillAppTests", "--gtest_filter=TakeImportKilledChild.ImportsUntilKilled",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    char buffer[256];
    while (output.find("IMPORTING") == std::string::npos) {
        ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeEnds[0]);
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && output.find("IMPORTING") != std::string::npos;
}

TEST(TakeImportKilledChild, ImportsUntilKilled) {
    const char* package = std::getenv(childPackageVariable);
    const char* source = std::getenv(childSourceVariable);
    const char* folder = std::getenv(childFolderVariable);
    const char* kind = std::getenv(childKindVariable);
    if (!package || !source || !folder) GTEST_SKIP() << "run by TakeImportKilled only";
    StudioModel model(environmentIn(folder));
    model.session().openProject(package);
    ASSERT_EQ(model.session().projectURL(), fs::path(package)) << model.errorMessage().value_or("");
    ASSERT_FALSE(model.session().project().shotPlan.shots.empty());
    Shot shot = model.session().project().shotPlan.shots.front();
    std::function<void()> importNext = [&] {
        auto again = [&] { QTimer::singleShot(0, &model, importNext); };
        if (kind && std::string(kind) == "music") {
            model.soundtrack().importAudio(source, ProjectAudioRole::music, std::nullopt, false, std::nullopt, 0,
                                           [again](const AudioImportResult&) { again(); });
        } else {
            model.filming().importTake(source, shot, [again](bool) { again(); });
        }
    };
    std::printf("IMPORTING\n");
    std::fflush(stdout);
    importNext();
    testing::waitForEvents([] { return false; }, 120000);
}

// The regular files below a folder of the package, relative to the package.
std::set<std::string> filesBelow(const fs::path& package, const std::string& folder) {
    std::set<std::string> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(package / folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file()) found.insert(it->path().lexically_relative(package).generic_string());
    }
    return found;
}

// The empty folders of the package that it is not made with.
std::vector<std::string> emptyFolders(const fs::path& package) {
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(package, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_directory() || !fs::is_empty(it->path())) continue;
        std::string relative = it->path().lexically_relative(package).generic_string();
        const auto& managed = ProjectPackageStore::managedDirectories;
        if (std::find(managed.begin(), managed.end(), relative) == managed.end()) found.push_back(relative);
    }
    return found;
}

// Kills the child's imports of `source` at random moments. After each kill
// the package is opened as the program opens it (recovery included):
// nothing hidden is left but a young interrupted save, no empty folder, no
// media file that the project does not name, and every file the project
// names is there.
void killImportsAndOpenAgain(ImportKind kind, const fs::path& source, const fs::path& root) {
    fs::path package = root / "Recipes/pie.ovenquill";
    ProjectPackageStore::create(package, makeStarterProject());
    const std::string mediaFolder = kind == ImportKind::music ? "media/audio" : "media/originals";

    int kills = 24;
    if (const char* asked = std::getenv(killCountVariable)) kills = std::max(1, std::atoi(asked));
    std::random_device seedSource;
    unsigned seed = seedSource();
    std::mt19937 random(seed);
    // The child's imports follow one another without a pause: a kill at any
    // moment of this span lands in one of them.
    std::uniform_int_distribution<int> delay(0, 600'000);
    // Interrupted saves, each counted once: a young one stays from one
    // round to the next.
    std::set<std::string> youngWrites;
    int finishedByTheOpen = 0;
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", kill " + std::to_string(round + 1));
        std::string output;
        ASSERT_TRUE(importUntilKilled(kind, package, source, std::chrono::microseconds(delay(random)), output))
            << output;
        std::size_t namedBefore = 0;
        {
            ProductionProject killed = ProjectPackageStore::load(package);
            namedBefore = killed.takes.size() + killed.audioTracks.size();
        }

        {
            // The next open, in a program of its own.
            TestFolder settings;
            StudioModel model(environmentIn(settings.path()));
            bool recovered = false;
            QObject::connect(&model.filming(), &FilmingActions::recoveryFinished, [&] { recovered = true; });
            model.session().openProject(package);
            ASSERT_TRUE(testing::waitForEvents([&] { return recovered; }, 60000));
            EXPECT_EQ(model.errorMessage(), std::nullopt);
        }

        for (const std::string& file : hiddenFiles(package)) {
            // An interrupted save of the project file is left for its age
            // rule: another process may still be writing it.
            bool youngWrite = isTemporaryFileName(fs::path(file).filename().string());
            EXPECT_TRUE(youngWrite) << file;
            if (youngWrite) youngWrites.insert(file);
        }
        EXPECT_EQ(emptyFolders(package), std::vector<std::string>{});
        ProductionProject project = ProjectPackageStore::load(package);
        std::set<std::string> named;
        for (const Take& take : project.takes) named.insert(take.relativeMediaPath.str());
        for (const ProjectAudioTrack& track : project.audioTracks) named.insert(track.relativePath.str());
        EXPECT_EQ(filesBelow(package, mediaFolder), named);
        if (named.size() > namedBefore) ++finishedByTheOpen;

        // The imports that made it are not what this test is about: they
        // go with the folders they made, so that the package stays small
        // and each kill starts from the same package.
        for (const std::string& file : named) fs::remove(package / file);
        for (const std::string& folder : emptyFolders(package)) fs::remove(package / folder);
        project.takes.clear();
        project.editDecisions.clear();
        project.timelineSlotShotIDs.clear();
        project.audioTracks.clear();
        ProjectPackageStore::save(project, package);
    }
    std::printf("%d kills, %d left a copy the next open registered, %zu an interrupted save of the project file\n",
                kills, finishedByTheOpen, youngWrites.size());
    // Once old enough, those go too: nothing hidden is left.
    ProjectPackageStore::removeStaleTemporaryFiles(
        package, fs::file_time_type::clock::now() + staleTemporaryFileAge + std::chrono::seconds(1));
    EXPECT_EQ(hiddenFiles(package), std::vector<std::string>{});
}

TEST(TakeImportKilled, KillsAtRandomMomentsLeaveNoHiddenFileAfterTheNextOpen) {
    TestFolder root;
    fs::path source = root.path() / "camera/noise.mov";
    fs::create_directories(source.parent_path());
    recordNoiseMovie(source);
    killImportsAndOpenAgain(ImportKind::take, source, root.path());
}

TEST(TakeImportKilled, MusicImportsKilledAtRandomMomentsLeaveNothingTheProjectDoesNotName) {
    TestFolder root;
    fs::path source = root.path() / "music/noise.wav";
    // Noise of some megabytes, as for the movie.
    std::mt19937 noise(7);
    std::uniform_real_distribution<double> level(-0.5, 0.5);
    testing::writeWav(source, 20, 48000, 2, [&](double, int) { return level(noise); });
    killImportsAndOpenAgain(ImportKind::music, source, root.path());
}

}  // namespace
}  // namespace ovenquill
