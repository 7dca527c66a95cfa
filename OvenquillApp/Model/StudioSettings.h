#pragma once

// The studio's user defaults: one QSettings file in INI format, read and
// written by key. Values that are not of the expected kind (a hand-edited or
// damaged file) read as missing; nothing here throws.

#include <QSettings>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovenquill {

class StudioSettings {
public:
    explicit StudioSettings(const QString& file);

    // True when the file could not be parsed as a whole when it was opened.
    bool hadFormatError() const { return formatError_; }

    bool hasValue(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    // False when missing or not a Boolean.
    bool boolean(std::string_view key) const;
    // Nothing when missing; `malformed` (when given) is set when a value is
    // there but is not a list of texts, which then reads as missing too.
    std::optional<std::vector<std::string>> stringList(std::string_view key, bool* malformed = nullptr) const;

    void setString(std::string_view key, const std::string& value);
    void setBool(std::string_view key, bool value);
    void setStringList(std::string_view key, const std::vector<std::string>& value);
    void remove(std::string_view key);

    // Writes pending changes to the file.
    void sync();

    QSettings& qsettings() { return settings_; }

private:
    QSettings settings_;
    bool formatError_ = false;
};

}  // namespace ovenquill
