/*
 * Lays out a dialog with three parts: importing the user's own music, a list of online catalogues
 * and a closing note. Import is handed to the model's soundtrack with the music role, so the
 * dialog touches no files itself. The catalogue rows come from catalogueRow, and their buttons
 * only pass a fixed address to a handler that all sheets share and that setOpenURLHandler can
 * replace.
 */
#include "OvenquillApp/Views/Audio/MusicLibrarySheet.h"

#include "OvenquillApp/Views/Audio/AudioControls.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace ovenquill {

namespace {

// A static inside the function is created on first use, so it does not depend on the order in
// which globals of different files are set up. Returning a reference lets the setter assign to it.
std::function<void(const QUrl&)>& openURLHandler() {
    static std::function<void(const QUrl&)> handler = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return handler;
}

// The "Not connected" badge: a capsule of the secondary colour.
class CapsuleLabel : public QLabel {
public:
    CapsuleLabel(const QString& text, QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setText(text);
        setFont(textStyleFont(TextStyle::caption2, QFont::DemiBold));
        // The margins leave room for the rounded ends, as the capsule fills the whole label and
        // the text is drawn inside the margins.
        setContentsMargins(7, 2, 7, 2);
        setLabelColour(this, SystemColors::secondaryText());
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(SystemColors::secondaryText(), 0.12));
        // A radius of half the height turns both short ends into half circles: a label 18 high is
        // inset to 17 and gets a radius of 8.5.
        painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        // The painter must be closed before QLabel paints, since only one painter may be active on
        // a widget at a time.
        painter.end();
        QLabel::paintEvent(event);
    }
};

}  // namespace

// An empty function brings back the desktop's browser, so a test can undo its replacement that
// way. The change holds for every sheet, open ones included, as the handler is looked up at each
// click.
void MusicLibrarySheet::setOpenURLHandler(std::function<void(const QUrl&)> handler) {
    openURLHandler() = handler ? std::move(handler) : [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

MusicLibrarySheet::MusicLibrarySheet(StudioModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    const AudioSheetFrame frame = makeAudioSheetFrame(*this, "audio.library", "Music Library", 650, 18, 3);
    QVBoxLayout* column = frame.column;
    QHBoxLayout* header = frame.header;
    QVBoxLayout* titles = frame.titles;
    auto* subtitle = makePlainLabel(
        "Choose music you are licensed to use. Brasswick Studio keeps the licence details with the project.",
        textStyleFont(TextStyle::callout), SystemColors::secondaryText(), this);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    // The stretch of 1 gives the titles the free width, which pushes Done to the right edge and
    // lets the long subtitle wrap within the rest.
    header->addLayout(titles, 1);
    auto* done = new BrandButton("Done", QString(), BrandButton::Kind::bordered, BrasswickBrand::orange(), this);
    done->setObjectName("audio.library.done");
    connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
    header->addWidget(done, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* yours = new QGroupBox("Your Music", this);
    auto* yoursRow = new QHBoxLayout(yours);
    yoursRow->setContentsMargins(8, 8, 8, 8);
    yoursRow->setSpacing(14);
    auto* folder = new SymbolView("folder.badge.plus", BrasswickBrand::orange(), 22, yours);
    folder->setTile(0.1, 9);
    folder->setFixedSize(42, 42);
    yoursRow->addWidget(folder);
    auto* yoursText = new QVBoxLayout;
    yoursText->setSpacing(3);
    yoursText->addWidget(makePlainLabel("Import from this computer", textStyleFont(TextStyle::headline),
                                        SystemColors::primaryText(), yours));
    yoursText->addWidget(makePlainLabel("Add a track you own or have already licensed.",
                                        textStyleFont(TextStyle::caption), SystemColors::secondaryText(), yours));
    yoursRow->addLayout(yoursText, 1);
    auto* choose = new BrandButton("Choose Music", QString(), BrandButton::Kind::borderedProminent,
                                   BrasswickBrand::orange(), yours);
    choose->setObjectName("audio.library.choose");
    // The sheet stays open while the panel runs and after it.
    connect(choose, &QAbstractButton::clicked, this,
            [this] { model_.soundtrack().presentAudioImportPanel(ProjectAudioRole::music); });
    yoursRow->addWidget(choose);
    column->addWidget(yours);

    auto* catalogues = new QGroupBox("Online Catalogues", this);
    auto* list = new QVBoxLayout(catalogues);
    // No vertical margin here, because each row brings 11 points above and below.
    list->setContentsMargins(8, 0, 8, 0);
    list->setSpacing(0);
    list->addWidget(
        catalogueRow("Pond5", QString::fromUtf8("Royalty-free partner catalogue \u00b7 commercial agreement required"),
                     pond5DocumentationURL));
    list->addWidget(new Divider(BrasswickBrand::border(), catalogues));
    list->addWidget(catalogueRow("Jamendo",
                                 QString::fromUtf8("Independent music catalogue \u00b7 licensing agreement required"),
                                 jamendoDocumentationURL));
    column->addWidget(catalogues);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(6);
    auto* shield = new SymbolView("shield.lefthalf.filled", SystemColors::secondaryText(), 12, this);
    shield->setFixedSize(14, 14);
    footer->addWidget(shield, 0, Qt::AlignTop);
    auto* note = makePlainLabel(
        "No online provider is connected yet. Tracks cannot be downloaded until suitable commercial terms are agreed.",
        textStyleFont(TextStyle::caption), SystemColors::secondaryText(), this);
    note->setWordWrap(true);
    footer->addWidget(note, 1);
    column->addLayout(footer);
}

QWidget* MusicLibrarySheet::catalogueRow(const QString& name, const QString& detail, const char* url) {
    // Made as a child of the sheet first; adding it to the list's layout hands it to the Online
    // Catalogues box, which then owns it.
    auto* row = new QWidget(this);
    // The name goes into the object names of the row and its button, so two catalogues need
    // different names to be told apart.
    row->setObjectName("audio.library.catalogue." + name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 11, 0, 11);
    layout->setSpacing(12);
    auto* icon = new SymbolView("music.note.house", BrasswickBrand::purple(), 20, row);
    icon->setFixedSize(34, 28);
    layout->addWidget(icon);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->addWidget(makePlainLabel(name, textStyleFont(TextStyle::headline), SystemColors::primaryText(), row));
    auto* badge = new CapsuleLabel("Not connected", row);
    badge->setObjectName("audio.library.badge");
    top->addWidget(badge);
    top->addStretch(1);
    text->addLayout(top);
    text->addWidget(makePlainLabel(detail, textStyleFont(TextStyle::caption), SystemColors::secondaryText(), row));
    layout->addLayout(text, 1);
    auto* details =
        new BrandButton("Provider Details", QString(), BrandButton::Kind::bordered, BrasswickBrand::orange(), row);
    details->setObjectName("audio.library.details." + name);
    QUrl address(QString::fromLatin1(url));
    // The address is copied into the lambda, which outlives this function, and the handler is
    // fetched when the button is pressed.
    connect(details, &QAbstractButton::clicked, this, [address] { openURLHandler()(address); });
    layout->addWidget(details);
    return row;
}

}  // namespace ovenquill
