#pragma once

// The Video Studio's "Record" page: the shot list, the live framed preview
// with its guides, the controls for the selected shot (framing, camera
// positions, microphone, finished-dish photo), the capture status and
// readiness, the shot's takes, recovery notices, and the transport that
// records take after take.

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Views/Filming/FramingPreview.h"

// moc cannot parse the C++20 headers below; it needs none of their types.
#ifndef Q_MOC_RUN
#include "OvenquillCore/ProductionReadiness.h"
#endif

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QScrollArea;
class QSlider;
class QTimer;
class QVBoxLayout;
class QHBoxLayout;

namespace ovenquill {

class BrandButton;
class CaptureController;
class RoundedBox;
class SymbolView;
class ToggleSwitch;
class WorkspaceHeader;
namespace FilmingRules {
struct DeviceControls;
}

// The capture readiness report as a card: a green check and the ready text,
// or one line per issue (blocking in red, warnings in orange).
class CaptureReadinessCard : public QWidget {
    Q_OBJECT
public:
    CaptureReadinessCard(const QString& readyText, QWidget* parent = nullptr);
    void setReport(const ReadinessReport& report);
    const ReadinessReport& report() const { return report_; }

private:
    QString readyText_;
    ReadinessReport report_;
    QVBoxLayout* lines_;
    bool shown_ = false;
};

class RecordWorkspace : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* showThirdsGridKey = "BrasswickStudio.capture.showThirdsGrid";
    static constexpr const char* showSafeAreaKey = "BrasswickStudio.capture.showSafeArea";
    static constexpr const char* showCentreMarkerKey = "BrasswickStudio.capture.showCentreMarker";

    // The page shows the model's capture controller and records through the
    // filming part's take workflow.
    RecordWorkspace(StudioModel& model, std::function<void()> onBackToPlan, QWidget* parent = nullptr);
    // Pauses the preview once control is back in the event loop, unless a
    // take records.
    ~RecordWorkspace() override;

    // The page came on screen: defaults the shot selection, scans the
    // devices again and switches to the shot's preferred camera.
    void appeared();

    // The stored guide flags, with the defaults the Video Studio gives them.
    static GuideFlags guideFlags(StudioModel& model);
    static void setGuideFlags(StudioModel& model, const GuideFlags& flags);

    // The page's operations. record() asks the filming part for a take of
    // the selected shot.
    void record();
    void openFramingMode();

    FramingPreviewSurface* previewSurface() const { return surface_; }
    FramingModeView* framingMode() const { return framingMode_; }
    CaptureReadinessCard* readinessCard() const { return readiness_; }

    // Reads the model and the controller again (called on every change).
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const Shot* selectedShot() const;
    // What the capture controls may do while a take records or finishes.
    FilmingRules::DeviceControls deviceControls() const;
    // The selected shot's framing is saved, and its preferred camera taken
    // up again, by the filming part.
    void commitFraming();
    void restoreShotCamera();
    void layoutPreview();
    void fitDeviceRow();
    void placePreviewBox();
    // The height the column beside the preview needs at that width.
    int previewSideHeight(int width) const;
    void refreshShotList();
    void refreshHeader();
    void refreshFraming();
    void refreshCameras();
    void refreshAudio();
    void refreshStatus();
    void refreshTakes();
    void refreshNotices();
    void refreshTransport();
    void refreshReadiness();
    QWidget* buildTransport();
    QWidget* buildPreviewSide(QWidget* area);
    QWidget* buildControls();
    // The steps of buildControls(), top to bottom.
    void addHeaderAndNavigation(QVBoxLayout* column, QWidget* content);
    void addFramingBadge(QVBoxLayout* column, QWidget* content);
    void addFramingControls(QVBoxLayout* column, QWidget* content);
    void addCameraPositions(QVBoxLayout* column, QWidget* content);
    void addDeviceRow(QVBoxLayout* column, QWidget* content);
    void addCaptureStatus(QVBoxLayout* column, QWidget* content);
    void addTakesAndNotices(QVBoxLayout* column, QWidget* content);

    StudioModel& model_;
    CaptureController& capture_;
    std::function<void()> onBackToPlan_;
    QPointer<FramingModeView> framingMode_;

    // Layout.
    QWidget* main_ = nullptr;
    QScrollArea* captureScroll_ = nullptr;
    QWidget* previewArea_ = nullptr;
    FramingPreviewSurface* surface_ = nullptr;
    BrandButton* framingButton_ = nullptr;
    QWidget* previewSide_ = nullptr;
    int previewRuleHeight_ = 170;
    QListWidget* shotList_ = nullptr;
    QString shotListSignature_;

    // Header and navigation.
    WorkspaceHeader* header_ = nullptr;
    BrandButton* backButton_ = nullptr;
    QLabel* position_ = nullptr;
    ToggleSwitch* advance_ = nullptr;
    BrandButton* previous_ = nullptr;
    BrandButton* next_ = nullptr;

    // Framing.
    RoundedBox* badge_ = nullptr;
    QLabel* badgeFraming_ = nullptr;
    QLabel* badgeOrientation_ = nullptr;
    QLabel* badgeSound_ = nullptr;
    QWidget* badgeNotes_ = nullptr;
    QLabel* badgeNotesText_ = nullptr;
    FramingToggles toggles_;
    QSlider* zoomSlider_ = nullptr;
    QSlider* angleSlider_ = nullptr;
    QLabel* zoomValue_ = nullptr;
    QLabel* angleValue_ = nullptr;
    BrandButton* reset_ = nullptr;

    // Camera positions.
    QLineEdit* role_ = nullptr;
    QLabel* noCameras_ = nullptr;
    QWidget* importOffer_ = nullptr;
    BrandButton* importRecording_ = nullptr;
    QScrollArea* cameraStrip_ = nullptr;
    QHBoxLayout* cameraRow_ = nullptr;
    QString cameraSignature_;

    // Audio, devices and status.
    QBoxLayout* deviceRow_ = nullptr;
    QComboBox* audio_ = nullptr;
    // None until the list is first filled: no microphone has a signature too.
    std::optional<QString> audioSignature_;
    BrandButton* photo_ = nullptr;
    SymbolView* stateIcon_ = nullptr;
    QLabel* stateLabel_ = nullptr;
    QLabel* cameraAccess_ = nullptr;
    SymbolView* microphoneIcon_ = nullptr;
    QLabel* microphoneAccess_ = nullptr;
    QLabel* statusMessage_ = nullptr;
    BrandButton* cameraSettings_ = nullptr;
    BrandButton* microphoneSettings_ = nullptr;

    // Readiness, takes, notices, error.
    CaptureReadinessCard* readiness_ = nullptr;
    QTimer* readinessTimer_ = nullptr;
    QWidget* takes_ = nullptr;
    QHBoxLayout* takeRow_ = nullptr;
    QString takesSignature_;
    QWidget* notices_ = nullptr;
    QVBoxLayout* noticeColumn_ = nullptr;
    QString noticesSignature_;
    QLabel* captureError_ = nullptr;

    // Transport.
    QWidget* transport_ = nullptr;
    SymbolView* transportIcon_ = nullptr;
    QLabel* transportTitle_ = nullptr;
    QLabel* transportShot_ = nullptr;
    BrandButton* createRecipe_ = nullptr;
    BrandButton* previewButton_ = nullptr;
    BrandButton* recordButton_ = nullptr;
    BrandButton* stopButton_ = nullptr;
};

}  // namespace ovenquill
