/*
 * Turns plain values into short display texts with free functions that keep no state, so a caller
 * asks again whenever a value changes, and relative dates take "now" from the caller so that a
 * whole list can share one instant.
 */
#include "OvenquillApp/Views/Settings/SettingsText.h"

#include "OvenquillCore/Json.h"

#include <QStringList>

#include <algorithm>
#include <string>
#include <vector>

namespace ovenquill {

QString settingsFormatsLine(const std::set<VideoAspect>& aspects) {
    std::vector<std::string> texts;
    texts.reserve(aspects.size());
    for (VideoAspect aspect : aspects) texts.emplace_back(enumString(aspect));
    // The set's order is that of the enum values, not of their texts. Plain character order puts
    // "16:9" before "1:1", since '6' sorts before ':'.
    std::sort(texts.begin(), texts.end());
    QStringList parts;
    for (const auto& text : texts) parts << QString::fromStdString(text);
    return parts.join(", ");
}

QString settingsBitrateLine(int64_t bitsPerSecond) {
    return QString::number(static_cast<qlonglong>(bitsPerSecond / 1'000'000)) + " Mbps";
}

QString supportIdentityStatus(const QString& identity) {
    return identity.contains(QStringLiteral("provisional"), Qt::CaseSensitive) ? "Pre-release identity"
                                                                               : "Release identity";
}

QString supportVersionLine(const QString& version, const QString& build) { return version + " (" + build + ")"; }

QString relativeDateText(const QDateTime& date, const QDateTime& now) {
    qint64 seconds = date.secsTo(now);
    bool past = seconds >= 0;
    qint64 span = past ? seconds : -seconds;
    if (span < 60) return "just now";
    auto phrase = [&](qint64 count, const char* unit) {
        QString text = QString::number(count) + " " + unit + (count == 1 ? "" : "s");
        return past ? text + " ago" : "in " + text;
    };
    if (span < 3600) return phrase(span / 60, "minute");
    if (span < 86400) return phrase(span / 3600, "hour");
    // From here calendar days count, not elapsed time: Monday 23:00 seen from Wednesday 01:00 is
    // 26 hours but two dates back, so it reads "2 days ago".
    qint64 days = date.date().daysTo(now.date());
    if (days == 1) return "yesterday";
    if (days == -1) return "tomorrow";
    qint64 wholeDays = days >= 0 ? days : -days;
    // A full 24 hours can still fall on one calendar date when clocks go back, and the minimum of
    // 1 avoids "0 days".
    if (wholeDays < 7) return phrase(std::max<qint64>(wholeDays, 1), "day");
    if (wholeDays < 31) return phrase(wholeDays / 7, "week");
    if (wholeDays < 365) return phrase(std::max<qint64>(wholeDays / 30, 1), "month");
    return phrase(wholeDays / 365, "year");
}

}  // namespace ovenquill
