#pragma once

// Crash reports of this program. Linux keeps none for us, so the program
// installs a handler for fatal signals that writes a small report (signal,
// time, version, backtrace) into the user's state folder and then lets the
// signal end the process as it would have. The support actions find these
// reports by their names ("Ovenquill-….crash").

#include <filesystem>
#include <string_view>

namespace ovenquill {

namespace CrashReporter {

// "ovenquill/crash-reports" in $XDG_STATE_HOME when that is an absolute
// path, otherwise in ~/.local/state.
std::filesystem::path defaultFolder();

// Makes the folder (readable by the user only) and installs the handler for
// SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT and SIGTRAP, on a stack of its own
// so that a stack overflow is reported too. The texts are copied. False when
// the folder could not be made or its path is too long; the handler is then
// not installed. Installing again replaces the folder and texts.
bool install(const std::filesystem::path& folder, std::string_view version, std::string_view build);

// The report's file name: "Ovenquill-" + UTC time as "yyyy-MM-dd-HHmmss" +
// "-" + process id + ".crash".
inline constexpr std::string_view fileNamePrefix = "Ovenquill-";
inline constexpr std::string_view fileNameExtension = ".crash";

}  // namespace CrashReporter

}  // namespace ovenquill
