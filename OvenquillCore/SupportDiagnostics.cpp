/*
 * Turns a diagnostic report into JSON and back, finds recent crash reports, and writes both into a
 * support bundle folder. Creation goes through a SupportFileSystem: everything is written into a
 * staging folder, which a single rename turns into the bundle as the last step. A guard object
 * removes the staging folder if any earlier step throws. The standard file system converts errno
 * values into SupportBundleError texts that speak of the bundle instead of the staging path. Dates
 * pass through one pair of functions, which keep whole seconds only.
 */
#include "OvenquillCore/SupportDiagnostics.h"

#include "OvenquillCore/AtomicFile.h"
#include "OvenquillCore/Json.h"
#include "OvenquillCore/Uuid.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

// --- ISO 8601 ------------------------------------------------------------------

std::string supportISO8601(const Date& date) {
    // Years outside 0001...9999 are clamped, so the text keeps its form.
    double unix = std::floor(date.unixSeconds());
    // This must come before the clamp: a NaN passes through std::clamp unchanged, and converting
    // it to time_t is undefined. Infinities also become 0 here, so they print as 1970 and not as
    // the nearest limit.
    if (!std::isfinite(unix)) unix = 0;
    // The limits are 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z.
    // SupportBundleBuilder::distantPast lies below the lower one, so it is written as year 0001
    // and reads back as a different, later date.
    unix = std::clamp(unix, -62135596800.0, 253402300799.0);
    // The floor above has already made the value whole, so the cast does not round towards zero:
    // half a second before 1970 became -1, which prints as 1969-12-31T23:59:59Z.
    std::time_t t = static_cast<std::time_t>(unix);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buffer;
}

// Checks the fixed punctuation, reads the six numbers between it, and computes the seconds by
// integer calendar arithmetic, so neither the time zone nor the C library's calendar functions
// play a part.
std::optional<Date> parseSupportISO8601(std::string_view text) {
    // yyyy-MM-ddTHH:mm:ssZ, exactly.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    // Takes digits only, so a sign or a space makes the whole text invalid. With at most four
    // digits the int cannot overflow.
    auto number = [&](std::size_t at, std::size_t length) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
    auto hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    // Second 60 is accepted as a leap second and counts as the first second of the next minute.
    if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60) {
        return std::nullopt;
    }
    // Days since 1970-01-01 of a proleptic Gregorian date.
    int y = *year - (*month <= 2 ? 1 : 0);
    // Years are counted from 1 March, which puts the leap day at the end; January and February
    // belong to the year before. An era is 400 such years, after which the calendar repeats. Since
    // year 1 is the lowest accepted, y is at least 0 here.
    int era = (y >= 0 ? y : y - 399) / 400;
    int yearOfEra = y - era * 400;
    // March is 0 and February is 11.
    int monthIndex = *month > 2 ? *month - 3 : *month + 9;
    // The fraction gives the days before the month, counted from 1 March, with the uneven month
    // lengths handled by the integer division: April is (153 + 2) / 5 = 31, January is (1530 + 2)
    // / 5 = 306.
    int dayOfYear = (153 * monthIndex + 2) / 5 + *day - 1;
    int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era has 146097 days, and 719468 days lie between 1 March of year 0 and 1 January 1970.
    // For 1970-01-01, y is 1969, era 4, yearOfEra 369 and dayOfYear 306, so dayOfEra is 134685 +
    // 92 - 3 + 306 = 135080, and 584388 + 135080 - 719468 = 0.
    long long days = static_cast<long long>(era) * 146097 + dayOfEra - 719468;
    double unix = static_cast<double>(days) * 86400.0 + *hour * 3600.0 + *minute * 60.0 + *second;
    return Date::fromUnixSeconds(unix);
}

// --- Report ----------------------------------------------------------------------

std::string SupportDiagnosticReport::encode() const {
    // The list is built first and moved into the object at the end. Because supportISO8601 drops
    // fractions of a second, a decoded report equals the encoded one only if its dates were whole
    // seconds within years 0001 to 9999.
    json::Value reports = json::Value::array();
    for (const auto& crash : crashReports) {
        json::Value entry = json::Value::object();
        entry["filename"] = crash.filename;
        if (crash.modifiedAt) entry["modifiedAt"] = supportISO8601(*crash.modifiedAt);
        reports.push_back(std::move(entry));
    }
    json::Value object = json::Value::object();
    object["schemaVersion"] = schemaVersion;
    object["generatedAt"] = supportISO8601(generatedAt);
    object["productName"] = productName;
    object["appVersion"] = appVersion;
    object["appBuild"] = appBuild;
    object["bundleIdentifier"] = bundleIdentifier;
    object["operatingSystem"] = operatingSystem;
    object["architecture"] = architecture;
    object["projectOpen"] = projectOpen;
    if (projectSchemaVersion) object["projectSchemaVersion"] = *projectSchemaVersion;
    object["activeProjectCount"] = activeProjectCount;
    object["archivedProjectCount"] = archivedProjectCount;
    object["recoveryNoticeCount"] = recoveryNoticeCount;
    object["crashReports"] = std::move(reports);
    return json::dump(object);
}

namespace {

// A missing key or a value that is not a string fails in required(); text in the wrong form fails
// here, with the key's path in the error. failInvalid must not return, since the dereference after
// it relies on a date being present.
Date requiredDate(const json::ObjectReader& r, std::string_view key) {
    auto text = r.required<std::string>(key);
    auto date = parseSupportISO8601(text);
    if (!date) json::failInvalid(r.path().child(key), "is not an ISO 8601 date");
    return *date;
}

}  // namespace

// Reads the keys one after another, so the first bad one decides the error. The schema version is
// stored as found; no value of it is refused.
SupportDiagnosticReport SupportDiagnosticReport::decode(std::string_view text) {
    json::Value value = json::parse(text);
    json::Path root;
    json::ObjectReader r(value, root);
    SupportDiagnosticReport report;
    report.schemaVersion = r.required<int64_t>("schemaVersion");
    report.generatedAt = requiredDate(r, "generatedAt");
    report.productName = r.required<std::string>("productName");
    report.appVersion = r.required<std::string>("appVersion");
    report.appBuild = r.required<std::string>("appBuild");
    report.bundleIdentifier = r.required<std::string>("bundleIdentifier");
    report.operatingSystem = r.required<std::string>("operatingSystem");
    report.architecture = r.required<std::string>("architecture");
    report.projectOpen = r.required<bool>("projectOpen");
    report.projectSchemaVersion = r.optional<int64_t>("projectSchemaVersion");
    report.activeProjectCount = r.required<int64_t>("activeProjectCount");
    report.archivedProjectCount = r.required<int64_t>("archivedProjectCount");
    report.recoveryNoticeCount = r.required<int64_t>("recoveryNoticeCount");
    json::Path listPath = root.child("crashReports");
    // The array is looked up by hand, so that an absent key and a value of another kind each give
    // their own error. An empty array is valid.
    const json::Value* list = r.find("crashReports");
    if (!list) json::failMissing(listPath);
    if (!list->is_array()) json::failWrongKind(listPath, "an array");
    for (std::size_t i = 0; i < list->size(); ++i) {
        // The index becomes part of the path, so an error names the exact entry.
        json::Path itemPath = listPath.element(i);
        json::ObjectReader item((*list)[i], itemPath);
        SupportCrashReportSummary summary;
        summary.filename = item.required<std::string>("filename");
        // An absent key leaves the date empty, but a key that is present with text in the wrong
        // form fails the whole report.
        if (item.has("modifiedAt")) summary.modifiedAt = requiredDate(item, "modifiedAt");
        report.crashReports.push_back(std::move(summary));
    }
    return report;
}

// --- Errors ------------------------------------------------------------------------

namespace {

// The last part of the path in curly quotes. A path that ends in a slash, or the root itself, has
// no last part and is shown whole.
std::string quoted(const fs::path& path) {
    fs::path name = path.filename();
    if (name.empty()) name = path;
    return "\u201C" + name.string() + "\u201D";
}

// A bare name has no parent path and means the current folder, hence the dot.
std::string folderName(const fs::path& destination) {
    fs::path parent = destination.parent_path();
    return quoted(parent.empty() ? fs::path(".") : parent);
}

// The user's text for a failure to write the bundle at the destination.
[[noreturn]] void failWriting(int error, const fs::path& destination) {
    using Kind = SupportBundleError::Kind;
    switch (error) {
        // Both codes mean the name is taken: rename may report either one when the target is a
        // folder with contents.
        case EEXIST:
        case ENOTEMPTY:
            throw SupportBundleError::fileExists(destination);
        case EACCES:
        case EPERM:
        case EROFS:
            throw SupportBundleError(Kind::noPermission, "You don\u2019t have permission to save the file " +
                                                             quoted(destination) + " in the folder " +
                                                             folderName(destination) + ".");
        case ENOENT:
        case ENOTDIR:
            throw SupportBundleError(Kind::folderMissing,
                                     "The folder " + folderName(destination) + " doesn\u2019t exist.");
        case ENOSPC:
        // A used-up quota is told as a full disk, since the remedy for the user is the same.
        case EDQUOT:
            throw SupportBundleError(Kind::diskFull,
                                     "There isn\u2019t enough space on the disk to save " + quoted(destination) + ".");
        default:
            throw SupportBundleError(Kind::writeFailed, "The file " + quoted(destination) +
                                                            " couldn\u2019t be saved: " + std::strerror(error) + ".");
    }
}

// Reads the code's number as an errno value without looking at its category.
[[noreturn]] void failWriting(const std::system_error& error, const fs::path& destination) {
    failWriting(error.code().value(), destination);
}

[[noreturn]] void failReading(int error, const fs::path& crashReport) {
    using Kind = SupportBundleError::Kind;
    // A report can vanish between being listed and being copied, so this case gets a plainer text
    // than other read errors.
    if (error == ENOENT) {
        throw SupportBundleError(Kind::crashReportUnreadable,
                                 "The crash report " + quoted(crashReport) + " is no longer there.");
    }
    throw SupportBundleError(Kind::crashReportUnreadable, "The crash report " + quoted(crashReport) +
                                                              " couldn\u2019t be read: " + std::strerror(error) + ".");
}

// Adds the nanoseconds as a fraction, so reports written within the same second can still be
// ordered.
std::optional<Date> dateOf(const struct stat& info) {
    return Date::fromUnixSeconds(static_cast<double>(info.st_mtim.tv_sec) +
                                 static_cast<double>(info.st_mtim.tv_nsec) / 1e9);
}

// Owns one descriptor and closes it on every way out, exceptions included. A negative value means
// none is held, so the result of a failed open can be passed in directly and tested with get().
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor to the caller and leaves -1 behind, so the destructor will not close it
    // a second time.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// The real file system. The bundle's destination is the folder passed to
// moveFolder; writes into the staging folder report failures against it,
// since that is the name the user chose.
class StandardSupportFileSystem final : public SupportFileSystem {
public:
    bool exists(const fs::path& path) override {
        struct stat info {};
        // lstat looks at the link itself, so a link whose target is gone still counts as something
        // at the path.
        if (::lstat(path.c_str(), &info) == 0) return true;
        // A path that cannot be examined counts as free: the writing steps
        // then report why it cannot be used.
        return false;
    }

    std::vector<Entry> listFolder(const fs::path& folder) override {
        std::vector<Entry> entries;
        // The iterator throws if the folder cannot be opened or read; discoverCrashReports turns
        // that into an empty result.
        for (const fs::directory_entry& item : fs::directory_iterator(folder)) {
            std::string name = item.path().filename().string();
            if (name.empty() || name.front() == '.') continue;
            Entry entry;
            entry.url = item.path();
            struct stat info {};
            // An entry that vanished or cannot be examined stays in the list with its defaults,
            // neither regular nor dated, and discoverCrashReports then passes over it.
            if (::lstat(item.path().c_str(), &info) == 0) {
                entry.isRegularFile = S_ISREG(info.st_mode);
                entry.modifiedAt = dateOf(info);
            }
            entries.push_back(std::move(entry));
        }
        return entries;
    }

    std::optional<Date> modificationDate(const fs::path& file) override {
        struct stat info {};
        // Unlike listFolder, this follows a link and gives the date of its target.
        if (::stat(file.c_str(), &info) != 0) return std::nullopt;
        return dateOf(info);
    }

    void createFolder(const fs::path& folder) override {
        // mkdir makes one level only and fails if the name exists. The process's umask narrows the
        // mode.
        if (::mkdir(folder.c_str(), 0777) != 0) failWriting(errno, bundleFor(folder));
    }

    void writeFileAtomically(const fs::path& file, std::string_view bytes) override {
        // Only system errors are turned into user texts; other exceptions pass through unchanged.
        try {
            ovenquill::writeFileAtomically(file, bytes);
        } catch (const std::system_error& error) {
            failWriting(error, bundleFor(file));
        }
    }

    void copyFile(const fs::path& from, const fs::path& to) override {
        using Kind = SupportBundleError::Kind;
        // O_NOFOLLOW makes the open fail with ELOOP when the last part of the path is a link.
        // O_NONBLOCK keeps the open of a named pipe from waiting for a writer, so the type check
        // below can refuse it.
        FileDescriptor source(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (source.get() < 0) {
            if (errno == ELOOP) {
                throw SupportBundleError(Kind::crashReportInvalid,
                                         "The crash report " + quoted(from) + " is a link and was not copied.");
            }
            failReading(errno, from);
        }
        struct stat info {};
        // The type and size come from the open descriptor, not the path, so they belong to the
        // very file that is read even if the name is given to another file meanwhile.
        if (::fstat(source.get(), &info) != 0) failReading(errno, from);
        if (!S_ISREG(info.st_mode)) {
            throw SupportBundleError(Kind::crashReportInvalid,
                                     "The crash report " + quoted(from) + " is not a regular file.");
        }
        const std::string tooLarge = "The crash report " + quoted(from) +
                                     " is larger than 32 MB, too large to include. Create the bundle without "
                                     "crash reports, or move that file out of the crash reports folder.";
        // A file of exactly 33554432 bytes still passes.
        if (static_cast<std::uintmax_t>(info.st_size) > SupportBundleBuilder::maximumCrashReportBytes) {
            throw SupportBundleError(Kind::crashReportInvalid, tooLarge);
        }
        // O_EXCL refuses a name already present, so a second report with the same file name fails
        // with EEXIST and does not overwrite the first. Mode 0600 keeps the copy readable by its
        // owner alone.
        FileDescriptor target(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (target.get() < 0) failWriting(errno, bundleFor(to));
        char buffer[64 * 1024];
        std::uintmax_t copied = 0;
        for (;;) {
            ssize_t n = ::read(source.get(), buffer, sizeof buffer);
            if (n < 0) {
                // A signal interrupted the read before any data arrived, so it is simply tried
                // again.
                if (errno == EINTR) continue;
                failReading(errno, from);
            }
            if (n == 0) break;
            // Counted before the write, so the copy does not grow past the limit. When this
            // throws, the unfinished copy is left for StagingGuard to remove along with its
            // folder.
            copied += static_cast<std::uintmax_t>(n);
            // The file may grow while it is read.
            if (copied > SupportBundleBuilder::maximumCrashReportBytes) {
                throw SupportBundleError(Kind::crashReportInvalid, tooLarge);
            }
            const char* data = buffer;
            std::size_t left = static_cast<std::size_t>(n);
            // write may take fewer bytes than asked. If it takes 40000 of 65536, data moves on by
            // 40000 and the next round writes the remaining 25536.
            while (left > 0) {
                ssize_t written = ::write(target.get(), data, left);
                if (written < 0) {
                    if (errno == EINTR) continue;
                    failWriting(errno, bundleFor(to));
                }
                data += written;
                left -= static_cast<std::size_t>(written);
            }
        }
        // Some file systems report a failed write only at close, so the result is checked here and
        // not left to the destructor, which ignores it. release() comes first so that the
        // descriptor is closed just once.
        if (::close(target.release()) != 0) failWriting(errno, bundleFor(to));
    }

    void moveFolder(const fs::path& from, const fs::path& to) override {
        // With RENAME_NOREPLACE the kernel tests for an existing target and renames in one step,
        // so something that appeared after create() looked is not replaced.
        if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
        int error = errno;
        // ENOSYS means the kernel lacks the call, EINVAL that the file system does not support the
        // flag. Other errors go straight to the message.
        if (error == EINVAL || error == ENOSYS) {
            // A file system without no-replace renames: look first.
            struct stat info {};
            // A plain rename would silently replace an empty folder, hence the look beforehand.
            if (::lstat(to.c_str(), &info) == 0) throw SupportBundleError::fileExists(to);
            if (::rename(from.c_str(), to.c_str()) == 0) return;
            error = errno;
        }
        // The target is already the name the user chose, so bundleFor is not needed here.
        failWriting(error, to);
    }

    // Runs inside StagingGuard's destructor, possibly while another exception is on its way, so
    // errors go into a code that is dropped. remove_all deletes links themselves, not what they
    // point to.
    void removeFolder(const fs::path& folder) noexcept override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

private:
    // The bundle a path inside a staging folder belongs to, for messages:
    // the staging folder's parent and no name of its own.
    static fs::path bundleFor(const fs::path& path) {
        // Climbs until a part starts with the staging prefix:
        // "/tmp/.support-bundle-1/Crashes/a.ips" gives "/tmp/support bundle", so the message names
        // the folder “tmp”. The root is its own parent, which is why the loop compares the two; a
        // relative path ends when it becomes empty.
        for (fs::path p = path; !p.empty() && p != p.parent_path(); p = p.parent_path()) {
            if (p.filename().string().starts_with(SupportBundleBuilder::stagingPrefix)) {
                return p.parent_path() / "support bundle";
            }
        }
        return path;
    }
};

// Changes ASCII letters only, whatever the locale. Bytes of multi-byte UTF-8 characters stay as
// they are, so accented letters match only in the same case.
std::string lowered(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Removes the staging folder however the bundle's creation ends, unless it
// became the bundle.
class StagingGuard {
public:
    // Construct this only once the folder has been made, so that a failed creation does not lead
    // to a removal. The file system is held by reference and must outlive the guard.
    StagingGuard(SupportFileSystem& fileManager, fs::path folder)
        : fileManager_(fileManager), folder_(std::move(folder)) {}
    ~StagingGuard() {
        if (!moved_) fileManager_.removeFolder(folder_);
    }
    StagingGuard(const StagingGuard&) = delete;
    StagingGuard& operator=(const StagingGuard&) = delete;
    // Call this only after moveFolder has returned; from then on the destructor leaves the path
    // alone.
    void moved() { moved_ = true; }

private:
    SupportFileSystem& fileManager_;
    fs::path folder_;
    bool moved_ = false;
};

}  // namespace

SupportBundleError SupportBundleError::fileExists(const fs::path& destination) {
    return SupportBundleError(Kind::fileExists, quoted(destination) + " couldn\u2019t be saved in the folder " +
                                                    folderName(destination) +
                                                    " because a file with the same name already exists.");
}

SupportFileSystem& SupportFileSystem::standard() {
    // Built on the first call, which C++ makes thread-safe, and shared by all callers. The object
    // has no fields, so nothing carries over between calls.
    static StandardSupportFileSystem instance;
    return instance;
}

// --- Builder ---------------------------------------------------------------------

std::vector<fs::path> SupportBundleBuilder::discoverCrashReports(const fs::path& folder,
                                                                 const std::vector<std::string>& matching, int limit,
                                                                 SupportFileSystem& fileManager) {
    // Besides saving the work, this keeps a negative limit from becoming a huge number in the cast
    // to size_t below.
    if (limit < 1) return {};
    std::vector<SupportFileSystem::Entry> entries;
    try {
        entries = fileManager.listFolder(folder);
    } catch (...) {
        return {};
    }
    std::vector<std::string> needles;
    needles.reserve(matching.size());
    // Lowered once here instead of again for each file. With no match strings at all, no file is
    // found.
    for (const auto& match : matching) needles.push_back(lowered(match));

    struct Found {
        fs::path url;
        Date date;
    };
    std::vector<Found> found;
    for (const auto& entry : entries) {
        // Links and anything that is not a regular file are never crash reports.
        if (!entry.isRegularFile) continue;
        std::string name = entry.url.filename().string();
        // Hidden names are tested again because the entries may come from another
        // SupportFileSystem than the standard one.
        if (name.empty() || name.front() == '.') continue;
        std::string extension = lowered(entry.url.extension().string());
        // extension() includes the dot, so the comparison does too.
        if (extension != ".ips" && extension != ".crash") continue;
        std::string lowerName = lowered(name);
        bool matches = std::any_of(needles.begin(), needles.end(), [&](const std::string& needle) {
            return lowerName.find(needle) != std::string::npos;
        });
        if (!matches) continue;
        // A file without a date stays in the list but sorts behind the dated ones, so it is the
        // first to be cut by the limit.
        found.push_back(Found{entry.url, entry.modifiedAt.value_or(distantPast)});
    }
    // Sorting comes before the cut so that the newest remain: dates 10, 30, 20 with a limit of 2
    // leave 30 and 20. Files with equal dates keep their listing order.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.date > b.date; });
    if (found.size() > static_cast<std::size_t>(limit)) found.resize(static_cast<std::size_t>(limit));
    std::vector<fs::path> urls;
    urls.reserve(found.size());
    for (auto& item : found) urls.push_back(std::move(item.url));
    return urls;
}

Date SupportBundleBuilder::modificationDate(const fs::path& file, SupportFileSystem& fileManager) {
    return fileManager.modificationDate(file).value_or(distantPast);
}

// An unreadable date becomes distantPast here and not an empty field, so the encoded report shows
// 0001-01-01T00:00:00Z for it instead of leaving modifiedAt out.
SupportCrashReportSummary SupportBundleBuilder::summary(const fs::path& file, SupportFileSystem& fileManager) {
    return SupportCrashReportSummary{file.filename().string(), modificationDate(file, fileManager)};
}

// The flag must tell what is really copied, not what was asked for; create() works that out before
// calling.
std::string SupportBundleBuilder::readmeText(bool crashReportsIncluded) {
    std::string text =
        "Brasswick Studio Support Bundle\n"
        "\n"
        "This bundle was created locally and is not uploaded automatically.\n"
        "support-report.json contains app, operating system and project-count diagnostics. It does not contain "
        "recipe text, file paths, photographs, video or audio.\n";
    text += crashReportsIncluded
                ? "The Crashes folder contains the recent crash reports you chose to include. Crash reports can "
                  "contain device and local path information; review them before sharing."
                : "No crash reports were included.";
    return text;
}

// The report is written as given: its crashReports list is not compared with crashReportURLs, so
// the caller has to keep the two in step.
void SupportBundleBuilder::create(const SupportDiagnosticReport& report, const std::vector<fs::path>& crashReportURLs,
                                  bool includeCrashReports, const fs::path& destination,
                                  SupportFileSystem& fileManager) {
    // An early answer that spares the work of building the bundle. moveFolder checks again, since
    // something may appear at the destination in the meantime.
    if (fileManager.exists(destination)) throw SupportBundleError::fileExists(destination);

    // Placing the staging folder beside the destination keeps both in the same parent folder, so
    // the final move can be a rename and not a copy. The random part keeps two runs apart, and the
    // prefix is what bundleFor looks for.
    fs::path staging = destination.parent_path() / (std::string(stagingPrefix) + Uuid::random().toString());
    fileManager.createFolder(staging);
    StagingGuard guard(fileManager, staging);

    // encode() can throw for text that is not UTF-8; the staging folder exists by then, and the
    // guard removes it.
    fileManager.writeFileAtomically(staging / reportFileName, report.encode());
    // Asking for crash reports with an empty list counts as not including them: no Crashes folder
    // is made and the readme says so.
    bool copiesCrashReports = includeCrashReports && !crashReportURLs.empty();
    fileManager.writeFileAtomically(staging / readmeFileName, readmeText(copiesCrashReports));
    if (copiesCrashReports) {
        fs::path crashes = staging / crashesFolderName;
        fileManager.createFolder(crashes);
        // Only the file name is kept, so the folder a report came from does not appear in the
        // bundle. One report that cannot be copied ends the whole creation.
        for (const auto& url : crashReportURLs) fileManager.copyFile(url, crashes / url.filename());
    }
    // The last step that can fail. Until it succeeds nothing stands at the destination, and if it
    // throws, the guard is still armed and clears the staging folder.
    fileManager.moveFolder(staging, destination);
    guard.moved();
}

}  // namespace ovenquill
