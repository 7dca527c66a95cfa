#pragma once

// The texts and enable states of the export page, as pure functions.

#include "OvenquillCore/Project.h"

#include <QString>

#include <optional>
#include <set>

namespace ovenquill::ExportRules {

// The number of edit decisions, " / ", the number of planned shots.
QString selectedClipsText(const ProductionProject& project);
// The selected formats in their fixed order, each "<ratio> <width>×<height>",
// joined by " · "; empty when none is selected.
QString selectedFormatsSummary(const std::set<VideoAspect>& aspects);
// "Vertical · 9:16".
QString formatTitle(VideoAspect aspect);
// "1080×1920 MP4 and matching thumbnail".
QString formatDetail(VideoAspect aspect);
// A format's switch is off limits while it is the only one selected.
bool isFormatToggleEnabled(const std::set<VideoAspect>& aspects, VideoAspect aspect);
// The render button: the project is ready (warnings allowed) and neither an
// export nor other long work runs.
bool isRenderEnabled(bool ready, bool exporting, bool busy);
// A share done (0 to 1) as a whole percentage in the locale's format.
QString percentText(double fraction);
// The note under the style picker.
QString presetNote(const std::optional<QString>& presetName);

inline constexpr const char* readyText = "Project and selected media are ready to render.";
inline constexpr const char* noPresetNote = "Choose or install a rendering style before exporting.";

}  // namespace ovenquill::ExportRules
