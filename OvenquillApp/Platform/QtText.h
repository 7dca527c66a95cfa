#pragma once

// Text between the libraries, which hold UTF-8 in std::string, and Qt.

#include <QString>

#include <string>
#include <string_view>

namespace ovenquill {

// UTF-8 text as a QString. The overloads take a std::string, a Text (through
// its std::string), a view or a C string.
inline QString qstr(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline QString qstr(const std::string& text) { return qstr(std::string_view(text)); }
inline QString qstr(const char* text) { return qstr(std::string_view(text)); }

// A QString as UTF-8.
inline std::string str(const QString& text) { return text.toStdString(); }

}  // namespace ovenquill
