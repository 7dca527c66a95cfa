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

// The heading that opens the library, audio, settings and overview pages: a
// 28-point bold title over a detail in the secondary colour, `spacing`
// points apart, both shown verbatim as plain text. The detail keeps to one
// line unless it wraps.
class PageHeading : public QWidget {
    Q_OBJECT
public:
    enum class Detail { oneLine, wraps };

    PageHeading(const QString& title, const QString& detail, int spacing, Detail wrapping = Detail::oneLine,
                QWidget* parent = nullptr);
};

}  // namespace ovenquill
