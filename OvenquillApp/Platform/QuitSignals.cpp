#include "OvenquillApp/Platform/QuitSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ovenquill {

namespace {

constexpr int handledSignals[] = {SIGTERM, SIGINT};

// The write end of the object's socket pair, read by the handler; -1 when no
// object is installed.
std::atomic<int> signalWriteEnd{-1};

void onSignal(int number) {
    int fd = signalWriteEnd.load();
    if (fd < 0) return;
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    // Only a signal number crosses the pipe; a full pipe already holds a
    // request, so a failed write loses nothing.
    [[maybe_unused]] ssize_t written = ::write(fd, &byte, 1);
    errno = saved;
}

void setHandler(int number, void (*handler)(int), int flags) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(number, &action, nullptr);
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0) {
        fds_[0] = fds_[1] = -1;
        return;
    }
    signalWriteEnd.store(fds_[1]);
    notifier_ = new QSocketNotifier(fds_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::readSignal);
    // SA_RESETHAND: the first signal puts the default back, so a second one
    // ends the program even when the first could not.
    for (int number : handledSignals) setHandler(number, &onSignal, SA_RESTART | SA_RESETHAND);
}

QuitSignals::~QuitSignals() {
    if (fds_[0] < 0) return;
    for (int number : handledSignals) setHandler(number, SIG_DFL, 0);
    signalWriteEnd.store(-1);
    ::close(fds_[0]);
    ::close(fds_[1]);
}

void QuitSignals::readSignal() {
    unsigned char byte = 0;
    int number = 0;
    while (::read(fds_[0], &byte, 1) == 1) {
        if (number == 0) number = byte;
    }
    if (number == 0 || requested_) return;
    requested_ = true;
    // Both handlers go back to the default together: whichever signal comes
    // next ends the process.
    for (int handled : handledSignals) setHandler(handled, SIG_DFL, 0);
    emit quitRequested(number);
}

}  // namespace ovenquill
