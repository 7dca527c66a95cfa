/*
 * Collects facts about the program from two sources: macros fixed when it is built, for the
 * version, the build and the listed architectures, and QSysInfo at run time, for the operating
 * system and for architectures not in the list.
 */
#include "OvenquillApp/Support/ApplicationInfo.h"

#include <QString>
#include <QSysInfo>

namespace ovenquill {

namespace {

// A null or empty text becomes nullopt, so a macro defined as "" ends in the "Development"
// fallback of versionText and buildText instead of a blank.
std::optional<std::string> nonEmpty(const char* text) {
    if (!text || !*text) return std::nullopt;
    return std::string(text);
}

}  // namespace

std::string ApplicationInfo::versionText() const { return version.value_or(developmentText); }

std::string ApplicationInfo::buildText() const { return build.value_or(developmentText); }

ApplicationInfo ApplicationInfo::compiled() {
    ApplicationInfo info;
#ifdef OVENQUILL_APP_VERSION
    info.version = nonEmpty(OVENQUILL_APP_VERSION);
#endif
#ifdef OVENQUILL_APP_BUILD
    info.build = nonEmpty(OVENQUILL_APP_BUILD);
#endif
    return info;
}

std::string ApplicationInfo::architecture() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "arm64";
#elif defined(__i386__)
    return "i386";
#elif defined(__arm__)
    return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
    // The width is tested as well, so a 32-bit RISC-V build falls through to QSysInfo.
    return "riscv64";
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
    return "ppc64le";
#else
    return QSysInfo::buildCpuArchitecture().toStdString();
#endif
}

std::string ApplicationInfo::operatingSystem() {
    QString name = QSysInfo::prettyProductName();
    QString kernel = QSysInfo::kernelVersion();
    if (!kernel.isEmpty()) name += " (kernel " + kernel + ")";
    return name.toStdString();
}

}  // namespace ovenquill
