#pragma once

#include <QStringList>
#include <QWidget>

#include <vector>

class QButtonGroup;

namespace ovenquill {

class ButtonBox;

// A row of mutually exclusive segments, one per title. Choosing a segment
// emits `chosen`; setting the current index from code emits nothing.
class SegmentedPicker : public QWidget {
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

}  // namespace ovenquill
