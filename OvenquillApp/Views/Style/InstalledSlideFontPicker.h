#pragma once

// The sheet in which the user picks an installed font by name for a slide's
// title or supporting line. Fonts are listed by their PostScript names, the
// first names the slide renderer looks fonts up by, so a chosen name always
// draws the face that was shown.

#include <QDialog>
#include <QFont>
#include <QString>

#include <functional>
#include <vector>

class QLineEdit;
class QListWidget;

namespace ovenquill {

struct InstalledFontFace {
    QString postScriptName;
    QString family;
    QString style;
    friend bool operator==(const InstalledFontFace&, const InstalledFontFace&) = default;
};

namespace InstalledFonts {
// Every font face fontconfig knows (the machine's and those this process
// registered) that has a PostScript name, one entry per name, sorted.
std::vector<InstalledFontFace> list();
// Plain ordering by code point after canonical composition: every upper-case
// letter before every lower-case one.
bool lessByCodePoint(const QString& a, const QString& b);
// The names that contain the query regardless of letter case, in the given
// order; the query is used as typed (an empty one keeps every name).
std::vector<QString> filtered(const std::vector<QString>& names, const QString& query);
// The font a row is drawn in: the face itself at 17 pixels.
QFont rowFont(const InstalledFontFace& face);
}  // namespace InstalledFonts

class InstalledSlideFontPicker : public QDialog {
    Q_OBJECT
public:
    // `select` receives the chosen name before the sheet closes.
    explicit InstalledSlideFontPicker(std::function<void(const QString&)> select, QWidget* parent = nullptr);

    static constexpr const char* noteText =
        "This font must also be installed when opening the project on another computer. Import a font file to keep "
        "a copy with the project.";

    const std::vector<InstalledFontFace>& fonts() const { return fonts_; }
    // The names listed for the current query.
    QStringList shownNames() const;
    QLineEdit* searchField() const { return search_; }
    QListWidget* list() const { return list_; }

    // Passes the name on and closes, as a click on its row does.
    void choose(const QString& name);

private:
    void refill();

    std::function<void(const QString&)> select_;
    std::vector<InstalledFontFace> fonts_;
    QLineEdit* search_ = nullptr;
    QListWidget* list_ = nullptr;
};

}  // namespace ovenquill
