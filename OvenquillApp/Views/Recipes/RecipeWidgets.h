#pragma once

// Pieces the recipe pages share: the page heading, field labels and fields,
// a text area that grows with its text, digit-only input, menus behind a
// symbol, a switch, and the bindings that tie a text field to a stored text
// and to one value of the open recipe.

#include "OvenquillApp/Model/StudioModel.h"

#include "OvenquillApp/Views/Recipes/RecipeRules.h"

#include "OvenquillApp/Views/Shared/TextFields.h"
#include "OvenquillApp/Views/Shared/ToggleSwitch.h"

#include <QAbstractButton>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QValidator>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QLabel;
class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace ovenquill {

class BrandButton;
class FieldTextBinding;
class SymbolView;

// What each code point costs laid out in `font` (falling back to other fonts
// for the characters it lacks, as a text layout does): `colourGlyphWeight`
// for one drawn from a colour bitmap font, otherwise its code units. Which
// font draws a code point is found once per font and code point.
GlyphWeight layoutWeight(const QFont& font);

// A page of the recipe workflow. It reports refused input through `notice`
// (an empty message clears it); the workflow shows it above its footer.
class RecipeStagePage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Routes a binding's refusals and acceptances to `notice`.
    void watch(FieldTextBinding* binding);

signals:
    void notice(const QString& message);
};

// The heading of a recipe page: a large bold title over a secondary detail.
class WizardTitle : public QWidget {
    Q_OBJECT
public:
    WizardTitle(const QString& title, const QString& detail, QWidget* parent = nullptr);
};

// The label above a form field, with a red "*" when the field is required.
class FieldLabel : public QWidget {
    Q_OBJECT
public:
    FieldLabel(const QString& text, bool required, QWidget* parent = nullptr);
};

// A label (never with a required mark) above a one-line field.
class LabeledTextField : public QWidget {
    Q_OBJECT
public:
    LabeledTextField(const QString& label, const QString& placeholder, QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }

private:
    QLineEdit* field_;
};

// Keeps ASCII digits only (and, when asked, one leading sign): a typed letter
// is refused, and a pasted "20 min" becomes "20".
class DigitsValidator : public QValidator {
    Q_OBJECT
public:
    explicit DigitsValidator(bool allowSign, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;

    // The same filtering as a plain function.
    static QString filtered(const QString& input, bool allowSign);

private:
    bool allowSign_;
};

// Ties one text field to one stored text: `read` gives the text, and a user
// edit hands the whole new text to `write` at once. An edit that makes the
// text longer than the field takes (in code units, or in layout weight with
// colour emoji) is refused: the field goes back to the stored text and
// `refused` says why; an edit that does not lengthen it is always taken. A
// stored text already longer than that is shown in part (`fieldText`): edits
// change the part shown and keep the rest, and `noted` says so when the field
// is focused. Leaving the field shows the stored text as `read` gives it.
class FieldTextBinding : public QObject {
    Q_OBJECT
public:
    using Read = std::function<QString()>;
    using Write = std::function<void(const QString&)>;

    FieldTextBinding(QLineEdit* field, Read read, Write write, FieldLimits limits);
    FieldTextBinding(QPlainTextEdit* field, Read read, Write write, FieldLimits limits);

    // Fills the field from the stored text.
    void fill() { refill(); }
    // Runs before each fill from the stored text.
    void setBeforeFill(std::function<void()> hook) { beforeFill_ = std::move(hook); }

signals:
    void refused(const QString& message);
    void noted(const QString& message);
    void accepted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The field's text and the stored text past it.
    QString text() const;
    const QString& rest() const { return rest_; }
    // While the field is being filled or its own edit written.
    bool filling() const { return filling_; }

private:
    void userEdited();
    void normalise();
    // Refills the field from the stored text.
    void refill(std::optional<qsizetype> caret = std::nullopt);
    qsizetype caret() const;
    // Fills the field with `text`; a focused field puts its caret at `caret`,
    // or at the end without one.
    void setText(const QString& text, std::optional<qsizetype> caret = std::nullopt);
    // What the field would hold when typing the key lengthens it past the
    // maximum, or nothing when the key is taken.
    std::optional<TextSize> refusedKey(const QKeyEvent& key) const;
    // The refusal of an edit that would leave the field holding `after`.
    QString refusal(TextSize after) const;

    QLineEdit* line_ = nullptr;
    QPlainTextEdit* area_ = nullptr;
    Read read_;
    Write write_;
    std::function<void()> beforeFill_;
    FieldLimits limits_;
    GlyphWeight weight_;
    // The stored text past what the field shows, its size, and the size of
    // what the field showed after its last fill or taken edit.
    QString rest_;
    TextSize restSize_;
    TextSize shown_;
    bool filling_ = false;
};

// Ties one text field to one value of the open recipe, as `FieldTextBinding`
// does: a user edit writes the recipe at once; a change of the project
// refills the field only when its text no longer stands for the stored value,
// so typing, the caret and the selection are never disturbed by the field's
// own writes or by the autosave. Leaving the field shows the stored value in
// its normalised form ("007" becomes "7").
class RecipeTextBinding : public FieldTextBinding {
    Q_OBJECT
public:
    using Read = std::function<QString(const Recipe&)>;
    using Write = std::function<void(Recipe&, const QString&)>;

    RecipeTextBinding(StudioModel& model, QLineEdit* field, Read read, Write write, FieldLimits limits);
    RecipeTextBinding(StudioModel& model, QPlainTextEdit* field, Read read, Write write, FieldLimits limits);

    // Refills the field when it no longer stands for the stored value.
    void refresh();
    // Runs before each refill from the recipe (the first-item field keeps the
    // elements it does not show).
    void setBeforeRefill(std::function<void(const Recipe&)> hook);

private:
    static FieldTextBinding::Read reading(StudioModel& model, Read read);
    static FieldTextBinding::Write writing(StudioModel& model, Write write);
    bool standsForStoredValue(const QString& text) const;

    StudioModel& model_;
    Read read_;
    Write write_;
};

// A borderless button showing only a symbol that opens a menu.
class SymbolMenuButton : public QToolButton {
    Q_OBJECT
public:
    SymbolMenuButton(const QString& symbol, QSize size, QWidget* parent = nullptr);
    QMenu* menu() const { return menu_; }

private:
    QMenu* menu_;
};

// A label inside a capsule tinted with its colour.
class TintedCapsule : public QWidget {
    Q_OBJECT
public:
    TintedCapsule(const QString& symbol, const QString& text, const QColor& colour, double fillOpacity,
                  const QFont& font, QMargins padding, QWidget* parent = nullptr);
    void set(const QString& symbol, const QString& text, const QColor& colour);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolView* symbol_ = nullptr;
    QLabel* label_ = nullptr;
    QColor colour_;
    double fillOpacity_;
};

// A one-line message with a warning symbol in a colour; hidden while empty.
class InlineNotice : public QWidget {
    Q_OBJECT
public:
    InlineNotice(const QColor& colour, QWidget* parent = nullptr);
    void setMessage(const QString& message);
    QString message() const;

private:
    QLabel* label_;
};

// A white card with a 1-point border and rounded corners of 12.
QWidget* makeCard(QWidget* parent);

// The vertical scroller that fills a stage page, with its transparent content.
struct StageScroll {
    QScrollArea* scroll;
    QWidget* content;
};
StageScroll makeStageScroll(QWidget* page);

// The column of a list stage: its heading beside the prominent add button.
struct ListStageColumn {
    QScrollArea* scroll;
    QWidget* content;
    QVBoxLayout* column;
    BrandButton* add;
};
ListStageColumn makeListStageColumn(QWidget* page, const QString& title, const QString& detail,
                                    const QString& addTitle);

// Fills a container with the centred "nothing here yet" message of a list.
void fillEmptyList(QWidget* container, const QString& symbol, const QString& title, const QString& message);

// Removes the rows left in `gone` (rows whose items no longer exist) from
// the layout and deletes them once control returns to the event loop.
template <class Map>
void discardRows(Map& gone, QLayout* layout) {
    for (auto& [id, row] : gone) {
        layout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
}

// The row of an id, or null.
template <class Map>
typename Map::mapped_type rowFor(const Map& rows, const typename Map::key_type& id) {
    auto it = rows.find(id);
    return it == rows.end() ? nullptr : it->second;
}

// The rows in the order of their ids.
template <class Map>
std::vector<typename Map::mapped_type> rowsInOrder(const Map& rows, const std::vector<typename Map::key_type>& order) {
    std::vector<typename Map::mapped_type> out;
    out.reserve(order.size());
    for (const auto& id : order) out.push_back(rows.at(id));
    return out;
}

}  // namespace ovenquill
