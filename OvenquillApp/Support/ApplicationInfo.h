#pragma once

// What the program says about itself in support reports and crash reports:
// its version and build (set when it is built), the processor architecture it
// was built for and the operating system it runs on.

#include <optional>
#include <string>

namespace ovenquill {

struct ApplicationInfo {
    // Nothing when the build did not set them.
    std::optional<std::string> version;
    std::optional<std::string> build;

    // The texts shown and reported: "Development" when not set.
    std::string versionText() const;
    std::string buildText() const;

    // The version and build this program was built with.
    static ApplicationInfo compiled();

    // The processor architecture of this build: "x86_64", "arm64", ...
    static std::string architecture();

    // The operating system's human-readable name and version (never the host
    // or user name).
    static std::string operatingSystem();

    static constexpr const char* developmentText = "Development";
};

}  // namespace ovenquill
