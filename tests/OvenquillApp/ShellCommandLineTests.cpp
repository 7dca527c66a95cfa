// The program's command line: what it asks for, and how the built program
// answers the help, the version and a wrong option without a display.

#include "OvenquillApp/Views/Shell/OvenquillApp.h"

#include "OvenquillCore/StorageTestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace ovenquill {
namespace {

using Kind = OvenquillApp::LaunchRequest::Kind;

// Table test of parseCommandLine. Packages and the smoke-test flag are compared just for rows of
// kind run; in the help, version and error rows those two columns are fillers. A new run row must
// therefore fill in both.
TEST(ShellCommandLine, ReadsPackagesOptionsAndTheEndOfOptions) {
    struct Case {
        const char* name;
        QStringList arguments;  // after the program name
        Kind kind;
        QStringList packages;
        bool smokeTest;
    };
    // The row with Qt's options mixes three forms: "-platform" takes the next argument as its
    // value, so "offscreen" must not turn up as a package; "-style=fusion" carries its value;
    // "-reverse" has none, so "a.ovenquill" after it stays a package.
    const Case cases[] = {
        {"nothing", {}, Kind::run, {}, false},
        {"packages in order",
         {"soup.ovenquill", "/tmp/a b.ovenquill"},
         Kind::run,
         {"soup.ovenquill", "/tmp/a b.ovenquill"},
         false},
        {"smoke test", {"--capture-smoke-test"}, Kind::run, {}, true},
        {"smoke test among packages",
         {"a.ovenquill", "--capture-smoke-test", "b.ovenquill"},
         Kind::run,
         {"a.ovenquill", "b.ovenquill"},
         true},
        {"-- ends the options",
         {"--", "-h", "--capture-smoke-test", "--version"},
         Kind::run,
         {"-h", "--capture-smoke-test", "--version"},
         false},
        {"Qt's own options are left to Qt",
         {"-platform", "offscreen", "-style=fusion", "-reverse", "a.ovenquill"},
         Kind::run,
         {"a.ovenquill"},
         false},
        {"--help", {"--help"}, Kind::help, {}, false},
        {"-h", {"-h"}, Kind::help, {}, false},
        {"help wins over packages", {"a.ovenquill", "-h"}, Kind::help, {}, false},
        {"--version", {"--version"}, Kind::version, {}, false},
        {"-v", {"-v"}, Kind::version, {}, false},
        {"unknown long option", {"--bogus"}, Kind::error, {}, false},
        {"unknown short option", {"-x", "a.ovenquill"}, Kind::error, {}, false},
        {"a value for a flag", {"--capture-smoke-test=yes"}, Kind::error, {}, false},
        {"one dash also names a long option", {"-capture-smoke-test"}, Kind::run, {}, true},
    };
    for (const Case& c : cases) {
        // The parser expects the program name as the first argument, as in argv, so it is put in
        // front of the row's arguments.
        auto request = OvenquillApp::parseCommandLine(QStringList{"/usr/bin/ovenquill"} + c.arguments);
        EXPECT_EQ(request.kind, c.kind) << c.name;
        if (request.kind != Kind::run) continue;
        EXPECT_EQ(request.packages, c.packages) << c.name;
        EXPECT_EQ(request.captureSmokeTest, c.smokeTest) << c.name;
    }
}

TEST(ShellCommandLine, TheTextsNameTheProgramAndItsOptions) {
    auto help = OvenquillApp::parseCommandLine({"/usr/bin/ovenquill", "--help"});
    // The usage line names the program without its folder: "/usr/bin/ovenquill" becomes
    // "ovenquill".
    EXPECT_TRUE(help.text.startsWith(QString::fromUtf8("Usage: ovenquill [options] [packages\u2026]\n")))
        << help.text.toStdString();
    for (const char* option : {"-h, --help", "-v, --version", "--capture-smoke-test", "packages"}) {
        EXPECT_TRUE(help.text.contains(option)) << option;
    }
    // Qt's options are accepted but not advertised.
    EXPECT_FALSE(help.text.contains("-platform"));

    auto error = OvenquillApp::parseCommandLine({"/usr/bin/ovenquill", "--bogus"});
    // The message names the option without its dashes, so "--bogus" is reported as 'bogus'.
    EXPECT_TRUE(error.text.startsWith("ovenquill: Unknown option 'bogus'.\n")) << error.text.toStdString();
    EXPECT_TRUE(error.text.contains(help.text));

    auto version = OvenquillApp::parseCommandLine({"ovenquill", "-v"});
    // Just the start and the final newline are compared, so the text between them can change with
    // a release.
    EXPECT_TRUE(version.text.startsWith("Brasswick Studio ")) << version.text.toStdString();
    EXPECT_TRUE(version.text.endsWith("\n"));
}

// An exit code of -1 marks a run that did not end normally. It matches none of the codes the cases
// expect, which are 0, 1 and 2.
struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the built program with no display of any kind; crash reports would
// go below the given state folder. The sanitizers' settings are inherited.
ProgramRun runProgram(const QStringList& arguments, const std::filesystem::path& state) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM has to go as well as the display names: a test run that sets it to
    // "offscreen" would pass it on, and the program would then start without needing a display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    environment.insert("XDG_STATE_HOME", QString::fromStdString(state.string()));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(OVENQUILL_PROGRAM, arguments);
    ProgramRun run;
    // A program that hangs is given 60 seconds, then killed and waited for, so that the QProcess
    // is not destroyed while its child still runs. The default exit code of -1 makes the caller's
    // check fail.
    if (!process.waitForStarted() || !process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        run.err = "the program did not start or end";
        return run;
    }
    // QProcess gives a meaningful exit code just after a normal exit, so a crash is reported as
    // -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

TEST(ShellCommandLine, TheProgramAnswersWithoutADisplay) {
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* out;  // the start of standard output
        const char* err;  // the start of standard error
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: ovenquill [options]", ""},
        {{"-h"}, 0, "Usage: ovenquill [options]", ""},
        {{"--version"}, 0, "Brasswick Studio ", ""},
        {{"-v"}, 0, "Brasswick Studio ", ""},
        {{"--no-such-option"}, 2, "", "ovenquill: Unknown option 'no-such-option'."},
        {{"-q", "soup.ovenquill"}, 2, "", "ovenquill: Unknown option 'q'."},
        // What needs a window says in one line that there is no display.
        {{"soup.ovenquill"}, 1, "", "ovenquill: no display was found"},
        {{"--capture-smoke-test"}, 1, "", "ovenquill: no display was found"},
    };
    for (const Case& c : cases) {
        std::string name = c.arguments.join(' ').toStdString();
        // A fresh state folder for each case, so a crash report found below belongs to this run.
        TestFolder state;
        ProgramRun run = runProgram(c.arguments, state.path());
        EXPECT_EQ(run.exitCode, c.exitCode) << name << "\n" << run.err;
        EXPECT_TRUE(run.out.starts_with(c.out)) << name << ": " << run.out;
        EXPECT_TRUE(run.err.starts_with(c.err)) << name << ": " << run.err;
        if (c.exitCode == 2) {
            // Searched for instead of compared at the start, because the line about the unknown
            // option comes first and the usage follows it.
            EXPECT_NE(run.err.find("Usage: ovenquill [options]"), std::string::npos) << name;
        }
        if (c.exitCode == 0) {
            EXPECT_EQ(run.err, "") << name;
        }
        if (c.exitCode == 1) {
            // One newline in the whole of standard error means one line, with no further messages
            // from Qt around it.
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << name << ": " << run.err;
        }
        std::filesystem::path reports = state.path() / "ovenquill" / "crash-reports";
        // The folder may be missing altogether. That is asked first, because is_empty throws for a
        // path that does not exist.
        EXPECT_TRUE(!std::filesystem::exists(reports) || std::filesystem::is_empty(reports))
            << name << " left a crash report";
    }
}

}  // namespace
}  // namespace ovenquill
