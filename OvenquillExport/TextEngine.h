#pragma once

// Plain text laid out and drawn with QTextLayout: wrapping at word
// boundaries (and inside a word too long for the line), letter spacing,
// extra space after each paragraph, any script. Line breaks in the text start
// new paragraphs; nothing in the text is ever read as markup.
//
// Measurements are in pixels of images prepared by PresetFonts.

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace ovenquill {

struct TextStyle {
    QFont font;
    QColor colour = Qt::white;
    Qt::Alignment alignment = Qt::AlignHCenter;  // AlignLeft, AlignHCenter or AlignRight
    double paragraphSpacing = 0;                 // pixels after each paragraph
    double letterSpacing = 0;                    // pixels added between characters
};

class TextEngine {
public:
    TextEngine() = delete;

    // Height of the text wrapped to `width`, from the top of the first line
    // (leading included) to the bottom of the last. 0 for an empty text.
    static double measure(const QString& text, const TextStyle& style, double width);

    // Draws the text wrapped to the box's width, lines from the box's top;
    // nothing is drawn outside the box.
    static void draw(QPainter& painter, const QString& text, const TextStyle& style, const QRectF& box);

    // More characters (UTF-16 code units) than a box of that size can show
    // in the style's font: a text longer than this cannot fit, and what lies
    // beyond it is never visible, so it need not be laid out.
    static qsizetype capacity(const TextStyle& style, double width, double height);

    // The number of user-perceived characters.
    static int graphemeCount(const QString& text);
    // The first `count` user-perceived characters.
    static QString leftGraphemes(const QString& text, int count);
    // Upper case by the full Unicode rules ("ß" becomes "SS").
    static QString upper(const QString& text);
};

}  // namespace ovenquill
