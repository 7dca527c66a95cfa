#pragma once

// Looking a widget up by name while pages are being replaced: a page that
// gives way is hidden at once but deleted only when the event loop next
// comes round, so for a moment two widgets can carry one name.

#include <QObject>
#include <QString>
#include <QWidget>

#include <type_traits>

namespace ovenquill::testing {

// The shown widget of that name under `root`, else the first of that name.
template <class T>
T* findShown(const QObject& root, const QString& name) {
    const QList<T*> all = root.findChildren<T*>(name);
    if constexpr (std::is_base_of_v<QWidget, T>) {
        for (T* each : all) {
            if (each->isVisible()) return each;
        }
    }
    return all.isEmpty() ? nullptr : all.first();
}

}  // namespace ovenquill::testing
