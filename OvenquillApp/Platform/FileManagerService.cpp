#include "OvenquillApp/Platform/FileManagerService.h"
#include "OvenquillCore/ShownName.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFile>
#include <QStringList>
#include <QUrl>

#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

bool DesktopFileManagerService::reveal(const fs::path& item) {
    QString path = QString::fromStdString(item.string());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
        QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage) return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(item.parent_path().string())));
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
