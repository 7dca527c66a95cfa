#pragma once

// The "Capture Devices" settings page: camera and microphone choices, the
// camera's role, the capture format, a live preview with its state, the
// microphone level, a test recording with playback, the capture health and
// the controller's recent diagnostics.
//
// The test recording is the filming part's: its clips are private (a folder
// only this user can read), the previous clip is deleted when a new one
// replaces it, and every clip is deleted when the page closes.

// moc cannot parse the C++20 headers below; it needs none of their types.
#include "OvenquillApp/Model/StudioModel.h"

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace ovenquill {

class BrandButton;
class CaptureController;
class CaptureHealthPanel;
class CaptureStateBadge;
class FilePlayback;
class FramingPreviewSurface;
class ToggleSwitch;

// The microphone level as a capsule over a track: red above 0.82, orange
// above 0.6, else green.
class LevelMeter : public QWidget {
    Q_OBJECT
public:
    explicit LevelMeter(QWidget* parent = nullptr);
    void setLevel(double level);
    double level() const { return level_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double level_ = 0;
};

// Plays one movie file; a new file replaces the player, the same file keeps it.
// The play button plays and pauses; the picture is fitted inside.
class StableCapturePlayback : public QWidget {
    Q_OBJECT
public:
    explicit StableCapturePlayback(QWidget* parent = nullptr);
    ~StableCapturePlayback() override;
    void setUrl(const std::filesystem::path& file);
    const std::filesystem::path& url() const { return url_; }
    // How many players were made (a refresh with the same file makes none).
    int playersMade() const { return playersMade_; }
    FilePlayback* player() const { return player_.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sizePicture();

    std::unique_ptr<FilePlayback> player_;
    std::filesystem::path url_;
    int playersMade_ = 0;
    BrandButton* play_ = nullptr;
};

class CaptureDeviceSettingsView : public QWidget {
    Q_OBJECT
public:
    // Shows the model's capture controller.
    explicit CaptureDeviceSettingsView(StudioModel& model, QWidget* parent = nullptr);
    // Ends a test recording (leaving the camera on) or stops the camera, and
    // deletes the test clips.
    ~CaptureDeviceSettingsView() override;

    // The page came on screen: scans the devices again.
    void appeared();

    void startTestRecording();
    bool isTesting() const;
    const std::optional<std::filesystem::path>& testCaptureURL() const;
    QString testMessage() const;

private:
    // The steps that build the page, top to bottom.
    QVBoxLayout* buildHeader(QWidget* content);
    QWidget* buildMissingDevices(QWidget* content);
    QVBoxLayout* buildPreviewColumn(QWidget* content);
    QWidget* buildSettingsColumn(QWidget* content);
    void addDeviceChoices(QVBoxLayout* devices, QWidget* devicesBox);
    void addFormatChoices(QVBoxLayout* formatLayout, QWidget* formatBox);
    void addPreviewAndTestButtons(QVBoxLayout* right, QWidget* rightBox);
    QWidget* buildDiagnostics(QWidget* content);

    void refresh();

    StudioModel& model_;
    CaptureController& capture_;
    bool showDiagnostics_ = false;

    QWidget* missingDevices_ = nullptr;
    QLabel* missingDevicesText_ = nullptr;
    FramingPreviewSurface* surface_ = nullptr;
    CaptureStateBadge* badge_ = nullptr;
    QLabel* detectedResolution_ = nullptr;
    QLabel* detectedFrameRate_ = nullptr;
    ToggleSwitch* mirror_ = nullptr;
    QLabel* microphoneStatus_ = nullptr;
    LevelMeter* meter_ = nullptr;
    StableCapturePlayback* playback_ = nullptr;
    QComboBox* camera_ = nullptr;
    QComboBox* microphone_ = nullptr;
    QLineEdit* role_ = nullptr;
    QComboBox* resolution_ = nullptr;
    QComboBox* frameRate_ = nullptr;
    BrandButton* start_ = nullptr;
    BrandButton* stop_ = nullptr;
    BrandButton* testButton_ = nullptr;
    QLabel* testHint_ = nullptr;
    QLabel* testMessageLabel_ = nullptr;
    QToolButton* diagnosticsToggle_ = nullptr;
    QWidget* diagnosticsBody_ = nullptr;
    QVBoxLayout* diagnosticsRows_ = nullptr;
    // None until the lists are first filled: no devices have a signature too.
    std::optional<QString> deviceSignature_;
    QString diagnosticsSignature_;
};

}  // namespace ovenquill
