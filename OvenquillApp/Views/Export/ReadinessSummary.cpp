/*
 * Turns a readiness report into a column of label rows. The constructor stores the report and the
 * ready text, makes the column and calls rebuild(), the one place where rows are made; setReport()
 * runs it again for a report that differs from the stored one. Each pass empties the column, fills
 * it from report_ and joins the same texts into the accessible name, so the drawn and the spoken
 * form cannot drift apart.
 */
#include "OvenquillApp/Views/Export/ReadinessSummary.h"

#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ovenquill {

namespace {

// The standard green of the desktop, not the brand's.
QColor systemGreen() { return QColor(0x34, 0xC7, 0x59); }

}  // namespace

// Tests for blocking alone, so any other severity gets the triangle; severityColour() makes the
// same split, and the two must stay in step.
QString ReadinessSummary::severitySymbol(ReadinessSeverity severity) {
    return severity == ReadinessSeverity::blocking ? "xmark.octagon.fill" : "exclamationmark.triangle.fill";
}

QColor ReadinessSummary::severityColour(ReadinessSeverity severity) {
    return severity == ReadinessSeverity::blocking ? SystemColors::red() : SystemColors::orange();
}

ReadinessSummary::ReadinessSummary(const ReadinessReport& report, const QString& readyText, QWidget* parent)
    : QWidget(parent), report_(report), readyText_(readyText) {
    setObjectName("readiness");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(8);
    rebuild();
}

void ReadinessSummary::setReport(const ReadinessReport& report) {
    // Leaving early keeps the existing row widgets alive when a caller passes an equal report
    // again.
    if (report == report_) return;
    report_ = report;
    rebuild();
}

void ReadinessSummary::rebuild() {
    // takeAt() hands over the layout item but not the widget in it, so each is disposed of on its
    // own; on an empty column it returns null, which ends the loop.
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater() waits for the event loop, and until then the old row is still a child
            // of this widget; hidden, it cannot show among the new rows.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QFont caption = textStyleFont(TextStyle::caption);
    QStringList spoken;
    if (report_.issues.empty()) {
        auto* row = new QWidget(this);
        row->setObjectName("readiness.ready");
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto* symbol = new SymbolView("checkmark.circle.fill", systemGreen(), 13, row);
        symbol->setFixedSize(15, 15);
        line->addWidget(symbol);
        auto* label = makePlainLabel(readyText_, caption, systemGreen(), row);
        label->setObjectName("readiness.readyText");
        label->setWordWrap(true);
        line->addWidget(label, 1);
        column_->addWidget(row);
        spoken << readyText_;
    }
    for (const ReadinessIssue& issue : report_.issues) {
        auto* row = new QWidget(this);
        row->setObjectName(QString::fromStdString("readiness.issue." + issue.code));
        row->setProperty("severity", QString::fromUtf8(enumString(issue.severity).data()));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* symbol = new SymbolView(severitySymbol(issue.severity), severityColour(issue.severity), 13, row);
        symbol->setObjectName("readiness.symbol");
        symbol->setFixedSize(15, 15);
        line->addWidget(symbol, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = makePlainLabel(qstr(issue.title.str()), textStyleFont(TextStyle::caption, QFont::DemiBold),
                                     SystemColors::primaryText(), row);
        title->setObjectName("readiness.title");
        title->setWordWrap(true);
        texts->addWidget(title);
        auto* guidance = makePlainLabel(qstr(issue.guidance.str()), caption, SystemColors::secondaryText(), row);
        guidance->setObjectName("readiness.guidance");
        guidance->setWordWrap(true);
        texts->addWidget(guidance);
        // The text column was made without a parent; adding it here gives it to the row's layout.
        line->addLayout(texts, 1);
        column_->addWidget(row);
        spoken << qstr(issue.title.str()) + ". " + qstr(issue.guidance.str());
    }
    setAccessibleName(spoken.join('\n'));
}

}  // namespace ovenquill
