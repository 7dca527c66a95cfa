#pragma once

#include <QLayout>
#include <QList>

namespace ovenquill {

// A grid whose number of columns follows its width: as many columns of at
// least `minimumColumnWidth` as fit, sharing the width equally; items fill the
// rows left to right. Each row is as tall as its tallest item.
class AdaptiveGridLayout : public QLayout {
public:
    AdaptiveGridLayout(int minimumColumnWidth, int columnSpacing, int rowSpacing, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    // The number of columns at a width of the contents.
    int columnCount(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int minimumColumnWidth_;
    int columnSpacing_;
    int rowSpacing_;
};

}  // namespace ovenquill
