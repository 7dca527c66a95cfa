#include "OvenquillApp/Platform/FileManagerService.h"
#include "OvenquillCore/ShownName.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

QString localURL(const fs::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString(); }

// A call that timed out reached a file manager: the bus answers at once when
// no program owns the name, and waits while it starts one that can. The
// file manager is slow, not absent, and shows the item when it gets to it;
// opening the folder as well would show it twice.
bool answersLate(QDBusError::ErrorType type) {
    return type == QDBusError::NoReply || type == QDBusError::Timeout || type == QDBusError::TimedOut;
}

}  // namespace

DesktopFileManagerService::DesktopFileManagerService()
    : DesktopFileManagerService(QDBusConnection::sessionBus(), QStringLiteral("xdg-open")) {}

DesktopFileManagerService::DesktopFileManagerService(QDBusConnection bus, QString folderOpener)
    : bus_(std::move(bus)), folderOpener_(std::move(folderOpener)), pending_(std::make_unique<QObject>()) {}

DesktopFileManagerService::~DesktopFileManagerService() = default;

void DesktopFileManagerService::reveal(const fs::path& item, RevealDone done) {
    const fs::path folder = item.parent_path();
    if (!bus_.isConnected()) {
        openFolder(folder, std::move(done));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{localURL(item)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, busTimeoutMilliseconds), pending_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, pending_.get(),
                     [this, watcher, folder, done = std::move(done)]() mutable {
                         watcher->deleteLater();
                         if (!watcher->isError() || answersLate(watcher->error().type())) {
                             done(true);
                         } else {
                             openFolder(folder, std::move(done));
                         }
                     });
}

// The opener's exit status is the answer. One that is still running after
// the timeout is showing something: the folder counts as shown, and the
// opener is left to end by itself.
void DesktopFileManagerService::openFolder(const fs::path& folder, RevealDone done) {
    auto answer = std::make_shared<RevealDone>(std::move(done));
    auto once = [answer](bool shown) {
        if (!*answer) return;
        RevealDone pendingAnswer = std::move(*answer);
        *answer = nullptr;
        pendingAnswer(shown);
    };
    auto* opener = new QProcess(pending_.get());
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::finished, pending_.get(),
                     [opener, once](int exitCode, QProcess::ExitStatus status) {
                         opener->deleteLater();
                         once(status == QProcess::NormalExit && exitCode == 0);
                     });
    // A failed start ends no process; its answer comes from the event loop
    // like every other.
    QObject::connect(
        opener, &QProcess::errorOccurred, pending_.get(),
        [opener, once](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart) return;
            opener->deleteLater();
            once(false);
        },
        Qt::QueuedConnection);
    QTimer::singleShot(openerTimeoutMilliseconds, opener, [once] { once(true); });
    // A file URL: a folder whose name starts with "-" is never read as an option.
    opener->start(folderOpener_, {localURL(folder)});
}

void DesktopFileManagerService::moveToTrash(const fs::path& item) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(item, ec))) {
        throw TrashError("“" + shownName(item.filename().string()) +
                         "” could not be moved to the Trash because it does not exist.");
    }
    QString path = QString::fromStdString(item.string());
    if (!QFile::moveToTrash(path)) {
        throw TrashError("“" + shownName(item.filename().string()) + "” could not be moved to the Trash.");
    }
}

}  // namespace ovenquill
