#pragma once

// Edits one branded slide of the open project: whether it is included, its
// title and supporting line, its time on screen, and its creative design
// (background colour or picture, logo, border artwork, fonts, sizes and
// position), with a preview drawn by the export's slide renderer. Every edit
// goes into the project at once; the design goes through the model's slide
// operations.

#include "OvenquillApp/Model/StudioModel.h"

#ifndef Q_MOC_RUN
#include "OvenquillApp/Model/SlideRules.h"
#endif

#include "OvenquillApp/Views/Style/InstalledSlideFontPicker.h"

#include <QColor>
#include <QColorDialog>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class QLabel;
class QLineEdit;
class QSlider;
class QToolButton;

namespace ovenquill {

class BrandButton;
class BrandedSlidePreview;
class ToggleSwitch;

class TitleSlideEditor : public QWidget {
    Q_OBJECT
public:
    TitleSlideEditor(StudioModel& model, const VisualPreset& preset, BrandedSlideKind kind, VideoAspect aspect,
                     QWidget* parent = nullptr);

    BrandedSlideKind kind() const { return kind_; }
    VideoAspect aspect() const { return aspect_; }
    // Shows the preview in another format.
    void setAspect(VideoAspect aspect);

    QString defaultTitle() const;
    QString defaultSubtitle() const;

    // "Reset to Style".
    void reset();
    // "Apply colour".
    void applyBackgroundColour();
    // The colour picked in the colour well and not yet applied.
    const std::optional<QColor>& pendingBackgroundColour() const { return pendingBackgroundColour_; }
    // The colour the colour well shows.
    QColor backgroundColour() const;

    BrandedSlidePreview* preview() const { return preview_; }
    // The colour panel, once the colour well has been clicked.
    QColorDialog* colourPanel() const { return colourPanel_; }
    // The installed-font sheet while it is open.
    InstalledSlideFontPicker* fontPicker() const { return fontPicker_; }

private:
    struct DesignSliderRow {
        QSlider* slider = nullptr;
        QLabel* value = nullptr;
    };

    QWidget* makeCreativeDesignPanel(QWidget* parent);
    QToolButton* makeAssetMenu(const QString& title, const QString& icon, SlideDesignActions::SlideAssetRole role,
                               QWidget* parent);
    QToolButton* makeFontMenu(const QString& title, SlideDesignActions::SlideFontRole role, QWidget* parent);
    void openColourPanel();
    void openFontPicker(SlideDesignActions::SlideFontRole role);
    void setDesignValue(SlideRules::DesignSlider slider, double value);
    void refresh();
    void refreshMenus(const BrandedSlideDesign& design);

    StudioModel& model_;
    VisualPreset preset_;
    BrandedSlideKind kind_;
    VideoAspect aspect_;
    std::optional<QColor> pendingBackgroundColour_;
    bool refreshing_ = false;

    ToggleSwitch* include_ = nullptr;
    QWidget* previewBox_ = nullptr;
    BrandedSlidePreview* preview_ = nullptr;
    QLineEdit* title_ = nullptr;
    QLineEdit* subtitle_ = nullptr;
    QLabel* textIgnored_ = nullptr;
    QSlider* duration_ = nullptr;
    QLabel* durationValue_ = nullptr;
    QToolButton* colourWell_ = nullptr;
    BrandButton* applyColour_ = nullptr;
    BrandButton* useStyleBackground_ = nullptr;
    std::array<QToolButton*, 3> assetMenus_{};
    std::array<QToolButton*, 2> fontMenus_{};
    std::array<DesignSliderRow, 4> designSliders_{};
    QPointer<QColorDialog> colourPanel_;
    QPointer<InstalledSlideFontPicker> fontPicker_;
};

}  // namespace ovenquill
