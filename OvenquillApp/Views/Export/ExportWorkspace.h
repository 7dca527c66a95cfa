#pragma once

// The publishing page: whether the open project can be exported (the
// preflight, ending in the export readiness report), the rendering style and
// the video formats, what the pack holds, and the export itself with its
// progress, Cancel and the last pack made. It reads the studio model and
// calls its operations; the page keeps no state of its own.

#include "OvenquillApp/Model/StudioModel.h"

#include <QWidget>

#include <map>

class QComboBox;
class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace ovenquill {

class BrandButton;
class ReadinessSummary;
class SymbolView;
class ToggleSwitch;

class ExportWorkspace : public QWidget {
    Q_OBJECT
public:
    explicit ExportWorkspace(StudioModel& model, QWidget* parent = nullptr);

    static constexpr const char* captionSource = "Shot-plan draft — review required";

private:
    QWidget* buildPreflight(QWidget* content);
    QWidget* buildFormats(QWidget* content);
    QWidget* buildPackContents(QWidget* content);
    QWidget* buildActions(QWidget* content);
    QWidget* buildProgress(QWidget* actions);
    QWidget* makeSection(const QString& title, QWidget* parent, QVBoxLayout*& rows);
    void refresh();
    void refreshPresets();
    void refreshProgress();

    StudioModel& model_;
    QLabel* selectedClips_ = nullptr;
    QComboBox* presetPicker_ = nullptr;
    SymbolView* presetNoteSymbol_ = nullptr;
    QLabel* presetNote_ = nullptr;
    QLabel* videoOutput_ = nullptr;
    ReadinessSummary* readiness_ = nullptr;
    std::map<VideoAspect, ToggleSwitch*> formats_;
    QWidget* progressBlock_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* progressMessage_ = nullptr;
    QLabel* progressPercent_ = nullptr;
    BrandButton* cancel_ = nullptr;
    BrandButton* render_ = nullptr;
    BrandButton* showLast_ = nullptr;
    bool refreshing_ = false;
};

}  // namespace ovenquill
