#include "OvenquillApp/Views/Shared/TextFields.h"

#include "OvenquillApp/Views/Shared/BrasswickBrand.h"

#include <QAbstractTextDocumentLayout>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace ovenquill {

QString textFieldStyle(const char* type) {
    return QString(
               "%1 { background: white; border: 1px solid %2; border-radius: 6px; padding: 4px 7px;"
               " selection-background-color: %3; }"
               "%1:focus { border: 1px solid %4; }")
        .arg(type, BrasswickBrand::border().name(), withOpacity(BrasswickBrand::orange(), 0.3).name(QColor::HexArgb),
             withOpacity(BrasswickBrand::orange(), 0.7).name(QColor::HexArgb));
}

QLineEdit* makeLineField(const QString& placeholder, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setFont(textStyleFont(TextStyle::body));
    field->setStyleSheet(textFieldStyle("QLineEdit"));
    field->setMinimumHeight(28);
    return field;
}

GrowingTextEdit::GrowingTextEdit(int minimumLines, int maximumLines, QWidget* parent)
    : QPlainTextEdit(parent), minimumLines_(minimumLines), maximumLines_(maximumLines) {
    setFont(textStyleFont(TextStyle::body));
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setBordered(true);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &GrowingTextEdit::fitHeight);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int from, int, int added) { keepGlyphs(from, added); });
    keepGlyphs(0, document()->characterCount());
    fitHeight();
}

void GrowingTextEdit::keepGlyphs(int from, int added) {
    // A block's layout otherwise drops its glyphs once laid out, and every
    // caret move and paint shapes the block's lines again.
    const QTextBlock last = document()->findBlock(from + added);
    for (QTextBlock block = document()->findBlock(from); block.isValid(); block = block.next()) {
        if (QTextLayout* layout = block.layout()) layout->setCacheEnabled(true);
        if (block == last) break;
    }
}

void GrowingTextEdit::setBordered(bool bordered) {
    if (bordered) {
        setStyleSheet(textFieldStyle("QPlainTextEdit"));
    } else {
        setStyleSheet(QString("QPlainTextEdit { background: transparent; border: none; padding: 0px;"
                              " selection-background-color: %1; }")
                          .arg(withOpacity(BrasswickBrand::orange(), 0.3).name(QColor::HexArgb)));
    }
    fitHeight();
}

void GrowingTextEdit::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

void GrowingTextEdit::fitHeight() {
    // The plain-text layout measures its document in lines.
    double lines = document()->documentLayout()->documentSize().height();
    int shown = std::clamp(static_cast<int>(std::ceil(lines)), minimumLines_, maximumLines_);
    QMargins margins = contentsMargins();
    int frame =
        2 * frameWidth() + margins.top() + margins.bottom() + static_cast<int>(2 * document()->documentMargin()) + 2;
    int content = shown * fontMetrics().lineSpacing();
    if (lines <= maximumLines_) {
        // Lines drawn in a taller fallback font (colour emoji) are measured
        // as they were laid out, so that a text that fits shows whole. A
        // block not laid out yet counts as one line.
        double laidOut = 0;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            const bool measured = block.layout() && block.layout()->lineCount() > 0;
            laidOut += measured ? document()->documentLayout()->blockBoundingRect(block).height()
                                : fontMetrics().lineSpacing();
        }
        // (A line of the font's own may measure a fraction of a pixel more
        // than its rounded line spacing.)
        if (laidOut > lines * (fontMetrics().lineSpacing() + 1))
            content = std::max(content, static_cast<int>(std::ceil(laidOut)));
    }
    int height = content + frame;
    if (height != this->height() || minimumHeight() != height) setFixedHeight(height);
}

}  // namespace ovenquill
