#pragma once

// Small controls the editor's views share: push buttons with a symbol, the
// prominent (filled) kind, and a slider over a range of decimal values with
// a precise-value field.

#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace ovenquill {

QPushButton* symbolButton(const QString& title, const QString& symbol, QWidget* parent);
// White text and symbol on `tint`.
QPushButton* prominentButton(const QString& title, const QString& symbol, const QColor& tint, QWidget* parent);
void setProminent(QPushButton* button, const QString& title, const QString& symbol, const QColor& tint);

// A transparent picture of `widget`'s size at its pixel ratio, painted by
// `paint` in the widget's own coordinates with its font: for faces kept
// between paints.
QPixmap widgetPicture(const QWidget& widget, const std::function<void(QPainter&)>& paint);

// A slider over [minimum, maximum] in `steps` equal steps (0: continuous).
class DecimalSlider final : public QSlider {
    Q_OBJECT
public:
    DecimalSlider(double minimum, double maximum, double step, QWidget* parent = nullptr);
    void setRange(double minimum, double maximum);
    // Shows a value; not while the user drags.
    void show(double value);
    double value() const;

signals:
    void edited(double value);  // every step of a drag, or a click
    void editingEnded();

protected:
    // A click beside the handle moves it to where the click lands (rather
    // than a page towards it), and the press goes on as a drag from there.
    void mousePressEvent(QMouseEvent* event) override;

private:
    double minimum_, maximum_, step_;
};

// "Zoom" and the like: a title with its value text, a slider and a field
// showing two decimals in the user's locale.
class ReframeSlider final : public QWidget {
    Q_OBJECT
public:
    ReframeSlider(const QString& title, double minimum, double maximum, QWidget* parent = nullptr);
    void setValue(double value, const QString& valueText);
    DecimalSlider* slider() const { return slider_; }
    QLineEdit* field() const { return field_; }

    // The field's text as a value: none for text that is not a finite
    // number; clamped to the range otherwise (lower bound first).
    static std::optional<double> committedValue(const QString& text, double minimum, double maximum);

signals:
    void edited(double value);
    void editingEnded();

private:
    double minimum_, maximum_;
    double value_ = 0;
    QLabel* valueText_;
    DecimalSlider* slider_;
    QLineEdit* field_;
};

}  // namespace ovenquill
