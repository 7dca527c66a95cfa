#include "OvenquillApp/Views/Shared/Accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace ovenquill {

namespace {

constexpr const char* pageTabProperty = "ovenquill.accessiblePageTab";

// Without its mnemonic marker: "&&" is a shown "&", a lone "&" marks the
// next letter.
QString withoutMnemonic(QString text) {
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
        if (kind == QAccessible::Name && text.isEmpty()) text = withoutMnemonic(button()->text());
        return text;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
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
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* pageTabFactory(const QString&, QObject* object) {
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (button && button->property(pageTabProperty).toBool()) return new PageTabInterface(button);
    return nullptr;
}

}  // namespace

void nameAfterLabel(QWidget* control, QLabel* label) {
    label->setBuddy(control);
    control->setAccessibleName(withoutMnemonic(label->text()).trimmed());
}

void presentAsPageTab(QAbstractButton* button) {
    static const bool installed = [] {
        QAccessible::installFactory(pageTabFactory);
        return true;
    }();
    (void)installed;
    button->setProperty(pageTabProperty, true);
    // An interface made before the button was marked (setting its text or
    // name makes one) is dropped, so that the next one asked for is a tab's.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(button);
        made && !dynamic_cast<PageTabInterface*>(made)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    // The selection moving from tab to tab is told as it happens.
    QObject::connect(button, &QAbstractButton::toggled, button, [button] {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(button, changed);
        QAccessible::updateAccessibility(&event);
    });
}

}  // namespace ovenquill
