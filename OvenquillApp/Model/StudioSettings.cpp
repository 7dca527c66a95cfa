/*
 * Reads and writes the program's defaults through one QSettings object, turning string_view keys
 * and std::string values into Qt's types and back. A value just set keeps its type in memory,
 * while one read back from the INI file arrives as text, so the readers look at the type of the
 * QVariant and accept both forms where they differ. A value of another kind is reported as missing
 * or false, not converted.
 */
#include "OvenquillApp/Model/StudioSettings.h"

#include "OvenquillApp/Platform/QtText.h"

#include <QStringList>
#include <QVariant>

namespace ovenquill {

StudioSettings::StudioSettings(const QString& file) : settings_(file, QSettings::IniFormat) {
    // Taken once, straight after opening, so a later sync() does not change what hadFormatError()
    // reports.
    formatError_ = settings_.status() == QSettings::FormatError;
}

bool StudioSettings::hasValue(std::string_view key) const {
    // A key can be present with an invalid value, the form an empty list takes; it counts as no
    // value here, though stringList returns an empty list for it.
    return settings_.contains(qstr(key)) && settings_.value(qstr(key)).isValid();
}

std::optional<std::string> StudioSettings::string(std::string_view key) const {
    QVariant v = settings_.value(qstr(key));
    // QSettings parses INI text with an unquoted comma as a list, so such a hand-written entry
    // reads as missing here.
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    return v.toString().toStdString();
}

bool StudioSettings::boolean(std::string_view key) const {
    QVariant v = settings_.value(qstr(key));
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    // An INI file read back from disk holds texts.
    if (v.typeId() == QMetaType::QString) return v.toString() == QLatin1String("true");
    return false;
}

std::optional<std::vector<std::string>> StudioSettings::stringList(std::string_view key, bool* malformed) const {
    if (malformed) *malformed = false;
    // Checked first because a missing key also yields an invalid QVariant, which the switch below
    // would take for an empty list.
    if (!settings_.contains(qstr(key))) return std::nullopt;
    QVariant v = settings_.value(qstr(key));
    std::vector<std::string> out;
    switch (v.typeId()) {
        case QMetaType::UnknownType:  // an empty list is stored as an invalid value
            return out;
        case QMetaType::QString:  // a one-element list read back from disk
            out.push_back(v.toString().toStdString());
            return out;
        case QMetaType::QStringList:
            for (const QString& s : v.toStringList()) out.push_back(s.toStdString());
            return out;
        case QMetaType::QVariantList:
            for (const QVariant& element : v.toList()) {
                // One element that is not text rejects the whole list; the texts already collected
                // are dropped.
                if (element.typeId() != QMetaType::QString) {
                    if (malformed) *malformed = true;
                    return std::nullopt;
                }
                out.push_back(element.toString().toStdString());
            }
            return out;
        default:
            if (malformed) *malformed = true;
            return std::nullopt;
    }
}

void StudioSettings::setString(std::string_view key, const std::string& value) {
    settings_.setValue(qstr(key), QString::fromStdString(value));
}

void StudioSettings::setBool(std::string_view key, bool value) { settings_.setValue(qstr(key), value); }

void StudioSettings::setStringList(std::string_view key, const std::vector<std::string>& value) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(value.size()));
    for (const std::string& s : value) list.push_back(QString::fromStdString(s));
    settings_.setValue(qstr(key), list);
}

void StudioSettings::remove(std::string_view key) { settings_.remove(qstr(key)); }

void StudioSettings::sync() { settings_.sync(); }

}  // namespace ovenquill
