#pragma once

// The support bundle: a folder the user can hand to whoever helps them, made
// entirely on this computer and never uploaded. It holds a diagnostic report
// ("support-report.json"), a readme ("README.txt") and, only when the user
// asks for them, copies of the program's recent crash reports ("Crashes").
//
// The builder knows nothing of the studio model or of windows: it works on
// the values it is given and on the file-system service passed to each call.
// The bundle is written into a hidden staging folder beside the destination
// and moved into place without replacing anything; every way out removes the
// staging folder, so no partial bundle is ever left.

#include "OvenquillCore/Date.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ovenquill {

// One crash report as the diagnostic report names it: its file name (never a
// path) and its content modification date.
struct SupportCrashReportSummary {
    std::string filename;
    std::optional<Date> modifiedAt;

    friend bool operator==(const SupportCrashReportSummary&, const SupportCrashReportSummary&) = default;
};

// The whole content of "support-report.json". It holds no recipe text, path,
// photograph, video or audio.
struct SupportDiagnosticReport {
    int64_t schemaVersion = 1;
    Date generatedAt;
    std::string productName;
    std::string appVersion;
    std::string appBuild;
    std::string bundleIdentifier;
    std::string operatingSystem;
    std::string architecture;
    bool projectOpen = false;
    std::optional<int64_t> projectSchemaVersion;
    int64_t activeProjectCount = 0;
    int64_t archivedProjectCount = 0;
    int64_t recoveryNoticeCount = 0;
    std::vector<SupportCrashReportSummary> crashReports;

    friend bool operator==(const SupportDiagnosticReport&, const SupportDiagnosticReport&) = default;

    // Pretty-printed JSON with sorted keys and unescaped slashes; dates are
    // ISO 8601 in UTC with whole seconds and "Z"; absent optionals are left
    // out. Throws json::EncodingError for text that is not valid UTF-8.
    std::string encode() const;
    // Reads a report; every key but projectSchemaVersion and modifiedAt is
    // required. Throws json::DecodingError.
    static SupportDiagnosticReport decode(std::string_view text);
};

// ISO 8601 in UTC with whole seconds, a four-digit year and "Z"
// ("0001-01-01T00:00:00Z" for the distant past).
std::string supportISO8601(const Date& date);
// Reads what supportISO8601 writes; nothing for any other text.
std::optional<Date> parseSupportISO8601(std::string_view text);

// A bundle could not be written. what() is the text shown to the user.
class SupportBundleError : public std::runtime_error {
public:
    enum class Kind {
        fileExists,             // something is already at the destination
        noPermission,           // the folder cannot be written to
        folderMissing,          // the destination's folder does not exist
        diskFull,               // no space left
        crashReportUnreadable,  // a crash report vanished, or cannot be read
        crashReportInvalid,     // a crash report is not a regular file, or too large
        writeFailed,            // any other failure
    };
    SupportBundleError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

    // "“name” couldn't be saved in the folder “folder” because a file with
    // the same name already exists."
    static SupportBundleError fileExists(const std::filesystem::path& destination);

private:
    Kind kind_;
};

// What the builder needs of the file system. The application uses standard();
// tests may give their own.
class SupportFileSystem {
public:
    struct Entry {
        std::filesystem::path url;
        // Nothing when the date could not be read.
        std::optional<Date> modifiedAt;
        // A regular file, itself (a symbolic link is never one).
        bool isRegularFile = false;
    };

    virtual ~SupportFileSystem() = default;
    // Whether anything (a dangling link included) is at the path.
    virtual bool exists(const std::filesystem::path& path) = 0;
    // The folder's immediate entries, without hidden ones, in listing order.
    // Throws when the folder cannot be listed.
    virtual std::vector<Entry> listFolder(const std::filesystem::path& folder) = 0;
    // The content modification date; nothing when it cannot be read.
    virtual std::optional<Date> modificationDate(const std::filesystem::path& file) = 0;
    // Makes one folder; a missing parent is a failure. Throws.
    virtual void createFolder(const std::filesystem::path& folder) = 0;
    // Writes a file through a temporary file and a rename. Throws.
    virtual void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes) = 0;
    // Copies a regular file to a path where nothing is yet. Throws.
    virtual void copyFile(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Moves a folder to a path where nothing is; never replaces. Throws.
    virtual void moveFolder(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Removes a folder with its contents, never following links; failures
    // are ignored.
    virtual void removeFolder(const std::filesystem::path& folder) noexcept = 0;

    // The real file system. Its failures are SupportBundleError with a
    // message for the user; a crash report is copied only when it is a
    // regular file (never through a link) of at most maximumCrashReportBytes.
    static SupportFileSystem& standard();
};

class SupportBundleBuilder {
public:
    static constexpr std::string_view reportFileName = "support-report.json";
    static constexpr std::string_view readmeFileName = "README.txt";
    static constexpr std::string_view crashesFolderName = "Crashes";
    static constexpr std::string_view stagingPrefix = ".support-bundle-";
    // The largest crash report the standard file system copies.
    static constexpr std::uintmax_t maximumCrashReportBytes = 32u * 1024u * 1024u;
    // The date of a file whose date cannot be read: earlier than any real one.
    static constexpr Date distantPast{-63114076800.0};

    // The crash reports in the folder, newest first, at most `limit`: regular
    // files (not links, not hidden) whose extension is "ips" or "crash" and
    // whose name holds one of the match strings, ignoring case. Never fails:
    // a folder that cannot be listed holds none.
    static std::vector<std::filesystem::path> discoverCrashReports(const std::filesystem::path& folder,
                                                                   const std::vector<std::string>& matching, int limit,
                                                                   SupportFileSystem& fileManager);
    // The file's content modification date, or distantPast.
    static Date modificationDate(const std::filesystem::path& file,
                                 SupportFileSystem& fileManager = SupportFileSystem::standard());
    static SupportCrashReportSummary summary(const std::filesystem::path& file,
                                             SupportFileSystem& fileManager = SupportFileSystem::standard());
    // The readme: four fixed lines and a last one that says whether crash
    // reports were included; no line break after the last line.
    static std::string readmeText(bool crashReportsIncluded);

    // Writes the bundle folder at the destination, or throws and leaves
    // nothing behind. Crash reports are copied only when asked for.
    static void create(const SupportDiagnosticReport& report, const std::vector<std::filesystem::path>& crashReportURLs,
                       bool includeCrashReports, const std::filesystem::path& destination,
                       SupportFileSystem& fileManager);
};

}  // namespace ovenquill
