/*
 * Prepares a test's studio environment so that saving and crash reporting stay inside its
 * temporary folder. Save panel requests are recorded and answered in order from a queue the test
 * fills beforehand. The fixture's constructor puts that panel, the crash folder and the version
 * into env, so a model must be built from env after that. Crash reports can be written with chosen
 * ages and a folder's names read back for comparison.
 */
#pragma once

// A studio model whose save panels can be answered, whose crash reports are
// written to a folder of the test and whose build reports version 1.4.0
// (812).

#include "OvenquillApp/StudioModelTestSupport.h"
#include "OvenquillCore/SupportDiagnostics.h"

#include <sys/time.h>

#include <deque>
#include <string>

namespace ovenquill {

class SavePanels : public FakePanels {
public:
    std::deque<std::optional<std::filesystem::path>> saveAnswers;
    std::vector<SavePanelRequest> saveRequests;

    std::optional<std::filesystem::path> runSavePanel(const SavePanelRequest& request) override {
        saveRequests.push_back(request);
        // With the queue empty the panel returns no path; the request is already recorded.
        if (saveAnswers.empty()) return std::nullopt;
        auto answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    }
};

class SupportTest : public StudioModelTest {
protected:
    std::shared_ptr<SavePanels> savePanels = std::make_shared<SavePanels>();
    std::filesystem::path crashFolder = root.path() / "state" / "ovenquill" / "crash-reports";
    std::filesystem::path saveFolder = root.path() / "Desktop";

    SupportTest() {
        env.panels = savePanels;
        env.crashReportsFolder = crashFolder;
        env.applicationInfo.version = "1.4.0";
        env.applicationInfo.build = "812";
        std::filesystem::create_directories(saveFolder);
    }

    // A crash report written `age` seconds before 2026-12-01.
    std::filesystem::path writeCrashReport(const std::string& name, int age = 0) {
        std::filesystem::path file = crashFolder / name;
        writeTestFile(file, "crash report " + name);
        struct timeval times[2];
        // 1796083200 is midnight UTC on that day, so an age of 86400 gives 30 November.
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(1796083200 - age);
        times[0].tv_usec = times[1].tv_usec = 0;
        ::utimes(file.c_str(), times);
        return file;
    }

    static std::vector<std::string> folderNames(const std::filesystem::path& folder);
};

// The names in a folder, sorted.
inline std::vector<std::string> supportFolderNames(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    // A folder that cannot be read gives an empty list instead of an exception.
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(folder, ec))
        out.push_back(item.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

inline std::vector<std::string> SupportTest::folderNames(const std::filesystem::path& folder) {
    return supportFolderNames(folder);
}

}  // namespace ovenquill
