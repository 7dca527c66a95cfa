#pragma once

// The Media Library workspace: one read-only row per take of the open
// project, in stored order, with the shot it belongs to, whether the edit
// uses it, the recipe and shot context frozen when it was captured, the
// devices and format it was recorded with, its length and recording time,
// and a button that shows the movie in the file manager. Redrawn whenever
// the project changes.

#include "OvenquillApp/Model/StudioModel.h"

#include <QWidget>

class QVBoxLayout;

namespace ovenquill {

class MediaLibraryWorkspace : public QWidget {
    Q_OBJECT
public:
    explicit MediaLibraryWorkspace(StudioModel& model, QWidget* parent = nullptr);

private:
    void rebuild();

    StudioModel& model_;
    QVBoxLayout* listHost_ = nullptr;
    QWidget* list_ = nullptr;
};

}  // namespace ovenquill
