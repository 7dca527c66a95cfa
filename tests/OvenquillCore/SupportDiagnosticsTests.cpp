/*
 * Tests which crash reports are found, how the support report and readme are written, and how a
 * bundle folder is made on disk. Discovery runs against scripted listings and real temporary
 * folders. The bundle tests write real files through a file system that records its steps and can
 * run a hook ahead of them, so a test can throw or change the disk at a chosen moment. Creation
 * builds in a hidden staging folder beside the destination and moves it into place last, so the
 * tests keep checking that the save folder holds the finished bundle or nothing.
 */
#include "OvenquillCore/SupportDiagnostics.h"

#include "OvenquillCore/Json.h"
#include "OvenquillCore/StorageTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

using namespace ovenquill;
namespace fs = std::filesystem;

namespace {

// The second string contains a space, so a file name that has a hyphen in that place does not
// match it.
const std::vector<std::string> matchStrings{"Ovenquill", "Brasswick Studio"};

// The real file system with a scripted listing and a failure that can be
// thrown before any one operation.
class ScriptedFileSystem : public SupportFileSystem {
public:
    // Nothing: listing fails.
    std::optional<std::vector<Entry>> listing;
    // Counts listings, scripted or real, so a test can show that discovery returned without
    // looking at the folder.
    int listCalls = 0;
    std::map<fs::path, Date> dates;
    // Called with the operation's name and path before it runs.
    std::function<void(const std::string&, const fs::path&)> before;
    // Holds one "operation filename" line for each create, write, copy or move. Existence checks,
    // listings, date lookups and removals are not in it, so an empty list means that none of those
    // four steps was tried.
    std::vector<std::string> calls;
    // Kept apart from the other steps because removal is the clean-up after a failure: tests check
    // which folders were removed and how many.
    std::vector<fs::path> removed;

    // The steps act on the real disk, so tests can check the files themselves and not just the
    // recorded calls.
    SupportFileSystem& real = SupportFileSystem::standard();

    // Records the step first and then runs the hook, so a step that the hook makes fail still
    // appears in the list. The overrides call this ahead of the real operation; when the hook
    // throws, the disk is unchanged by that step.
    void step(const std::string& name, const fs::path& path) {
        calls.push_back(name + " " + path.filename().string());
        if (before) before(name, path);
    }

    bool exists(const fs::path& path) override { return real.exists(path); }
    std::vector<Entry> listFolder(const fs::path& folder) override {
        ++listCalls;
        // Without a scripted listing the real folder is read, so a bad path meets the real file
        // system's own behaviour.
        if (!listing) return real.listFolder(folder);
        return *listing;
    }
    std::optional<Date> modificationDate(const fs::path& file) override {
        if (auto it = dates.find(file); it != dates.end()) return it->second;
        return real.modificationDate(file);
    }
    void createFolder(const fs::path& folder) override {
        step("createFolder", folder);
        real.createFolder(folder);
    }
    void writeFileAtomically(const fs::path& file, std::string_view bytes) override {
        step("write", file);
        real.writeFileAtomically(file, bytes);
    }
    // The recorded name is that of the source, which lets a test pick out one crash report by its
    // own file name.
    void copyFile(const fs::path& from, const fs::path& to) override {
        step("copy", from);
        real.copyFile(from, to);
    }
    // Records the target and not the source, whose name differs from run to run.
    void moveFolder(const fs::path& from, const fs::path& to) override {
        step("move", to);
        real.moveFolder(from, to);
    }
    // The override is noexcept, so the hook is not run here: an exception leaving this method
    // would end the program.
    void removeFolder(const fs::path& folder) noexcept override {
        removed.push_back(folder);
        real.removeFolder(folder);
    }
};

// Builds a listing entry under a folder that need not exist. Passing no date leaves the entry
// undated, as for a file whose date could not be read, and passing false for regular stands for a
// link or folder.
SupportFileSystem::Entry file(const std::string& name, std::optional<double> date, bool regular = true) {
    SupportFileSystem::Entry entry;
    entry.url = fs::path("/reports") / name;
    if (date) entry.modifiedAt = Date{*date};
    entry.isRegularFile = regular;
    return entry;
}

// Keeps the order of the paths, so comparing the result also checks how the reports were sorted.
std::vector<std::string> names(const std::vector<fs::path>& urls) {
    std::vector<std::string> out;
    out.reserve(urls.size());
    for (const auto& url : urls) out.push_back(url.filename().string());
    return out;
}

// A folder that cannot be opened gives an empty list because the error code is ignored, so an
// empty result does not prove that the folder exists. Hidden names are included, which is what
// lets leftover staging folders show up.
std::vector<std::string> folderContents(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(folder, ec)) out.push_back(item.path().filename().string());
    // Directory iteration has no fixed order. Sorting by bytes puts upper case ahead of lower
    // case, so "README.txt" comes before "support-report.json".
    std::sort(out.begin(), out.end());
    return out;
}

// Sets both access and modification time, in whole seconds. A failed assertion here marks the test
// as failed but returns only from this helper, so the calling test carries on.
void setModified(const fs::path& path, double unixSeconds) {
    struct timeval times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(unixSeconds);
    times[0].tv_usec = times[1].tv_usec = 0;
    // lutimes changes a symbolic link itself, where utimes would follow it and change the target.
    ASSERT_EQ(::lutimes(path.c_str(), times), 0);
}

// Leaves the project schema version unset and the crash report list empty, so tests can see how an
// absent value and an empty list are treated. The fixed date keeps the encoded text the same on
// each run.
SupportDiagnosticReport sampleReport() {
    SupportDiagnosticReport report;
    report.schemaVersion = 1;
    report.generatedAt = Date::fromUnixSeconds(1767344820);  // 2026-01-02T09:07:00Z
    report.productName = "Brasswick Studio";
    report.appVersion = "0.1.0";
    report.appBuild = "Development";
    report.bundleIdentifier = "studio.brasswick.computer";
    report.operatingSystem = "Debian GNU/Linux 12 (bookworm)";
    report.architecture = "x86_64";
    report.projectOpen = false;
    report.activeProjectCount = 3;
    report.archivedProjectCount = 1;
    report.recoveryNoticeCount = 0;
    return report;
}

}  // namespace

// --- Discovery ---------------------------------------------------------------------

TEST(SupportCrashDiscovery, KeepsMatchingReportsNewestFirst) {
    // One discovery run: the entries offered, the strings to match, the limit and the file names
    // expected in order.
    struct Case {
        const char* what;
        std::vector<SupportFileSystem::Entry> listing;
        std::vector<std::string> matching;
        int limit;
        std::vector<std::string> expected;
    };
    // In the first case "Brasswick-Studio.crash" is the newest at 30 but is dropped, since its
    // hyphen is not the space in the match string; the other two follow as 20, then 10. In the
    // case of seven reports, sorting must come before the cut, because the listing runs from
    // oldest to newest and cutting first would keep 1 to 5. In the case of equal dates, b stays
    // ahead of a, which a sort by name would reverse.
    const std::vector<Case> cases{
        {"case is ignored in the name and the extension",
         {file("OVENQUILL-2026.CRASH", 10), file("brasswick studio-1.IPS", 20), file("Brasswick-Studio.crash", 30)},
         matchStrings,
         5,
         {"brasswick studio-1.IPS", "OVENQUILL-2026.CRASH"}},
        {"hidden, compressed, unmatched and other extensions are not found",
         {file(".Ovenquill-1.crash", 50), file("Ovenquill-2.crash.gz", 40), file("Other-3.crash", 30),
          file("Ovenquill-4.log", 20), file("Ovenquill-5.ips", 10)},
         matchStrings,
         5,
         {"Ovenquill-5.ips"}},
        {"links and folders named like reports are not found",
         {file("Ovenquill-link.crash", 50, false), file("Ovenquill-dir.ips", 40, false), file("Ovenquill-ok.ips", 1)},
         matchStrings,
         5,
         {"Ovenquill-ok.ips"}},
        {"seven reports with a limit of five give the five newest",
         {file("Ovenquill-1.crash", 1), file("Ovenquill-2.crash", 2), file("Ovenquill-3.crash", 3),
          file("Ovenquill-4.crash", 4), file("Ovenquill-5.crash", 5), file("Ovenquill-6.crash", 6),
          file("Ovenquill-7.crash", 7)},
         matchStrings,
         5,
         {"Ovenquill-7.crash", "Ovenquill-6.crash", "Ovenquill-5.crash", "Ovenquill-4.crash", "Ovenquill-3.crash"}},
        {"equal dates keep listing order; an unreadable date sorts last",
         {file("Ovenquill-nodate.crash", std::nullopt), file("Ovenquill-b.crash", 5), file("Ovenquill-a.crash", 5),
          file("Ovenquill-old.crash", -63000000000.0)},
         matchStrings,
         5,
         {"Ovenquill-b.crash", "Ovenquill-a.crash", "Ovenquill-old.crash", "Ovenquill-nodate.crash"}},
        {"no match strings keep nothing", {file("Ovenquill-1.crash", 1)}, {}, 5, {}},
    };
    for (const auto& c : cases) {
        // A fresh file system for each case keeps one listing from reaching the next.
        ScriptedFileSystem fileSystem;
        fileSystem.listing = c.listing;
        auto found = SupportBundleBuilder::discoverCrashReports("/reports", c.matching, c.limit, fileSystem);
        EXPECT_EQ(names(found), c.expected) << c.what;
    }
}

TEST(SupportCrashDiscovery, NothingWithoutAListing) {
    ScriptedFileSystem fileSystem;
    fileSystem.listing = std::vector<SupportFileSystem::Entry>{file("Ovenquill-1.crash", 1)};
    // Zero and negative limits are both tried, although the listing holds a report that would
    // match.
    for (int limit : {0, -3}) {
        EXPECT_TRUE(SupportBundleBuilder::discoverCrashReports("/reports", matchStrings, limit, fileSystem).empty());
    }
    EXPECT_EQ(fileSystem.listCalls, 0) << "a limit below one lists nothing";

    // From here the listing comes from the real disk. Discovery must turn a folder that is not
    // there into an empty result and not let an error out.
    fileSystem.listing.reset();
    TestFolder root;
    EXPECT_TRUE(
        SupportBundleBuilder::discoverCrashReports(root.path() / "missing", matchStrings, 5, fileSystem).empty());
    // The path is a regular file whose own name looks like a report. It must be neither listed as
    // a folder nor returned as a find.
    writeTestFile(root.path() / "Ovenquill.crash", "not a folder");
    EXPECT_TRUE(SupportBundleBuilder::discoverCrashReports(root.path() / "Ovenquill.crash", matchStrings, 5,
                                                           SupportFileSystem::standard())
                    .empty());
}

TEST(SupportCrashDiscovery, RealFolderSkipsLinksFoldersAndSpecialFiles) {
    TestFolder root;
    fs::path reports = root.path() / "reports";
    fs::path outside = root.path() / "secret.txt";
    writeTestFile(outside, "private");
    writeTestFile(reports / "Ovenquill-old.crash", "old");
    writeTestFile(reports / "Ovenquill-new.ips", "new");
    // The times are set after writing, because writing would move them to the present. They lie
    // far enough apart to fix the order whatever the speed of the test.
    setModified(reports / "Ovenquill-old.crash", 1'700'000'000);
    setModified(reports / "Ovenquill-new.ips", 1'750'000'000);
    // The link leads to a regular file, so a check that followed links would accept it. The next
    // one leads nowhere, so following it would fail instead.
    fs::create_symlink(outside, reports / "Ovenquill-link.crash");
    fs::create_symlink(reports / "gone", reports / "Ovenquill-dangling.crash");
    fs::create_directories(reports / "Ovenquill-folder.crash");
    writeTestFile(reports / "Ovenquill-folder.crash" / "inside.txt", "x");
    // Opening a pipe for reading normally waits for a writer, so a search that opened its
    // candidates could hang here.
    ASSERT_EQ(::mkfifo((reports / "Ovenquill-pipe.crash").c_str(), 0600), 0);

    auto found = SupportBundleBuilder::discoverCrashReports(reports, matchStrings, 5, SupportFileSystem::standard());
    EXPECT_EQ(names(found), (std::vector<std::string>{"Ovenquill-new.ips", "Ovenquill-old.crash"}));

    // The newest report comes first, so this summary must carry the later of the two times set
    // above.
    SupportCrashReportSummary summary = SupportBundleBuilder::summary(found.front());
    EXPECT_EQ(summary.filename, "Ovenquill-new.ips");
    EXPECT_EQ(summary.modifiedAt, Date::fromUnixSeconds(1'750'000'000));
    // A date that cannot be read is the distant past, never absent.
    SupportCrashReportSummary missing = SupportBundleBuilder::summary(reports / "Ovenquill-gone.crash");
    EXPECT_EQ(missing.filename, "Ovenquill-gone.crash");
    EXPECT_EQ(missing.modifiedAt, SupportBundleBuilder::distantPast);
}

// --- Report and readme ------------------------------------------------------------

TEST(SupportDiagnosticReport, WritesSortedKeysAndISODates) {
    SupportDiagnosticReport report = sampleReport();
    // The text is compared whole, which fixes key order, indentation and the lack of a final line
    // break. The empty crash report list is written as [], while the unset project schema version
    // has no key.
    EXPECT_EQ(report.encode(),
              "{\n"
              "  \"activeProjectCount\": 3,\n"
              "  \"appBuild\": \"Development\",\n"
              "  \"appVersion\": \"0.1.0\",\n"
              "  \"architecture\": \"x86_64\",\n"
              "  \"archivedProjectCount\": 1,\n"
              "  \"bundleIdentifier\": \"studio.brasswick.computer\",\n"
              "  \"crashReports\": [],\n"
              "  \"generatedAt\": \"2026-01-02T09:07:00Z\",\n"
              "  \"operatingSystem\": \"Debian GNU/Linux 12 (bookworm)\",\n"
              "  \"productName\": \"Brasswick Studio\",\n"
              "  \"projectOpen\": false,\n"
              "  \"recoveryNoticeCount\": 0,\n"
              "  \"schemaVersion\": 1\n"
              "}");

    report.projectOpen = true;
    report.projectSchemaVersion = 1;
    report.operatingSystem = "a/b";
    report.crashReports = {{"Ovenquill-1.crash", Date::fromUnixSeconds(1767344820.75)},
                           {"Ovenquill-2.crash", SupportBundleBuilder::distantPast},
                           {"Ovenquill-3.crash", std::nullopt}};
    std::string text = report.encode();
    EXPECT_NE(text.find("\"projectSchemaVersion\": 1"), std::string::npos);
    EXPECT_NE(text.find("\"operatingSystem\": \"a/b\""), std::string::npos) << "slashes are not escaped";
    // The fraction is cut off and not rounded: 1767344820.75 is written as 09:07:00, not 09:07:01.
    EXPECT_NE(
        text.find(
            "{\n      \"filename\": \"Ovenquill-1.crash\",\n      \"modifiedAt\": \"2026-01-02T09:07:00Z\"\n    }"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("\"modifiedAt\": \"0001-01-01T00:00:00Z\""), std::string::npos) << text;
    // With no date the key is left out, not written as null.
    EXPECT_NE(text.find("{\n      \"filename\": \"Ovenquill-3.crash\"\n    }"), std::string::npos) << text;

    // Read back: the fractions of seconds are gone, everything else is kept.
    SupportDiagnosticReport back = SupportDiagnosticReport::decode(text);
    // Only the first date really changes, from .75 to a whole second. The second is spelled out as
    // -62135596800, the Unix time of 0001-01-01T00:00:00Z, so the round trip is checked against a
    // number and not just the constant.
    SupportDiagnosticReport expected = report;
    expected.crashReports[0].modifiedAt = Date::fromUnixSeconds(1767344820);
    expected.crashReports[1].modifiedAt = Date::fromUnixSeconds(-62135596800.0);
    EXPECT_EQ(back, expected);
}

TEST(SupportDiagnosticReport, DecodingRequiresEveryKeyButTheOptionalOnes) {
    // The sample has no project schema version, so the optional key is not among the items and
    // each key the loop removes is a required one. That includes crashReports, even though its
    // list is empty.
    json::Value full = json::parse(sampleReport().encode());
    for (const auto& [key, value] : full.items()) {
        // Works on a copy, so exactly one key is absent in each round.
        json::Value without = full;
        without.erase(key);
        EXPECT_THROW(SupportDiagnosticReport::decode(json::dump(without)), json::DecodingError) << key;
    }
    json::Value badDate = full;
    // This date lacks the T, the seconds and the zone, so a lenient parser would be noticed.
    badDate["generatedAt"] = "2026-01-02 09:07";
    EXPECT_THROW(SupportDiagnosticReport::decode(json::dump(badDate)), json::DecodingError);
    json::Value entryWithoutName = full;
    // A crash report entry may do without its date but not without its filename.
    entryWithoutName["crashReports"] = json::Value::array({json::Value{{"modifiedAt", "2026-01-02T09:07:00Z"}}});
    EXPECT_THROW(SupportDiagnosticReport::decode(json::dump(entryWithoutName)), json::DecodingError);
    // Decoding the untouched document succeeds, which shows that the errors above came from the
    // changes and not from the parse and dump round trip.
    EXPECT_EQ(SupportDiagnosticReport::decode(json::dump(full)), sampleReport());
}

TEST(SupportBundleReadme, FiveLinesWithTheLastChosenByInclusion) {
    // Both forms share this text up to its line break and differ only in the last line, which ends
    // without one.
    const std::string head =
        "Brasswick Studio Support Bundle\n"
        "\n"
        "This bundle was created locally and is not uploaded automatically.\n"
        "support-report.json contains app, operating system and project-count diagnostics. It does not contain "
        "recipe text, file paths, photographs, video or audio.\n";
    EXPECT_EQ(SupportBundleBuilder::readmeText(true),
              head +
                  "The Crashes folder contains the recent crash reports you chose to include. Crash reports can "
                  "contain device and local path information; review them before sharing.");
    EXPECT_EQ(SupportBundleBuilder::readmeText(false), head + "No crash reports were included.");
}

// --- Creating a bundle ---------------------------------------------------------

class SupportBundleCreate : public ::testing::Test {
protected:
    // Declared first because the paths below are built from it, and members are initialised in the
    // order of declaration. Each test gets its own fixture object and so its own folder.
    TestFolder root;
    fs::path reports = root.path() / "reports";
    fs::path saveFolder = root.path() / "Desktop";
    fs::path destination = saveFolder / "Brasswick-Studio-Support-2026-01-02-0907.brasswick-support";

    // Makes the save folder and two reports but not the destination, since creation refuses a name
    // that is already taken.
    void SetUp() override {
        fs::create_directories(saveFolder);
        writeTestFile(reports / "Ovenquill-1.crash", "crash one");
        writeTestFile(reports / "Ovenquill-2.ips", "crash two");
    }

    // The order matters to the test of failing steps, which stops at the second copy after the
    // first has already been made.
    std::vector<fs::path> crashURLs() { return {reports / "Ovenquill-1.crash", reports / "Ovenquill-2.ips"}; }

    // Only the destination (when made) is in the save folder: no staging
    // folder is left over.
    void expectOnlyBundle(bool bundleExists) {
        std::vector<std::string> expected;
        if (bundleExists) expected.push_back(destination.filename().string());
        EXPECT_EQ(folderContents(saveFolder), expected);
    }
};

// The full success path: the files are read back from the finished bundle, so the move from
// staging is covered too.
TEST_F(SupportBundleCreate, WritesTheReportReadmeAndRequestedCrashReports) {
    SupportDiagnosticReport report = sampleReport();
    // The summaries and the paths are passed to create separately: the first go into the JSON, the
    // second decide what is copied.
    report.crashReports = {SupportBundleBuilder::summary(crashURLs()[0]),
                           SupportBundleBuilder::summary(crashURLs()[1])};
    SupportBundleBuilder::create(report, crashURLs(), true, destination, SupportFileSystem::standard());
    expectOnlyBundle(true);
    EXPECT_EQ(folderContents(destination), (std::vector<std::string>{"Crashes", "README.txt", "support-report.json"}));
    EXPECT_EQ(SupportDiagnosticReport::decode(readTestFile(destination / "support-report.json")).crashReports.size(),
              2u);
    EXPECT_EQ(readTestFile(destination / "README.txt"), SupportBundleBuilder::readmeText(true));
    EXPECT_EQ(folderContents(destination / "Crashes"),
              (std::vector<std::string>{"Ovenquill-1.crash", "Ovenquill-2.ips"}));
    EXPECT_EQ(readTestFile(destination / "Crashes" / "Ovenquill-2.ips"), "crash two");
    EXPECT_EQ(readTestFile(reports / "Ovenquill-2.ips"), "crash two") << "the originals are only read";
}

TEST_F(SupportBundleCreate, CrashReportsOnlyWhenRequestedAndListed) {
    // The first two fields are the input and the last two the expected result. Copying needs both
    // the request and at least one path, so the three cases cover the other combinations.
    struct Case {
        bool include;
        bool withURLs;
        bool crashesFolder;
        bool readmeSaysIncluded;
    };
    for (const Case& c :
         {Case{false, true, false, false}, Case{true, false, false, false}, Case{false, false, false, false}}) {
        // The flags become digits, giving bundle-01, bundle-10 and bundle-00, so no case meets the
        // folder of an earlier one.
        fs::path bundle = saveFolder / ("bundle-" + std::to_string(c.include) + std::to_string(c.withURLs));
        SupportDiagnosticReport report = sampleReport();
        // The date is a whole second, so it survives encoding and the lists can be compared
        // exactly.
        report.crashReports = {{"Ovenquill-1.crash", Date{1}}};
        SupportBundleBuilder::create(report, c.withURLs ? crashURLs() : std::vector<fs::path>{}, c.include, bundle,
                                     SupportFileSystem::standard());
        EXPECT_EQ(fs::exists(bundle / "Crashes"), c.crashesFolder);
        EXPECT_EQ(readTestFile(bundle / "README.txt"), SupportBundleBuilder::readmeText(c.readmeSaysIncluded));
        // The report names what it was given, whatever is copied.
        EXPECT_EQ(SupportDiagnosticReport::decode(readTestFile(bundle / "support-report.json")).crashReports,
                  report.crashReports);
    }
}

TEST_F(SupportBundleCreate, AnExistingDestinationIsLeftAlone) {
    for (bool isFolder : {true, false}) {
        // Clears what the previous round put there, so the second round can place a file where the
        // folder was.
        fs::remove_all(destination);
        if (isFolder) {
            fs::create_directories(destination);
        } else {
            writeTestFile(destination, "keep me");
        }
        ScriptedFileSystem fileSystem;
        try {
            SupportBundleBuilder::create(sampleReport(), crashURLs(), true, destination, fileSystem);
            ADD_FAILURE() << "an existing destination must fail";
        } catch (const SupportBundleError& error) {
            EXPECT_EQ(error.kind(), SupportBundleError::Kind::fileExists);
            EXPECT_STREQ(error.what(),
                         "\u201CBrasswick-Studio-Support-2026-01-02-0907.brasswick-support\u201D couldn\u2019t be "
                         "saved in the folder \u201CDesktop\u201D because a file with the same name already exists.");
        }
        // The refusal must come before the first step, so not even a staging folder is made.
        EXPECT_TRUE(fileSystem.calls.empty()) << "nothing is touched";
        // The entry found here is the one the test put there, with nothing beside it.
        expectOnlyBundle(true);
        if (isFolder) {
            EXPECT_TRUE(folderContents(destination).empty());
        } else {
            EXPECT_EQ(readTestFile(destination), "keep me");
        }
    }
}

TEST_F(SupportBundleCreate, BadCrashReportsFailWithoutAPartialBundle) {
    fs::path outside = root.path() / "private.txt";
    writeTestFile(outside, "private");
    // If the link were followed, the private file's text would end up in the bundle.
    fs::create_symlink(outside, reports / "Ovenquill-link.crash");
    fs::create_directories(reports / "Ovenquill-folder.crash");
    fs::path huge = reports / "Ovenquill-huge.crash";
    writeTestFile(huge, "");
    // One byte over the limit is the smallest size that must be refused.
    fs::resize_file(huge, SupportBundleBuilder::maximumCrashReportBytes + 1);  // sparse: nothing is written

    struct Case {
        fs::path report;
        SupportBundleError::Kind kind;
        std::string message;
    };
    // A report that has gone is unreadable, while one that exists but has the wrong type or size
    // is invalid. Each message names the file, so the user can tell which one to deal with.
    const std::vector<Case> cases{
        {reports / "Ovenquill-vanished.crash", SupportBundleError::Kind::crashReportUnreadable,
         "The crash report \u201COvenquill-vanished.crash\u201D is no longer there."},
        {reports / "Ovenquill-link.crash", SupportBundleError::Kind::crashReportInvalid,
         "The crash report \u201COvenquill-link.crash\u201D is a link and was not copied."},
        {reports / "Ovenquill-folder.crash", SupportBundleError::Kind::crashReportInvalid,
         "The crash report \u201COvenquill-folder.crash\u201D is not a regular file."},
        {huge, SupportBundleError::Kind::crashReportInvalid,
         "The crash report \u201COvenquill-huge.crash\u201D is larger than 32 MB, too large to include. Create the "
         "bundle without crash reports, or move that file out of the crash reports folder."},
    };
    for (const auto& c : cases) {
        std::vector<fs::path> urls = crashURLs();
        // The bad report comes after two good ones, so one bad entry must fail the whole bundle
        // and not just be skipped.
        urls.push_back(c.report);
        try {
            SupportBundleBuilder::create(sampleReport(), urls, true, destination, SupportFileSystem::standard());
            ADD_FAILURE() << c.report;
        } catch (const SupportBundleError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.report;
            EXPECT_EQ(error.what(), c.message);
        }
        // Neither staging folder nor destination may remain, which also leaves the name free for
        // the next case.
        expectOnlyBundle(false);
    }
    EXPECT_EQ(readTestFile(outside), "private");
    EXPECT_TRUE(fs::exists(reports / "Ovenquill-folder.crash"));
}

TEST_F(SupportBundleCreate, EveryFailingStepRemovesTheStagingFolder) {
    // These are prefixes of the recorded calls, in the order the steps run. The staging name and
    // the move end in text the test does not spell out, so their entries stop early.
    const std::vector<std::string> steps{
        "createFolder .support-bundle-", "write support-report.json", "write README.txt",
        "createFolder Crashes",          "copy Ovenquill-2.ips",      "move "};
    for (const auto& failing : steps) {
        ScriptedFileSystem fileSystem;
        // The hook throws before the real operation, so the disk holds just what the earlier steps
        // made. At "copy Ovenquill-2.ips", for example, staging already has both text files and
        // the first crash report.
        fileSystem.before = [&](const std::string& name, const fs::path& path) {
            std::string call = name + " " + path.filename().string();
            if (call.starts_with(failing)) throw std::runtime_error("injected: " + failing);
        };
        try {
            SupportBundleBuilder::create(sampleReport(), crashURLs(), true, destination, fileSystem);
            ADD_FAILURE() << failing;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "injected: " + failing) << "the error is passed on unchanged";
        }
        expectOnlyBundle(false);
        // Only the staging folder it made is ever removed.
        for (const auto& removed : fileSystem.removed) {
            EXPECT_TRUE(removed.filename().string().starts_with(".support-bundle-")) << removed;
            EXPECT_EQ(removed.parent_path(), saveFolder);
        }
        // When making the staging folder itself fails there is nothing to remove, so the count is
        // 0. After any later failure, the move included, it is exactly 1.
        EXPECT_EQ(fileSystem.removed.size(), failing == steps.front() ? 0u : 1u) << failing;
    }
    EXPECT_EQ(readTestFile(reports / "Ovenquill-1.crash"), "crash one");
}

TEST_F(SupportBundleCreate, TheStagingFolderIsHiddenBesideTheDestination) {
    ScriptedFileSystem fileSystem;
    fs::path staging;
    fileSystem.before = [&](const std::string& name, const fs::path& path) {
        // Keeps the first folder created, which is the staging folder.
        if (name == "createFolder" && staging.empty()) staging = path;
    };
    SupportBundleBuilder::create(sampleReport(), {}, false, destination, fileSystem);
    // Sharing a parent puts both names in one folder, so the final move does not have to cross
    // file systems.
    EXPECT_EQ(staging.parent_path(), saveFolder);
    std::string name = staging.filename().string();
    // Must stop the test on failure: substr(16) throws when the name is shorter than the 16
    // characters of the prefix.
    ASSERT_TRUE(name.starts_with(".support-bundle-"));
    auto uuid = Uuid::fromString(name.substr(16));
    ASSERT_TRUE(uuid.has_value());
    // Parsing alone does not fix the spelling, so the value is turned back into text and compared
    // with the name.
    EXPECT_EQ(uuid->toString(), name.substr(16)) << "upper-case UUID";
    expectOnlyBundle(true);
}

TEST_F(SupportBundleCreate, FolderProblemsHaveClearMessages) {
    // A destination whose folder vanished.
    fs::path gone = root.path() / "Gone" / "bundle.brasswick-support";
    try {
        SupportBundleBuilder::create(sampleReport(), {}, false, gone, SupportFileSystem::standard());
        ADD_FAILURE();
    } catch (const SupportBundleError& error) {
        EXPECT_EQ(error.kind(), SupportBundleError::Kind::folderMissing);
        EXPECT_STREQ(error.what(), "The folder \u201CGone\u201D doesn\u2019t exist.");
    }
    // Creation must not make the absent parent folder on the user's behalf.
    EXPECT_FALSE(fs::exists(root.path() / "Gone"));

    // Something appears at the destination while the bundle is written: the
    // move never replaces it.
    ScriptedFileSystem fileSystem;
    fileSystem.before = [&](const std::string& name, const fs::path&) {
        // Runs after the bundle has been staged and just before the real move, so a check made
        // only at the start would not notice this file.
        if (name == "move") writeTestFile(destination, "arrived meanwhile");
    };
    try {
        SupportBundleBuilder::create(sampleReport(), crashURLs(), true, destination, fileSystem);
        ADD_FAILURE();
    } catch (const SupportBundleError& error) {
        EXPECT_EQ(error.kind(), SupportBundleError::Kind::fileExists);
    }
    EXPECT_EQ(readTestFile(destination), "arrived meanwhile");
    // The one entry is the file that arrived, so the staging folder was removed after the failed
    // move.
    expectOnlyBundle(true);

    // A folder that cannot be written to (root may write anywhere).
    if (::geteuid() != 0) {
        fs::path locked = root.path() / "Locked";
        fs::create_directories(locked);
        // Read and execute without write still lets the folder be listed, which the last check
        // needs, but no entry can be created in it.
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        try {
            SupportBundleBuilder::create(sampleReport(), {}, false, locked / "b", SupportFileSystem::standard());
            ADD_FAILURE();
        } catch (const SupportBundleError& error) {
            EXPECT_EQ(error.kind(), SupportBundleError::Kind::noPermission);
        }
        EXPECT_TRUE(folderContents(locked).empty());
    }
}
