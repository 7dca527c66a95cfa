#pragma once

// Checks before recording a take and before exporting a publishing pack. They
// return the problems they find as a report, never throw and never change
// anything on disk. Safe to call from any thread.

#include "OvenquillCore/Json.h"
#include "OvenquillCore/ShotPlan.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ovenquill {

struct ProductionProject;

enum class ReadinessSeverity { warning, blocking };

template <>
struct EnumStrings<ReadinessSeverity> {
    static constexpr std::array table{
        std::pair{ReadinessSeverity::warning, std::string_view("warning")},
        std::pair{ReadinessSeverity::blocking, std::string_view("blocking")},
    };
};

// One problem: a dotted code (which is also its identity), a severity, a
// short title and one sentence of guidance.
struct ReadinessIssue {
    std::string code;
    ReadinessSeverity severity = ReadinessSeverity::blocking;
    Text title;
    Text guidance;

    const std::string& id() const { return code; }

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("code", self.code);
        visit("severity", self.severity);
        visit("title", self.title);
        visit("guidance", self.guidance);
    }
    friend bool operator==(const ReadinessIssue&, const ReadinessIssue&) = default;
};

struct ReadinessReport {
    std::vector<ReadinessIssue> issues;  // in the order the check found them

    std::vector<ReadinessIssue> blockers() const;
    std::vector<ReadinessIssue> warnings() const;
    // True when no issue is blocking; warnings do not matter.
    bool isReady() const;

    friend bool operator==(const ReadinessReport&, const ReadinessReport&) = default;
};

// Thrown by callers that refuse an action because of blocking problems. Its
// text is one line per blocking issue, "<title>: <guidance>", or "The
// production check did not complete." when there is none.
class ReadinessError : public std::runtime_error {
public:
    explicit ReadinessError(ReadinessReport report);
    const ReadinessReport& report() const { return report_; }

private:
    ReadinessReport report_;
};

// What the checks ask of the file system. Tests substitute their own answers.
class ReadinessFileSystem {
public:
    virtual ~ReadinessFileSystem() = default;
    // Whether the current user may write to the path.
    virtual bool isWritable(const std::filesystem::path& path) const;
    // The free byte count of the volume that holds the path, or nothing when
    // the volume cannot be asked.
    virtual std::optional<int64_t> availableCapacity(const std::filesystem::path& path) const;

    static const ReadinessFileSystem& standard();
};

class ProductionReadiness {
public:
    static constexpr int64_t minimumCaptureCapacityBytes = 536'870'912;        // 512 MiB
    static constexpr int64_t recommendedCaptureCapacityBytes = 2'147'483'648;  // 2 GiB
    static constexpr int64_t minimumExportCapacityBytes = 1'073'741'824;       // 1 GiB
    static constexpr int64_t minimumProjectSaveCapacityBytes = 134'217'728;    // 128 MiB

    // Before a take is recorded. Without a package the report holds only
    // "capture.project.unsaved".
    static ReadinessReport capture(const std::optional<std::filesystem::path>& projectURL,
                                   const std::optional<Shot>& selectedShot,
                                   std::optional<int64_t> availableCapacityBytes = std::nullopt,
                                   const ReadinessFileSystem& fileManager = ReadinessFileSystem::standard());

    // Before a publishing pack is exported. Without a package the report holds
    // only "export.project.unsaved".
    static ReadinessReport exportProject(const ProductionProject& project,
                                         const std::optional<std::filesystem::path>& projectURL, bool presetAvailable,
                                         std::optional<int64_t> availableCapacityBytes = std::nullopt,
                                         const ReadinessFileSystem& fileManager = ReadinessFileSystem::standard());

    // The folder the user chose for the publishing pack.
    static ReadinessReport exportDestination(const std::filesystem::path& destination,
                                             std::optional<int64_t> availableCapacityBytes = std::nullopt,
                                             const ReadinessFileSystem& fileManager = ReadinessFileSystem::standard());

    // The free byte count of the volume that holds the path (the space
    // available to the user), or nothing when it cannot be asked.
    static std::optional<int64_t> availableCapacity(const std::filesystem::path& path);
};

}  // namespace ovenquill
