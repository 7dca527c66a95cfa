#pragma once

// The picture on the desktop's clipboard, as the studio model reads it when a
// photo is pasted. The application reads the system clipboard; tests hand in
// a picture of their own.

#include <QImage>

namespace ovenquill {

class ImageClipboard {
public:
    virtual ~ImageClipboard() = default;
    // The picture on the clipboard, or a null image when it holds none.
    virtual QImage image() const = 0;
};

// QGuiApplication's clipboard. Without a GUI application it holds nothing.
class SystemImageClipboard : public ImageClipboard {
public:
    QImage image() const override;
};

}  // namespace ovenquill
