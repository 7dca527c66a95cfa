#pragma once

// Buttons drawn in the studio's style. `ButtonBox` is a button whose face is a
// rounded box holding any child widgets (cards, sidebar rows); `BrandButton`
// is a button with a symbol and a title in one of the usual looks.

#include "OvenquillApp/Views/Shared/RoundedBox.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <optional>

class QHBoxLayout;
class QLabel;

namespace ovenquill {

class SymbolView;

class ButtonBox : public RoundedFace<QAbstractButton> {
    Q_OBJECT
public:
    explicit ButtonBox(QWidget* parent = nullptr);

    // Makes a child widget let clicks through to the button.
    static void passClicksThrough(QWidget* child);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Whether the focus ring shows: the button has focus that the user moved
    // with Tab. Focus that moves on by itself (a focused page is hidden) or
    // follows a click draws no ring.
    bool showsFocusRing() const { return hasFocus() && keyboardFocus_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    bool hovered_ = false;
    bool keyboardFocus_ = false;
};

class BrandButton : public ButtonBox {
    Q_OBJECT
public:
    enum class Kind {
        plain,              // text and symbol only, in the text colour
        borderless,         // text and symbol in the tint colour
        bordered,           // on a light grey rounded face
        borderedProminent,  // white on the tint colour
    };

    BrandButton(const QString& title, const QString& symbol, Kind kind, const QColor& tint, QWidget* parent = nullptr);

    QString title() const;
    QString symbol() const;
    // Changes the title (and accessible name), or the symbol of a button made
    // with one.
    void setTitle(const QString& title);
    void setSymbol(const QString& symbol);
    void setTitleFont(const QFont& font);
    void setContentColour(const QColor& colour);
    void setHorizontalPadding(int padding);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColours();

    Kind kind_;
    QColor tint_;
    std::optional<QColor> contentColour_;
    QLabel* titleLabel_ = nullptr;
    SymbolView* symbolView_ = nullptr;
    QHBoxLayout* row_ = nullptr;
};

}  // namespace ovenquill
