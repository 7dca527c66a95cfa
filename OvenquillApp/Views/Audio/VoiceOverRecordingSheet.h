#pragma once

// "Record Voice-over": records narration from a microphone while one planned
// shot's edited picture plays, plays the narration back against that picture
// and adds it to the soundtrack as a voice-over track linked to the shot and
// starting where the shot begins in the finished video.
//
// The sheet owns its recorder and its picture player. It never leaves the
// microphone running once it has closed (a start that completes afterwards is
// discarded at once), never deletes a recording while it is being added, and
// never plays a picture other than the chosen shot's.

#include "OvenquillApp/Model/StudioModel.h"

#include <QDialog>
#include <QImage>
#include <QRectF>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace ovenquill {

class AudioSlider;
class BrandButton;
class Player;
class SheetBodyScrollArea;
class SymbolView;
class VoiceOverBackend;
class VoiceOverRecorder;
class VoiceOverTimelineView;
class VoiceOverPictureView;

class VoiceOverRecordingSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int pollMilliseconds = 100;
    static constexpr int sheetWidth = 900;

    explicit VoiceOverRecordingSheet(StudioModel& model, QWidget* parent = nullptr);
    ~VoiceOverRecordingSheet() override;

    // The microphones the sheets record from: the system's by default.
    static void setBackendFactory(std::function<std::shared_ptr<VoiceOverBackend>()> factory);

    VoiceOverRecorder& recorder() const { return *recorder_; }
    const std::optional<Uuid>& selectedShotID() const { return selectedShotID_; }
    void selectShot(const std::optional<Uuid>& shotID);
    bool isAdding() const { return isAdding_; }
    double pictureDuration() const { return pictureDuration_; }
    double picturePlayhead() const { return picturePlayhead_; }
    bool pictureIsPlaying() const { return pictureIsPlaying_; }
    bool pictureIsLoading() const { return pictureIsLoading_; }
    bool muteCameraSound() const { return muteCameraSound_; }
    // Whether the picture player holds a picture (it never holds a stale one).
    bool hasPicture() const;

    // The flows of the sheet.
    void startRecordingWithPicture();
    void toggleRecordedSequence();
    void useRecording();
    void seekPicture(double seconds);
    void playPicture();
    void pausePicture();
    void preparePicturePreview();

    // The name "Use Recording" gives the track at a moment.
    static QString voiceOverDisplayName(const std::optional<QString>& shotTitle, const QDateTime& at);

    void reject() override;
    void done(int result) override;

signals:
    // The picture's preparation ended (ready or empty).
    void picturePrepared();
    // "Use Recording" ended; `added` tells whether the track was added.
    void recordingUsed(bool added);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The steps that build the sheet, top to bottom.
    void addHeader(QVBoxLayout* column);
    void addChoosers(QVBoxLayout* column);
    QWidget* buildRecordingPanel();
    QWidget* buildPictureTransport(QWidget* panel);
    QHBoxLayout* buildInputRow(QWidget* panel);
    QWidget* buildErrorBox(QWidget* panel);
    QWidget* buildActions();

    bool canClose() const;
    void refresh();
    void refreshShots();
    void refreshMicrophones();
    void rebuildActions();
    void poll();
    void releasePicturePlayer();
    void finishPreparation(double duration);
    // On a screen too short for the whole sheet the picture gives way, down
    // to its minimum, before the body scrolls.
    void fitPicture();

    StudioModel& model_;
    VoiceOverRecorder* recorder_ = nullptr;
    bool isAdding_ = false;
    bool closed_ = false;
    std::optional<Uuid> selectedShotID_;

    Player* engine_ = nullptr;
    uint64_t pictureRevision_ = 0;
    double pictureDuration_ = 0;
    double picturePlayhead_ = 0;
    bool pictureIsPlaying_ = false;
    bool pictureIsLoading_ = true;
    bool muteCameraSound_ = true;
    QTimer poll_;

    SheetBodyScrollArea* body_ = nullptr;
    QComboBox* shotPicker_ = nullptr;
    QComboBox* microphonePicker_ = nullptr;
    BrandButton* refreshButton_ = nullptr;
    BrandButton* close_ = nullptr;
    VoiceOverPictureView* picture_ = nullptr;
    QToolButton* back_ = nullptr;
    QToolButton* playPause_ = nullptr;
    QToolButton* forward_ = nullptr;
    QLabel* positionClock_ = nullptr;
    AudioSlider* positionSlider_ = nullptr;
    QLabel* durationClock_ = nullptr;
    QCheckBox* mute_ = nullptr;
    SymbolView* inputSymbol_ = nullptr;
    QLabel* inputLabel_ = nullptr;
    QLabel* timeText_ = nullptr;
    VoiceOverTimelineView* timeline_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* errorBox_ = nullptr;
    QLabel* errorText_ = nullptr;
    QWidget* actions_ = nullptr;
    BrandButton* startButton_ = nullptr;
    BrandButton* stopButton_ = nullptr;
    BrandButton* previewButton_ = nullptr;
    BrandButton* pauseButton_ = nullptr;
    BrandButton* discardButton_ = nullptr;
    BrandButton* useButton_ = nullptr;
};

// The picture area: a spinner while preparing, the picture, or the empty
// state, with the shot's label in its top-leading corner.
class VoiceOverPictureView : public QWidget {
    Q_OBJECT
public:
    enum class Content { loading, picture, empty };
    explicit VoiceOverPictureView(QWidget* parent = nullptr);
    void setContent(Content content);
    Content content() const { return content_; }
    void setLabel(const QString& text);
    QString label() const { return label_; }
    void setFrame(const QImage& frame);
    // The tallest the picture is shown, and the least.
    static constexpr int fullHeight = 390;
    static constexpr int leastHeight = 180;
    // Full height, 16:9 at the sheet's width.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF frameRect() const;
    Content content_ = Content::loading;
    QString label_;
    QImage frame_;
    QWidget* empty_ = nullptr;
    QWidget* loading_ = nullptr;
};

}  // namespace ovenquill
