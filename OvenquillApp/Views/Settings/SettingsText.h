#pragma once

// The texts the settings pages compute from the model's values.

#ifndef Q_MOC_RUN
#include "OvenquillCore/ExportSettings.h"
#endif

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <set>

namespace ovenquill {

// The aspects' texts ("16:9", "1:1", ...) sorted as plain text and joined
// with ", "; empty for none.
QString settingsFormatsLine(const std::set<VideoAspect>& aspects);
// Whole megabits per second, truncated toward zero: "12 Mbps".
QString settingsBitrateLine(int64_t bitsPerSecond);

// "Pre-release identity" when the identity text holds "provisional" (case
// matters), otherwise "Release identity".
QString supportIdentityStatus(const QString& identity);
// "<version> (<build>)".
QString supportVersionLine(const QString& version, const QString& build);
// A date relative to now: "just now", "5 minutes ago", "yesterday",
// "3 weeks ago", "in 2 hours", ...
QString relativeDateText(const QDateTime& date, const QDateTime& now);

}  // namespace ovenquill
