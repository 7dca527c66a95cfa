// A take import killed at a random moment: the child process imports one
// movie into a package again and again until the parent kills it with
// SIGKILL; the next open of the package must leave no hidden file behind.
//
// A killed child removes nothing, so it keeps its settings in a folder the
// parent made.

#include "FilmingTestSupport.h"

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

// Starts this test binary's importing child, waits until it has begun its
// first import, lets it run for `delay` and kills it. False when the child
// ended before it was killed.
bool importUntilKilled(const fs::path& package, const fs::path& source, std::chrono::microseconds delay,
                       std::string& output) {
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
    if (!package || !source || !folder) GTEST_SKIP() << "run by TakeImportKilled only";
    StudioEnvironment env;
    env.applicationIdentifier = StudioEnvironment::standardApplicationIdentifier;
    env.settingsFile = QString::fromStdString((fs::path(folder) / "studio.conf").string());
    env.legacySettingsFile = QString::fromStdString((fs::path(folder) / "legacy.conf").string());
    env.installedPresetsFolder = fs::path(folder) / "presets";
    env.loadIncludedPresets = testIncludedPresets;
    env.homeFolder = fs::path(folder) / "home";
    env.panels = std::make_shared<FakePanels>();
    env.fileManager = std::make_shared<FakeFileManager>();
    StudioModel model(env);
    model.session().openProject(package);
    ASSERT_EQ(model.session().projectURL(), fs::path(package)) << model.errorMessage().value_or("");
    ASSERT_FALSE(model.session().project().shotPlan.shots.empty());
    Shot shot = model.session().project().shotPlan.shots.front();
    std::function<void()> importNext = [&] {
        model.filming().importTake(source, shot, [&](bool) { QTimer::singleShot(0, &model, importNext); });
    };
    std::printf("IMPORTING\n");
    std::fflush(stdout);
    importNext();
    testing::waitForEvents([] { return false; }, 120000);
}

TEST(TakeImportKilled, KillsAtRandomMomentsLeaveNoHiddenFileAfterTheNextOpen) {
    TestFolder root;
    fs::path source = root.path() / "camera/noise.mov";
    fs::create_directories(source.parent_path());
    recordNoiseMovie(source);
    fs::path package = root.path() / "Recipes/pie.ovenquill";
    ProductionProject project = makeStarterProject();
    ProjectPackageStore::create(package, project);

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
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", kill " + std::to_string(round + 1));
        std::string output;
        ASSERT_TRUE(importUntilKilled(package, source, std::chrono::microseconds(delay(random)), output)) << output;
        // The next open.
        ASSERT_NO_THROW(ProjectPackageStore::load(package));
        for (const std::string& file : hiddenFiles(package)) {
            // An interrupted save of the project file is left for its age
            // rule: another process may still be writing it.
            bool youngWrite = isTemporaryFileName(fs::path(file).filename().string());
            EXPECT_TRUE(youngWrite) << file;
            if (youngWrite) youngWrites.insert(file);
        }
        // The takes that made it are not what this test is about: they go,
        // so that the package stays small.
        std::vector<fs::path> takes;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(package / "media/originals", ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file()) takes.push_back(it->path());
        }
        for (const fs::path& take : takes) fs::remove(take, ec);
    }
    std::printf("%d kills, %zu left an interrupted save of the project file\n", kills, youngWrites.size());
    // Once old enough, those go too: nothing hidden is left.
    ProjectPackageStore::removeStaleTemporaryFiles(
        package, fs::file_time_type::clock::now() + staleTemporaryFileAge + std::chrono::seconds(1));
    EXPECT_EQ(hiddenFiles(package), std::vector<std::string>{});
}

}  // namespace
}  // namespace ovenquill
