#pragma once

// The finished-dish photo panel of the recipe details: add, replace, paste,
// drop or remove the photo through the model, see the card crop, and move
// the crop's focal point and zoom.

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"

#include <QImage>
#include <QWidget>

class QLabel;
class QSlider;

namespace ovenquill {

class SymbolMenuButton;

// Draws a photo so that it fills the widget around the asset's focal point
// and zoom, clipped to a rounded rectangle, with an optional badge.
class FocalRecipeImage : public QWidget {
    Q_OBJECT
public:
    explicit FocalRecipeImage(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    void setAsset(const RecipeImageAsset& asset);
    void setBadge(const QString& symbol, const QString& text);
    void setCornerRadius(double radius) { radius_ = radius; }
    const QImage& image() const { return image_; }

    // Paints the photo into a frame; the caller clips.
    static void paint(QPainter& painter, const QRectF& frame, const QImage& image, const RecipeImageAsset& asset);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    RecipeImageAsset asset_;
    QString badgeSymbol_;
    QString badgeText_;
    double radius_ = 10;
};

// One labelled slider of the framing box: continuous over a range, showing
// no number.
class CropSlider : public QWidget {
    Q_OBJECT
public:
    CropSlider(const QString& title, const QString& icon, double minimum, double maximum, QWidget* parent = nullptr);
    double value() const;
    // Moves the knob without reporting a change; ignored while the user drags.
    void showValue(double value);
    QSlider* slider() const { return slider_; }

signals:
    void moved(double value);

private:
    QSlider* slider_;
    double minimum_;
    double maximum_;
};

// The dashed "add a photo" area.
class DashedDropButton : public ButtonBox {
    Q_OBJECT
public:
    explicit DashedDropButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class FeaturedImageEditor : public QWidget {
    Q_OBJECT
public:
    explicit FeaturedImageEditor(StudioModel& model, QWidget* parent = nullptr);

    // Whether the photo section (rather than the empty state) is shown.
    bool showsPhoto() const;
    FocalRecipeImage* preview() const { return preview_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void refresh();
    void setAssetValue(double RecipeImageAsset::*field, double value);

    StudioModel& model_;
    SymbolMenuButton* menu_ = nullptr;
    QWidget* photoSection_ = nullptr;
    QWidget* emptySection_ = nullptr;
    FocalRecipeImage* preview_ = nullptr;
    CropSlider* horizontal_ = nullptr;
    CropSlider* vertical_ = nullptr;
    CropSlider* zoom_ = nullptr;
};

}  // namespace ovenquill
