#pragma once

// Small widgets the library cards, the sheets and the overviews share: a
// capsule badge, a text of at most N lines cut with an ellipsis, the "…"
// menu button on a card's picture, and a confirmation box.

#include <QColor>
#include <QFont>
#include <QMessageBox>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <vector>

class QGridLayout;
class QMenu;
class QVBoxLayout;

namespace ovenquill {

// A symbol and a text on a capsule (fill colour) in a text colour.
class CapsuleBadge : public QWidget {
    Q_OBJECT
public:
    CapsuleBadge(const QString& text, const QString& symbol, const QFont& font, const QColor& textColour,
                 const QColor& fill, int horizontalPadding, int verticalPadding, QWidget* parent = nullptr);

    void set(const QString& text, const QString& symbol, const QColor& textColour, const QColor& fill);
    QString text() const { return text_; }
    QString symbol() const { return symbol_; }
    void setLetterSpacing(double spacing);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QString symbol_;
    QColor textColour_;
    QColor fill_;
    int hPad_;
    int vPad_;
};

// Plain text wrapped to at most `maxLines` lines, the last one cut with an
// ellipsis; at least `minimumHeight` high, text at the top.
class LinesLabel : public QWidget {
    Q_OBJECT
public:
    LinesLabel(const QString& text, const QFont& font, const QColor& colour, int maxLines, int minimumHeight,
               QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The lines shown at a width.
    QStringList lines(int width) const;

    QString text_;
    QColor colour_;
    int maxLines_;
    int minimumHeight_;
};

// The "…" button (30 × 26 on a light rounded face) that pops up `menu`.
QToolButton* makeCardMenuButton(QMenu* menu, QWidget* parent);

// One button of a confirmation box.
struct ConfirmationChoice {
    QString title;
    QString objectName;
    QMessageBox::ButtonRole role;
    std::function<void()> action;  // may be empty (Cancel)
};

// A window-modal confirmation whose title and message are plain text; it is
// opened with open() and deletes itself; the chosen button's action runs
// after it has closed. Returns the box.
QMessageBox* openConfirmation(QWidget* parent, const QString& objectName, const QString& title, const QString& message,
                              const std::vector<ConfirmationChoice>& choices);

}  // namespace ovenquill
