#pragma once

// Small widgets of the settings pages: a label that shortens its text in the
// middle over a number of lines, and an on/off switch.

#include "OvenquillApp/Views/Shared/ToggleSwitch.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace ovenquill {

// Plain text over at most `maxLines` lines; text too long for them loses
// characters in its middle ("/home/cook/Rec…/Recipes").
class MiddleElidedLabel : public QWidget {
    Q_OBJECT
public:
    MiddleElidedLabel(const QString& text, const QFont& font, const QColor& colour, int maxLines,
                      QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setColour(const QColor& colour);
    QColor colour() const { return colour_; }
    void setAlignment(Qt::Alignment alignment);
    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // One line when the text fits the width, otherwise maxLines.
    bool hasHeightForWidth() const override { return maxLines_ > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor colour_;
    int maxLines_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

}  // namespace ovenquill
