#pragma once

// Pieces both project sheets show: the sheet header (a symbol tile beside a
// title and a subtitle), a one-line label cut in the middle for paths, and
// the project folder chooser, which shows the model's projects folder and
// asks the model to choose or change it.

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Views/Shared/SheetFrame.h"

#include <QColor>
#include <QFont>
#include <QWidget>

class QDialog;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace ovenquill {

class BrandButton;

// A path or name on one line, cut in the middle when it is too long.
class SheetPathLabel : public QWidget {
    Q_OBJECT
public:
    SheetPathLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    void setColour(const QColor& colour);
    QColor colour() const { return colour_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor colour_;
};

// The header row of a sheet: a 42 × 42 tile with the symbol in orange, then
// the title and the subtitle.
QWidget* makeSheetHeader(const QString& symbol, const QString& title, const QFont& titleFont, const QString& subtitle,
                         QWidget* parent);

// The look of the sheets' text fields: rounded borders with room around the
// text, the brand orange while focused.
void applySheetFieldStyle(QWidget* sheet);

// Gives a sheet its white face and field style, and its frame: margins of
// 24, sized to its content up to the screen, the body scrolling beyond that
// and the buttons (in the footer) always in view.
SheetFrame makeSheetColumn(QDialog* sheet, int spacing);

// A section of a sheet: its numbered heading ("1 · Project") over what
// follows, 8 apart.
QVBoxLayout* makeSheetSection(const QString& heading, QWidget* parent);
QLabel* makeSheetSectionHeading(const QString& heading, QWidget* parent);

class ProjectFolderChooser : public QWidget {
    Q_OBJECT
public:
    ProjectFolderChooser(StudioModel& model, const QString& heading, QWidget* parent = nullptr);

    QString shownPath() const;
    BrandButton* button() const { return button_; }

private:
    void refresh();

    StudioModel& model_;
    SheetPathLabel* path_ = nullptr;
    BrandButton* button_ = nullptr;
    QHBoxLayout* row_ = nullptr;
};

}  // namespace ovenquill
