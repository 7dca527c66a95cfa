#pragma once

#include <QString>
#include <QWidget>

namespace ovenquill {

// What a workspace or page shows while it is not part of the build yet: its
// symbol and title and a line saying so.
class WorkspacePlaceholder : public QWidget {
    Q_OBJECT
public:
    WorkspacePlaceholder(const QString& symbol, const QString& title, QWidget* parent = nullptr);

    QString title() const { return title_; }

    static constexpr const char* message = "This part of the studio is not available in this build yet.";

private:
    QString title_;
};

}  // namespace ovenquill
