// The code's folders depend in one direction: the libraries
// App → Export → Presets → Core and App → Import → Core, and inside the
// application no two folders include each other, directly or round a circle.
// Read from the sources' own #include lines. Views start no threads, pools
// or QtConcurrent work of their own, include no media library, decoder or
// player of their own, change the project only through the operations of
// the model's parts, write, move or remove no files, and start or stop no
// recording themselves (text searches of their sources).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path sourceRoot = fs::path(OVENQUILL_SOURCE_DIR);

struct Include {
    std::string file;    // the including file, relative to the source root
    std::string target;  // the quoted include path
};

// The quoted includes of every .h and .cpp below a top folder.
std::vector<Include> quotedIncludes(const std::string& top) {
    std::vector<Include> out;
    for (const auto& item : fs::recursive_directory_iterator(sourceRoot / top)) {
        const std::string extension = item.path().extension().string();
        if (!item.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
        std::ifstream in(item.path());
        std::string line;
        while (std::getline(in, line)) {
            const auto hash = line.find_first_not_of(" \t");
            if (hash == std::string::npos || line[hash] != '#') continue;
            const auto word = line.find("include", hash);
            const auto open = line.find('"', hash);
            if (word == std::string::npos || open == std::string::npos || open < word) continue;
            const auto close = line.find('"', open + 1);
            if (close == std::string::npos) continue;
            out.push_back(
                {fs::relative(item.path(), sourceRoot).generic_string(), line.substr(open + 1, close - open - 1)});
        }
    }
    return out;
}

std::string firstSegment(const std::string& path) { return path.substr(0, path.find('/')); }

// The application folder a path belongs to: "Views/<Area>" for views, the
// top folder ("Model", "Capture", …) otherwise, "." for files at the top.
std::string appFolder(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1) {
        parts.push_back(path.substr(start, slash - start));
    }
    parts.push_back(path.substr(start));
    if (parts.size() <= 2) return ".";
    if (parts[1] == "Views" && parts.size() > 3) return "Views/" + parts[2];
    return parts[1];
}

using Graph = std::map<std::string, std::map<std::string, std::string>>;  // from → to → an example

// A circle of folders in the graph, as "A → B → A", or empty.
std::string findCircle(const Graph& graph) {
    std::map<std::string, int> state;  // 1: on the path, 2: done
    std::vector<std::string> path;
    std::string circle;
    std::function<bool(const std::string&)> visit = [&](const std::string& folder) {
        state[folder] = 1;
        path.push_back(folder);
        if (auto edges = graph.find(folder); edges != graph.end()) {
            for (const auto& [next, example] : edges->second) {
                if (state[next] == 1) {
                    auto from = std::find(path.begin(), path.end(), next);
                    for (auto it = from; it != path.end(); ++it) circle += *it + " → ";
                    circle += next + " (" + example + ")";
                    return true;
                }
                if (state[next] == 0 && visit(next)) return true;
            }
        }
        path.pop_back();
        state[folder] = 2;
        return false;
    };
    for (const auto& [folder, edges] : graph) {
        if (state[folder] == 0 && visit(folder)) return circle;
    }
    return {};
}

TEST(SourceLayering, LibrariesIncludeOnlyTheLibrariesBelowThem) {
    const std::map<std::string, std::set<std::string>> allowed = {
        {"OvenquillCore", {"OvenquillCore"}},
        {"OvenquillImport", {"OvenquillImport", "OvenquillCore"}},
        {"OvenquillPresets", {"OvenquillPresets", "OvenquillCore"}},
        {"OvenquillExport", {"OvenquillExport", "OvenquillPresets", "OvenquillCore"}},
        {"OvenquillApp", {"OvenquillApp", "OvenquillExport", "OvenquillImport", "OvenquillPresets", "OvenquillCore"}},
    };
    for (const auto& [library, below] : allowed) {
        for (const auto& include : quotedIncludes(library)) {
            const std::string target = firstSegment(include.target);
            if (!allowed.contains(target)) continue;  // a file beside it or a generated one
            EXPECT_TRUE(below.contains(target)) << include.file << " includes " << include.target;
        }
    }
}

TEST(SourceLayering, ApplicationFoldersIncludeEachOtherInOneDirection) {
    Graph graph;
    for (const auto& include : quotedIncludes("OvenquillApp")) {
        if (firstSegment(include.target) != "OvenquillApp") continue;
        const std::string from = appFolder(include.file);
        const std::string to = appFolder(include.target);
        if (from != to) graph[from].emplace(to, include.file + " includes " + include.target);
    }
    ASSERT_FALSE(graph.empty());
    EXPECT_EQ(findCircle(graph), "");

    // The shared views and the layers under the views never reach up into a
    // view area; only the program's entry at the top stands above them all.
    for (const auto& [from, edges] : graph) {
        const bool lower = from == "Views/Shared" || (from.rfind("Views/", 0) != 0 && from != ".");
        if (!lower) continue;
        for (const auto& [to, example] : edges) {
            EXPECT_TRUE(to == "Views/Shared" || to.rfind("Views/", 0) != 0) << example;
        }
    }
}

// Long work a view could start on its own, each with why views leave it to
// the model's media-task service (one keyed queue on a thread budget that
// yields to an export).
struct SourcePattern {
    std::string text;
    std::string reason;
};
const std::vector<SourcePattern> threadPatterns = {
    {"QtConcurrent", "QtConcurrent runs work on Qt's global pool, beside the export's threads"},
    {"<QThreadPool>", "a private pool competes with the export and the other pools"},
    {"QThreadPool", "a pool (private or global) outside the media-task service's budget"},
    {"QRunnable", "a runnable is work for a pool outside the service's budget"},
    {"<thread>", "the header of a thread a view would start itself"},
    {"std::thread", "a thread of the view's own, outside any budget or stop token"},
    {"std::jthread", "a thread of the view's own, outside the service's budget"},
    {"QThread", "a Qt thread of the view's own, outside the service's budget"},
};

// The reasons of the patterns a line holds; QThread inside QThreadPool counts
// once, as the pool.
std::vector<std::string> threadStarts(const std::string& line) {
    std::vector<std::string> found;
    for (const SourcePattern& pattern : threadPatterns) {
        for (auto at = line.find(pattern.text); at != std::string::npos; at = line.find(pattern.text, at + 1)) {
            if (pattern.text == "QThread" && line.compare(at, 11, "QThreadPool") == 0) continue;
            found.push_back(pattern.reason);
            break;
        }
    }
    return found;
}

// Calls each line of the views' sources with its place ("path:line").
void forEachViewLine(const std::function<void(const std::string& place, const std::string& line)>& visit) {
    for (const auto& item : fs::recursive_directory_iterator(sourceRoot / "OvenquillApp" / "Views")) {
        const std::string extension = item.path().extension().string();
        if (!item.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
        std::ifstream in(item.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            visit(fs::relative(item.path(), sourceRoot).generic_string() + ":" + std::to_string(number), line);
        }
    }
}

TEST(SourceLayering, ViewsStartNoThreadsPoolsOrQtConcurrent) {
    forEachViewLine([](const std::string& place, const std::string& line) {
        for (const std::string& reason : threadStarts(line)) ADD_FAILURE() << place << ": " << line << "\n  " << reason;
    });
}

// Ways a view could change or write the project itself instead of asking the
// part that owns the data, each with why it belongs to the part.
const std::vector<SourcePattern> projectEditPatterns = {
    {"mutateProject(", "an edit of the project belongs to an operation of the part that owns the data"},
    {"session().save(", "when an edit is written is the part's rule, inside its operation"},
};

std::vector<std::string> projectEdits(const std::string& line) {
    std::vector<std::string> found;
    for (const SourcePattern& pattern : projectEditPatterns) {
        if (line.find(pattern.text) != std::string::npos) found.push_back(pattern.reason);
    }
    return found;
}

TEST(SourceLayering, ViewsChangeTheProjectOnlyThroughOperations) {
    forEachViewLine([](const std::string& place, const std::string& line) {
        for (const std::string& reason : projectEdits(line)) ADD_FAILURE() << place << ": " << line << "\n  " << reason;
    });
}

TEST(SourceLayering, FindsTheProjectEditsAViewWouldMake) {
    struct Case {
        std::string line;
        std::size_t found;
    };
    const Case cases[] = {
        {"model_.session().mutateProject([&](ProductionProject& project) { edit(project); });", 1},
        {"model.session().save(false);", 1},
        {"if (!model_.session().save(false)) return;", 1},
        {"model_.session().saveWithConfirmation();", 0},
        {"model_.recipeActions().saveRecipeEdits();", 0},
        {"model_.slides().setSlideTitle(kind_, text.toStdString());", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(projectEdits(c.line).size(), c.found) << c.line;
}

TEST(SourceLayering, FindsTheThreadsAViewWouldStart) {
    struct Case {
        std::string line;
        std::size_t found;
    };
    const Case cases[] = {
        {"#include <QtConcurrent>", 1},
        {"(void)QtConcurrent::run([] {});", 1},
        {"#include <QThreadPool>", 2},
        {"QThreadPool::globalInstance()->start(job);", 1},
        {"auto* job = QRunnable::create([] {});", 1},
        {"#include <thread>", 1},
        {"std::thread worker([] {});", 1},
        {"std::jthread worker([](std::stop_token) {});", 1},
        {"auto* thread = QThread::create([] {});", 1},
        {"#include <QThread>", 1},
        {"ticket_ = model_.media().request<QImage>(request, work, show);", 0},
        {"#include <stop_token>", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(threadStarts(c.line).size(), c.found) << c.line;
}

// Headers a view could include to decode or play media itself, each with
// why views leave that to the player in Playback/ and the media-task service.
const std::vector<SourcePattern> mediaPatterns = {
    {"<libav", "FFmpeg is read through the export library's decoders, off the GUI thread"},
    {"<libsw", "FFmpeg's scaling and resampling belong to the export library's decoders"},
    {"<gst/", "GStreamer belongs to the capture backends"},
    {"QMediaPlayer", "pictures and sound play through the one player in Playback/"},
    {"QtMultimedia/", "Qt's players and sound output belong to the player in Playback/"},
    {"<QAudio", "sound output belongs to the player in Playback/"},
    {"<QVideo", "pictures of a playing file come from the player in Playback/"},
    {"OvenquillExport/FFmpegSupport.h", "the FFmpeg helpers belong to the export library's decoders"},
    {"OvenquillExport/MediaDecoder.h", "decoding runs on the media-task service or in the player, not in a view"},
    {"OvenquillApp/Playback/PreviewPlaybackEngine.h", "views use the player through its interface, Player.h"},
};

// The reasons of the patterns an #include line holds; nothing for other lines.
std::vector<std::string> mediaIncludes(const std::string& line) {
    std::vector<std::string> found;
    const auto hash = line.find_first_not_of(" \t");
    if (hash == std::string::npos || line[hash] != '#' || line.find("include", hash) == std::string::npos) return found;
    for (const SourcePattern& pattern : mediaPatterns)
        if (line.find(pattern.text) != std::string::npos) found.push_back(pattern.reason);
    return found;
}

TEST(SourceLayering, ViewsIncludeNoMediaLibraryDecoderOrPlayerOfTheirOwn) {
    forEachViewLine([](const std::string& place, const std::string& line) {
        for (const std::string& reason : mediaIncludes(line))
            ADD_FAILURE() << place << ": " << line << "\n  " << reason;
    });
}

TEST(SourceLayering, FindsTheMediaLibrariesAViewWouldInclude) {
    struct Case {
        std::string line;
        std::size_t found;
    };
    const Case cases[] = {
        {"#include <libavformat/avformat.h>", 1},
        {"  #  include <libavutil/avstring.h>", 1},
        {"#include <libswresample/swresample.h>", 1},
        {"#include <gst/gst.h>", 1},
        {"#include <QMediaPlayer>", 1},
        {"#include <QtMultimedia/QMediaPlayer>", 2},
        {"#include <QAudioSink>", 1},
        {"#include <QVideoSink>", 1},
        {"#include \"OvenquillExport/FFmpegSupport.h\"", 1},
        {"#include \"OvenquillExport/MediaDecoder.h\"", 1},
        {"#include \"OvenquillApp/Playback/PreviewPlaybackEngine.h\"", 1},
        {"#include \"OvenquillApp/Playback/Player.h\"", 0},
        {"#include \"OvenquillApp/Playback/FilePlayback.h\"", 0},
        {"#include \"OvenquillExport/AudioWaveform.h\"", 0},
        {"// the QMediaPlayer this page once had", 0},
        {"QAudioSink* sink = nullptr;", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(mediaIncludes(c.line).size(), c.found) << c.line;
}

// What a view would do to files or to a recording itself, each with who does
// it instead.
const std::vector<SourcePattern> fileWritePatterns = {
    {"fs::remove", "files are removed by the model part that made them"},
    {"filesystem::remove", "files are removed by the model part that made them"},
    {"create_director", "folders are made by the model (take folders, private folders)"},
    {"fs::rename", "files are moved by the model"},
    {"filesystem::rename", "files are moved by the model"},
    {"fs::copy", "files are copied into the package by the model"},
    {"filesystem::copy", "files are copied into the package by the model"},
    {"ofstream", "files are written by the model"},
    {"QSaveFile", "files are written by the model"},
    {"QIODevice::WriteOnly", "files are written by the model"},
    {"QIODevice::ReadWrite", "files are written by the model"},
    {"QFile::remove", "files are removed by the model part that made them"},
    {"QFile::rename", "files are moved by the model"},
    {"QFile::copy", "files are copied by the model"},
    {"mkpath", "folders are made by the model"},
    {"::mkdir", "folders are made by the model"},
    {"::unlink", "files are removed by the model part that made them"},
    {"fopen", "files are written by the model"},
    {"RecordingRecoveryStore", "the take's recovery marker is the filming part's (recordTake)"},
    {"startRecording(", "takes and device tests are started by the filming part"},
    {"stopRecording(", "takes and device tests are stopped by the filming part"},
    {"captureHeroPhoto(", "the finished-dish photo is taken and stored by the filming part"},
};

std::vector<std::string> fileWrites(const std::string& line) {
    std::vector<std::string> found;
    for (const SourcePattern& pattern : fileWritePatterns) {
        if (line.find(pattern.text) != std::string::npos) found.push_back(pattern.reason);
    }
    return found;
}

TEST(SourceLayering, ViewsWriteNoFilesAndRecordNothingThemselves) {
    forEachViewLine([](const std::string& place, const std::string& line) {
        for (const std::string& reason : fileWrites(line)) ADD_FAILURE() << place << ": " << line << "\n  " << reason;
    });
}

TEST(SourceLayering, FindsTheFileWritesAViewWouldMake) {
    struct Case {
        std::string line;
        std::size_t found;
    };
    const Case cases[] = {
        {"fs::remove(file, ignored);", 1},
        {"std::filesystem::remove_all(folder);", 1},
        {"fs::create_directories(folder);", 1},
        {"fs::rename(from, to);", 1},
        {"fs::copy_file(source, destination);", 1},
        {"std::ofstream out(path);", 1},
        {"file.open(QIODevice::WriteOnly);", 1},
        {"QFile::remove(path);", 1},
        {"QDir().mkpath(folder);", 1},
        {"::mkdir(folder.c_str(), 0700);", 1},
        {"PendingRecording marker = RecordingRecoveryStore::begin(url, id, s, c, p);", 1},
        {"capture_.startRecording(url, done);", 1},
        {"capture_.stopRecording();", 1},
        {"model_.filming().recordTake(shot->id);", 0},
        {"model_.filming().stopTake();", 0},
        {"capture_.captureHeroPhoto([](const auto&) {});", 1},
        {"model_.filming().captureFinishedDishPhoto();", 0},
        {"renderer_.discard(file);", 0},
        {"QFile::exists(file)", 0},
        {"painter.save();", 0},
        {"void startRecordingWithPicture();", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(fileWrites(c.line).size(), c.found) << c.line;
}

TEST(SourceLayering, FindsACircleAndTheFolderOfAPath) {
    Graph graph = {{"A", {{"B", "a"}}}, {"B", {{"C", "b"}}}, {"C", {{"A", "c"}}}};
    EXPECT_EQ(findCircle(graph), "A → B → C → A (c)");
    graph["C"].clear();
    EXPECT_EQ(findCircle(graph), "");

    EXPECT_EQ(appFolder("OvenquillApp/main.cpp"), ".");
    EXPECT_EQ(appFolder("OvenquillApp/Model/StudioModel.h"), "Model");
    EXPECT_EQ(appFolder("OvenquillApp/Views/Shared/RoundedBox.h"), "Views/Shared");
    EXPECT_EQ(appFolder("OvenquillApp/Views/Loose.h"), "Views");
}

}  // namespace
