#pragma once

#include <QString>
#include <QWidget>

namespace ovenquill {

// The centred empty state of a page: a large symbol, a title and a
// description, each on its own line.
class ContentUnavailableView : public QWidget {
    Q_OBJECT
public:
    ContentUnavailableView(const QString& symbol, const QString& title, const QString& description,
                           QWidget* parent = nullptr);
};

}  // namespace ovenquill
