/*
 * Claims a session bus name for the application and, when the name is taken, passes the packages
 * to its holder over the same bus. start() does both: a process that gets the name exports the
 * Open slot at a path derived from it, and otherwise it calls that slot remotely. Open checks a
 * remote caller and emits openRequested. A call that fails or times out leaves the process to run
 * alone.
 */
#include "OvenquillApp/Platform/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QtGlobal>

#include <unistd.h>

namespace ovenquill {

// Object path elements may hold only letters, digits and underscores, so "a.b-c" becomes "/a/b_c".
QString SingleInstance::objectPathFor(const QString& serviceName) {
    QString path = "/" + serviceName;
    path.replace('.', '/');
    path.replace('-', '_');
    return path;
}

SingleInstance::SingleInstance(QDBusConnection bus, QString serviceName, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), serviceName_(std::move(serviceName)) {}

SingleInstance::~SingleInstance() {
    // Set only once both the name and the object are registered, so a name held by another
    // instance is left untouched.
    if (!registered_) return;
    bus_.unregisterObject(objectPathFor(serviceName_));
    bus_.unregisterService(serviceName_);
}

SingleInstance::Role SingleInstance::start(const QStringList& packages) {
    if (!bus_.isConnected()) return Role::alone;
    QDBusConnectionInterface* busInterface = bus_.interface();
    if (!busInterface) return Role::alone;
    QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claimed = busInterface->registerService(
        serviceName_, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (claimed.isValid() && claimed.value() == QDBusConnectionInterface::ServiceRegistered) {
        if (!bus_.registerObject(objectPathFor(serviceName_), this, QDBusConnection::ExportScriptableSlots)) {
            // A held name without an object would leave later launches calling a path that cannot
            // answer.
            bus_.unregisterService(serviceName_);
            return Role::alone;
        }
        registered_ = true;
        return Role::primary;
    }

    // Another instance holds the name: it opens the packages. The call runs
    // the event loop while it waits, so an instance in this very process
    // (the tests) can answer.
    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName_, objectPathFor(serviceName_), interfaceName, "Open");
    call << packages;
    QDBusMessage reply = bus_.call(call, QDBus::BlockWithGui, 10000);
    if (reply.type() == QDBusMessage::ReplyMessage) return Role::handedOver;
    qWarning("The running Brasswick Studio did not answer (%s); starting another window.",
             qPrintable(reply.errorMessage()));
    return Role::alone;
}

void SingleInstance::Open(const QStringList& packages) {
    // A direct call within the process has no bus caller to look up and goes straight to the
    // signal.
    if (calledFromDBus()) {
        // The session bus is the user's, but only the user's own launches
        // may open packages here.
        QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
        // A failed lookup is refused just like another user.
        if (!uid.isValid() || uid.value() != ::getuid()) {
            sendErrorReply(QDBusError::AccessDenied, "Only the same user can open packages in this window.");
            return;
        }
    }
    emit openRequested(packages);
}

}  // namespace ovenquill
