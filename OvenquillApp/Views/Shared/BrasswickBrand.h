#pragma once

// The studio's visual identity: the eleven brand colours, the platform
// colours the views use beside them, the text styles, the logo mark and the
// wordmark.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QWidget>

#include <string_view>

namespace ovenquill {

namespace BrasswickBrand {
QColor charcoal();             // #061B23
QColor sidebar();              // #051820
QColor sidebarRaised();        // #142D36
QColor green();                // #259856
QColor sage();                 // #9CCC65
QColor orange();               // #FF5200
QColor warmNeutral();          // #F5F1EA
QColor workspaceBackground();  // #F7FAFC
QColor border();               // #DCE4EA
QColor blue();                 // #1864DC
QColor purple();               // #7C3AED
}  // namespace BrasswickBrand

// The standard desktop colours the views use besides the brand colours. The
// standard orange is not BrasswickBrand::orange().
namespace SystemColors {
QColor orange();  // #FF9500
QColor red();     // #FF3B30
QColor pink();    // #FF2D55
QColor teal();    // #30B0C7
QColor primaryText();
// Secondary text stays readable: at least 4.5:1 against the white, workspace
// and warm neutral backgrounds it is drawn on.
QColor secondaryText();
QColor tertiaryText();
}  // namespace SystemColors

// A colour written as "#RRGGBB" or "#RRGGBBAA" (alpha last), read with the
// one colour reader the renderers use, so a preview shows the colour a render
// will; any other text is opaque black.
QColor colorFromHex(std::string_view text);

// The same colour with another opacity (0 to 1).
QColor withOpacity(const QColor& colour, double opacity);

// The smallest text style's size in logical pixels: captions and footnotes
// are never smaller, so that they stay readable.
inline constexpr int smallestTextPixelSize = 11;

// The text styles the views are laid out with, in logical pixels.
enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2
};

// The default family at the style's size and weight.
QFont textStyleFont(TextStyle style, QFont::Weight weight = QFont::Normal);
QFont textStyleFont(TextStyle style, int weight);
// The default family at an explicit size in logical pixels.
QFont systemFont(double pixelSize, QFont::Weight weight = QFont::Normal);

// The logo mark: a white chef's hat with an orange play triangle and a green
// leaf, drawn on a 64 × 76 grid stretched to the widget's size.
class ChefHatPlayLeafMark : public QWidget {
    Q_OBJECT
public:
    explicit ChefHatPlayLeafMark(QWidget* parent = nullptr);

    // Draws the mark into a rectangle of any size.
    static void paintMark(QPainter& painter, const QRectF& frame);

    // The application icon: the mark on a rounded tile of the sidebar colour,
    // at a logical size and device pixel ratio.
    static QPixmap applicationIcon(int size, double devicePixelRatio = 1);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The logo mark beside the two-line name "BRASSWICK" / "studio".
class BrasswickWordmark : public QWidget {
    Q_OBJECT
public:
    explicit BrasswickWordmark(bool compact, QWidget* parent = nullptr);

    bool compact() const { return compact_; }

    // The suffix word shown below the name.
    static constexpr const char* suffixWord = "studio";
    // The colour of the suffix line, #38D971.
    static QColor suffixColour();

private:
    bool compact_;
};

}  // namespace ovenquill
