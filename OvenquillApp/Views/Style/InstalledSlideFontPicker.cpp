/*
 * A dialog that lists the installed fonts by PostScript name, each row in its own face, and passes
 * the chosen name to a callback. The fonts are read from fontconfig once, when the dialog is
 * built; each change of the search text then filters that stored list and rebuilds the rows.
 * Choosing a row calls the callback and closes the dialog as accepted, while Cancel rejects it
 * without a call.
 */
#include "OvenquillApp/Views/Style/InstalledSlideFontPicker.h"

#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SheetFrame.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>

namespace ovenquill {

namespace {

// Reads the first value only. The text belongs to the pattern, so it is copied into a QString here
// and outlives the font set.
QString fcString(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(value));
}

}  // namespace

std::vector<InstalledFontFace> InstalledFonts::list() {
    std::map<QString, InstalledFontFace> byName;
    // An empty pattern matches every font fontconfig knows; the object set limits which properties
    // are returned.
    FcPattern* all = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, all, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(all);
    if (fonts) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcPattern* font = fonts->fonts[i];
            InstalledFontFace face{fcString(font, FC_POSTSCRIPT_NAME), fcString(font, FC_FAMILY),
                                   fcString(font, FC_STYLE)};
            // The PostScript name is the key and the chosen value, and rowFont needs the family,
            // so a face lacking either is left out.
            if (face.postScriptName.isEmpty() || face.family.isEmpty()) continue;
            // emplace keeps the first face of a name and ignores later ones, so each name is
            // listed once.
            byName.emplace(face.postScriptName, face);
        }
        FcFontSetDestroy(fonts);
    }
    std::vector<InstalledFontFace> faces;
    faces.reserve(byName.size());
    for (auto& [name, face] : byName) faces.push_back(std::move(face));
    // The map orders its QString keys by UTF-16 units, which differs from code point order beyond
    // U+FFFF: U+1F600 starts with the unit D83D and would come before U+FF21.
    std::sort(faces.begin(), faces.end(), [](const InstalledFontFace& a, const InstalledFontFace& b) {
        return lessByCodePoint(a.postScriptName, b.postScriptName);
    });
    return faces;
}

// Both names are brought to composed form first, so an accented letter compares the same whether
// it is stored as one character or as a letter plus a mark.
bool InstalledFonts::lessByCodePoint(const QString& a, const QString& b) {
    // UTF-8 bytes sort in code point order.
    return a.normalized(QString::NormalizationForm_C).toUtf8() < b.normalized(QString::NormalizationForm_C).toUtf8();
}

// Keeps the names that contain the query anywhere, in their given order. Both sides are
// case-folded, so "sans" finds "DejaVuSans". The query is not trimmed, so a space in it has to
// match too.
std::vector<QString> InstalledFonts::filtered(const std::vector<QString>& names, const QString& query) {
    if (query.isEmpty()) return names;
    const QString folded = query.toCaseFolded();
    std::vector<QString> kept;
    for (const QString& name : names) {
        if (name.toCaseFolded().contains(folded)) kept.push_back(name);
    }
    return kept;
}

QFont InstalledFonts::rowFont(const InstalledFontFace& face) {
    QFont font(face.family);
    // Without a style name the family's default face is used.
    if (!face.style.isEmpty()) font.setStyleName(face.style);
    font.setPixelSize(17);
    return font;
}

InstalledSlideFontPicker::InstalledSlideFontPicker(std::function<void(const QString&)> select, QWidget* parent)
    : QDialog(parent), select_(std::move(select)), fonts_(InstalledFonts::list()) {
    setObjectName("fontPicker");
    setWindowTitle("Choose an installed font");
    keepSheetOnScreen(this);
    setFixedSize(520, 540);
    fillBackground(this, Qt::white);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(makePlainLabel("Choose an installed font", textStyleFont(TextStyle::title2, QFont::Bold),
                                     SystemColors::primaryText(), this));
    auto* note = makePlainLabel(noteText, textStyleFont(TextStyle::caption), SystemColors::secondaryText(), this);
    note->setObjectName("fontPicker.note");
    note->setWordWrap(true);
    column->addWidget(note);

    search_ = new QLineEdit(this);
    search_->setObjectName("fontPicker.search");
    search_->setPlaceholderText("Search fonts");
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::textChanged, this, &InstalledSlideFontPicker::refill);
    column->addWidget(search_);

    list_ = new QListWidget(this);
    list_->setObjectName("fontPicker.list");
    list_->setUniformItemSizes(false);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setTextElideMode(Qt::ElideRight);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(item->text()); });
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { choose(item->text()); });
    column->addWidget(list_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new BrandButton("Cancel", QString(), BrandButton::Kind::bordered, BrasswickBrand::orange(), this);
    cancel->setObjectName("fontPicker.cancel");
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    column->addLayout(buttons);

    // The first fill is made by hand, since textChanged has not fired yet.
    refill();
    search_->setFocus();
}

QStringList InstalledSlideFontPicker::shownNames() const {
    QStringList names;
    for (int i = 0; i < list_->count(); ++i) names << list_->item(i)->text();
    return names;
}

// The callback runs before the dialog closes; an empty one is skipped and the dialog is still
// accepted.
void InstalledSlideFontPicker::choose(const QString& name) {
    if (select_) select_(name);
    accept();
}

void InstalledSlideFontPicker::refill() {
    std::vector<QString> names;
    names.reserve(fonts_.size());
    for (const auto& face : fonts_) names.push_back(face.postScriptName);
    std::vector<QString> shown = InstalledFonts::filtered(names, search_->text());
    // Maps each name back to its face, since filtered returns names only. The pointers refer to
    // elements of fonts_, which must not change while they are in use. The lookup with at cannot
    // fail, because the shown names come from the same faces.
    std::map<QString, const InstalledFontFace*> faces;
    for (const auto& face : fonts_) faces.emplace(face.postScriptName, &face);
    // clear deletes the old items, so no item pointer may be kept across a refill.
    list_->clear();
    for (const QString& name : shown) {
        // Passing list_ as the parent appends the row and gives the list ownership of it.
        auto* item = new QListWidgetItem(name, list_);
        // A face that cannot be loaded falls back to another font; its name
        // stays listed and selectable.
        item->setFont(InstalledFonts::rowFont(*faces.at(name)));
        // A fixed height keeps rows even although each uses a different font.
        item->setSizeHint(QSize(0, 30));
        item->setToolTip(name);
    }
}

}  // namespace ovenquill
