#pragma once

// The "Intro & Outro Slide Generator" sheet: a choice of preview format and
// the design editors of both slides side by side, closed with "Done".

#include "OvenquillApp/Model/StudioModel.h"

#include <QDialog>

namespace ovenquill {

class SegmentedPicker;
class TitleSlideEditor;

class TitleSlideGeneratorSheet : public QDialog {
    Q_OBJECT
public:
    // `previewAspect` is the host's preview format; a choice in the sheet is
    // reported through previewAspectChanged so the host follows it.
    TitleSlideGeneratorSheet(StudioModel& model, VideoAspect previewAspect, QWidget* parent = nullptr);

    VideoAspect previewAspect() const { return previewAspect_; }
    void setPreviewAspect(VideoAspect aspect);

    TitleSlideEditor* introEditor() const { return intro_; }
    TitleSlideEditor* outroEditor() const { return outro_; }

    // "Done": saves and closes.
    void finish();

signals:
    void previewAspectChanged(VideoAspect aspect);

protected:
    // Return presses "Done".
    void keyPressEvent(QKeyEvent* event) override;

private:
    StudioModel& model_;
    VideoAspect previewAspect_;
    SegmentedPicker* picker_ = nullptr;
    TitleSlideEditor* intro_ = nullptr;
    TitleSlideEditor* outro_ = nullptr;
};

}  // namespace ovenquill
