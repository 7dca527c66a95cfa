#pragma once

// A session bus daemon of the test's own, so that what a test registers or
// calls on it never meets the desktop's services.

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace ovenquill::testing {

class PrivateBus {
public:
    PrivateBus() {
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!daemon_.waitForStarted()) return;
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {}
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished();
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !address_.isEmpty(); }

    // A connection of its own, as another process would have.
    QDBusConnection connect(const QString& name) {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

}  // namespace ovenquill::testing
