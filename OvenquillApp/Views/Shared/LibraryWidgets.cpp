/*
 * Draws a capsule badge and a line-limited label by hand, and builds a card's menu button and a
 * confirmation box. Both painted widgets keep their own content and measure with the widget's
 * font, the same one they draw with, so size hints and painting have to stay in step. A change of
 * content asks the layout for new room and then for a repaint. The wrapped label takes its height
 * and its painting from one line-breaking routine. The confirmation box returns at once, and its
 * choices act later through the event loop.
 */
#include "OvenquillApp/Views/Shared/LibraryWidgets.h"

#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace ovenquill {

// --- CapsuleBadge ----------------------------------------------------------------

CapsuleBadge::CapsuleBadge(const QString& text, const QString& symbol, const QFont& font, const QColor& textColour,
                           const QColor& fill, int horizontalPadding, int verticalPadding, QWidget* parent)
    : QWidget(parent),
      text_(text),
      symbol_(symbol),
      textColour_(textColour),
      fill_(fill),
      hPad_(horizontalPadding),
      vPad_(verticalPadding) {
    setFont(font);
    // The property and the accessible name repeat what is otherwise only painted, so set() has to
    // renew both whenever the content changes.
    setProperty("symbol", symbol);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Padding and font stay as constructed. Nothing is compared here, so each call costs a new layout
// and a repaint even when the values are the same.
void CapsuleBadge::set(const QString& text, const QString& symbol, const QColor& textColour, const QColor& fill) {
    text_ = text;
    symbol_ = symbol;
    textColour_ = textColour;
    fill_ = fill;
    setProperty("symbol", symbol);
    setAccessibleName(text);
    updateGeometry();
    update();
}

void CapsuleBadge::setLetterSpacing(double spacing) {
    QFont f = font();
    // The spacing is in pixels added between letters, not a percentage. It becomes part of the
    // widget's font, so the metrics in sizeHint() and paintEvent() both include it.
    f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    setFont(f);
    updateGeometry();
}

QSize CapsuleBadge::sizeHint() const {
    QFontMetrics metrics(font());
    // With a font 16 high, a text 40 wide and paddings 8 and 3, a badge with a symbol is 16 + 20 +
    // 40 = 76 by 22; without a symbol it is 56 by 22.
    int symbolWidth = symbol_.isEmpty() ? 0 : metrics.height() + 4;
    return QSize(2 * hPad_ + symbolWidth + metrics.horizontalAdvance(text_), 2 * vPad_ + metrics.height());
}

void CapsuleBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath capsule;
    // Half the height as radius turns both ends into half circles.
    double radius = height() / 2.0;
    capsule.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(capsule, fill_);
    QFontMetrics metrics(font());
    double x = hPad_;
    if (!symbol_.isEmpty()) {
        double side = metrics.height() - 2;
        SymbolIcons::paint(painter, QRectF(x, (height() - side) / 2, side, side), symbol_, textColour_);
        // The step must equal the symbol width that sizeHint() reserves, or the text runs out of
        // the capsule. As the symbol is two pixels smaller than the font's height, 6 pixels remain
        // between it and the text.
        x += metrics.height() + 4;
    }
    painter.setPen(textColour_);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

// --- LinesLabel ------------------------------------------------------------------

LinesLabel::LinesLabel(const QString& text, const QFont& font, const QColor& colour, int maxLines, int minimumHeight,
                       QWidget* parent)
    : QWidget(parent), text_(text), colour_(colour), maxLines_(maxLines), minimumHeight_(minimumHeight) {
    setFont(font);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LinesLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

// Breaks the text for both heightForWidth() and paintEvent(), so the height asked for matches the
// lines drawn. Empty text or a width of zero or less gives an empty list. With maxLines_ at 2, the
// first line is wrapped normally and the second takes everything that is left, elided.
QStringList LinesLabel::lines(int width) const {
    QStringList out;
    if (text_.isEmpty() || width <= 0) return out;
    QFontMetrics metrics(font());
    QString text = text_;
    // QTextLayout breaks at the line separator, not at '\n'. One character replaces one character,
    // so the positions used below hold for this copy.
    text.replace('\n', QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width decides where the line ends, so it must be set before textLength() is read or
        // the next line is created.
        line.setLineWidth(width);
        if (out.size() == maxLines_ - 1) {
            // The last line shown takes the rest of the text, cut at the end.
            QString rest = text.mid(line.textStart()).replace(QChar::LineSeparator, ' ');
            out << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        out << text.mid(line.textStart(), line.textLength()).replace(QChar::LineSeparator, ' ').trimmed();
    }
    layout.endLayout();
    return out;
}

int LinesLabel::heightForWidth(int width) const {
    QFontMetrics metrics(font());
    // Empty text still counts as one line. With a line spacing of 18 and a minimum height of 40,
    // two lines give 40 and three give 54.
    int count = std::max<int>(1, static_cast<int>(lines(width).size()));
    return std::max(minimumHeight_, count * metrics.lineSpacing());
}

QSize LinesLabel::sizeHint() const {
    QFontMetrics metrics(font());
    // The width is only nominal and the height that of one line; the real height depends on the
    // width and comes from heightForWidth().
    return QSize(200, std::max(minimumHeight_, metrics.lineSpacing()));
}

QSize LinesLabel::minimumSizeHint() const {
    QFontMetrics metrics(font());
    return QSize(40, std::max(minimumHeight_, metrics.lineSpacing()));
}

void LinesLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(colour_);
    QFontMetrics metrics(font());
    int y = 0;
    // The lines are worked out afresh at the current width, so a resize leaves no stored wrapping
    // to renew.
    for (const QString& line : lines(width())) {
        painter.drawText(QRect(0, y, width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         line);
        y += metrics.lineSpacing();
    }
}

// --- Menu button and confirmation ---------------------------------------------------

QToolButton* makeCardMenuButton(QMenu* menu, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName("library.card.menu");
    button->setProperty("symbol", "ellipsis");
    button->setAccessibleName("Actions");
    button->setFixedSize(30, 26);
    button->setIcon(SymbolIcons::icon("ellipsis", SystemColors::primaryText(), 16));
    button->setIconSize(QSize(16, 16));
    button->setPopupMode(QToolButton::InstantPopup);
    // The tool button does not take ownership of the menu, so the caller must see to its lifetime.
    button->setMenu(menu);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        "QToolButton { background: rgba(255,255,255,0.86); border: none; border-radius: 7px; }"
        "QToolButton::menu-indicator { image: none; width: 0px; }");
    return button;
}

QMessageBox* openConfirmation(QWidget* parent, const QString& objectName, const QString& title, const QString& message,
                              const std::vector<ConfirmationChoice>& choices) {
    auto* box = new QMessageBox(parent ? parent->window() : nullptr);
    box->setObjectName(objectName);
    // The box destroys itself on closing, so a caller must not use the returned pointer after
    // that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle("Brasswick Studio");
    box->setTextFormat(Qt::PlainText);
    box->setText(title);
    box->setInformativeText(message);
    box->setIconPixmap(ChefHatPlayLeafMark::applicationIcon(48, 2));
    box->setWindowModality(Qt::WindowModal);
    for (const ConfirmationChoice& choice : choices) {
        QPushButton* button = box->addButton(choice.title, choice.role);
        button->setObjectName(choice.objectName);
        // Escape acts as the button with the reject role; if several choices have that role, the
        // last one added gets it.
        if (choice.role == QMessageBox::RejectRole) box->setEscapeButton(button);
        if (choice.action) {
            // The copy outlives `choices`, which need only last for this call. The timer's context
            // is the application, because destroying a context object cancels its pending call.
            std::function<void()> action = choice.action;
            QObject::connect(button, &QAbstractButton::clicked, box, [action] {
                // After the box is gone: the action may replace the widget
                // that opened it.
                QTimer::singleShot(0, QCoreApplication::instance(), action);
            });
        }
    }
    // open() shows the box without blocking, so the caller goes on before anything is chosen.
    box->open();
    return box;
}

}  // namespace ovenquill
