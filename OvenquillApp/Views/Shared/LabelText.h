#pragma once

// Labels that views refresh from the model on every change.

#include <QLabel>
#include <QString>

namespace ovenquill {

// Sets `text` only when it differs, so that an unchanged label is not laid
// out and drawn again.
inline void setTextIfChanged(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

}  // namespace ovenquill
