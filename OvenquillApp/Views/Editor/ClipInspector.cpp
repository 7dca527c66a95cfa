/*
 * Builds the inspector's widgets once and then fills, shows or hides them on each refresh from an
 * edit snapshot and the workspace state. refresh stores the snapshot, shot id and previewed
 * aspect, and the handlers read these when the user acts, so an edit goes to the shot and format
 * last shown. Edits are sent to the model's timeline and filming actions; the panel changes no
 * project data itself. Take rows are the exception to the fixed set of widgets, as they are made
 * anew when the list of takes changes.
 */
#include "OvenquillApp/Views/Editor/ClipInspector.h"

#include "OvenquillApp/Model/FilmingActions.h"
#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Model/TimelineActions.h"
#include "OvenquillApp/Views/Shared/EditorControls.h"
#include "OvenquillApp/Views/Editor/TakeThumbnailView.h"
#include "OvenquillApp/Views/Shared/TransitionControls.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/ContentUnavailableView.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"
#include "OvenquillCore/Json.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ovenquill {

using namespace EditorText;

namespace {

QLabel* wrapped(const QString& text, TextStyle style, const QColor& colour, QWidget* parent) {
    auto* l = makePlainLabel(text, textStyleFont(style), colour, parent);
    l->setWordWrap(true);
    return l;
}

// A label with a symbol before it.
QWidget* symbolLine(QLabel*& label, const QString& symbol, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    h->addWidget(new SymbolView(symbol, SystemColors::secondaryText(), 14, row));
    // The label is a child of the row, so refresh can hide symbol and text together through the
    // label's parentWidget().
    label = makePlainLabel(QString(), textStyleFont(TextStyle::callout), SystemColors::primaryText(), row);
    label->setWordWrap(true);
    h->addWidget(label, 1);
    return row;
}

}  // namespace

namespace {

// The inspector is 360 pixels wide; its content has 18 pixels of margin on
// each side.
constexpr int inspectorWidth = 360;
// Comes to 324 pixels. It has to agree with the column's margins, as both the empty-takes panel
// and the shortening of the import title measure by it.
constexpr int contentWidth = inspectorWidth - 36;

}  // namespace

// Makes the widgets with fixed texts or none; refresh has to run before the panel shows a shot.
// Until then shotID_ and snapshot_ are empty and the handlers that need a shot return without an
// edit.
ClipInspector::ClipInspector(StudioModel& model, QWidget* parent) : QScrollArea(parent), model_(model) {
    setObjectName("editor.inspector");
    setAccessibleName("Clip & Takes");
    setFixedWidth(inspectorWidth);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    column->addWidget(makePlainLabel("Clip & Takes", textStyleFont(TextStyle::title3, QFont::Bold),
                                     SystemColors::primaryText(), content_));
    noShot_ = wrapped("Add a planned shot to the timeline to choose its take and shape the clip.", TextStyle::callout,
                      SystemColors::secondaryText(), content_);
    column->addWidget(noShot_);
    prompt_ = wrapped(QString(), TextStyle::callout, SystemColors::primaryText(), content_);
    prompt_->setObjectName("editor.inspector.prompt");
    column->addWidget(prompt_);
    QWidget* scrollRow = symbolLine(scrollLabel_, "text.line.first.and.arrowtriangle.forward", content_);
    scrollLabel_->setObjectName("editor.inspector.scroll");
    column->addWidget(scrollRow);
    scrollHint_ = wrapped(
        "Scrub the rendered-cycle transport to check both picture and text. One complete pass matches "
        "export; Stop returns to the first frame.",
        TextStyle::caption, SystemColors::secondaryText(), content_);
    column->addWidget(scrollHint_);
    column->addWidget(symbolLine(framing_, "viewfinder", content_));
    column->addWidget(symbolLine(audio_, "waveform", content_));

    emptyTakes_ = new ContentUnavailableView("video.badge.plus", "No takes yet",
                                             "Record this shot or import a clip recorded elsewhere.", content_);
    emptyTakes_->setMinimumHeight(160);
    // The panel's own width, so the description wraps inside it.
    emptyTakes_->setFixedWidth(contentWidth);
    column->addWidget(emptyTakes_);
    chooseTitle_ = makePlainLabel("Choose the preferred take", textStyleFont(TextStyle::headline, QFont::DemiBold),
                                  SystemColors::primaryText(), content_);
    column->addWidget(chooseTitle_);
    takeList_ = new QWidget(content_);
    takeRows_ = new QVBoxLayout(takeList_);
    takeRows_->setContentsMargins(0, 0, 0, 0);
    takeRows_->setSpacing(6);
    column->addWidget(takeList_);

    import_ = prominentButton("Import Recording", "square.and.arrow.down", BrasswickBrand::orange(), content_);
    import_->setObjectName("editor.inspector.import");
    // A long shot title is shortened on the button, never widens the panel.
    import_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    import_->setMinimumWidth(0);
    connect(import_, &QPushButton::clicked, this, [this] {
        // A click before the first refresh has no snapshot to look in.
        if (!snapshot_) return;
        // The shot is looked up by id at the time of the click, so the import panel opens for the
        // shot on display, or not at all if the id finds none.
        if (const Shot* shot = snapshot_->selectedShot(shotID_)) model_.filming().presentTakeImportPanel(*shot);
    });
    column->addWidget(import_);
    importNote_ = wrapped("A copy is stored with this recipe. The source clip stays where it is.", TextStyle::caption,
                          SystemColors::secondaryText(), content_);
    column->addWidget(importNote_);

    clipControls_ = new QWidget(content_);
    auto* clip = new QVBoxLayout(clipControls_);
    clip->setContentsMargins(0, 6, 0, 0);
    clip->setSpacing(10);
    auto* reframeHeader = new QHBoxLayout;
    auto* reframeTitles = new QVBoxLayout;
    QWidget* titleRow = symbolLine(reframeTitle_, "crop", clipControls_);
    // symbolLine gives its label the callout font; this title is a headline, so the font is
    // replaced.
    reframeTitle_->setFont(textStyleFont(TextStyle::headline, QFont::DemiBold));
    reframeTitles->addWidget(titleRow);
    reframeDetail_ =
        makePlainLabel(QString(), textStyleFont(TextStyle::caption), SystemColors::secondaryText(), clipControls_);
    reframeTitles->addWidget(reframeDetail_);
    reframeHeader->addLayout(reframeTitles, 1);
    auto* reset = symbolButton("Reset", "arrow.counterclockwise", clipControls_);
    reset->setObjectName("editor.reframe.reset");
    connect(reset, &QPushButton::clicked, this, [this] {
        // Resets the previewed format alone; the aspect is the one stored by the last refresh.
        if (shotID_) model_.timeline().resetAspectReframe(*shotID_, aspect_);
    });
    reframeHeader->addWidget(reset, 0, Qt::AlignTop);
    clip->addLayout(reframeHeader);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    // Zoom starts at 1 and goes up to 3. The positions run from -1 to 1 about a middle of 0, and
    // straightening goes 15 degrees either way.
    zoom_ = new ReframeSlider("Zoom", 1, 3, clipControls_);
    zoom_->setObjectName("editor.reframe.zoom");
    horizontal_ = new ReframeSlider("Horizontal position", -1, 1, clipControls_);
    horizontal_->setObjectName("editor.reframe.horizontal");
    vertical_ = new ReframeSlider("Vertical position", -1, 1, clipControls_);
    vertical_->setObjectName("editor.reframe.vertical");
    straighten_ = new ReframeSlider("Straighten", -15, 15, clipControls_);
    straighten_->setObjectName("editor.reframe.straighten");
    grid->addWidget(zoom_, 0, 0);
    grid->addWidget(horizontal_, 0, 1);
    grid->addWidget(vertical_, 1, 0);
    grid->addWidget(straighten_, 1, 1);
    clip->addLayout(grid);
    // Connects one slider to the reframe edit. The number says which value the slider carries: 0
    // scale, 1 horizontal offset, 2 vertical offset, and any other number rotation.
    auto wire = [this](ReframeSlider* slider, int which) {
        connect(slider, &ReframeSlider::edited, this, [this, which](double v) {
            if (!shotID_) return;
            // One of the four is filled and the others stay empty, so a drag passes on just the
            // value it changes. Moving the zoom slider to 1.5 sends a scale of 1.5 and no offsets
            // or rotation.
            std::optional<double> scale, x, y, rotation;
            (which == 0 ? scale : which == 1 ? x : which == 2 ? y : rotation) = v;
            model_.timeline().setAspectReframe(*shotID_, aspect_, scale, x, y, rotation);
        });
        // edited can arrive many times during a drag; the end of the drag is reported once,
        // separately, so the model can close the edit.
        connect(slider, &ReframeSlider::editingEnded, this, [this] { model_.timeline().finishReframe(); });
    };
    wire(zoom_, 0);
    wire(horizontal_, 1);
    wire(vertical_, 2);
    wire(straighten_, 3);

    clip->addWidget(new Divider(BrasswickBrand::border(), clipControls_));
    auto* movementRow = new QHBoxLayout;
    // A local is enough here, as this text is set once and refresh has no need to reach it.
    QLabel* movementLabel = nullptr;
    QWidget* movementTitle = symbolLine(movementLabel, "wand.and.rays", clipControls_);
    movementLabel->setText("Movement");
    movementRow->addWidget(movementTitle, 1);
    movement_ = new QComboBox(clipControls_);
    movement_->setObjectName("editor.movement");
    movement_->setFixedWidth(210);
    // The items follow the enum's string table, so a style added there appears here too. Its
    // number is stored as item data, and both the handler and refresh go by that number, not by
    // the position in the list.
    for (const auto& [style, key] : EnumStrings<ClipMotionStyle>::table) {
        const std::string_view label = displayName(style);
        movement_->addItem(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())),
                           static_cast<int>(style));
    }
    // activated is sent for a choice by the user and not when the program sets the index, so
    // refresh does not come back as an edit.
    connect(movement_, &QComboBox::activated, this, [this](int i) {
        if (shotID_)
            model_.timeline().setMotionStyle(*shotID_, static_cast<ClipMotionStyle>(movement_->itemData(i).toInt()));
    });
    movementRow->addWidget(movement_);
    clip->addLayout(movementRow);
    clip->addWidget(wrapped("Preview the movement in the fixed format frame before rendering.", TextStyle::caption,
                            SystemColors::secondaryText(), clipControls_));
    clip->addWidget(new Divider(BrasswickBrand::border(), clipControls_));
    // Made without a shot; refresh names the shot before it refreshes these controls.
    transition_ = new TransitionControls(model_, std::nullopt, clipControls_);
    clip->addWidget(transition_);
    column->addWidget(clipControls_);
    column->addStretch(1);
    // Handed over after the column is filled, because the scroll area sizes the content by its
    // layout. The area owns the widget from here on.
    setWidget(content_);
}

// Works in two steps: the rows are made again when the ids or their order differ from those on
// screen, then the chosen look and the thumbnail file are applied on each call. A refresh that
// changes just the selection therefore keeps the row widgets.
void ClipInspector::rebuildTakes(const std::vector<const Take*>& takes, const EditDecision* decision) {
    std::vector<Uuid> ids;
    ids.reserve(takes.size());
    for (const Take* t : takes) ids.push_back(t->id);
    if (ids != takeIDs_) {
        // deleteLater keeps a row alive until control is back in the event loop, so a row whose
        // click led to this refresh is not destroyed inside its own signal.
        for (QWidget* row : rows_) row->deleteLater();
        rows_.clear();
        takeIDs_ = ids;
        // Takes are numbered by their place in the list, so the numbers can shift when a take is
        // removed.
        int number = 1;
        for (const Take* take : takes) {
            auto* row = new ButtonBox(takeList_);
            row->setObjectName("editor.inspector.take");
            row->setCornerRadius(8);
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(8, 6, 10, 6);
            auto* thumb = new TakeThumbnailView(model_.media(), QSize(78, 50), 6, row);
            thumb->setObjectName("editor.inspector.take.thumbnail");
            h->addWidget(thumb);
            auto* texts = new QVBoxLayout;
            texts->addWidget(makePlainLabel("Take " + QString::number(number++),
                                            textStyleFont(TextStyle::headline, QFont::DemiBold),
                                            SystemColors::primaryText(), row));
            auto* line =
                makePlainLabel(takeLine(*take), textStyleFont(TextStyle::caption), SystemColors::secondaryText(), row);
            line->setObjectName("editor.inspector.take.line");
            texts->addWidget(line);
            h->addLayout(texts, 1);
            auto* mark = new SymbolView("circle", SystemColors::secondaryText(), 18, row);
            mark->setObjectName("editor.inspector.take.mark");
            h->addWidget(mark);
            // The row is the button; a click on the picture has to reach it to select the take.
            ButtonBox::passClicksThrough(thumb);
            // The handler keeps the id and not the pointer, since the take may have been moved or
            // removed in the project by the time of the click.
            const Uuid takeID = take->id;
            connect(row, &QAbstractButton::clicked, this, [this, takeID] {
                // Finds the take in the project as it is now. If the id is no longer there, the
                // click does nothing.
                for (const Take& t : model_.session().project().takes)
                    if (t.id == takeID) {
                        // Selecting edits the project that holds `t`.
                        const Take copy = t;  // NOLINT(performance-unnecessary-copy-initialization): see above
                        model_.timeline().selectTake(copy);
                        return;
                    }
            });
            takeRows_->addWidget(row);
            rows_.push_back(row);
        }
    }
    // Rows and takes pair up by position, which the id comparison above guarantees.
    for (std::size_t i = 0; i < rows_.size() && i < takes.size(); ++i) {
        // The cast holds because rows_ receives ButtonBox objects alone.
        auto* row = static_cast<ButtonBox*>(rows_[i]);
        // Without a decision no row is marked, which is the case for a shot that has takes but no
        // clip yet.
        const bool chosen = decision && decision->selectedTakeID == takes[i]->id;
        row->setFill(chosen ? withOpacity(BrasswickBrand::green(), 0.07) : QColor(Qt::white));
        row->setStroke(chosen ? BrasswickBrand::green() : BrasswickBrand::border());
        if (auto* mark = row->findChild<SymbolView*>("editor.inspector.take.mark")) {
            mark->setSymbol(chosen ? "checkmark.circle.fill" : "circle");
            mark->setColour(chosen ? BrasswickBrand::green() : SystemColors::secondaryText());
        }
        // Set again on each call, so a take whose media path changed under the same id gets its
        // new file.
        if (auto* thumb = row->findChild<TakeThumbnailView*>()) thumb->setFile(model_.timeline().mediaURL(*takes[i]));
    }
}

// The one way state enters the panel. Visibility is settled first, so that it is right for the
// no-shot case too; then the texts are filled for a shot, and the clip controls last, for a shot
// with a decision. The two early returns leave old texts in widgets that are hidden by then.
void ClipInspector::refresh(const SharedEditSnapshot& snapshot, const EditWorkspaceState& state) {
    snapshot_ = snapshot;
    aspect_ = state.previewAspect;
    const Shot* shot = snapshot->selectedShot(state.selectedShotID);
    // Emptied when no shot is selected, which makes the reframe and movement handlers do nothing.
    shotID_ = shot ? std::optional(shot->id) : std::nullopt;
    const bool hasShot = shot != nullptr;
    noShot_->setVisible(!hasShot);
    // The framing and audio labels are hidden by their rows, so that their symbols go with them.
    for (QWidget* w : std::initializer_list<QWidget*>{prompt_, framing_->parentWidget(), audio_->parentWidget(),
                                                      import_, importNote_})
        w->setVisible(hasShot);
    // The scroll line and its hint appear for a scrolling ingredient shot only.
    const bool scrolls = hasShot && snapshot->isScrollingIngredient(shot);
    scrollLabel_->parentWidget()->setVisible(scrolls);
    scrollHint_->setVisible(scrolls);
    const auto takes = snapshot->takes(shot);
    emptyTakes_->setVisible(hasShot && takes.empty());
    chooseTitle_->setVisible(!takes.empty());
    takeList_->setVisible(!takes.empty());
    const EditDecision* decision = snapshot->decision(shot);
    clipControls_->setVisible(decision != nullptr);
    // Importing needs a project that has a location and a model that is not busy.
    const bool canImport = !model_.isBusy() && model_.session().projectURL().has_value();
    import_->setEnabled(canImport);
    if (!shot) {
        // An empty list removes the rows and clears takeIDs_, so the next shot's rows are built
        // from nothing.
        rebuildTakes({}, nullptr);
        return;
    }
    prompt_->setText(QString::fromStdString(shot->prompt.str()));
    if (scrolls) scrollLabel_->setText(slowScrollLabel(snapshot->planClips(shot->id)));
    framing_->setText(studioDisplay(enumString(shot->framing)));
    audio_->setText(studioDisplay(enumString(shot->audio.mode)));
    {
        const QString full = "Import Recording for " + QString::fromStdString(shot->title.str());
        QFont bold = import_->font();
        bold.setWeight(QFont::DemiBold);
        // Room for the icon, its gap and the button's padding.
        const int room = contentWidth - import_->iconSize().width() - 40;
        // The text is measured in the demi-bold weight set above. With an icon 16 pixels wide the
        // room is 324 - 16 - 40 = 268 pixels, and a longer title ends in an ellipsis.
        const QString shown = QFontMetrics(bold).elidedText(full, Qt::ElideRight, room);
        import_->setText(shown);
        // The full title is offered as a tooltip when it was shortened; an empty string removes
        // the tooltip left by an earlier shot.
        import_->setToolTip(shown == full ? QString() : full);
    }
    // Comes before the return below, as a shot without a clip still lists its takes.
    rebuildTakes(takes, decision);
    if (!decision) return;
    reframeTitle_->setText("Reframe for " + aspectWord(aspect_));
    reframeDetail_->setText("Saved only for the " + aspectRaw(aspect_) + " render");
    const AspectReframe r = decision->reframe(aspect_);
    zoom_->setValue(r.scale, zoomText(r.scale));
    horizontal_->setValue(r.offsetX, horizontalText(r.offsetX));
    vertical_->setValue(r.offsetY, verticalText(r.offsetY));
    // An unset rotation puts the slider at 0, while the text function receives the optional itself
    // and can tell unset from 0.
    straighten_->setValue(r.rotationDegrees.value_or(0), straightenText(r.rotationDegrees));
    {
        // Filling in the stored style is not an edit, so the box sends no signals meanwhile.
        QSignalBlocker block(movement_);
        movement_->setCurrentIndex(
            movement_->findData(static_cast<int>(decision->motionStyle.value_or(ClipMotionStyle::none))));
    }
    // The shot is set before refresh, so the controls are filled for this shot and not the
    // previous one.
    transition_->setShot(shot->id);
    transition_->refresh();
}

}  // namespace ovenquill
