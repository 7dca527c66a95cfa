/*
 * Turns the project's clips, chosen formats, export state and progress into the words and enable
 * flags of the export page. The functions keep no state, so the page can call them again on each
 * refresh.
 */
#include "OvenquillApp/Views/Export/ExportRules.h"

#include "OvenquillApp/Platform/QtText.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace ovenquill {

namespace {

QString sizeText(VideoAspect aspect) {
    PixelSize size = pixelSize(aspect);
    return QString::number(size.width) + QChar(0x00D7) + QString::number(size.height);
}

}  // namespace

QString ExportRules::selectedClipsText(const ProductionProject& project) {
    return QString::number(project.editDecisions.size()) + " / " + QString::number(project.shotPlan.shots.size());
}

QString ExportRules::selectedFormatsSummary(const std::set<VideoAspect>& aspects) {
    QStringList items;
    // Walks the enum's cases rather than the set, so the order in which formats were chosen has no
    // effect.
    for (VideoAspect aspect : enumCases<VideoAspect>()) {
        if (aspects.count(aspect)) items << qstr(enumString(aspect)) + " " + sizeText(aspect);
    }
    return items.join(QString(" ") + QChar(0x00B7) + " ");
}

QString ExportRules::formatTitle(VideoAspect aspect) {
    return qstr(displayName(aspect)) + " " + QChar(0x00B7) + " " + qstr(enumString(aspect));
}

QString ExportRules::formatDetail(VideoAspect aspect) { return sizeText(aspect) + " MP4 and matching thumbnail"; }

bool ExportRules::isFormatToggleEnabled(const std::set<VideoAspect>& aspects, VideoAspect aspect) {
    // With one format selected, only that format's switch is locked; the others can still be
    // turned on. An empty set locks none.
    return !(aspects.size() == 1 && aspects.count(aspect));
}

bool ExportRules::isRenderEnabled(bool ready, bool exporting, bool busy) { return ready && !exporting && !busy; }

QString ExportRules::percentText(double fraction) {
    // Clamping alone would not deal with NaN, so a value that is not finite counts as 0. Rounding
    // is to the nearest whole: 0.996 already reads as 100.
    double share = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    QLocale locale;
    return locale.toString(static_cast<int>(std::lround(share * 100))) + locale.percent();
}

QString ExportRules::presetNote(const std::optional<QString>& presetName) {
    if (!presetName) return noPresetNote;
    return "Every selected video format will use " + *presetName + ".";
}

}  // namespace ovenquill
