/*
 * Holds the building blocks the sheets share (a path label that shortens its text, the header,
 * section and column makers) and the folder row made from them. ProjectFolderChooser keeps no
 * folder of its own: its button asks the library to choose one, and the library's change signal
 * brings the result back through refresh().
 */
#include "OvenquillApp/Views/Sheets/ProjectFolderChooser.h"

#include "OvenquillApp/Views/Sheets/SheetRules.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace ovenquill {

SheetPathLabel::SheetPathLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
    : QWidget(parent), text_(text), colour_(colour) {
    setFont(font);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Unchanged text returns early and costs no new layout or repaint.
void SheetPathLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // The paragraph tag makes Qt treat the tip as rich text, which wraps long paths. Escaping
    // keeps characters in folder names literal: "A&B" goes in as "A&amp;B" and shows as "A&B".
    setToolTip(text.isEmpty() ? QString() : "<p>" + text.toHtmlEscaped() + "</p>");
    // sizeHint() depends on the text, so the layout must ask for it again; update() alone would
    // only repaint.
    updateGeometry();
    update();
}

void SheetPathLabel::setColour(const QColor& colour) {
    colour_ = colour;
    update();
}

// Asks for the text width plus 2 pixels, capped at 520: a 300 pixel path asks for 302, a 700 pixel
// one for 520.
QSize SheetPathLabel::sizeHint() const {
    QFontMetrics metrics(font());
    return QSize(std::min(metrics.horizontalAdvance(text_) + 2, 520), metrics.height());
}

// The small minimum lets a layout squeeze the label below its text width, so a long path cannot
// force the sheet wider.
QSize SheetPathLabel::minimumSizeHint() const { return QSize(40, QFontMetrics(font()).height()); }

void SheetPathLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(colour_);
    QFontMetrics metrics(font());
    // Eliding in the middle keeps both the start of the path and its last folder readable.
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(text_, Qt::ElideMiddle, width()));
}

QWidget* makeSheetHeader(const QString& symbol, const QString& title, const QFont& titleFont, const QString& subtitle,
                         QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* tile = new SymbolView(symbol, BrasswickBrand::orange(), 22, header);
    tile->setFixedSize(42, 42);
    tile->setTile(0.12, 10);
    tile->setObjectName("sheet.header.symbol");
    row->addWidget(tile, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = makePlainLabel(title, titleFont, SystemColors::primaryText(), header);
    titleLabel->setObjectName("sheet.title");
    texts->addWidget(titleLabel);
    auto* subtitleLabel =
        makePlainLabel(subtitle, textStyleFont(TextStyle::callout), SystemColors::secondaryText(), header);
    subtitleLabel->setWordWrap(true);
    texts->addWidget(subtitleLabel);
    row->addLayout(texts, 1);
    return header;
}

// The rules select by widget type and cascade from the sheet to its descendants, so fields need no
// styling of their own. The focus border keeps the 1 pixel width, so a field does not shift when
// focused.
void applySheetFieldStyle(QWidget* sheet) {
    sheet->setStyleSheet(
        "QLineEdit { padding: 6px 9px; border: 1px solid #CDD6DE; border-radius: 7px; background: white; }"
        "QLineEdit:focus { border: 1px solid #FF5200; }"
        "QPlainTextEdit { border: 1px solid rgba(60, 60, 67, 0.18); border-radius: 4px; background: white; }");
}

SheetFrame makeSheetColumn(QDialog* sheet, int spacing) {
    // Qt ignores a modality change on a visible window until it is hidden and shown again, so this
    // belongs before the sheet is shown.
    sheet->setWindowModality(Qt::WindowModal);
    fillBackground(sheet, Qt::white);
    applySheetFieldStyle(sheet);
    return makeSheetFrame(sheet, spacing, 24);
}

QLabel* makeSheetSectionHeading(const QString& heading, QWidget* parent) {
    return makePlainLabel(heading, textStyleFont(TextStyle::headline), SystemColors::primaryText(), parent);
}

// The returned layout has no parent yet: the caller must add it to another layout or set it on a
// widget. The heading label already belongs to the given parent.
QVBoxLayout* makeSheetSection(const QString& heading, QWidget* parent) {
    auto* section = new QVBoxLayout;
    section->setSpacing(8);
    section->addWidget(makeSheetSectionHeading(heading, parent));
    return section;
}

ProjectFolderChooser::ProjectFolderChooser(StudioModel& model, const QString& heading, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName("sheet.folderChooser");
    auto* column = makeSheetSection(heading, this);
    setLayout(column);
    column->setContentsMargins(0, 0, 0, 0);
    auto* box = new RoundedBox(BrasswickBrand::workspaceBackground(), Qt::transparent, 9, this);
    row_ = new QHBoxLayout(box);
    row_->setContentsMargins(12, 12, 12, 12);
    row_->setSpacing(10);
    auto* icon = new SymbolView("folder", BrasswickBrand::orange(), 16, box);
    icon->setFixedSize(18, 18);
    row_->addWidget(icon);
    path_ = new SheetPathLabel(QString(), textStyleFont(TextStyle::body), SystemColors::primaryText(), box);
    path_->setObjectName("sheet.folderChooser.path");
    row_->addWidget(path_, 1);
    column->addWidget(box);
    auto* note = makePlainLabel(
        "Brasswick Studio creates a Recipes folder here, then keeps each recipe, its recordings, "
        "photographs and exports together in its own project package.",
        textStyleFont(TextStyle::caption), SystemColors::secondaryText(), this);
    note->setWordWrap(true);
    column->addWidget(note);
    connect(&model_.library(), &RecipeLibrary::projectsFolderURLChanged, this, &ProjectFolderChooser::refresh);
    // Must come after row_ and path_ exist, as refresh() writes to the label and adds the first
    // button to the row.
    refresh();
}

QString ProjectFolderChooser::shownPath() const { return path_->text(); }

void ProjectFolderChooser::refresh() {
    const auto& folder = model_.library().projectsFolderURL();
    path_->setText(folder ? QString::fromStdString(folder->string()) : QString("No project folder selected"));
    path_->setColour(folder ? SystemColors::primaryText() : SystemColors::secondaryText());
    QString title = sheets::folderButtonTitle(folder.has_value());
    // The button is rebuilt only when its title changes, so swapping one folder for another keeps
    // it if the title is the same.
    if (button_ && button_->title() == title) return;
    if (button_) {
        button_->hide();
        // refresh() can run while this button's click handler is still on the stack, so deletion
        // waits for the event loop. Hiding it first takes it out of the row's visible layout at
        // once.
        button_->deleteLater();
    }
    button_ = new BrandButton(title, QString(), BrandButton::Kind::bordered, SystemColors::primaryText(), this);
    button_->setObjectName("sheet.folderChooser.choose");
    // The handler only starts the choice; the path and title are updated by the library's signal.
    connect(button_, &QAbstractButton::clicked, this, [this] { model_.library().chooseProjectsFolder(); });
    row_->addWidget(button_);
}

}  // namespace ovenquill
