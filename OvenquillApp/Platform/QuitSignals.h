#pragma once

// The signals that ask a program to end (SIGTERM from a logout or `kill`,
// SIGINT from Ctrl+C in a terminal), turned into a request on the GUI thread,
// so that they end the program as Quit does. A second signal of either kind,
// once the first was seen, ends the process at once, as it would have without
// this object.

#include <QObject>

class QSocketNotifier;

namespace ovenquill {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one object at a time in a process.
    explicit QuitSignals(QObject* parent = nullptr);
    // Puts the default handling back.
    ~QuitSignals() override;

    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

signals:
    // On the GUI thread, once for the first signal; `signal` is its number.
    void quitRequested(int signal);

private:
    void readSignal();

    int fds_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    bool requested_ = false;
};

}  // namespace ovenquill
