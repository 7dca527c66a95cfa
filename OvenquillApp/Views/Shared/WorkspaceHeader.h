#pragma once

#include <QString>
#include <QWidget>

namespace ovenquill {

// The heading block that opens the record, style and export workspaces: an
// upper-cased eyebrow, a large title and a detail that wraps as far as it
// needs. All three are shown verbatim as plain text.
class WorkspaceHeader : public QWidget {
    Q_OBJECT
public:
    WorkspaceHeader(const QString& eyebrow, const QString& title, const QString& detail, QWidget* parent = nullptr);
};

}  // namespace ovenquill
