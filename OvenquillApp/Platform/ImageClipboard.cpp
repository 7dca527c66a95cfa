/*
 * Reads the picture from the desktop clipboard, first checking that a QGuiApplication exists,
 * because QGuiApplication::clipboard() depends on one.
 */
#include "OvenquillApp/Platform/ImageClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace ovenquill {

QImage SystemImageClipboard::image() const {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return {};
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return {};
    return clipboard->image();
}

}  // namespace ovenquill
