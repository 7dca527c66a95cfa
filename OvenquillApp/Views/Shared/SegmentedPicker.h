#pragma once

#include "OvenquillApp/Views/Shared/RoundedBox.h"

#include <QStringList>
#include <QWidget>

#include <vector>

class QBoxLayout;
class QButtonGroup;

namespace ovenquill {

class ButtonBox;

// A row of mutually exclusive segments, one per title, drawn on a rounded
// track. Choosing a segment emits `chosen`; setting the current index from
// code emits nothing. It reads as a group named by its label, each segment
// as one of its radio buttons, and the arrow keys move the choice along.
class SegmentedPicker : public RoundedBox {
    Q_OBJECT
public:
    SegmentedPicker(const QString& label, const QStringList& titles, QWidget* parent = nullptr);

    int currentIndex() const { return current_; }
    void setCurrentIndex(int index);
    QStringList titles() const { return titles_; }
    // The segment button at an index (tests click it).
    ButtonBox* segment(int index) const;

signals:
    void chosen(int index);

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QStringList titles_;
    std::vector<ButtonBox*> segments_;
    int current_ = -1;
};

// Whether a title and a picker beside it need two lines: the width is less
// than both side by side, `spacing` apart.
bool titledPickerRowWraps(int width, int titleWidth, int pickerWidth, int spacing);

// A title with a picker at the trailing end of the same line while the width
// allows both, else the picker on a line of its own below the title, at the
// leading edge; never narrower than the wider of the two, so that no
// segment's title is cut.
class TitledPickerRow : public QWidget {
    Q_OBJECT
public:
    TitledPickerRow(QWidget* title, QWidget* picker, QWidget* parent = nullptr);
    bool wraps() const { return wraps_; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setWraps(bool wraps);

    QWidget* title_;
    QWidget* picker_;
    QBoxLayout* row_;
    bool wraps_ = false;
};

}  // namespace ovenquill
