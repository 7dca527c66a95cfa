/*
 * Supplies the studio's colours and text fonts, and paints its logo and wordmark. The logo is
 * drawn as vector shapes by one static function, paintMark(), which serves both the widget and the
 * application icon, so the two stay alike at any size. The wordmark is a row holding that logo and
 * a two-line text widget, both sized from one set of metrics chosen by the compact flag. Colours
 * and fonts are built anew on each call, so nothing here needs setting up, but fonts start from
 * the application's font and so follow it as it is at the time.
 */
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"

#include "OvenquillApp/Views/Shared/BrasswickFonts.h"
#include "OvenquillPresets/HexColor.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ovenquill {

namespace BrasswickBrand {
QColor charcoal() { return QColor(6, 27, 35); }
QColor sidebar() { return QColor(5, 24, 32); }
QColor sidebarRaised() { return QColor(20, 45, 54); }
QColor green() { return QColor(37, 152, 86); }
QColor sage() { return QColor(156, 204, 101); }
QColor orange() { return QColor(255, 82, 0); }
QColor warmNeutral() { return QColor(245, 241, 234); }
QColor workspaceBackground() { return QColor(247, 250, 252); }
QColor border() { return QColor(220, 228, 234); }
QColor blue() { return QColor(24, 100, 220); }
QColor purple() { return QColor(124, 58, 237); }
}  // namespace BrasswickBrand

namespace SystemColors {
QColor orange() { return QColor(255, 149, 0); }
QColor red() { return QColor(255, 59, 48); }
QColor pink() { return QColor(255, 45, 85); }
QColor teal() { return QColor(48, 176, 199); }
QColor primaryText() { return QColor(29, 29, 31); }
// The same colour as the primary text at 170 of 255, about two thirds, so it blends with whatever
// lies beneath.
QColor secondaryText() { return QColor(29, 29, 31, 170); }
QColor tertiaryText() { return QColor(29, 29, 31, 66); }
}  // namespace SystemColors

QColor colorFromHex(std::string_view text) {
    HexColor c = HexColor::readOrBlack(text);
    return QColor(c.red, c.green, c.blue, c.alpha);
}

QColor withOpacity(const QColor& colour, double opacity) {
    QColor out = colour;
    // Scales the opacity the colour already has instead of replacing it: a half-transparent colour
    // at 0.5 ends at 0.25. Values outside 0 to 1 are clamped, so the result is never more opaque
    // than the input.
    out.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0) * colour.alphaF()));
    return out;
}

namespace {

double pixelSize(TextStyle style) {
    switch (style) {
        case TextStyle::largeTitle:
            return 26;
        case TextStyle::title:
            return 22;
        case TextStyle::title2:
            return 17;
        case TextStyle::title3:
            return 15;
        case TextStyle::headline:
        case TextStyle::body:
            return 13;
        case TextStyle::callout:
            return 12;
        case TextStyle::subheadline:
        case TextStyle::footnote:
        case TextStyle::caption:
        case TextStyle::caption2:
            // The four smallest styles share one size, so none of them falls below the smallest
            // text allowed.
            return smallestTextPixelSize;
    }
    // Reached only by a value outside the enumeration, which gets the body size.
    return 13;
}

}  // namespace

QFont systemFont(double size, QFont::Weight weight) {
    QFont font = QApplication::font();
    // Rounded to whole pixels and kept at 1 or more, because Qt refuses a pixel size of zero or
    // less.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    font.setWeight(weight);
    return font;
}

QFont textStyleFont(TextStyle style, QFont::Weight weight) {
    // A headline asked for in normal weight becomes semi-bold, so a caller cannot get a normal
    // one; other weights are kept.
    if (style == TextStyle::headline && weight == QFont::Normal) weight = QFont::DemiBold;
    return systemFont(pixelSize(style), weight);
}

QFont textStyleFont(TextStyle style, int weight) { return textStyleFont(style, static_cast<QFont::Weight>(weight)); }

// MARK: Logo mark

ChefHatPlayLeafMark::ChefHatPlayLeafMark(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The mark has no name of its own; in the wordmark, the parent carries the words.
    setAccessibleName(QString());
}

// The shapes are given on a grid of 64 by 76 that p() stretches to the frame. They are painted
// back to front, so their order matters: the play triangle would vanish under the band if it came
// first. Radii and line widths use the smaller scale, so they stay even when the frame has other
// proportions. In a frame of 52 by 64 the scales are 0.8125 and about 0.84, and the band's corner
// radius is 7 * 0.8125, about 5.7.
void ChefHatPlayLeafMark::paintMark(QPainter& painter, const QRectF& frame) {
    const double sx = frame.width() / 64.0;
    const double sy = frame.height() / 76.0;
    const double s = std::min(sx, sy);
    auto p = [&](double x, double y) { return QPointF(frame.x() + x * sx, frame.y() + y * sy); };

    // Paired with restore() at the end, so the caller's pen and render hints survive.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);

    // 1. The puffed crown of the hat.
    QPainterPath crown;
    crown.setFillRule(Qt::WindingFill);
    crown.moveTo(p(14, 36));
    crown.cubicTo(p(3, 30), p(5, 11), p(20, 14));
    crown.cubicTo(p(22, 2), p(42, 2), p(44, 14));
    crown.cubicTo(p(59, 11), p(61, 30), p(50, 36));
    crown.cubicTo(p(40, 32), p(24, 32), p(14, 36));
    crown.closeSubpath();
    painter.fillPath(crown, Qt::white);

    // 2. The band, overlapping the crown.
    QPainterPath band;
    band.setFillRule(Qt::WindingFill);
    // Starts at 26, well above the crown's lower edge at 36 and 32, so the two white shapes join
    // without a gap.
    band.addRoundedRect(QRectF(p(13, 26), p(52, 68)), 7 * s, 7 * s);
    painter.fillPath(band, Qt::white);

    // 3. The play triangle, centred on the band.
    QPainterPath play;
    play.moveTo(p(24, 39));
    play.lineTo(p(24, 58));
    play.lineTo(p(42, 48.5));
    play.closeSubpath();
    painter.fillPath(play, BrasswickBrand::orange());

    // 4. The leaf at the lower right, over the band's corner.
    QPainterPath leaf;
    leaf.setFillRule(Qt::WindingFill);
    leaf.moveTo(p(39, 73));
    leaf.cubicTo(p(38, 59), p(48, 51), p(62, 49));
    leaf.cubicTo(p(62, 63), p(53, 73), p(39, 73));
    leaf.closeSubpath();
    // The end points go through p() as well, so the shading scales with the leaf, from light at
    // the upper left to dark at the lower right.
    QLinearGradient gradient(p(41, 54), p(56, 69));
    gradient.setColorAt(0, BrasswickBrand::sage());
    gradient.setColorAt(1, BrasswickBrand::green());
    painter.fillPath(leaf, gradient);

    // 5. The vein along the leaf's middle.
    QPainterPath vein;
    vein.moveTo(p(41, 71));
    vein.cubicTo(p(46, 64), p(51, 58), p(58, 53));
    // At least 1 wide, to keep the vein visible in small marks: at 39 by 48 the scaled width would
    // be about 0.82.
    QPen pen(withOpacity(Qt::white, 0.82), std::max(1.0, 1.35 * s));
    pen.setCapStyle(Qt::RoundCap);
    painter.strokePath(vein, pen);

    painter.restore();
}

QPixmap ChefHatPlayLeafMark::applicationIcon(int size, double devicePixelRatio) {
    // The pixmap is made in device pixels, but with the ratio set before painting starts, the
    // drawing below works in logical units: size 64 at ratio 2 gives 128 pixels, drawn on as 0 to
    // 64.
    QPixmap pixmap(static_cast<int>(size * devicePixelRatio), static_cast<int>(size * devicePixelRatio));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap has undefined contents; clearing it keeps the area outside the rounded corners
    // transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, size, size), size * 0.21, size * 0.21);
    painter.fillPath(tile, BrasswickBrand::sidebar());
    double markHeight = size * 0.76;
    // Keeps the grid's proportions. For size 100 the mark is 64 by 76, placed at 18, 12, which
    // centres it on the tile.
    double markWidth = markHeight * 64 / 76;
    paintMark(painter, QRectF((size - markWidth) / 2, (size - markHeight) / 2, markWidth, markHeight));
    painter.end();
    return pixmap;
}

void ChefHatPlayLeafMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintMark(painter, QRectF(rect()));
}

// MARK: Wordmark

namespace {

// Read by the text widget's constructor and its painting as well as by the wordmark's row; the
// measured size and the drawn text agree because both use these numbers.
struct WordmarkMetrics {
    double gap;
    QSizeF mark;
    double lineSpacing;
    double nameSize;
    double suffixSize;
};

WordmarkMetrics wordmarkMetrics(bool compact) {
    // The negative line spacing draws the second line closer than the fonts' own heights would put
    // it.
    if (compact) return {8, {39, 48}, -2, 15, 12};
    return {11, {52, 64}, -1, 19, 15};
}

class WordmarkText : public QWidget {
public:
    WordmarkText(bool compact, QWidget* parent) : QWidget(parent), compact_(compact) {
        setAttribute(Qt::WA_TranslucentBackground);
        auto m = wordmarkMetrics(compact_);
        nameFont_ = BrasswickFonts::font("Aclonica-Regular", m.nameSize);
        suffixFont_ = BrasswickFonts::font("RalewayRoman-SemiBold", m.suffixSize);
        suffixFont_.setWeight(QFont::DemiBold);
        QFontMetricsF name(nameFont_), suffix(suffixFont_);
        // Wide enough for the longer of the two lines. Text measures are fractional, so the extra
        // units added below make up for what the cast to int cuts off: 97.6 becomes 99, not 97.
        double width =
            std::max(name.horizontalAdvance("BRASSWICK"), suffix.horizontalAdvance(BrasswickWordmark::suffixWord));
        double height = name.height() + m.lineSpacing + suffix.height();
        setMinimumSize(QSize(static_cast<int>(width + 2), static_cast<int>(height + 1)));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return minimumSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        auto m = wordmarkMetrics(compact_);
        QFontMetricsF name(nameFont_), suffix(suffixFont_);
        double blockHeight = name.height() + m.lineSpacing + suffix.height();
        // Centres the two lines as one block when the widget is taller than they need.
        double top = (height() - blockHeight) / 2;
        painter.setFont(nameFont_);
        painter.setPen(BrasswickBrand::orange());
        // drawText() takes the baseline, not the top of the line, so the ascent is added here and
        // for the second line.
        painter.drawText(QPointF(0, top + name.ascent()), "BRASSWICK");
        painter.setFont(suffixFont_);
        painter.setPen(BrasswickWordmark::suffixColour());
        painter.drawText(QPointF(0, top + name.height() + m.lineSpacing + suffix.ascent()),
                         BrasswickWordmark::suffixWord);
    }

private:
    bool compact_;
    QFont nameFont_;
    QFont suffixFont_;
};

}  // namespace

QColor BrasswickWordmark::suffixColour() { return QColor(56, 217, 113); }

BrasswickWordmark::BrasswickWordmark(bool compact, QWidget* parent) : QWidget(parent), compact_(compact) {
    setObjectName("brand.wordmark");
    setAttribute(Qt::WA_TranslucentBackground);
    auto m = wordmarkMetrics(compact);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(static_cast<int>(m.gap));
    auto* mark = new ChefHatPlayLeafMark(this);
    mark->setFixedSize(m.mark.toSize());
    row->addWidget(mark, 0, Qt::AlignVCenter);
    auto* text = new WordmarkText(compact, this);
    // The text takes the spare width, while the mark keeps its fixed size.
    row->addWidget(text, 1, Qt::AlignVCenter);
    // Keeps its ideal height: may be narrowed, never squeezed vertically.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The words are painted, not held in labels, so a screen reader can learn them only from this
    // name.
    setAccessibleName("Brasswick Studio. Develop. Film. Publish.");
}

}  // namespace ovenquill
