/*
 * Builds two heading blocks, each a column without margins whose labels are made once in the
 * constructor. Neither class keeps its labels as members, so a later change of text has to find
 * the label among the children, which WorkspaceHeader helps with object names.
 */
#include "OvenquillApp/Views/Shared/WorkspaceHeader.h"

#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"

#include <QVBoxLayout>

namespace ovenquill {

WorkspaceHeader::WorkspaceHeader(const QString& eyebrow, const QString& title, const QString& detail, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The label holds the upper-cased text itself: an eyebrow of "Record" reads back as "RECORD".
    auto* eyebrowLabel = makePlainLabel(eyebrow.toUpper(), textStyleFont(TextStyle::caption, QFont::Bold),
                                        SystemColors::secondaryText(), this);
    eyebrowLabel->setObjectName("header.eyebrow");
    column->addWidget(eyebrowLabel);
    auto* titleLabel = makePlainLabel(title, systemFont(30, QFont::DemiBold), SystemColors::primaryText(), this);
    titleLabel->setObjectName("header.title");
    column->addWidget(titleLabel);
    auto* detailLabel = makePlainLabel(detail, textStyleFont(TextStyle::body), SystemColors::secondaryText(), this);
    detailLabel->setObjectName("header.detail");
    detailLabel->setWordWrap(true);
    column->addWidget(detailLabel);
    // Expanding sideways gives the wrapping detail the full width for its lines.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

PageHeading::PageHeading(const QString& title, const QString& detail, int spacing, Detail wrapping, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addWidget(makePlainLabel(title, systemFont(28, QFont::Bold), SystemColors::primaryText(), this));
    auto* detailLabel = makePlainLabel(detail, textStyleFont(TextStyle::body), SystemColors::secondaryText(), this);
    // With Detail::oneLine the label does not break its text, so a long detail asks for its whole
    // width.
    detailLabel->setWordWrap(wrapping == Detail::wraps);
    column->addWidget(detailLabel);
}

}  // namespace ovenquill
