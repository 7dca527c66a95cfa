/*
 * Lays out, measures and draws wrapped text, and estimates how much of it a box can hold.
 * Measuring and drawing go through the same layoutLines, so a height found by measure matches what
 * draw paints for the same style and width, as long as draw does not cut the text. The remaining
 * functions cut or count text by what a reader sees as one character, and change its case.
 */
#include "OvenquillExport/TextEngine.h"

#include "OvenquillExport/PresetFonts.h"

#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace ovenquill {

namespace {

// Longest text laid out; anything beyond is not drawn.
constexpr int maximumCharacters = 200'000;

QPaintDevice* measuringDevice() {
    // Made once by the same function as the preview's canvas, so line heights follow that kind of
    // picture and not the screen.
    static QImage device = PresetFonts::canvas(1, 1);
    return &device;
}

QFont styledFont(const TextStyle& style) {
    QFont font = style.font;
    if (style.letterSpacing != 0 && std::isfinite(style.letterSpacing))
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    return font;
}

// Lays out every paragraph and calls `line` with each line and its top.
template <class F>
double layoutLines(const QString& input, const TextStyle& style, double width, F&& onLine) {
    const QString text = input.left(maximumCharacters);
    if (text.isEmpty()) return 0;
    const QFont font = styledFont(style);
    QTextOption option(style.alignment);
    // A word wider than the line is broken inside instead of sticking out of the box.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const double w = std::max(1.0, std::isfinite(width) ? width : 1.0);
    const double spacing = std::isfinite(style.paragraphSpacing) ? std::max(0.0, style.paragraphSpacing) : 0.0;
    double y = 0;
    QStringList paragraphs = text.split(QLatin1Char('\n'));
    // A line break at the very end opens no line of its own.
    if (paragraphs.size() > 1 && paragraphs.back().isEmpty()) paragraphs.pop_back();
    for (int p = 0; p < paragraphs.size(); ++p) {
        QTextLayout layout(paragraphs[p], font, measuringDevice());
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            // The order matters: setting the width breaks the line, and the leading must be
            // switched on before height() is read, or y would advance too little.
            line.setLineWidth(w);
            line.setLeadingIncluded(true);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        // Called once for each paragraph, with its finished layout; the y of its lines counts from
        // the top of the whole text. The layout is gone after the call.
        onLine(layout);
        if (p + 1 < paragraphs.size()) y += spacing;
    }
    return y;
}

}  // namespace

double TextEngine::measure(const QString& text, const TextStyle& style, double width) {
    return layoutLines(text, style, width, [](QTextLayout&) {});
}

void TextEngine::draw(QPainter& painter, const QString& text, const TextStyle& style, const QRectF& box) {
    if (text.isEmpty() || !(box.width() > 0) || !(box.height() > 0)) return;
    // Cutting to the capacity first spares laying out text that could not show in the box.
    const QString visible = text.left(capacity(style, box.width(), box.height()));
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setPen(style.colour);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    layoutLines(visible, style, box.width(), [&](QTextLayout& layout) {
        if (layout.lineCount() == 0) return;
        // Skips a paragraph that starts below the box. Line positions do not include the box's own
        // top, hence the comparison with its height.
        if (layout.lineAt(0).y() > box.height()) return;
        layout.draw(&painter, box.topLeft());
    });
    painter.restore();
}

// A generous upper estimate, so that it does not reject text that would fit. For 50 points in 1152
// x 216: (153.6 + 2) * (4.8 + 2) * 2 gives 2116. An empty box still gives 8, and the cap keeps the
// conversion to an integer in range.
qsizetype TextEngine::capacity(const TextStyle& style, double width, double height) {
    const double size = std::max(0.5, style.font.pointSizeF());
    const double w = std::isfinite(width) ? std::max(0.0, width) : 0.0;
    const double h = std::isfinite(height) ? std::max(0.0, height) : 0.0;
    const double perLine = w / (0.15 * size) + 2;
    const double lines = h / (0.9 * size) + 2;
    return static_cast<qsizetype>(std::min(perLine * lines * 2, 1e9));
}

int TextEngine::graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Each boundary after the start ends one grapheme, so a letter with a combining accent counts
    // as one, and empty text gives 0.
    int count = 0;
    while (finder.toNextBoundary() >= 0) ++count;
    return count;
}

QString TextEngine::leftGraphemes(const QString& text, int count) {
    if (count <= 0) return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int position = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // With fewer graphemes than asked for, the position stays at the last boundary and the
        // whole text is returned.
        if (next < 0) break;
        position = static_cast<int>(next);
    }
    return text.left(position);
}

// The result can be longer than the text: a German sharp s becomes "SS".
QString TextEngine::upper(const QString& text) { return text.toUpper(); }

}  // namespace ovenquill
