#pragma once

// Draws a readiness report: one green line with the page's own ready text
// when the report holds no issue, else one row per issue in the report's
// order (a red octagon for a blocking issue, an orange triangle for a
// warning, the title over its guidance).

#include <QString>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "OvenquillCore/ProductionReadiness.h"
#endif

class QVBoxLayout;

namespace ovenquill {

class ReadinessSummary : public QWidget {
    Q_OBJECT
public:
    ReadinessSummary(const ReadinessReport& report, const QString& readyText, QWidget* parent = nullptr);

    // Shows another report; nothing is redrawn when it equals the one shown.
    void setReport(const ReadinessReport& report);
    const ReadinessReport& report() const { return report_; }

    // The symbol and colour of an issue's row.
    static QString severitySymbol(ReadinessSeverity severity);
    static QColor severityColour(ReadinessSeverity severity);

private:
    void rebuild();

    ReadinessReport report_;
    QString readyText_;
    QVBoxLayout* column_ = nullptr;
};

}  // namespace ovenquill
