#pragma once

// The mix timeline of the Audio Studio: the four ways of adding sound, a
// ruler scaled to the mix length, and one card per soundtrack track (or
// three placeholder lanes while there is none). Every change goes through
// the studio model; the cards are kept by track id, so a drag or an open
// sheet survives any project change.

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Views/Audio/MusicLibrarySheet.h"
#include "OvenquillApp/Views/Audio/VoiceOverRecordingSheet.h"

#include <QPointer>
#include <QWidget>

#include <map>

class QMenu;
class QToolButton;
class QVBoxLayout;

namespace ovenquill {

class AudioTimelineRuler;
class ProjectAudioTrackCard;

class AudioMixWorkspace : public QWidget {
    Q_OBJECT
public:
    explicit AudioMixWorkspace(StudioModel& model, QWidget* parent = nullptr);

    // The sheets while shown.
    MusicLibrarySheet* musicLibrary() const { return musicLibrary_; }
    VoiceOverRecordingSheet* voiceOverRecorder() const { return voiceOverRecorder_; }
    void showMusicLibrary();
    void showVoiceOverRecorder();

    // The track cards in the project's order.
    std::vector<ProjectAudioTrackCard*> trackCards() const;
    AudioTimelineRuler* ruler() const { return ruler_; }
    QMenu* recordedTakeMenu() const { return takeMenu_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void rebuildTakeMenu();

    StudioModel& model_;
    AudioTimelineRuler* ruler_ = nullptr;
    QMenu* takeMenu_ = nullptr;
    QWidget* emptyLanes_ = nullptr;
    QVBoxLayout* cardList_ = nullptr;
    std::map<Uuid, ProjectAudioTrackCard*> cards_;
    QPointer<MusicLibrarySheet> musicLibrary_;
    QPointer<VoiceOverRecordingSheet> voiceOverRecorder_;
};

// The ruler: nine ticks over the width with clock labels on the even ones.
class AudioTimelineRuler : public QWidget {
    Q_OBJECT
public:
    explicit AudioTimelineRuler(QWidget* parent = nullptr);
    void setDuration(double seconds);
    double duration() const { return duration_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double duration_ = 10;
};

}  // namespace ovenquill
