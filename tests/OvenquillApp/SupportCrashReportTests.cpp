/*
 * Checks the crash handler by letting a child process really die and reading the report it leaves.
 * The two disabled tests are the bodies of those children: the parent starts this same program
 * again, filtered to one of them, and passes the report folder in an environment variable. The
 * parent then examines the wait status, finds the report and compares its text with the way the
 * child ended. The remaining tests cover the default report folder and the version texts, and need
 * no child.
 */
#include "OvenquillApp/Support/ApplicationInfo.h"
#include "OvenquillApp/Support/CrashReporter.h"
#include "OvenquillApp/SupportCrashTestSupport.h"
#include "OvenquillCore/StorageTestSupport.h"
#include "OvenquillCore/SupportDiagnostics.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace ovenquill;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> matchStrings{"Ovenquill", "Brasswick Studio"};

// Runs only as the child of runCrashingChild.
TEST(SupportCrashChild, DISABLED_CrashesWithTheHandlerInstalled) {
    // Without the variable the test skips, so running the suite with disabled tests turned on does
    // not crash the main process.
    const char* folder = std::getenv(crashChildFolderVariable);
    if (!folder) GTEST_SKIP() << "runs only as a crashing child process";
    // No core file for this crash.
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0);
    ASSERT_TRUE(CrashReporter::install(folder, "9.8.7", "42"));
    // The inner volatile keeps the store from being optimised away, and the outer one keeps the
    // compiler from assuming that the pointer is null.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
    FAIL() << "still running after the crash";
}

// Runs only as the child of signalWaitingChild.
TEST(SupportCrashChild, DISABLED_WaitsWithTheHandlerInstalled) {
    const char* folder = std::getenv(crashChildFolderVariable);
    if (!folder) GTEST_SKIP() << "runs only as a waiting child process";
    // Both settings matter: a zero limit prevents core files but not cores piped to a program,
    // which the cleared dumpable flag prevents.
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0);
    ASSERT_TRUE(CrashReporter::install(folder, "9.8.7", "42"));
    // Written after the handler is installed, because the parent sends its signal as soon as this
    // file exists.
    writeTestFile(childReadyFile(folder), "ready");
    // 600 waits of 100 ms make about 60 seconds, after which a child that nobody signals ends by
    // itself.
    for (int i = 0; i < 600; ++i) ::usleep(100000);
    FAIL() << "no signal came";
}

TEST(SupportCrashReport, ACrashingProcessLeavesAReportThatABundleIncludes) {
    TestFolder root;
    // Nothing in the parent creates this folder, so the child has to make it along with its
    // parents.
    fs::path folder = root.path() / "state" / "ovenquill" / "crash-reports";
    int status = runCrashingChild(folder);
    // A child that could not be started gives -1, which does not count as ended by a signal, so
    // the test stops here.
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV) << "the signal still ends the process";

    auto found = SupportBundleBuilder::discoverCrashReports(folder, matchStrings, 5, SupportFileSystem::standard());
    ASSERT_EQ(found.size(), 1u);
    std::string name = found.front().filename().string();
    EXPECT_TRUE(name.starts_with("Ovenquill-")) << name;
    EXPECT_TRUE(name.ends_with(".crash")) << name;
    // The mask keeps the nine read, write and execute bits; they must amount to 0700, so other
    // users cannot read the reports.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);

    std::string report = readTestFile(found.front());
    EXPECT_NE(report.find("Process: Brasswick Studio (ovenquill)\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Version: 9.8.7 (42)\n"), std::string::npos) << report;
    // The child wrote through a null pointer, hence address 0x0. Searching for both lines as one
    // string also fixes their order.
    EXPECT_NE(report.find("Signal: 11 (SIGSEGV)\nAddress: 0x0\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("Sent by:"), std::string::npos) << report;
    EXPECT_NE(report.find("Time: 20"), std::string::npos) << report;
    EXPECT_NE(report.find("Backtrace:\n"), std::string::npos) << report;
    EXPECT_GT(std::count(report.begin(), report.end(), '\n'), 8) << "one line per frame\n" << report;

    // The time in the name is the time in the report.
    std::string stamp = name.substr(10, 17);                          // yyyy-MM-dd-HHmmss
    std::string time = report.substr(report.find("Time: ") + 6, 19);  // yyyy-MM-ddTHH:mm:ss
    // Turns the report's time into the form used in the name: 2026-01-02T09:07:45 becomes
    // 2026-01-02-090745. The name is read from position 10, just after "Ovenquill-".
    EXPECT_EQ(stamp, time.substr(0, 10) + "-" + time.substr(11, 2) + time.substr(14, 2) + time.substr(17, 2));

    fs::path bundle = root.path() / "bundle.brasswick-support";
    SupportDiagnosticReport diagnostics;
    diagnostics.crashReports = {SupportBundleBuilder::summary(found.front())};
    SupportBundleBuilder::create(diagnostics, found, true, bundle, SupportFileSystem::standard());
    EXPECT_EQ(readTestFile(bundle / "Crashes" / name), report);
}

// A signal another process sent names that process: the kernel gives no
// fault address for it, and what sits in the address field is the sender's pid.
TEST(SupportCrashReport, ASignalSentByAnotherProcessNamesTheSender) {
    TestFolder root;
    fs::path folder = root.path() / "state" / "ovenquill" / "crash-reports";
    int status = signalWaitingChild(folder, SIGSEGV);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    auto found = SupportBundleBuilder::discoverCrashReports(folder, matchStrings, 5, SupportFileSystem::standard());
    ASSERT_EQ(found.size(), 1u);
    std::string report = readTestFile(found.front());
    // This process sent the signal, so its own pid and user id are expected, on the line where a
    // fault would have its address.
    EXPECT_NE(report.find("Signal: 11 (SIGSEGV)\nSent by: process " + std::to_string(::getpid()) + " (user " +
                          std::to_string(::getuid()) + ")\nTime: "),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("Address:"), std::string::npos) << report;
}

TEST(SupportCrashReport, DefaultFolderFollowsTheStateFolder) {
    const char* savedState = std::getenv("XDG_STATE_HOME");
    // Copies the text because changing the variable may invalidate the pointer from getenv.
    // Afterwards the pointer serves just to tell an unset variable from an empty one.
    std::string saved = savedState ? savedState : "";
    ::setenv("XDG_STATE_HOME", "/srv/state", 1);
    EXPECT_EQ(CrashReporter::defaultFolder(), fs::path("/srv/state/ovenquill/crash-reports"));
    ::setenv("XDG_STATE_HOME", "relative/state", 1);  // not absolute: ignored
    fs::path home = std::getenv("HOME") ? fs::path(std::getenv("HOME")) : fs::path("/tmp");
    EXPECT_EQ(CrashReporter::defaultFolder(), home / ".local/state/ovenquill/crash-reports");
    if (savedState) {
        ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_STATE_HOME");
    }
}

TEST(SupportApplicationInfo, MissingVersionAndBuildReadDevelopment) {
    ApplicationInfo info;
    EXPECT_EQ(info.versionText(), "Development");
    EXPECT_EQ(info.buildText(), "Development");
    info.version = "1.2.0";
    info.build = "345";
    EXPECT_EQ(info.versionText(), "1.2.0");
    EXPECT_EQ(info.buildText(), "345");
    // The compiled details carry a real version, so the fallback word must not appear for them.
    EXPECT_EQ(ApplicationInfo::compiled().versionText(), "0.1.0");
#if defined(__x86_64__)
    EXPECT_EQ(ApplicationInfo::architecture(), "x86_64");
#endif
    EXPECT_FALSE(ApplicationInfo::operatingSystem().empty());
}

}  // namespace
