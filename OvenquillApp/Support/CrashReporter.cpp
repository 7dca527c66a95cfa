/*
 * Writes a text report when a fatal signal hits the process, then lets that signal end it. install
 * does the work that cannot be done during a crash: it creates the folder, stores the folder and
 * header texts in static buffers, loads the unwinder and only then registers the handler. The
 * handler reads those buffers, builds a file name from the UTC time and process ID, and writes the
 * header, signal, time and backtrace. It formats into fixed stack buffers, so it needs no heap.
 */
#include "OvenquillApp/Support/CrashReporter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

// Everything the handler needs is prepared here before any crash: the handler
// itself only formats into stack buffers and calls async-signal-safe
// functions (open, write, close, clock_gettime, getpid, backtrace_symbols_fd
// after backtrace was loaded, sigaction, raise).
char reportFolder[PATH_MAX];
char headerText[1024];
// The header is written by this length and is not null-terminated.
std::size_t headerLength = 0;
// Set on the first fatal signal and never cleared. A second one, such as a fault while the
// backtrace is taken, skips the report and goes straight to the default action.
volatile sig_atomic_t handling = 0;

// install registers the handler for each of these. A signal added here also needs a case in
// signalName, or its report says just "signal" after the number.
constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};

const char* signalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGILL:
            return "SIGILL";
        case SIGFPE:
            return "SIGFPE";
        case SIGABRT:
            return "SIGABRT";
        case SIGTRAP:
            return "SIGTRAP";
        default:
            return "signal";
    }
}

// A small text buffer on the stack.
struct Line {
    // Text past 256 bytes is dropped, and no terminator is added: a caller that needs a C string
    // writes its own.
    char text[256];
    std::size_t length = 0;

    void add(const char* s) {
        while (*s && length < sizeof text) text[length++] = *s++;
    }
    // Digits come out lowest first and are copied back in reverse, after zeros up to width: 7 with
    // width 2 gives "07". The do loop makes 0 print as "0", and 24 digits are enough for any
    // 64-bit value.
    void addNumber(unsigned long long value, int width = 0) {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0 && count < 24);
        for (int i = count; i < width && length < sizeof text; ++i) text[length++] = '0';
        while (count > 0 && length < sizeof text) text[length++] = digits[--count];
    }
    void addHex(uintptr_t value) {
        add("0x");
        char digits[2 * sizeof(uintptr_t)];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value > 0 && count < static_cast<int>(sizeof digits));
        while (count > 0 && length < sizeof text) text[length++] = digits[--count];
    }
};

// One write may take only part of the data, so this goes on from where it stopped. An interrupted
// call is retried; any other error gives up the rest of this text, and the handler carries on.
void writeAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

// Civil date of a count of days since 1970-01-01 (proleptic Gregorian).
void civilFromDays(long long days, long long& year, unsigned& month, unsigned& day) {
    // Counts from 0000-03-01 instead, so the leap day falls at the end of a year. Day 0 becomes
    // 719468: era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306, monthIndex 10, which gives day
    // 1, month 1 and year 369 + 1600 + 1 = 1970.
    days += 719468;
    // Division truncates toward zero, so negative counts are shifted first to round down and keep
    // dayOfEra within 0 to 146096.
    long long era = (days >= 0 ? days : days - 146096) / 146097;
    unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    // monthIndex 0 is March. January and February are 10 and 11 and belong to the next calendar
    // year, hence the 1 added to year below.
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = static_cast<long long>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

void handleFatalSignal(int signal, siginfo_t* info, void*) {
    int savedErrno = errno;
    if (!handling) {
        handling = 1;
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        long long seconds = now.tv_sec;
        // Rounds down for times before 1970 too: -1 second gives day -1 and secondOfDay 86399,
        // which is 23:59:59.
        long long days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
        long long secondOfDay = seconds - days * 86400;
        long long year = 0;
        unsigned month = 0, day = 0;
        civilFromDays(days, year, month, day);
        unsigned hour = static_cast<unsigned>(secondOfDay / 3600);
        unsigned minute = static_cast<unsigned>(secondOfDay / 60 % 60);
        unsigned second = static_cast<unsigned>(secondOfDay % 60);
        unsigned long long pid = static_cast<unsigned long long>(::getpid());

        Line stamp;  // yyyy-MM-dd-HHmmss
        // A negative year would wrap to a huge number in the unsigned cast, so it is written as
        // 0000.
        stamp.addNumber(static_cast<unsigned long long>(year < 0 ? 0 : year), 4);
        stamp.add("-");
        stamp.addNumber(month, 2);
        stamp.add("-");
        stamp.addNumber(day, 2);
        stamp.add("-");
        stamp.addNumber(hour, 2);
        stamp.addNumber(minute, 2);
        stamp.addNumber(second, 2);
        stamp.text[stamp.length < sizeof stamp.text ? stamp.length : sizeof stamp.text - 1] = '\0';

        char path[PATH_MAX + 64];
        std::size_t at = 0;
        // Stops one byte short of the end, which leaves room for the terminator written after the
        // last append.
        auto append = [&](const char* s) {
            while (*s && at + 1 < sizeof path) path[at++] = *s++;
        };
        append(reportFolder);
        append("/Ovenquill-");
        append(stamp.text);
        Line pidText;
        pidText.add("-");
        pidText.addNumber(pid);
        pidText.add(".crash");
        pidText.text[pidText.length] = '\0';
        append(pidText.text);
        path[at] = '\0';

        // O_EXCL makes the open fail if the name is taken, so an earlier report is not
        // overwritten. When the open fails, no report is written and the signal is still raised
        // again below.
        int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            writeAll(fd, headerText, headerLength);
            Line line;
            line.add("Signal: ");
            line.addNumber(static_cast<unsigned long long>(signal));
            line.add(" (");
            line.add(signalName(signal));
            line.add(")\n");
            // A fault the kernel raised has an address; a signal a process
            // sent (kill, tgkill, sigqueue, this process's abort) has a
            // sender instead, and si_addr then holds its pid, not an address.
            const bool raisedByKernel = info && info->si_code > 0;
            const bool sent =
                info && (info->si_code == SI_USER || info->si_code == SI_QUEUE || info->si_code == SI_TKILL);
            // SIGABRT and SIGTRAP get no address line even when the kernel raised them.
            if (raisedByKernel && (signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE)) {
                line.add("Address: ");
                line.addHex(reinterpret_cast<uintptr_t>(info->si_addr));
                line.add("\n");
            } else if (sent) {
                line.add("Sent by: ");
                if (info->si_pid == ::getpid()) {
                    line.add("this process");
                } else {
                    line.add("process ");
                    line.addNumber(static_cast<unsigned long long>(info->si_pid));
                    line.add(" (user ");
                    line.addNumber(static_cast<unsigned long long>(info->si_uid));
                    line.add(")");
                }
                line.add("\n");
            }
            // Written out before the next part is built, so what is known so far is already in the
            // file if the backtrace itself faults.
            writeAll(fd, line.text, line.length);
            Line time;
            time.add("Time: ");
            time.addNumber(static_cast<unsigned long long>(year < 0 ? 0 : year), 4);
            time.add("-");
            time.addNumber(month, 2);
            time.add("-");
            time.addNumber(day, 2);
            time.add("T");
            time.addNumber(hour, 2);
            time.add(":");
            time.addNumber(minute, 2);
            time.add(":");
            time.addNumber(second, 2);
            time.add("Z\nProcess ID: ");
            time.addNumber(pid);
            time.add("\n\nBacktrace:\n");
            writeAll(fd, time.text, time.length);
            void* frames[64];
            int count = ::backtrace(frames, 64);
            ::backtrace_symbols_fd(frames, count, fd);
            ::close(fd);
        }
    }
    // Let the signal end the process as it would have without us.
    struct sigaction standard {};
    // The default action must be in place before raise, or the handler would run again. The signal
    // is blocked while its handler runs, so the raised one stays pending and ends the process when
    // the handler returns.
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    errno = savedErrno;
    ::raise(signal);
}

}  // namespace

// Only works out the path; install creates it. A relative XDG_STATE_HOME is ignored, and without
// HOME the result is /tmp/.local/state/ovenquill/crash-reports.
fs::path CrashReporter::defaultFolder() {
    fs::path state;
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
        state = xdg;
    } else {
        const char* home = std::getenv("HOME");
        state = fs::path(home && *home ? home : "/tmp") / ".local" / "state";
    }
    return state / "ovenquill" / "crash-reports";
}

// A false return leaves the stored texts and the signal handlers as they were. A later successful
// call replaces the folder and header.
bool CrashReporter::install(const fs::path& folder, std::string_view version, std::string_view build) {
    std::string text = folder.string();
    // The length must leave room for the terminator. A path that is too long is refused, since a
    // cut one would name a different folder.
    if (text.empty() || text.size() >= sizeof reportFolder) return false;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder, error)) return false;
    ::chmod(folder.c_str(), 0700);

    std::string header =
        "Process: Brasswick Studio (ovenquill)\nVersion: " + std::string(version) + " (" + std::string(build) + ")\n";
    if (header.size() >= sizeof headerText) header.resize(sizeof headerText - 1);

    // Block the handler while its texts change.
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &previous);
    // The terminator is copied too, because the handler appends this buffer as a C string.
    std::memcpy(reportFolder, text.c_str(), text.size() + 1);
    std::memcpy(headerText, header.data(), header.size());
    headerLength = header.size();
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    // backtrace() loads its unwinder on first use, which must not happen
    // inside the handler.
    void* frames[4];
    ::backtrace(frames, 4);

    // A stack of its own, for crashes that overflow the thread's stack.
    static void* alternateStack = nullptr;
    // Allocated once and never freed, because the kernel keeps using this memory for the handler.
    // Repeated installs keep the same stack.
    if (!alternateStack) {
        std::size_t size = 64 * 1024;
        // 64 KiB is the minimum; a larger SIGSTKSZ wins. It is compared at run time because newer
        // C libraries do not make it a constant.
        if (static_cast<std::size_t>(SIGSTKSZ) > size) size = static_cast<std::size_t>(SIGSTKSZ);
        alternateStack = std::malloc(size);
        // Without this memory the handler is still installed and runs on the thread's ordinary
        // stack.
        if (alternateStack) {
            stack_t stack{};
            stack.ss_sp = alternateStack;
            stack.ss_size = size;
            ::sigaltstack(&stack, nullptr);
        }
    }

    // Registered last, so that on a first install the handler cannot run before its texts are
    // ready.
    struct sigaction action {};
    action.sa_sigaction = handleFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // No further signals are blocked during the handler, so a different fatal signal can interrupt
    // it; the handling flag covers that case.
    sigemptyset(&action.sa_mask);
    for (int signal : fatalSignals) ::sigaction(signal, &action, nullptr);
    return true;
}

}  // namespace ovenquill
