/*
 * Provides Qt widgets and layout helpers for recipe pages, and bindings that keep a text field and
 * a stored text in step within size limits. A binding shows as much of the stored text as the
 * limits let in and keeps the remainder aside; an accepted edit is written back with that
 * remainder appended. Recipe bindings read and write through the StudioModel and refill on a
 * project change, unless the field already stands for the stored value. The filling flag marks the
 * binding's own changes, so that a fill is not taken for typing and a write does not refill the
 * field being typed in.
 */
#include "OvenquillApp/Views/Recipes/RecipeWidgets.h"

#include "OvenquillApp/Views/Recipes/RecipeRules.h"
#include "OvenquillApp/Views/Shared/Accessibility.h"
#include "OvenquillApp/Views/Shared/TextFields.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/ContentUnavailableView.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QGlyphRun>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QScrollArea>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace ovenquill {

namespace {

// Whether a font draws its glyphs from colour bitmaps and has no outlines
// (a CBDT or sbix font without glyf or CFF tables).
bool isColourBitmapFont(const QRawFont& font) {
    if (!font.isValid()) return false;
    static QHash<QString, bool> known;  // by family and style
    // Size is left out of the key: the tables belong to the font itself and are the same at every
    // size.
    const QString key = font.familyName() + QChar('\n') + font.styleName();
    if (auto it = known.constFind(key); it != known.cend()) return *it;
    const bool bitmaps = !font.fontTable("CBLC").isEmpty() || !font.fontTable("sbix").isEmpty();
    // One outline table is enough to make this false, even beside bitmaps. Table tags have four
    // characters, hence the space at the end of "CFF ".
    const bool colour = bitmaps && font.fontTable("glyf").isEmpty() && font.fontTable("CFF ").isEmpty() &&
                        font.fontTable("CFF2").isEmpty();
    known.insert(key, colour);
    return colour;
}

// Whether laying out `codePoint` in `font` draws it from a colour bitmap font
// (the font itself or the fallback the layout takes for it), as found so far
// in `known`.
bool drawnInColour(const QFont& font, QHash<char32_t, bool>& known, char32_t codePoint) {
    if (auto it = known.constFind(codePoint); it != known.cend()) return *it;
    // Laying out the single character makes Qt choose the fallback font; the glyph runs then name
    // the fonts really used, which `font` alone would not tell.
    QTextLayout layout(QString::fromUcs4(&codePoint, 1), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    const bool colour =
        std::any_of(runs.begin(), runs.end(), [](const QGlyphRun& run) { return isColourBitmapFont(run.rawFont()); });
    known.insert(codePoint, colour);
    return colour;
}

}  // namespace

// Returns a function that weighs one code point as drawn in `font`. Functions made for equal fonts
// share one cache, so a second field with the same font reuses what the first one laid out.
GlyphWeight layoutWeight(const QFont& font) {
    // Kept for the program's run: a few fonts, each with the code points met.
    static QHash<QString, std::shared_ptr<QHash<char32_t, bool>>> fonts;
    std::shared_ptr<QHash<char32_t, bool>>& known = fonts[font.key()];
    if (!known) known = std::make_shared<QHash<char32_t, bool>>();
    // The capture copies the shared pointer rather than the reference into `fonts`, which a later
    // insertion could leave dangling.
    return [font, known](char32_t codePoint) {
        // Every text font has ASCII, and no colour bitmap font draws
        // ideographs or Hangul syllables: a text of thousands of different
        // ones needs no layout of each.
        if (codePoint < 0x80 || (codePoint >= 0x3400 && codePoint < 0xA000) ||
            (codePoint >= 0xAC00 && codePoint < 0xD7A4))
            return 1;
        // U+4E00 has returned 1 above without a layout; U+1F600 gets here and is laid out the
        // first time, then answered from the cache.
        return drawnInColour(font, *known, codePoint) ? colourGlyphWeight : unitWeight(codePoint);
    };
}

// Refusals and remarks are passed on as notices. An accepted edit sends an empty notice, so a
// message about an earlier refusal does not outlast the next successful edit.
void RecipeStagePage::watch(FieldTextBinding* binding) {
    connect(binding, &FieldTextBinding::refused, this, &RecipeStagePage::notice);
    connect(binding, &FieldTextBinding::noted, this, &RecipeStagePage::notice);
    connect(binding, &FieldTextBinding::accepted, this, [this] { emit notice(QString()); });
}

// --- Headings and labels -------------------------------------------------------------

WizardTitle::WizardTitle(const QString& title, const QString& detail, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* titleLabel = makePlainLabel(title, systemFont(27, QFont::Bold), SystemColors::primaryText(), this);
    titleLabel->setObjectName("wizard.title");
    column->addWidget(titleLabel);
    auto* detailLabel = makePlainLabel(detail, textStyleFont(TextStyle::callout), SystemColors::secondaryText(), this);
    detailLabel->setObjectName("wizard.detail");
    detailLabel->setWordWrap(true);
    column->addWidget(detailLabel);
}

FieldLabel::FieldLabel(const QString& text, bool required, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(
        makePlainLabel(text, textStyleFont(TextStyle::caption, QFont::DemiBold), SystemColors::primaryText(), this));
    if (required) {
        auto* mark = makePlainLabel("*", textStyleFont(TextStyle::caption, QFont::DemiBold), SystemColors::red(), this);
        mark->setObjectName("field.required");
        row->addWidget(mark);
    }
    row->addStretch(1);
}

LabeledTextField::LabeledTextField(const QString& label, const QString& placeholder, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto* heading =
        makePlainLabel(label, textStyleFont(TextStyle::caption, QFont::DemiBold), SystemColors::primaryText(), this);
    column->addWidget(heading);
    field_ = makeLineField(placeholder, this);
    nameAfterLabel(field_, heading);
    column->addWidget(field_);
    // The height is fixed so that spare room in a column does not pull the heading and the field
    // apart.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// --- Digits ----------------------------------------------------------------------------

DigitsValidator::DigitsValidator(bool allowSign, QObject* parent) : QValidator(parent), allowSign_(allowSign) {}

// Keeps ASCII digits only, and with `allowSign` one sign ahead of the first kept digit. "a-1-2"
// becomes "-12": the first minus comes while `out` is still empty, the second does not. The result
// may be empty or a lone sign, and its length is not limited, so callers that convert it must
// handle those cases.
QString DigitsValidator::filtered(const QString& input, bool allowSign) {
    QString out;
    out.reserve(input.size());
    for (qsizetype i = 0; i < input.size(); ++i) {
        QChar c = input[i];
        if ((c >= '0' && c <= '9') || (allowSign && out.isEmpty() && (c == '+' || c == '-'))) out += c;
    }
    return out;
}

// Corrects the input in place instead of rejecting it, so the state is Acceptable even for an
// empty text or a lone sign, and a paste with stray characters keeps its digits.
QValidator::State DigitsValidator::validate(QString& input, int& pos) const {
    QString kept = filtered(input, allowSign_);
    if (kept != input) {
        // Keep the caret after the same digits it followed.
        int before = static_cast<int>(filtered(input.left(pos), allowSign_).size());
        input = kept;
        pos = std::min(before, static_cast<int>(input.size()));
    }
    return Acceptable;
}

// --- Text fields bound to a stored text ----------------------------------------------------

FieldTextBinding::FieldTextBinding(QLineEdit* field, Read read, Write write, FieldLimits limits)
    : QObject(field),
      line_(field),
      read_(std::move(read)),
      write_(std::move(write)),
      limits_(limits),
      weight_(layoutWeight(field->font())) {
    // textEdited is sent for the user's edits and not for setText, so a line field needs no check
    // of `filling_` here. The binding is a child of the field and goes away with it. The weights
    // come from the font the field has now; a later font change is not followed.
    connect(field, &QLineEdit::textEdited, this, &FieldTextBinding::userEdited);
    connect(field, &QLineEdit::editingFinished, this, &FieldTextBinding::normalise);
    field->installEventFilter(this);
}

FieldTextBinding::FieldTextBinding(QPlainTextEdit* field, Read read, Write write, FieldLimits limits)
    : QObject(field),
      area_(field),
      read_(std::move(read)),
      write_(std::move(write)),
      limits_(limits),
      weight_(layoutWeight(field->font())) {
    // textChanged is also sent when the binding itself sets the text; without the check, a fill
    // would be written back as if typed.
    connect(field, &QPlainTextEdit::textChanged, this, [this] {
        if (!filling_) userEdited();
    });
    field->installEventFilter(this);
}

QString FieldTextBinding::text() const { return line_ ? line_->text() : area_->toPlainText(); }

qsizetype FieldTextBinding::caret() const { return line_ ? line_->cursorPosition() : area_->textCursor().position(); }

// Replaces the field's text as the binding's own change. A caret out of range is clamped; without
// one, a line field's caret goes to the end. Qt drops the field's undo history here.
void FieldTextBinding::setText(const QString& text, std::optional<qsizetype> caret) {
    filling_ = true;
    const qsizetype at = std::clamp<qsizetype>(caret.value_or(text.size()), 0, text.size());
    if (line_) {
        line_->setText(text);
        if (caret) line_->setCursorPosition(static_cast<int>(at));
    } else {
        // setPlainText moves the cursor to the start. It is put back only in a focused area; an
        // unfocused one stays at its beginning and ignores `caret`.
        bool focused = area_->hasFocus();
        area_->setPlainText(text);
        if (focused) {
            QTextCursor cursor = area_->textCursor();
            cursor.setPosition(static_cast<int>(at));
            area_->setTextCursor(cursor);
        }
    }
    filling_ = false;
}

// Loads the field from the stored text. The hook runs before the read, so what it prepares is in
// place when the text is set. `rest_`, `restSize_` and `shown_` must change together with the
// field's text, since later edits are judged and written by them.
void FieldTextBinding::refill(std::optional<qsizetype> caret) {
    if (beforeFill_) beforeFill_();
    FieldText shown = fieldText(read_(), limits_, weight_);
    rest_ = std::move(shown.rest);
    restSize_ = textSize(rest_, weight_);
    shown_ = textSize(shown.shown, weight_);
    setText(shown.shown, caret);
}

// Brings the field to the stored form once editing ends, for instance when a write stored
// something other than what was typed. It compares first, because a needless refill would cost the
// caret and the undo history.
void FieldTextBinding::normalise() {
    const FieldText stored = fieldText(read_(), limits_, weight_);
    if (stored.shown == text() && stored.rest == rest_) return;
    refill();
}

QString FieldTextBinding::refusal(TextSize after) const {
    // Tells the message whether length is the cause. With a limit of 100 units, 90 in the field
    // and 20 held back make 110, so it is; if the sum fits, the refusal has another ground, the
    // weight.
    const bool withinLength = after.units + restSize_.units <= limits_.length;
    return tooLongMessage(limits_.length, withinLength);
}

// Judges an edit the field has already taken, such as a paste, and either stores it or undoes it.
// `shown_` still holds the size before the edit and is moved on only once the edit is accepted.
void FieldTextBinding::userEdited() {
    QString typed = text();
    const TextSize after = textSize(typed, weight_);
    if (!takesFieldEdit(shown_, after, restSize_, limits_)) {
        // Back to the stored text, the caret where it was before the edit.
        refill(std::max<qsizetype>(0, caret() - (typed.size() - shown_.units)));
        emit refused(refusal(after));
        return;
    }
    shown_ = after;
    filling_ = true;  // what writing it causes is the field's own doing
    // The part the field could not show is appended again, otherwise editing the visible part
    // would cut it from the stored text.
    write_(rest_.isEmpty() ? typed : typed + rest_);
    filling_ = false;
    emit accepted();
}

// Works out the size a key press would lead to and returns it only if the edit is to be refused.
// Keys without printable text, such as Backspace, Return or the arrows, pass through; changes that
// do not come as printable key text are judged in userEdited.
std::optional<TextSize> FieldTextBinding::refusedKey(const QKeyEvent& key) const {
    const QString typed = key.text();
    if (typed.isEmpty()) return std::nullopt;
    // A character beyond U+FFFF comes as two surrogates, and half of one alone would not count as
    // printable.
    const char32_t first = typed.size() > 1 && typed[0].isHighSurrogate() && typed[1].isLowSurrogate()
                               ? QChar::surrogateToUcs4(typed[0], typed[1])
                               : typed[0].unicode();
    if (!QChar::isPrint(first)) return std::nullopt;
    const TextSize selected = textSize(line_ ? line_->selectedText() : area_->textCursor().selectedText(), weight_);
    const TextSize added = textSize(typed, weight_);
    // Typing replaces the selection: with 100 units shown, 3 selected and 1 typed, 98 are judged,
    // so a full field still takes a key over a selection. Working from the kept sizes saves
    // measuring the whole text on each key.
    const TextSize after{shown_.units - selected.units + added.units, shown_.weight - selected.weight + added.weight};
    if (takesFieldEdit(shown_, after, restSize_, limits_)) return std::nullopt;
    return after;
}

bool FieldTextBinding::eventFilter(QObject* watched, QEvent* event) {
    // A key that would lengthen a full field is refused before the field
    // takes it: nothing to lay out again or to put back.
    if (event->type() == QEvent::KeyPress) {
        if (const std::optional<TextSize> after = refusedKey(*static_cast<QKeyEvent*>(event))) {
            emit refused(refusal(*after));
            // Returning true stops the event, so the field never sees the key and its caret,
            // selection and undo history stay as they are.
            return true;
        }
    }
    // With 500 units shown and 200 held back, the user is told on entering the field that 500 of
    // 700 are shown.
    if (event->type() == QEvent::FocusIn && !rest_.isEmpty()) {
        emit noted(partlyShownMessage(shown_.units, shown_.units + restSize_.units));
    }
    // QPlainTextEdit has no editingFinished signal, so losing the focus stands in for it.
    if (watched == area_ && event->type() == QEvent::FocusOut) normalise();
    return QObject::eventFilter(watched, event);
}

// --- Text fields bound to the recipe ------------------------------------------------------

FieldTextBinding::Read RecipeTextBinding::reading(StudioModel& model, Read read) {
    // The project is looked up at each call, so the binding keeps no reference to a recipe that
    // may have been replaced. The model is held by reference and must outlive the binding.
    return [&model, read = std::move(read)] { return read(model.session().project().recipe); };
}

FieldTextBinding::Write RecipeTextBinding::writing(StudioModel& model, Write write) {
    return [&model, write = std::move(write)](const QString& text) {
        // The inner lambda borrows `write` and `text`, so it is valid only for the duration of
        // this call.
        model.recipeActions().editRecipe([&](Recipe& recipe) { write(recipe, text); });
    };
}

RecipeTextBinding::RecipeTextBinding(StudioModel& model, QLineEdit* field, Read read, Write write, FieldLimits limits)
    : FieldTextBinding(field, reading(model, read), writing(model, write), limits),
      model_(model),
      read_(std::move(read)),
      write_(std::move(write)) {
    // The base class is constructed first and gets copies of `read` and `write`; only then are the
    // originals moved into this class's own members, which refresh needs in their Recipe form.
    connect(&model_.session(), &ProjectSession::projectChanged, this, &RecipeTextBinding::refresh);
}

RecipeTextBinding::RecipeTextBinding(StudioModel& model, QPlainTextEdit* field, Read read, Write write,
                                     FieldLimits limits)
    : FieldTextBinding(field, reading(model, read), writing(model, write), limits),
      model_(model),
      read_(std::move(read)),
      write_(std::move(write)) {
    connect(&model_.session(), &ProjectSession::projectChanged, this, &RecipeTextBinding::refresh);
}

// The hook gets the recipe as it is at the time of the refill. It must be callable: wrapped in
// this lambda, an empty one would pass refill's check and throw when called.
void RecipeTextBinding::setBeforeRefill(std::function<void(const Recipe&)> hook) {
    setBeforeFill([this, hook = std::move(hook)] { hook(model_.session().project().recipe); });
}

// True if the field needs no refill: either its text is the stored one, or writing it would change
// nothing, as with "007" where the write stores the number 7. `write_` runs here on a throwaway
// copy, so it must do nothing beyond changing the recipe it is given.
bool RecipeTextBinding::standsForStoredValue(const QString& text) const {
    const Recipe& recipe = model_.session().project().recipe;
    const QString whole = text + rest();
    if (read_(recipe) == whole) return true;
    Recipe copy = recipe;
    write_(copy, whole);
    return copy == recipe;
}

void RecipeTextBinding::refresh() {
    // During the binding's own write the project change arrives while filling, and is ignored so
    // that the text is not replaced under the user's caret.
    if (filling() || standsForStoredValue(text())) return;
    fill();
}

// --- Menus, switches, capsules -----------------------------------------------------------

SymbolMenuButton::SymbolMenuButton(const QString& symbol, QSize size, QWidget* parent) : QToolButton(parent) {
    setProperty("symbol", symbol);
    setAutoRaise(true);
    // The button has no action of its own: a press opens the menu at once. The menu starts empty
    // and is filled by the owner.
    setPopupMode(QToolButton::InstantPopup);
    setIcon(SymbolIcons::icon(symbol, SystemColors::secondaryText(), 18));
    setIconSize(QSize(18, 18));
    setFixedSize(size);
    setStyleSheet(
        "QToolButton { border: none; border-radius: 6px; }"
        "QToolButton:hover { background: rgba(0,0,0,0.06); }"
        "QToolButton::menu-indicator { image: none; width: 0px; }");
    menu_ = new QMenu(this);
    setMenu(menu_);
}

TintedCapsule::TintedCapsule(const QString& symbol, const QString& text, const QColor& colour, double fillOpacity,
                             const QFont& font, QMargins padding, QWidget* parent)
    : QWidget(parent), colour_(colour), fillOpacity_(fillOpacity) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding);
    row->setSpacing(5);
    // The symbol view exists only if a symbol is given here; a capsule made without one stays
    // without it, whatever set() is passed later.
    if (!symbol.isEmpty()) {
        int side = QFontMetrics(font).height();
        symbol_ = new SymbolView(symbol, colour, side - 2, this);
        symbol_->setFixedSize(side, side);
        row->addWidget(symbol_, 0, Qt::AlignVCenter);
    }
    label_ = makePlainLabel(text, font, colour, this);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Changes symbol, text and colour; font, padding and fill opacity stay as constructed. The repaint
// is asked for explicitly because paintEvent draws the background from `colour_`.
void TintedCapsule::set(const QString& symbol, const QString& text, const QColor& colour) {
    colour_ = colour;
    if (symbol_) {
        symbol_->setSymbol(symbol);
        symbol_->setColour(colour);
    }
    label_->setText(text);
    setLabelColour(label_, colour);
    update();
}

QString TintedCapsule::text() const { return label_->text(); }

void TintedCapsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QRectF bounds = rect();
    // Half the height gives fully round ends: a capsule 20 high has a radius of 10.
    double radius = bounds.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(colour_, fillOpacity_));
    painter.drawRoundedRect(bounds, radius, radius);
}

InlineNotice::InlineNotice(const QColor& colour, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* icon = new SymbolView("exclamationmark.triangle.fill", colour, 13, this);
    icon->setFixedSize(16, 16);
    row->addWidget(icon, 0, Qt::AlignTop);
    label_ = makePlainLabel({}, textStyleFont(TextStyle::callout), colour, this);
    label_->setObjectName("notice.message");
    label_->setWordWrap(true);
    row->addWidget(label_, 1);
    hide();
}

// An empty message hides the notice, so it takes no room in a layout; it also starts out hidden.
void InlineNotice::setMessage(const QString& message) {
    label_->setText(message);
    setVisible(!message.isEmpty());
}

QString InlineNotice::message() const { return label_->text(); }

QWidget* makeCard(QWidget* parent) { return new RoundedBox(Qt::white, BrasswickBrand::border(), 12, parent); }

// Gives `page` its layout, so the page must not have one yet. The content comes back without a
// layout, for the caller to add.
StageScroll makeStageScroll(QWidget* page) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The content is resized to the viewport's width, so what is on it has to wrap or shrink:
    // there is no bar to scroll sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    // The scroll area takes ownership of the content, which was created without a parent.
    scroll->setWidget(content);
    return {scroll, content};
}

// Builds a scrolling page with the title and an add button in one row. The caller appends its list
// to the returned column, below that header, and connects the button, which does nothing yet.
ListStageColumn makeListStageColumn(QWidget* page, const QString& title, const QString& detail,
                                    const QString& addTitle) {
    StageScroll stage = makeStageScroll(page);
    stage.scroll->setAccessibleName(title);
    auto* column = new QVBoxLayout(stage.content);
    column->setContentsMargins(26, 26, 26, 26);
    column->setSpacing(18);
    auto* header = new QHBoxLayout;
    header->addWidget(new WizardTitle(title, detail, stage.content), 1, Qt::AlignBottom);
    auto* add = new BrandButton(addTitle, "plus", BrandButton::Kind::borderedProminent, BrasswickBrand::orange(),
                                stage.content);
    header->addWidget(add, 0, Qt::AlignBottom);
    column->addLayout(header);
    return {stage.scroll, stage.content, column, add};
}

// Meant for a container without a layout, and once for each. The stretches above and below keep
// the message in the middle of the minimum height.
void fillEmptyList(QWidget* container, const QString& symbol, const QString& title, const QString& message) {
    container->setMinimumHeight(260);
    auto* column = new QVBoxLayout(container);
    column->addStretch(1);
    column->addWidget(new ContentUnavailableView(symbol, title, message, container), 0, Qt::AlignHCenter);
    column->addStretch(1);
}

}  // namespace ovenquill
