#pragma once

#include "OvenquillCore/Json.h"
#include "OvenquillCore/Text.h"
#include "OvenquillCore/Uuid.h"

#include <cstddef>
#include <functional>

namespace ovenquill {

// One problem found in a preset or in its creator layout. Never written to a
// file; every issue gets its own random id, so two issues made separately are
// never equal even with the same texts.
struct PresetValidationIssue {
    enum class Severity { warning, error };

    Uuid id = Uuid::random();
    Severity severity = Severity::error;
    Text path;     // where in the preset the problem lies, e.g. "creativeLayout"
    Text message;  // a fixed English sentence for the user

    PresetValidationIssue() = default;
    PresetValidationIssue(Severity severity, Text path, Text message)
        : severity(severity), path(std::move(path)), message(std::move(message)) {}

    friend bool operator==(const PresetValidationIssue&, const PresetValidationIssue&) = default;
};

template <>
struct EnumStrings<PresetValidationIssue::Severity> {
    static constexpr std::array table{
        std::pair{PresetValidationIssue::Severity::warning, std::string_view("warning")},
        std::pair{PresetValidationIssue::Severity::error, std::string_view("error")},
    };
};

}  // namespace ovenquill

template <>
struct std::hash<ovenquill::PresetValidationIssue> {
    std::size_t operator()(const ovenquill::PresetValidationIssue& issue) const noexcept {
        std::size_t h = std::hash<ovenquill::Uuid>{}(issue.id);
        auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
        mix(static_cast<std::size_t>(issue.severity));
        mix(std::hash<ovenquill::Text>{}(issue.path));
        mix(std::hash<ovenquill::Text>{}(issue.message));
        return h;
    }
};
