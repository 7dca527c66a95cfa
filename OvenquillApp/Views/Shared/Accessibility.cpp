/*
 * Changes what Qt reports to assistive technology by marking a widget with a dynamic property that
 * an interface factory later reads. The two present functions install the factory, set the mark,
 * then drop an interface that was made too early; in that order the next query goes through the
 * factory and finds the mark. A button marked as a tab gets a PageTabInterface, another marked
 * widget gets a standard interface with the stored role, and unmarked objects are left to Qt.
 * Naming a control after its label needs none of this.
 */
#include "OvenquillApp/Views/Shared/Accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace ovenquill {

namespace {

constexpr const char* pageTabProperty = "ovenquill.accessiblePageTab";
constexpr const char* roleProperty = "ovenquill.accessibleRole";

// Without its mnemonic marker: "&&" is a shown "&", a lone "&" marks the
// next letter.
QString withoutMnemonic(QString text) {
    // "Save && &Exit" becomes "Save & Exit": the pair yields one "&", and the lone marker is
    // dropped while its letter is kept. A marker at the very end adds nothing.
    QString out;
    out.reserve(text.size());
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] == '&') {
            if (index + 1 < text.size() && text[index + 1] == '&') out += '&';
            ++index;
            if (index < text.size() && text[index] != '&') out += text[index];
            continue;
        }
        out += text[index];
    }
    return out;
}

class PageTabInterface : public QAccessibleWidget {
public:
    explicit PageTabInterface(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::PageTab) {}

    QString text(QAccessible::Text kind) const override {
        QString text = QAccessibleWidget::text(kind);
        // Without a name of its own the tab is read by the words on the button.
        if (kind == QAccessible::Name && text.isEmpty()) text = withoutMnemonic(button()->text());
        return text;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // The check-box bits are cleared, since a tab that still reported them would also be read
        // as checkable; the button's checked state is told as the selection instead.
        state.checkable = false;
        state.checked = false;
        state.selectable = true;
        state.selected = button()->isChecked();
        return state;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString& action) override {
        if (action == pressAction()) {
            if (button()->isEnabled()) button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    // The cast holds because the constructor accepts nothing but a QAbstractButton.
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* interfaceFactory(const QString&, QObject* object) {
    auto* button = qobject_cast<QAbstractButton*>(object);
    // The tab mark is looked at first, so it wins over a role stored on the same button. Returning
    // null at the end leaves the object to Qt's other factories.
    if (button && button->property(pageTabProperty).toBool()) return new PageTabInterface(button);
    if (auto* widget = qobject_cast<QWidget*>(object)) {
        const QVariant role = widget->property(roleProperty);
        if (role.isValid()) return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
    }
    return nullptr;
}

void installFactory() {
    // A static local is initialised once, so later calls install nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(interfaceFactory);
        return true;
    }();
    (void)installed;
}

// An interface made before the widget was marked (setting its text or name
// makes one) is dropped, so that the next one asked for is the marked kind.
template <class Wanted>
void dropInterfaceMadeBefore(QWidget* widget) {
    // The query makes an interface if there is none yet. As the mark is already set, that one is
    // of the wanted kind and stays.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
        made && !dynamic_cast<Wanted*>(made)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

}  // namespace

void nameAfterLabel(QWidget* control, QLabel* label) {
    label->setBuddy(control);
    control->setAccessibleName(withoutMnemonic(label->text()).trimmed());
}

void presentWithRole(QWidget* widget, QAccessible::Role role) {
    installFactory();
    const QVariant before = widget->property(roleProperty);
    if (before.isValid() && before.toInt() == static_cast<int>(role)) return;
    widget->setProperty(roleProperty, static_cast<int>(role));
    // Roles are compared here, not types, because the marked interface has the same class as Qt's
    // standard one.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget); made && made->role() != role) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

void presentAsPageTab(QAbstractButton* button) {
    installFactory();
    button->setProperty(pageTabProperty, true);
    dropInterfaceMadeBefore<PageTabInterface>(button);
    // The selection moving from tab to tab is told as it happens.
    QObject::connect(button, &QAbstractButton::toggled, button, [button] {
        // In a state change event a set bit means that this state changed, not that it is now on;
        // the listener reads the new value from state().
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(button, changed);
        QAccessible::updateAccessibility(&event);
    });
}

}  // namespace ovenquill
