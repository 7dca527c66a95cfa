#include "OvenquillApp/Views/Shared/SheetFrame.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QVariant>
#include <QVBoxLayout>

#include <algorithm>

namespace ovenquill {

namespace {

std::optional<QRect>& screenAreaOverride() {
    static std::optional<QRect> area;
    return area;
}

// Moves its sheet back inside the screen after each show and each change of
// size.
class SheetScreenKeeper : public QObject {
public:
    explicit SheetScreenKeeper(QDialog* sheet) : QObject(sheet), sheet_(sheet) { sheet->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == sheet_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) keep();
        return QObject::eventFilter(watched, event);
    }

private:
    void keep() {
        if (!sheet_->isWindow() || !sheet_->isVisible()) return;
        const QRect inside = sheet_->geometry();
        const QRect outside = sheet_->frameGeometry();
        // The window manager's frame where it is known and larger, else the
        // room kept for one (a frame not known yet, or none at all).
        const QMargins known(inside.left() - outside.left(), inside.top() - outside.top(),
                             outside.right() - inside.right(), outside.bottom() - inside.bottom());
        const QMargins frame(
            std::max(known.left(), sheetWindowFrame.left()), std::max(known.top(), sheetWindowFrame.top()),
            std::max(known.right(), sheetWindowFrame.right()), std::max(known.bottom(), sheetWindowFrame.bottom()));
        const QPoint place = keptInsideArea(inside, availableScreenArea(sheet_), frame);
        if (place != inside.topLeft()) sheet_->setGeometry(QRect(place, inside.size()));
    }

    QDialog* sheet_;
};

}  // namespace

QPoint keptInsideArea(const QRect& geometry, const QRect& available, const QMargins& frame) {
    const QRect room = available.marginsRemoved(frame);
    auto along = [](int start, int length, int roomStart, int roomLength) {
        return std::max(roomStart, std::min(start, roomStart + roomLength - length));
    };
    return QPoint(along(geometry.x(), geometry.width(), room.x(), room.width()),
                  along(geometry.y(), geometry.height(), room.y(), room.height()));
}

void keepSheetOnScreen(QDialog* sheet) {
    // One keeper is enough, however often it is asked for.
    if (sheet->property("keptOnScreen").toBool()) return;
    sheet->setProperty("keptOnScreen", true);
    new SheetScreenKeeper(sheet);
}

QSize fittedSheetSize(QSize wanted, const QRect& available, const QMargins& frame) {
    const int roomWidth = available.width() - frame.left() - frame.right();
    const int roomHeight = available.height() - frame.top() - frame.bottom();
    return QSize(std::max(1, std::min(wanted.width(), roomWidth)), std::max(1, std::min(wanted.height(), roomHeight)));
}

QRect availableScreenArea(const QWidget* widget) {
    if (screenAreaOverride()) return *screenAreaOverride();
    QScreen* screen = widget ? widget->window()->screen() : nullptr;
    if (!screen && widget && widget->parentWidget()) screen = widget->parentWidget()->window()->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

void setAvailableScreenAreaOverride(std::optional<QRect> area) { screenAreaOverride() = area; }

std::optional<QRect> availableScreenAreaOverride() { return screenAreaOverride(); }

SheetBodyScrollArea::SheetBodyScrollArea(QWidget* body, QWidget* footer, QWidget* parent)
    : QScrollArea(parent), footer_(footer) {
    setObjectName("sheet.body");
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not a control of its own: Tab goes to the body's controls, and the
    // scroll area brings each into view as it takes the focus.
    setFocusPolicy(Qt::NoFocus);
    setWidget(body);
    // The body tells nobody but its own layout that it grew: the frame asks
    // for a new size then.
    body->installEventFilter(this);
}

int SheetBodyScrollArea::maximumBodyHeight() const {
    const int footerHeight = footer_ ? footer_->sizeHint().height() : 0;
    QSize whole(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return std::max(1, fittedSheetSize(whole, availableScreenArea(this)).height() - footerHeight);
}

QSize SheetBodyScrollArea::sizeHint() const {
    if (!widget()) return QScrollArea::sizeHint();
    QSize content = widget()->sizeHint();
    const int limit = maximumBodyHeight();
    if (content.height() > limit) {
        content.setHeight(limit);
        content.rwidth() += verticalScrollBar()->sizeHint().width();
    }
    const QSize room = fittedSheetSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), availableScreenArea(this));
    return QSize(std::min(content.width(), room.width()), content.height());
}

QSize SheetBodyScrollArea::minimumSizeHint() const {
    QSize hint = sizeHint();
    return QSize(hint.width(), std::min(hint.height(), 80));
}

bool SheetBodyScrollArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

SheetFrame makeSheetFrame(QDialog* sheet, int spacing, int margins) {
    SheetFrame frame;
    auto* outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* footer = new QWidget(sheet);
    footer->setObjectName("sheet.footer");
    frame.footer = new QVBoxLayout(footer);
    frame.footer->setContentsMargins(margins, spacing, margins, margins);
    frame.footer->setSpacing(spacing);
    frame.body = new QWidget;
    frame.body->setObjectName("sheet.bodyContent");
    frame.scroll = new SheetBodyScrollArea(frame.body, footer, sheet);
    // The body shows the sheet's own face. A sheet's style sheet would give
    // the scroll area the application's window colour, so it is said here.
    frame.body->setProperty("sheetBody", true);
    frame.scroll->setStyleSheet(QString("QScrollArea, QWidget#qt_scrollarea_viewport, QWidget[sheetBody=\"true\"] "
                                        "{ background: %1; }")
                                    .arg(sheet->palette().color(QPalette::Window).name(QColor::HexArgb)));
    frame.column = new QVBoxLayout(frame.body);
    frame.column->setContentsMargins(margins, margins, margins, 0);
    frame.column->setSpacing(spacing);
    outer->addWidget(frame.scroll);
    outer->addWidget(footer);
    keepSheetOnScreen(sheet);
    return frame;
}

}  // namespace ovenquill
