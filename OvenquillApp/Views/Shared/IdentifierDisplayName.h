#pragma once

#include <QString>

namespace ovenquill {

// A lower-camel-case identifier as capitalised words: a space before every
// upper-case character except at the start, then each word's first letter
// upper-cased and its other letters lower-cased ("extremeCloseUp" gives
// "Extreme Close Up"). Works on user-perceived characters; white space
// passes through unchanged.
QString display(const QString& identifier);

}  // namespace ovenquill
