/*
 * Builds the modal form for one ingredient and turns what is typed into a finished Ingredient. The
 * text fields and the two switches work on one IngredientDraft: a binding fills each field from
 * the draft and writes accepted text back, and refreshControls() then brings the save button, the
 * measure buttons and the switches in line with it. The constructor builds the form before the
 * message row and the footer, so nothing may use validation_ or primary_ until all three are
 * there. save() asks the draft for the ingredient and either shows why it cannot be built, leaving
 * the sheet open, or calls onSave_ and closes.
 */
#include "OvenquillApp/Views/Recipes/IngredientEditorSheet.h"

#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Recipes/RecipeRules.h"
#include "OvenquillApp/Views/Recipes/RecipeWidgets.h"
#include "OvenquillApp/Views/Shared/AdaptiveGridLayout.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SheetFrame.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace ovenquill {

namespace {

// A column without margins inside `block`, for one labelled field.
QVBoxLayout* fieldColumn(QWidget* block) {
    // Passing `block` installs the layout on it, so the block owns the column and whatever is
    // added later becomes the block's child. FieldPairRow can then move label and field as one
    // widget.
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

// `type` is the Qt class name used as the style selector, "QLineEdit" or "QPlainTextEdit". The
// 1-pixel border and the 9-pixel side padding are counted again in
// IngredientEditorSheet::lineFieldChrome, so the numbers change together. The border is equally
// thick with and without focus, which keeps the text from shifting. The focus colour is written as
// HexArgb because the plain name() would drop its opacity.
QString kitchenFieldStyle(const char* type) {
    return QString(
               "%1 { background: %2; border: 1px solid %3; border-radius: 8px; padding: 7px 9px; }"
               "%1:focus { border: 1px solid %4; }")
        .arg(type, BrasswickBrand::workspaceBackground().name(), BrasswickBrand::border().name(),
             withOpacity(BrasswickBrand::orange(), 0.7).name(QColor::HexArgb));
}

// Two labelled fields sharing a row as fieldPairSplit() says: side by side
// with neither placeholder cut, or one above the other when the row is too
// narrow for both.
class FieldPairRow : public QWidget {
public:
    // Used both by the layout and by the sum in arrange(); with two different values the split
    // would be worked out for a gap the row does not have.
    static constexpr int spacing = 12;

    // The row takes over the two blocks, while the line edits inside them are only kept to be
    // measured. The equal stretch factors hold until the first resize, when arrange() replaces
    // them.
    FieldPairRow(QWidget* first, QLineEdit* firstEdit, QWidget* second, QLineEdit* secondEdit, QWidget* parent)
        : QWidget(parent), firstEdit_(firstEdit), secondEdit_(secondEdit) {
        layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(spacing);
        layout_->addWidget(first, 1);
        layout_->addWidget(second, 1);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        arrange(event->size().width());
    }

private:
    // The width at which a field shows its whole placeholder: the text in the field's own font
    // plus 25 for border, padding, margin and caret. A placeholder 90 pixels wide therefore needs
    // 115. The font has to be set on the edit before this is asked, as addLineInput() does.
    static int need(const QLineEdit* edit) {
        return QFontMetrics(edit->font()).horizontalAdvance(edit->placeholderText()) +
               IngredientEditorSheet::lineFieldChrome;
    }
    void arrange(int width) {
        // fieldPairSplit() gets both needs, the row's new width and the gap, and answers with
        // either a stacked pair or a width for each field.
        FieldPairSplit split = fieldPairSplit(need(firstEdit_), need(secondEdit_), width, spacing);
        QBoxLayout::Direction direction = split.stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        // The direction is touched only when it really changes, so a resize that keeps the
        // arrangement does not set it again.
        if (layout_->direction() != direction) layout_->setDirection(direction);
        // Side by side, the stretch factors are the widths themselves.
        layout_->setStretch(0, split.stacked ? 0 : split.firstWidth);
        // Widths of 200 and 300 thus share the row as 2 to 3. Stacked, the factors would act on
        // heights instead, so both go back to zero.
        layout_->setStretch(1, split.stacked ? 0 : split.secondWidth);
    }

    QLineEdit* firstEdit_;
    QLineEdit* secondEdit_;
    QBoxLayout* layout_ = nullptr;
};

// The label row of a kitchen input, with "Required" when asked.
QWidget* inputLabel(const QString& label, bool required, QWidget* parent) {
    // `required` only adds the word to the label. The rule itself is kept elsewhere:
    // refreshControls() disables the save button for a blank name, and the draft refuses one when
    // the ingredient is built.
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(3);
    line->addWidget(
        makePlainLabel(label, textStyleFont(TextStyle::caption, QFont::DemiBold), SystemColors::primaryText(), row));
    if (required) {
        line->addWidget(makePlainLabel("Required", textStyleFont(TextStyle::caption2), BrasswickBrand::orange(), row));
    }
    line->addStretch(1);
    return row;
}

// A titled white section of the form; returns the column its content goes in.
QVBoxLayout* kitchenSection(QVBoxLayout* into, const QString& title, const QString& detail, QWidget* parent) {
    // Heading and card go into `into` as one block, so the spacing of the form column falls
    // between sections and not between a heading and its card. The returned layout belongs to the
    // card: widgets added to it become the card's children, even when they were created with the
    // form as parent.
    auto* heading = new QVBoxLayout;
    heading->setSpacing(2);
    heading->addWidget(makePlainLabel(title, textStyleFont(TextStyle::headline), SystemColors::primaryText(), parent));
    auto* detailLabel =
        makePlainLabel(detail, textStyleFont(TextStyle::caption), SystemColors::secondaryText(), parent);
    detailLabel->setWordWrap(true);
    heading->addWidget(detailLabel);
    auto* block = new QVBoxLayout;
    block->setSpacing(10);
    block->addLayout(heading);
    auto* card = makeCard(parent);
    auto* content = new QVBoxLayout(card);
    content->setContentsMargins(16, 16, 16, 16);
    content->setSpacing(14);
    block->addWidget(card);
    into->addLayout(block);
    return content;
}

// A common-measure button: tinted while it is the measure typed.
class MeasureButton : public ButtonBox {
public:
    // setText() keeps the measure on the button, where refreshControls() reads it back to compare
    // it with the draft; the label is what displays it. setSelected() comes last because it
    // colours label_, which must exist by then.
    MeasureButton(const QString& measure, QWidget* parent) : ButtonBox(parent) {
        setText(measure);
        setObjectName("ingredientEditor.measure." + measure);
        setCornerRadius(6);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 8, 4);
        label_ = makePlainLabel(measure, textStyleFont(TextStyle::callout, QFont::Medium), SystemColors::primaryText(),
                                this);
        label_->setAlignment(Qt::AlignCenter);
        passClicksThrough(label_);
        row->addWidget(label_);
        setSelected(false);
    }
    // Fill, stroke and label change together, so the whole look follows from the one flag. The
    // "selected" property makes the same state readable from outside the class.
    void setSelected(bool selected) {
        setProperty("selected", selected);
        QColor tint = selected ? BrasswickBrand::orange() : SystemColors::secondaryText();
        setFill(withOpacity(tint, selected ? 0.14 : 0.08));
        setStroke(withOpacity(tint, selected ? 0.6 : 0.2));
        setLabelColour(label_, selected ? BrasswickBrand::orange() : SystemColors::primaryText());
    }

private:
    QLabel* label_;
};

}  // namespace

// request_ is declared before draft_ and so is initialised first. The draft has to be made from
// the member, since the parameter of the same content has already been moved from.
IngredientEditorSheet::IngredientEditorSheet(IngredientEditorRequest request,
                                             std::function<void(const Ingredient&)> onSave, QWidget* parent)
    : QDialog(parent), request_(std::move(request)), onSave_(std::move(onSave)), draft_(request_.ingredient) {
    setObjectName("sheet.ingredientEditor");
    setWindowTitle(request_.isNew ? "Add an ingredient" : "Edit ingredient");
    keepSheetOnScreen(this);
    setWindowModality(Qt::WindowModal);
    // The sheet deletes itself after accept() or reject(). It must therefore be created with new,
    // and a caller must not use its pointer once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    // 680 x 760, or less on a screen without room for that: the form scrolls.
    setFixedSize(fittedSheetSize(QSize(680, 760), availableScreenArea(parent)));
    fillBackground(this, BrasswickBrand::workspaceBackground());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // From here the order of the calls is the order on screen from top to bottom, and also the
    // order in which the member pointers become usable.
    column->addLayout(buildHeader());
    column->addWidget(new Divider(BrasswickBrand::border(), this));

    // The form alone has a stretch factor: it takes the height that header, message and footer
    // leave over, and scrolls within it.
    column->addWidget(buildForm(), 1);

    // The message of a failed save.
    auto* validationRow = new QHBoxLayout;
    validationRow->setContentsMargins(24, 8, 24, 8);
    // Created after the form, although watch() has already connected the fields to it. Those
    // connections look up validation_ only when a signal arrives, by which time it is set.
    validation_ = new InlineNotice(SystemColors::red(), this);
    validation_->setObjectName("ingredientEditor.validation");
    validationRow->addWidget(validation_);
    column->addLayout(validationRow);

    column->addWidget(buildFooter());

    // Return saves (while the button is enabled); Escape cancels (QDialog).
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Key_Return is the main key and Key_Enter the one on the number pad. A shortcut calls
        // save() without passing through the button, so the button's enabled state has to be asked
        // for here.
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (primary_->isEnabled()) save();
        });
    }

    {
        // Without the blockers, checking a switch would run its toggled handler and write to the
        // draft. For a draft with both flags on, checking "To taste" would turn "As needed" off
        // before it was ever shown.
        QSignalBlocker a(toTaste_);
        QSignalBlocker b(asNeeded_);
        toTaste_->setChecked(draft_.toTaste);
        asNeeded_->setChecked(draft_.asNeeded);
    }
    // Comes last because it touches the save button, the measure buttons and both switches, which
    // the build functions above have just created.
    refreshControls();
}

// The symbol, the title and what the sheet is for.
QLayout* IngredientEditorSheet::buildHeader() {
    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 24, 24, 24);
    header->setSpacing(14);
    auto* carrot = new SymbolView("carrot.fill", BrasswickBrand::orange(), 22, this);
    carrot->setFixedSize(48, 48);
    carrot->setTile(0.12, 12);
    header->addWidget(carrot);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* title = makePlainLabel(request_.isNew ? "Add an ingredient" : "Edit ingredient",
                                 textStyleFont(TextStyle::title2, QFont::Bold), SystemColors::primaryText(), this);
    title->setObjectName("ingredientEditor.title");
    titles->addWidget(title);
    titles->addWidget(makePlainLabel("Write it as you would on a recipe or kitchen prep sheet.",
                                     textStyleFont(TextStyle::body), SystemColors::secondaryText(), this));
    header->addLayout(titles, 1);
    return header;
}

// The scrolling form: the ingredient, its component and the amount guidance.
QWidget* IngredientEditorSheet::buildForm() {
    auto* scroll = new QScrollArea(this);
    // Takes the window title, so the constructor has to set that title before it builds the form.
    scroll->setAccessibleName(windowTitle());
    scroll->setFrameShape(QFrame::NoFrame);
    // The form is as wide as the viewport rather than as wide as its content would like. With the
    // horizontal bar off, this is what hands each FieldPairRow a real width to split.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    auto* form = new QWidget;
    form->setAutoFillBackground(false);
    scroll->setWidget(form);
    auto* formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(22, 22, 22, 22);
    formColumn->setSpacing(18);

    buildIngredientSection(formColumn, form);
    buildComponentSection(formColumn, form);
    buildGuidanceSection(formColumn, form);
    formColumn->addStretch(1);
    return scroll;
}

// The name, the amount and measure with the common measures, the variety
// and the preparation.
void IngredientEditorSheet::buildIngredientSection(QVBoxLayout* formColumn, QWidget* form) {
    QVBoxLayout* ingredient =
        kitchenSection(formColumn, "Ingredient", "What it is, how much you need and how it should be prepared.", form);
    // The name is where typing starts. The sheet is not visible yet; Qt remembers the focus and
    // gives it to the field once the window is shown.
    addLineInput(ingredient, "ingredientEditor.name", "Ingredient", "e.g. red onion", true, &IngredientDraft::name)
        ->setFocus();
    // Amount and measure each get a block of their own, holding label and field, so that the pair
    // can switch between side by side and stacked without separating a label from its field.
    auto* amountBlock = new QWidget(form);
    QLineEdit* amount = addLineInput(fieldColumn(amountBlock), "ingredientEditor.amount", "Amount", "e.g. 1 or 1/2",
                                     false, &IngredientDraft::quantity);
    auto* unitBlock = new QWidget(form);
    unit_ = addLineInput(fieldColumn(unitBlock), "ingredientEditor.measure", "Measure", "e.g. g, tbsp, large", false,
                         &IngredientDraft::unit);
    ingredient->addWidget(new FieldPairRow(amountBlock, amount, unitBlock, unit_, form));
    auto* measures = new QVBoxLayout;
    measures->setSpacing(7);
    measures->addWidget(makePlainLabel("Common measures", textStyleFont(TextStyle::caption, QFont::DemiBold),
                                       SystemColors::secondaryText(), form));
    auto* measureGrid = new QWidget(form);
    auto* grid = new AdaptiveGridLayout(58, 7, 7, measureGrid);
    for (const char* measure : commonMeasures) {
        auto* button = new MeasureButton(measure, measureGrid);
        // The draft is written first because fill() takes the field's text from it;
        // refreshControls() then tints this button and clears the one before. `measure` is copied
        // as a pointer, which stays valid because it points to a string literal in commonMeasures.
        connect(button, &QAbstractButton::clicked, this, [this, measure] {
            draft_.unit = measure;
            unitBinding_->fill();
            refreshControls();
        });
        grid->addWidget(button);
        // Kept so that refreshControls() can go through the buttons and compare each with the
        // measure typed.
        measures_.push_back(button);
    }
    measures->addWidget(measureGrid);
    ingredient->addLayout(measures);
    auto* varietyBlock = new QWidget(form);
    QLineEdit* variety = addLineInput(fieldColumn(varietyBlock), "ingredientEditor.variety", "Type or variety",
                                      "e.g. red, plum, extra virgin", false, &IngredientDraft::variety);
    auto* prepBlock = new QWidget(form);
    QLineEdit* prep = addLineInput(fieldColumn(prepBlock), "ingredientEditor.prep", "Prep",
                                   "e.g. finely diced, sifted, room temperature", false, &IngredientDraft::preparation);
    ingredient->addWidget(new FieldPairRow(varietyBlock, variety, prepBlock, prep, form));
}

// The component the ingredient belongs to and the chef's note.
void IngredientEditorSheet::buildComponentSection(QVBoxLayout* formColumn, QWidget* form) {
    QVBoxLayout* component = kitchenSection(
        formColumn, "Component", "Group ingredients for a sauce, dough, filling, garnish or other component.", form);
    addLineInput(component, "ingredientEditor.group", "Component name", "e.g. Sauce, Filling, Garnish", false,
                 &IngredientDraft::group);
    // The note is built by hand because addLineInput() makes single-line fields only.
    component->addWidget(inputLabel("Chef\u2019s note", false, form));
    auto* note = new GrowingTextEdit(2, 4, form);
    note->setObjectName("ingredientEditor.note");
    note->setAccessibleName(QString::fromUtf8("Chef\u2019s note"));
    note->setPlaceholderText("e.g. plus extra for serving");
    note->setStyleSheet(kitchenFieldStyle("QPlainTextEdit"));
    // Unlike the setter in addLineInput(), this one does not call refreshControls(): the button
    // states depend on the name, the measure and the two flags, never on the note.
    watch(new FieldTextBinding(
        note, [this] { return qstr(draft_.notes); }, [this](const QString& text) { draft_.notes = text.toStdString(); },
        textFieldLimits));
    component->addWidget(note);
}

// The "To taste" and "As needed" switches.
void IngredientEditorSheet::buildGuidanceSection(QVBoxLayout* formColumn, QWidget* form) {
    QVBoxLayout* guidance =
        kitchenSection(formColumn, "Amount guidance", "Use these when a fixed amount would be misleading.", form);
    // Adds one switch row to the section and returns the toggle without connecting it. Each
    // handler ends in refreshControls(), which uses both toggles, so the connections wait until
    // both exist.
    auto addSwitch = [&](const QString& name, const QString& title, const QString& detail) {
        auto* row = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(
            makePlainLabel(title, textStyleFont(TextStyle::body, QFont::Medium), SystemColors::primaryText(), form));
        texts->addWidget(
            makePlainLabel(detail, textStyleFont(TextStyle::caption), SystemColors::secondaryText(), form));
        row->addLayout(texts, 1);
        auto* toggle = new ToggleSwitch(form);
        toggle->setObjectName(name);
        toggle->setAccessibleName(title);
        row->addWidget(toggle, 0, Qt::AlignVCenter);
        guidance->addLayout(row);
        return toggle;
    };
    toTaste_ = addSwitch("ingredientEditor.toTaste", "To taste",
                         "Best for seasoning, spice and acidity adjusted by the cook.");
    guidance->addWidget(new Divider(BrasswickBrand::border(), form));
    asNeeded_ = addSwitch("ingredientEditor.asNeeded", "As needed",
                          "Best for dusting flour, greasing tins or finishing a dish.");
    // The draft decides what a change means for the other flag, and refreshControls() shows the
    // result. With "To taste" on, switching "As needed" on clears toTaste in the draft, and the
    // refresh then moves the first switch to off.
    connect(toTaste_, &QAbstractButton::toggled, this, [this](bool on) {
        draft_.setToTaste(on);
        refreshControls();
    });
    connect(asNeeded_, &QAbstractButton::toggled, this, [this](bool on) {
        draft_.setAsNeeded(on);
        refreshControls();
    });
}

// Cancel and the primary button.
QWidget* IngredientEditorSheet::buildFooter() {
    auto* footer = new RoundedBox(Qt::white, Qt::transparent, 0, this);
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(0);
    footerColumn->addWidget(new Divider(BrasswickBrand::border(), footer));
    auto* footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(18, 18, 18, 18);
    auto* cancel = new BrandButton("Cancel", {}, BrandButton::Kind::bordered, BrasswickBrand::orange(), footer);
    cancel->setObjectName("ingredientEditor.cancel");
    // Cancelling closes the sheet without calling onSave_; the edits exist only in draft_ and go
    // with it.
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    footerRow->addWidget(cancel);
    footerRow->addStretch(1);
    // The constructor's shortcuts and refreshControls() both use this pointer, so the footer has
    // to be built before either can run.
    primary_ = new BrandButton(request_.isNew ? "Add Ingredient" : "Save Changes", {},
                               BrandButton::Kind::borderedProminent, BrasswickBrand::orange(), footer);
    primary_->setObjectName("ingredientEditor.save");
    connect(primary_, &QAbstractButton::clicked, this, &IngredientEditorSheet::save);
    footerRow->addWidget(primary_);
    footerColumn->addLayout(footerRow);
    return footer;
}

// One function serves the single-line fields because `field` points to a member of the draft: the
// binding reads and writes whichever string it was given. The edit is returned so that callers can
// focus it or measure it in a FieldPairRow.
QLineEdit* IngredientEditorSheet::addLineInput(QVBoxLayout* into, const QString& objectName, const QString& label,
                                               const QString& placeholder, bool required,
                                               std::string IngredientDraft::*field) {
    auto* block = new QVBoxLayout;
    block->setSpacing(6);
    block->addWidget(inputLabel(label, required, this));
    auto* edit = new QLineEdit(this);
    edit->setObjectName(objectName);
    edit->setAccessibleName(label);
    edit->setPlaceholderText(placeholder);
    edit->setFont(textStyleFont(TextStyle::body));
    edit->setStyleSheet(kitchenFieldStyle("QLineEdit"));
    auto* binding = new FieldTextBinding(
        edit, [this, field] { return qstr(draft_.*field); },
        [this, field](const QString& text) {
            // The text goes into the draft as typed. An amount such as "1/" is not judged here but
            // when the ingredient is built, so half-typed fractions cause no message.
            draft_.*field = text.toStdString();
            refreshControls();
        },
        lineFieldLimits);
    watch(binding);
    // The measure's binding is remembered because the measure buttons change the draft from
    // outside the field and must have it filled again.
    if (field == &IngredientDraft::unit) unitBinding_ = binding;
    block->addWidget(edit);
    into->addLayout(block);
    return edit;
}

// Brings the controls in line with the draft and never changes the draft itself, so it can be
// called after any edit. A name of spaces only counts as blank and keeps the save button disabled.
void IngredientEditorSheet::refreshControls() {
    primary_->setEnabled(!trimmed(draft_.name).empty());
    // The match is exact: "g" tints the g button, "G" or "g " tints none. The cast holds because
    // buildIngredientSection() puts only MeasureButtons into the list; the header knows just their
    // base class, as MeasureButton is local to this file.
    for (auto* button : measures_)
        static_cast<MeasureButton*>(button)->setSelected(button->text().toStdString() == draft_.unit);
    // This runs inside the toggled handlers. Unblocked, setChecked() on the other switch would
    // call its handler, which would write to the draft and start a second refresh within the
    // first.
    QSignalBlocker a(toTaste_);
    QSignalBlocker b(asNeeded_);
    toTaste_->setChecked(draft_.toTaste);
    asNeeded_->setChecked(draft_.asNeeded);
}

// Filling comes before connecting: the constructor gets here while validation_ is still null, so a
// message raised by the first fill must not reach `show`. The message row is shared, so accepted
// input in any watched field also clears the message of a failed save.
void IngredientEditorSheet::watch(FieldTextBinding* binding) {
    binding->fill();
    // The message row is built after the form.
    auto show = [this](const QString& message) { validation_->setMessage(message); };
    connect(binding, &FieldTextBinding::refused, this, show);
    connect(binding, &FieldTextBinding::noted, this, show);
    connect(binding, &FieldTextBinding::accepted, this, [this] { validation_->setMessage(QString()); });
}

// Gives whatever the row shows now, which may also be a refusal or a note from one of the fields.
QString IngredientEditorSheet::validationMessage() const { return validation_->message(); }

// Nothing is handed on unless the whole draft can be read. An amount of "3/4 cup", for instance,
// throws, its message appears and the sheet stays open with the text untouched.
void IngredientEditorSheet::save() {
    Ingredient ingredient;
    try {
        // The id is that of the ingredient in the request, so an edited ingredient keeps its
        // identity; request_.id names only this opening of the editor.
        ingredient = draft_.ingredient(request_.ingredient.id);
    } catch (const IngredientEditorError& error) {
        validation_->setMessage(QString::fromUtf8(error.what()));
        return;
    }
    // An empty callback is allowed and the sheet just closes. The callback runs before accept(),
    // while the sheet is still open.
    if (onSave_) onSave_(ingredient);
    accept();
}

}  // namespace ovenquill
