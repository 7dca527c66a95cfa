#pragma once

// Small building blocks of the style and slide views.

#include <QWidget>

namespace ovenquill {

// A box whose height follows its width at a fixed ratio (width ÷ height); its
// one content widget fills it.
class AspectFrame : public QWidget {
    Q_OBJECT
public:
    AspectFrame(double ratio, double cornerRadius, QWidget* parent = nullptr);

    void setContent(QWidget* content);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    double ratio_;
    QWidget* content_ = nullptr;
};

}  // namespace ovenquill
