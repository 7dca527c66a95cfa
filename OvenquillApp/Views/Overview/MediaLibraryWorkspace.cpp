/*
 * Draws the takes of the session's project as a list that is thrown away and rebuilt as a whole
 * when the project or its location changes. rebuild() puts either a placeholder card or a box of
 * rows into listHost_, and takeRow() makes one row, taking its texts from the overview functions
 * and the file location from the session. Rows keep no reference to a take, because the vector
 * they are made from belongs to the model and may change after the rebuild.
 */
#include "OvenquillApp/Views/Overview/MediaLibraryWorkspace.h"

#include "OvenquillApp/Views/Shared/LibraryWidgets.h"
#include "OvenquillApp/Views/Overview/OverviewPresentation.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/EmptyDashboardCard.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/ScrollingPage.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"
#include "OvenquillApp/Views/Shared/WorkspaceHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ovenquill {

namespace {

// Makes one line of a row. As the label may shorten the text to fit, the whole text is also given
// as the tooltip.
ElidedLabel* line(const QString& text, TextStyle style, const QColor& colour, const char* name, QWidget* parent,
                  QFont::Weight weight = QFont::Normal) {
    auto* label = new ElidedLabel(text, textStyleFont(style, weight), colour, parent);
    label->setObjectName(name);
    // The paragraph tag makes Qt treat the tooltip as rich text, which wraps long lines. Escaping
    // then keeps characters in user text literal: a title such as "Salt & <herbs>" appears as
    // typed. Empty text gets no tooltip instead of an empty paragraph.
    label->setToolTip(text.isEmpty() ? QString() : "<p>" + text.toHtmlEscaped() + "</p>");
    return label;
}

// Builds the row as a picture of the take at this moment: a tile, a column of text lines and,
// where a location is known, a button. Nothing in it updates later; a change to the project
// replaces the row.
QWidget* takeRow(StudioModel& model, const Take& take, QWidget* parent) {
    const ProductionProject& project = model.session().project();
    auto* row = new QWidget(parent);
    row->setObjectName("media.take");
    row->setProperty("takeID", QString::fromStdString(take.id.toString()));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 5 + 6, 14, 5 + 6);
    layout->setSpacing(14);
    auto* tile = new SymbolView("film.fill", BrasswickBrand::blue(), 18, row);
    tile->setFixedSize(38, 38);
    tile->setTile(0.1, 8);
    layout->addWidget(tile, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    auto* name = line(overview::takeName(take, project), TextStyle::headline, SystemColors::primaryText(),
                      "media.take.name", row);
    // Maximum stops the name from growing beyond its natural width, so the badge sits directly
    // beside it, yet still lets it shrink and be elided when the row is narrow. The stretch at the
    // end of the row takes the remaining space.
    name->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    nameRow->addWidget(name);
    if (overview::isPreferred(take, project)) {
        auto* badge = new CapsuleBadge("Preferred", "star.fill", textStyleFont(TextStyle::caption2, QFont::DemiBold),
                                       BrasswickBrand::orange(), withOpacity(BrasswickBrand::orange(), 0.1), 7, 3, row);
        badge->setObjectName("media.take.preferred");
        nameRow->addWidget(badge);
    }
    nameRow->addStretch(1);
    column->addLayout(nameRow);
    // The context is optional. Takes without one get neither the context line nor the notes line,
    // and those with one get a notes line only when there are notes to show.
    if (take.captureContext) {
        column->addWidget(line(overview::captureDescription(*take.captureContext), TextStyle::caption,
                               SystemColors::secondaryText(), "media.take.context", row));
        if (auto notes = overview::notesLine(*take.captureContext)) {
            column->addWidget(
                line(*notes, TextStyle::caption2, SystemColors::secondaryText(), "media.take.notes", row));
        }
    }
    column->addWidget(line(overview::technicalDescription(take), TextStyle::caption2, SystemColors::tertiaryText(),
                           "media.take.technical", row));
    column->addWidget(
        line(overview::timingLine(take), TextStyle::caption, SystemColors::secondaryText(), "media.take.timing", row));
    // The text column alone has a stretch factor, so it takes the free width and the button stays
    // at the right edge.
    layout->addLayout(column, 1);

    // No button is made when the session gives no location for the take, as there would be nothing
    // to reveal.
    if (std::optional<std::filesystem::path> url = model.session().mediaURL(take)) {
        auto* show =
            new BrandButton("Show File", "folder", BrandButton::Kind::bordered, SystemColors::primaryText(), row);
        show->setObjectName("media.take.showFile");
        // The click comes long after this function has returned, so the lambda holds its own copy
        // of the path and a pointer to the model, not references to locals. The model has to
        // outlive the row. With row as the context object, the connection ends when the row is
        // deleted.
        StudioModel* m = &model;
        std::filesystem::path file = *url;
        QObject::connect(show, &QAbstractButton::clicked, row, [m, file] { m->revealInFileManager(file); });
        layout->addWidget(show, 0, Qt::AlignVCenter);
    }
    return row;
}

}  // namespace

MediaLibraryWorkspace::MediaLibraryWorkspace(StudioModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("workspace.media");
    const ScrollingPage page = makeScrollingPage(this, 16);
    page.scroll->setAccessibleName("Media Library");
    QWidget* content = page.content;
    QVBoxLayout* column = page.column;
    column->addWidget(new PageHeading(
        "Media Library", "Every recorded take remains linked to its shot and stored inside the local recipe project.",
        16, PageHeading::Detail::wraps, content));
    // An otherwise empty layout that marks where the list belongs. rebuild() swaps its single
    // widget, leaving the heading above and the stretch below in place.
    listHost_ = new QVBoxLayout;
    listHost_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(listHost_);
    column->addStretch(1);

    connect(&model_.session(), &ProjectSession::projectChanged, this, &MediaLibraryWorkspace::rebuild);
    connect(&model_.session(), &ProjectSession::projectURLChanged, this, &MediaLibraryWorkspace::rebuild);
    rebuild();
}

// Replaces the old list completely. The old widget is hidden first because deleteLater() keeps it
// until control returns to the event loop, and both lists would otherwise show for a moment.
void MediaLibraryWorkspace::rebuild() {
    if (list_) {
        list_->hide();
        list_->deleteLater();
        list_ = nullptr;
    }
    // A reference into the session's project, used only within this call.
    const std::vector<Take>& takes = model_.session().project().takes;
    if (takes.empty()) {
        list_ = new EmptyDashboardCard("film", "No media yet", "Open Video Studio to record the first take.", this);
        list_->setObjectName("media.empty");
    } else {
        auto* box = new RoundedBox(Qt::white, BrasswickBrand::border(), 10, this);
        box->setObjectName("media.list");
        auto* rows = new QVBoxLayout(box);
        rows->setContentsMargins(0, 4, 0, 4);
        rows->setSpacing(0);
        for (std::size_t i = 0; i < takes.size(); ++i) {
            // Dividers go between rows only, so three takes give two dividers and a single take
            // gives none.
            if (i > 0) {
                auto* divider = new QWidget(box);
                auto* dividerRow = new QHBoxLayout(divider);
                // The inset lines the divider up with the text: 14 for the row's left margin, 38
                // for the tile and 14 for the spacing make 66. A change to one of those in
                // takeRow() has to be repeated here.
                dividerRow->setContentsMargins(66, 0, 0, 0);
                dividerRow->addWidget(new Divider(BrasswickBrand::border(), divider));
                rows->addWidget(divider);
            }
            rows->addWidget(takeRow(model_, takes[i], box));
        }
        list_ = box;
    }
    listHost_->addWidget(list_);
    list_->show();  // at once, not on the layout's next pass: a save rebuilds the list at any time
}

}  // namespace ovenquill
