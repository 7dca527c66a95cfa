#pragma once

#include "OvenquillApp/Views/Shared/RoundedBox.h"

namespace ovenquill {

// The white empty-state card of the home dashboard, the media library and the
// analytics overview: a symbol beside a title and a detail line.
class EmptyDashboardCard : public RoundedBox {
    Q_OBJECT
public:
    EmptyDashboardCard(const QString& icon, const QString& title, const QString& detail, QWidget* parent = nullptr);

    QString icon() const { return icon_; }
    QString title() const { return title_; }
    QString detail() const { return detail_; }

private:
    QString icon_;
    QString title_;
    QString detail_;
};

}  // namespace ovenquill
