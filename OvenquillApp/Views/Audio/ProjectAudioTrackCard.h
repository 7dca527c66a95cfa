#pragma once

// One soundtrack track on the mix timeline: its name, kind and length, its
// waveform with the removed sections, and the controls for its timeline
// start, volume, mute, loop, trims, fades and removed sections. Every control
// shows the track as the model holds it and writes through one model
// operation. The card also previews the source file, opens the licence editor
// and removes the track from the edit.

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Views/Audio/AudioLicenseEditor.h"
#ifndef Q_MOC_RUN
#include "OvenquillCore/ProjectAudioTrack.h"
#endif

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QToolButton;

namespace ovenquill {

class AudioSlider;
class AudioTrackWaveform;
class BrandButton;
class DecimalField;
class FilePlayback;
class SymbolView;

class ProjectAudioTrackCard : public QWidget {
    Q_OBJECT
public:
    ProjectAudioTrackCard(StudioModel& model, const ProjectAudioTrack& track, double timelineDuration,
                          QWidget* parent = nullptr);
    ~ProjectAudioTrackCard() override;

    // Shows the track as it now stands; view-local state (the preview, the
    // cut fields, an open licence editor) is kept.
    void setTrack(const ProjectAudioTrack& track, double timelineDuration);

    const Uuid& trackID() const { return track_.id; }
    bool isPlaying() const { return isPlaying_; }
    void togglePlayback();
    AudioLicenseEditor* licenseEditor() const { return licenseEditor_; }
    AudioTrackWaveform* waveform() const { return waveform_; }
    FilePlayback* preview() const { return player_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Steps of the constructor.
    QHBoxLayout* buildPlacementRow();
    QHBoxLayout* buildCutRow();

    void refresh();
    void rebuildCutButtons();
    void setPlaying(bool playing);
    void openLicenseEditor();
    QWidget* editorSlider(const QString& title, const char* name, AudioSlider** slider, QLabel** value);

    StudioModel& model_;
    ProjectAudioTrack track_;
    double timelineDuration_ = 0;
    bool isPlaying_ = false;
    FilePlayback* player_ = nullptr;
    QPointer<AudioLicenseEditor> licenseEditor_;

    SymbolView* kindIcon_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* kind_ = nullptr;
    QToolButton* play_ = nullptr;
    AudioTrackWaveform* waveform_ = nullptr;
    AudioSlider* start_ = nullptr;
    QLabel* startText_ = nullptr;
    SymbolView* speaker_ = nullptr;
    AudioSlider* volume_ = nullptr;
    QCheckBox* mute_ = nullptr;
    QCheckBox* loop_ = nullptr;
    AudioSlider* trimIn_ = nullptr;
    AudioSlider* trimOut_ = nullptr;
    AudioSlider* fadeIn_ = nullptr;
    AudioSlider* fadeOut_ = nullptr;
    QLabel* trimInValue_ = nullptr;
    QLabel* trimOutValue_ = nullptr;
    QLabel* fadeInValue_ = nullptr;
    QLabel* fadeOutValue_ = nullptr;
    DecimalField* cutStart_ = nullptr;
    DecimalField* cutEnd_ = nullptr;
    BrandButton* cutSelection_ = nullptr;
    QHBoxLayout* cutButtons_ = nullptr;
    std::vector<ClipCut> shownCuts_;
    bool cutsShown_ = false;
    SymbolView* licenceIcon_ = nullptr;
    QLabel* licenceText_ = nullptr;
};

}  // namespace ovenquill
