/*
 * Lets the user choose how footage passes from shot to shot, for the whole recipe or for one shot,
 * and try the choice out on a rendered preview. The rules at the top read the current choice from
 * the project; the inline controls show it and write edits straight to the timeline actions. The
 * preview sheet works on its own copy of style and length, which reaches the project only through
 * Apply. There a change passes through schedule, makePreview and finish in turn, and a generation
 * counter tells a current result from a stale one.
 */
#include "OvenquillApp/Views/Shared/TransitionControls.h"

#include "OvenquillApp/Model/PresetCatalog.h"
#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Model/TimelineActions.h"
#include "OvenquillApp/Playback/CroppedVideoPreview.h"
#include "OvenquillApp/Views/Shared/MediaText.h"
#include "OvenquillApp/Views/Shared/EditorControls.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"
#include "OvenquillApp/Views/Shared/SheetFrame.h"
#include "OvenquillCore/Json.h"
#include "OvenquillExport/PreviewCompositions.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

namespace ovenquill {

namespace fs = std::filesystem;

namespace TransitionRules {

std::vector<VideoTransitionStyle> pickerStyles() { return enumCases<VideoTransitionStyle>(); }

// The default entry is named after what it falls back on: the theme when the recipe is edited, the
// recipe when a shot is.
QString label(VideoTransitionStyle style, bool recipe) {
    if (style == VideoTransitionStyle::themeDefault) return recipe ? "Theme default" : "Recipe default";
    const std::string_view name = displayName(style);
    return QString::fromUtf8(name.data(), static_cast<int>(name.size()));
}

// Goes through the shots in plan order and stops at the first that has an edit decision, as shots
// without one are not in the cut. With shots A, B, C and decisions for B and C, B has no previous
// shot and C has. The recipe (no ID), and a plan in which no shot has a decision, count as having
// one, so the picker stays enabled for them.
bool hasPreviousShot(const ProductionProject& project, const std::optional<Uuid>& shotID) {
    if (!shotID) return true;
    for (const Shot& shot : project.shotPlan.shots) {
        const bool hasClip = std::any_of(project.editDecisions.begin(), project.editDecisions.end(),
                                         [&](const EditDecision& d) { return d.shotID == shot.id; });
        if (hasClip) return shot.id != *shotID;
    }
    return true;
}

namespace {
// The pointer leads into the project's own list, so use it at once and do not keep it across an
// edit. Null stands for the recipe as well as for a shot without a decision.
const EditDecision* decisionOf(const ProductionProject& project, const std::optional<Uuid>& shotID) {
    if (!shotID) return nullptr;
    for (const EditDecision& d : project.editDecisions)
        if (d.shotID == *shotID) return &d;
    return nullptr;
}
}  // namespace

// A shot without a style of its own gives themeDefault, not the recipe's style: the picker then
// shows "Recipe default" and not the style that it stands for.
VideoTransitionStyle choice(const ProductionProject& project, const std::optional<Uuid>& shotID) {
    if (!shotID) return project.style.transitionStyle.value_or(VideoTransitionStyle::themeDefault);
    const EditDecision* d = decisionOf(project, shotID);
    return d && d->transitionStyle ? *d->transitionStyle : VideoTransitionStyle::themeDefault;
}

// Unlike the style, the length is inherited here: the shot's own value, else the recipe's. The
// bounding comes last and also receives the case where neither is set.
double seconds(const ProductionProject& project, const std::optional<Uuid>& shotID) {
    const EditDecision* d = decisionOf(project, shotID);
    std::optional<double> value = d ? d->transitionDuration : std::nullopt;
    if (!value) value = project.style.transitionDuration;
    return EditorText::boundedTransitionSeconds(value);
}

// A transition needs an outgoing and an incoming clip, hence at least two decisions, and the
// project must have a package, which makePreview hands to the renderer.
bool canPreview(const ProductionProject& project, bool hasPackage, const std::optional<Uuid>& shotID) {
    return hasPackage && project.editDecisions.size() >= 2 && hasPreviousShot(project, shotID);
}

// A cut has no length, and the default leaves the effect to be decided elsewhere, so neither
// offers a duration to edit.
bool hasDuration(VideoTransitionStyle style) {
    return style != VideoTransitionStyle::themeDefault && style != VideoTransitionStyle::cut;
}

}  // namespace TransitionRules

// --- Controls ------------------------------------------------------------------------

namespace {
QLabel* caption(const QString& text, QWidget* parent) {
    auto* l = makePlainLabel(text, textStyleFont(TextStyle::caption), SystemColors::secondaryText(), parent);
    l->setWordWrap(true);
    return l;
}
QString durationLabel(double seconds) { return QLocale().toString(seconds, 'f', 2) + " s"; }
}  // namespace

// A missing shot ID means that the recipe's default is edited. The texts that depend on this are
// left empty here and filled in by the refresh at the end, which setShot runs again when the
// target changes.
TransitionControls::TransitionControls(StudioModel& model, std::optional<Uuid> shotID, QWidget* parent)
    : QWidget(parent), model_(model), shotID_(shotID) {
    setObjectName("editor.transition");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    title_ = makePlainLabel(QString(), textStyleFont(TextStyle::headline, QFont::DemiBold), SystemColors::primaryText(),
                            this);
    preview_ = symbolButton(QString::fromUtf8("Preview…"), "play.rectangle", this);
    preview_->setObjectName("editor.transition.preview");
    header->addWidget(title_, 1);
    header->addWidget(preview_);
    column->addLayout(header);

    auto* pickerRow = new QHBoxLayout;
    pickerLabel_ = makePlainLabel(QString(), textStyleFont(TextStyle::callout), SystemColors::primaryText(), this);
    picker_ = new QComboBox(this);
    picker_->setObjectName("editor.transition.style");
    // The style travels as item data, so that reading and selecting an entry go by value and do
    // not depend on the order of the list.
    for (VideoTransitionStyle style : TransitionRules::pickerStyles())
        picker_->addItem(TransitionRules::label(style, !shotID_), static_cast<int>(style));
    pickerRow->addWidget(pickerLabel_);
    pickerRow->addWidget(picker_, 1);
    column->addLayout(pickerRow);
    firstNote_ = caption("The first shot has no incoming shot transition.", this);
    column->addWidget(firstNote_);

    durationRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(durationRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(
        makePlainLabel("Duration", textStyleFont(TextStyle::callout), SystemColors::primaryText(), durationRow_));
    duration_ = new DecimalSlider(0.15, 1.2, 0.05, durationRow_);
    duration_->setObjectName("editor.transition.duration");
    durationText_ =
        makePlainLabel(QString(), textStyleFont(TextStyle::caption), SystemColors::secondaryText(), durationRow_);
    durationText_->setFixedWidth(54);
    row->addWidget(duration_, 1);
    row->addWidget(durationText_);
    column->addWidget(durationRow_);
    explanation_ = caption(QString(), this);
    column->addWidget(explanation_);

    // QComboBox emits activated for the user's choice only, so selecting an entry from code writes
    // nothing to the project. The timeline action takes style and length together, so the length
    // in force is passed along.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        const auto style = static_cast<VideoTransitionStyle>(picker_->itemData(index).toInt());
        update(style, TransitionRules::seconds(model_.session().project(), shotID_));
    });
    connect(duration_, &DecimalSlider::edited, this, [this](double value) {
        // Rounds to the slider's step: 0.437 / 0.05 = 8.74 becomes 9, which gives 0.45.
        const double stepped = std::round(value / 0.05) * 0.05;
        update(TransitionRules::choice(model_.session().project(), shotID_), stepped);
    });
    connect(preview_, &QPushButton::clicked, this, [this] {
        const ProductionProject& project = model_.session().project();
        // The sheet starts from the values in force now and keeps its own from then on. It frees
        // itself on closing, and open returns at once, so no pointer to it is kept here.
        auto* sheet = new TransitionStudio(model_, shotID_, TransitionRules::choice(project, shotID_),
                                           TransitionRules::seconds(project, shotID_), window());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    });
    refresh();
}

void TransitionControls::setShot(std::optional<Uuid> shotID) {
    if (shotID == shotID_) return;
    shotID_ = shotID;
    // Only the default entry's name differs between recipe and shot. The entries are renamed in
    // place, which keeps their item data and the selection.
    for (int i = 0; i < picker_->count(); ++i)
        picker_->setItemText(
            i, TransitionRules::label(static_cast<VideoTransitionStyle>(picker_->itemData(i).toInt()), !shotID_));
    refresh();
}

// Writes to the project and leaves the widgets alone; they take over the stored values in refresh.
void TransitionControls::update(VideoTransitionStyle style, double seconds) {
    if (shotID_)
        model_.timeline().setShotTransition(*shotID_, style, seconds);
    else
        model_.timeline().setRecipeTransition(style, seconds);
}

// Reads everything from the project again, so it can be called after any change to it and keeps no
// state of its own.
void TransitionControls::refresh() {
    const ProductionProject& project = model_.session().project();
    const bool recipe = !shotID_;
    title_->setText(recipe ? "Shot transitions" : "Transition into this shot");
    pickerLabel_->setText(recipe ? "Default transition" : "Transition");
    const bool previous = TransitionRules::hasPreviousShot(project, shotID_);
    preview_->setEnabled(TransitionRules::canPreview(project, model_.session().projectURL().has_value(), shotID_));
    const VideoTransitionStyle choice = TransitionRules::choice(project, shotID_);
    {
        // Selecting the stored style must not look like an edit to anything that listens to the
        // picker.
        QSignalBlocker block(picker_);
        picker_->setCurrentIndex(picker_->findData(static_cast<int>(choice)));
    }
    // The first shot in the cut has nothing to come from: its picker is locked and the note below
    // says why.
    picker_->setEnabled(previous);
    firstNote_->setVisible(!previous);
    durationRow_->setVisible(TransitionRules::hasDuration(choice));
    const double seconds = TransitionRules::seconds(project, shotID_);
    duration_->show(seconds);
    durationText_->setText(durationLabel(seconds));
    explanation_->setText(recipe
                              ? "Footage transitions between shots. Theme borders, ingredients and directions stay in "
                                "place. Choose Preview to compare the effects."
                              : QString::fromUtf8("Uses the previous shot’s last kept frame. Timing, audio and "
                                                  "trimmed-out footage stay intact. Ingredient loops keep playing "
                                                  "continuously."));
}

// --- Transition Studio ------------------------------------------------------------------

TransitionStudio::TransitionStudio(StudioModel& model, std::optional<Uuid> shotID, VideoTransitionStyle style,
                                   double seconds, QWidget* parent)
    : QDialog(parent), model_(model), shotID_(shotID), style_(style), seconds_(seconds), renderer_(model.media()) {
    setObjectName("editor.transitionStudio");
    setWindowTitle("Transition Studio");
    keepSheetOnScreen(this);
    setWindowModality(Qt::WindowModal);
    setMinimumSize(860, 620);
    resize(980, 720);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 20, 22, 20);
    column->setSpacing(14);
    column->addLayout(buildHeader());

    auto* body = new QHBoxLayout;
    body->addWidget(buildControls());
    body->addWidget(buildStage(), 1);
    column->addLayout(body, 1);

    // Collects quick changes, such as a slider being dragged, into one render. Each start sets the
    // 250 ms going again: changes at 0, 100 and 200 ms lead to a single preview begun at about 450
    // ms.
    debounce_ = new QTimer(this);
    debounce_->setSingleShot(true);
    debounce_->setInterval(250);
    connect(debounce_, &QTimer::timeout, this, &TransitionStudio::makePreview);

    // These two come last: schedule refreshes every control and starts the timer, so the widgets
    // and the timer must exist by then. It also brings up the first preview without any input.
    connectControls();
    schedule();
}

QLayout* TransitionStudio::buildHeader() {
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(makePlainLabel("Transition Studio", textStyleFont(TextStyle::title2, QFont::Bold),
                                     SystemColors::primaryText(), this));
    titles->addWidget(makePlainLabel("Compare transitions using your footage and chosen theme.",
                                     textStyleFont(TextStyle::callout), SystemColors::secondaryText(), this));
    header->addLayout(titles, 1);
    auto* doneButton = new QPushButton("Done", this);
    doneButton->setObjectName("editor.transitionStudio.done");
    // Done closes the sheet without writing to the project; a style or length tried out but not
    // applied is dropped with it.
    connect(doneButton, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(doneButton, 0, Qt::AlignTop);
    return header;
}

// The style, its length and the format, the notes, Replay and Apply.
QWidget* TransitionStudio::buildControls() {
    auto* controls = new QWidget(this);
    controls->setFixedWidth(260);
    auto* side = new QVBoxLayout(controls);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(10);
    side->addWidget(
        makePlainLabel("Transition", textStyleFont(TextStyle::headline), SystemColors::primaryText(), controls));
    picker_ = new QComboBox(controls);
    picker_->setObjectName("editor.transitionStudio.style");
    for (VideoTransitionStyle s : TransitionRules::pickerStyles())
        picker_->addItem(TransitionRules::label(s, !shotID_), static_cast<int>(s));
    side->addWidget(picker_);
    detail_ = caption(QString(), controls);
    side->addWidget(detail_);
    auto* durationRow = new QHBoxLayout;
    durationRow->addWidget(
        makePlainLabel("Duration", textStyleFont(TextStyle::callout), SystemColors::primaryText(), controls));
    durationRow->addStretch(1);
    durationText_ =
        makePlainLabel(QString(), textStyleFont(TextStyle::caption), SystemColors::secondaryText(), controls);
    durationRow->addWidget(durationText_);
    side->addLayout(durationRow);
    duration_ = new DecimalSlider(0.15, 1.2, 0.05, controls);
    duration_->setObjectName("editor.transitionStudio.duration");
    side->addWidget(duration_);
    side->addWidget(makePlainLabel("Format", textStyleFont(TextStyle::callout), SystemColors::primaryText(), controls));
    format_ = new QComboBox(controls);
    format_->setObjectName("editor.transitionStudio.format");
    // The format shapes the preview alone; Apply does not pass it on.
    for (VideoAspect a : enumCases<VideoAspect>()) format_->addItem(EditorText::aspectRaw(a), static_cast<int>(a));
    side->addWidget(format_);
    side->addWidget(caption(QString::fromUtf8("Preview uses the end of one shot and the start of the next. Drag the "
                                              "player’s timeline to inspect any frame."),
                            controls));
    side->addWidget(
        caption("The outgoing shot holds its final kept frame during the blend. Your edit length and sound "
                "timing are preserved. Very short shots automatically shorten the transition.",
                controls));
    replay_ = symbolButton("Replay", "arrow.counterclockwise", controls);
    replay_->setObjectName("editor.transitionStudio.replay");
    side->addWidget(replay_);
    auto* apply = prominentButton(shotID_ ? "Apply to this shot" : "Apply to recipe", "checkmark.circle.fill",
                                  BrasswickBrand::orange(), controls);
    apply->setObjectName("editor.transitionStudio.apply");
    side->addWidget(apply);
    // Stores the sheet's own style and length, whether or not their preview has finished.
    // Accepting then runs done, which ends a render still under way.
    connect(apply, &QPushButton::clicked, this, [this] {
        if (shotID_)
            model_.timeline().setShotTransition(*shotID_, style_, seconds_);
        else
            model_.timeline().setRecipeTransition(style_, seconds_);
        accept();
    });
    side->addStretch(1);
    return controls;
}

// The player over its transport, with the busy and failure texts.
QWidget* TransitionStudio::buildStage() {
    auto* stage = new RoundedBox(Qt::black, Qt::transparent, 10, this);
    auto* stageLayout = new QVBoxLayout(stage);
    player_ = new CroppedVideoPreview(stage);
    player_->setObjectName("editor.transitionStudio.player");
    stageLayout->addWidget(player_, 1);
    // The player's transport: play or pause, and a timeline to drag to any frame.
    transport_ = new QWidget(stage);
    auto* transport = new QHBoxLayout(transport_);
    transport->setContentsMargins(4, 0, 4, 0);
    transport->setSpacing(10);
    playPause_ = new QPushButton(transport_);
    playPause_->setObjectName("editor.transitionStudio.play");
    playPause_->setFixedSize(30, 30);
    playPause_->setCursor(Qt::PointingHandCursor);
    playPause_->setStyleSheet(
        "QPushButton { background: rgba(255,255,255,38); border-radius: 15px; border: none; }"
        "QPushButton:disabled { background: rgba(255,255,255,15); }");
    transport->addWidget(playPause_);
    position_ = new DecimalSlider(0, 1, 0, transport_);
    position_->setObjectName("editor.transitionStudio.position");
    position_->setAccessibleName("Preview position");
    transport->addWidget(position_, 1);
    clock_ = makePlainLabel(QString(), textStyleFont(TextStyle::caption), QColor(255, 255, 255, 210), transport_);
    clock_->setObjectName("editor.transitionStudio.clock");
    // Room for the longest usual text is kept from the start, so that the timeline beside it does
    // not change width while the digits run.
    clock_->setMinimumWidth(QFontMetrics(clock_->font()).horizontalAdvance("00:00:00 / 00:00:00") + 4);
    transport->addWidget(clock_);
    stageLayout->addWidget(transport_);
    busyText_ =
        makePlainLabel(QString::fromUtf8("Preparing preview…"), textStyleFont(TextStyle::callout), Qt::white, stage);
    busyText_->setAlignment(Qt::AlignCenter);
    stageLayout->addWidget(busyText_);
    error_ = makePlainLabel(QString(), textStyleFont(TextStyle::callout), Qt::white, stage);
    error_->setObjectName("editor.transitionStudio.error");
    error_->setWordWrap(true);
    error_->setAlignment(Qt::AlignCenter);
    stageLayout->addWidget(error_);
    return stage;
}

// A change of style, length or format makes a new preview; the transport
// drives the player.
void TransitionStudio::connectControls() {
    // The handlers change the sheet's fields first and then call schedule, which shows the new
    // values and asks for a preview of them.
    connect(picker_, &QComboBox::activated, this, [this](int i) {
        style_ = static_cast<VideoTransitionStyle>(picker_->itemData(i).toInt());
        schedule();
    });
    connect(duration_, &DecimalSlider::edited, this, [this](double v) {
        // Kept in whole steps of 0.05, as the inline controls do, so that the preview is made with
        // the length that Apply stores.
        seconds_ = std::round(v / 0.05) * 0.05;
        schedule();
    });
    connect(format_, &QComboBox::activated, this, [this](int i) {
        aspect_ = static_cast<VideoAspect>(format_->itemData(i).toInt());
        schedule();
    });
    // Needs no test for a pending render, since refreshControls disables the button during one.
    connect(replay_, &QPushButton::clicked, this, [this] {
        if (!previewFile_) return;
        playhead_ = 0;
        playing_ = true;
        showPlayer();
        refreshControls();
    });
    connect(playPause_, &QPushButton::clicked, this, [this] {
        // While a new preview is pending the old movie stays paused. Being within 0.03 s of the
        // end counts as the end: in a movie of 2 s, Play at 1.98 starts from 0, but at 1.9 it goes
        // on from there.
        if (!previewFile_ || busy_) return;
        // Play at the end starts again from the first frame.
        if (!playing_ && playhead_ >= previewDuration_ - 0.03) playhead_ = 0;
        playing_ = !playing_;
        showPlayer();
        refreshControls();
    });
    connect(position_, &DecimalSlider::edited, this, [this](double seconds) {
        if (!previewFile_ || busy_) return;
        // Dragging pauses first, so that the player stays on the chosen frame and does not run on
        // from it.
        playing_ = false;
        playhead_ = std::clamp(seconds, 0.0, previewDuration_);
        showPlayer();
        refreshControls();
    });
    connect(player_, &CroppedVideoPreview::playheadChanged, this, [this](double seconds) {
        // A NaN would pass through std::clamp unchanged and end up in the timeline and the clock.
        if (!std::isfinite(seconds)) return;
        // The position came from the player, so it is only shown and not sent back through
        // showPlayer, which would ask for a seek on every report.
        playhead_ = std::clamp(seconds, 0.0, previewDuration_);
        refreshControls();
    });
    connect(player_, &CroppedVideoPreview::playbackEnded, this, [this] {
        // The playhead is left where the player last reported it, so that the next Play can tell
        // that the movie is at its end.
        playing_ = false;
        refreshControls();
    });
}

TransitionStudio::~TransitionStudio() = default;  // the renderer stops and removes its folder

QString TransitionStudio::errorText() const { return error_->text(); }

// Accepting, rejecting and closing a QDialog by its window button lead here, so the clean-up has
// one place.
void TransitionStudio::done(int result) {
    // Closing: pause, stop a render in flight, drop the player and the folder.
    ++generation_;
    // Empty inputs take the movie away from the player before the renderer that made the file is
    // closed. The raised generation already marks a result that still arrives as stale.
    player_->update(PlayerInputs{});
    previewFile_.reset();
    playing_ = false;
    renderer_.close();
    QDialog::done(result);
}

// Brings every control in line with the sheet's fields. Whatever changes the style, length,
// format, playhead or the busy state calls it afterwards, as the controls do not follow those
// fields by themselves.
void TransitionStudio::refreshControls() {
    {
        // The selection is set from the fields here, so signals from it would report a change that
        // nobody made.
        QSignalBlocker a(picker_), b(format_);
        picker_->setCurrentIndex(picker_->findData(static_cast<int>(style_)));
        format_->setCurrentIndex(format_->findData(static_cast<int>(aspect_)));
    }
    const std::string_view detail = ovenquill::detail(style_);
    detail_->setText(QString::fromUtf8(detail.data(), static_cast<int>(detail.size())));
    durationText_->setText(QLocale().toString(seconds_, 'f', 2) + " seconds");
    duration_->show(seconds_);
    duration_->setEnabled(TransitionRules::hasDuration(style_));
    replay_->setEnabled(previewFile_.has_value() && !busy_);
    // A preview without a usable length is still loaded, but has no timeline to play or drag
    // along.
    const bool playable = previewFile_.has_value() && !busy_ && previewDuration_ > 0;
    playPause_->setEnabled(playable);
    playPause_->setIcon(SymbolIcons::icon(playing_ ? "pause.fill" : "play.fill", Qt::white, 14));
    playPause_->setToolTip(playing_ ? "Pause" : "Play");
    playPause_->setAccessibleName(playing_ ? "Pause" : "Play");
    position_->setEnabled(playable);
    // The range is set before the position, so that the playhead is shown against the current
    // length. The lower bound of 0.01 keeps the range from being empty before the first preview.
    position_->setRange(0, std::max(previewDuration_, 0.01));
    position_->show(playhead_);
    clock_->setText(EditorText::timecode(playhead_) + " / " + EditorText::timecode(previewDuration_));
    // The transport stays in view, though disabled, while a new preview replaces an old one; only
    // before the first is it absent.
    transport_->setVisible(previewFile_.has_value());
    busyText_->setVisible(busy_);
    error_->setVisible(!error_->text().isEmpty());
}

void TransitionStudio::schedule() {
    // A new preview is wanted: the one in flight is stale.
    renderer_.cancel();
    // From here on finish turns away a result that carries an earlier number, even one that
    // cancelling came too late for.
    ++generation_;
    // Busy covers the timer's delay as well as the render, so the transport is locked from the
    // first change on.
    busy_ = true;
    error_->clear();
    playing_ = false;
    // The old movie is kept and merely paused until its successor is ready.
    if (previewFile_) showPlayer();
    refreshControls();
    debounce_->start();
}

void TransitionStudio::makePreview() {
    // The number is taken when the work begins and travels with the result, so that finish can
    // compare it with the number then current.
    const quint64 generation = generation_;
    const auto package = model_.session().projectURL();
    const VisualPreset* preset = model_.presetCatalog().selectedPreset();
    // Failures found before rendering go through finish too, so that the busy state is ended and
    // the text shown in one place.
    if (!package || !preset) {
        finish(generation, {}, 0, "Select at least one recorded take before exporting.");
        return;
    }
    RenderPlan plan;
    try {
        // The project is read now, when the timer fires, while style, length and format come from
        // the sheet; this is how a choice is previewed without being stored.
        plan = TransitionPreviewPlan::make(model_.session().project(), *preset, shotID_, style_, seconds_, aspect_);
    } catch (const std::exception& e) {
        finish(generation, {}, 0, QString::fromStdString(e.what()));
        return;
    }
    // Relies on the plan having at least one target; the first gives the frame size that
    // showPlayer passes to the player.
    const RenderTarget target = plan.targets.front();
    renderSize_ = QSize(static_cast<int>(target.width), static_cast<int>(target.height));
    renderer_.render(plan, *preset, *package, [this, generation](const TransitionPreviewMovie& movie) {
        finish(generation, movie.file, movie.duration, movie.error);
    });
}

void TransitionStudio::finish(quint64 generation, const fs::path& file, double duration, const QString& error) {
    // If generation 4 was rendering when a change made it 5, the movie of 4 is discarded here and
    // the controls stay busy for 5. A sheet that is no longer shown takes no result either and
    // closes the renderer again.
    if (generation != generation_ || !isVisible()) {
        renderer_.discard(file);
        if (!isVisible()) renderer_.close();
        return;
    }
    busy_ = false;
    // An earlier preview, if there is one, stays loaded beside the error text, and with busy off
    // its controls work again. The text stays until the next schedule clears it.
    if (!error.isEmpty()) {
        error_->setText(error);
        refreshControls();
        emit previewFailed(error);
        return;
    }
    // The replaced movie is given back to the renderer here, since the sheet forgets its path on
    // the next line.
    if (previewFile_) renderer_.discard(*previewFile_);
    previewFile_ = file;
    // A length that is negative or not finite becomes 0, which leaves the transport disabled and
    // gives the player no range.
    previewDuration_ = std::isfinite(duration) ? std::max(duration, 0.0) : 0.0;
    playhead_ = 0;
    playing_ = true;
    showPlayer();
    refreshControls();
    // Sent last, so that a listener finds the player and the controls already showing the new
    // movie.
    emit previewReady();
}

// Hands the player the whole state at once, built from the fields. Callers therefore set file,
// playhead and playing first; a field changed afterwards does not reach the player until the next
// call.
void TransitionStudio::showPlayer() {
    PlayerInputs in;
    in.file = previewFile_;
    // One range over the whole movie: the player's time is the movie's, a
    // seek while paused lands on the exact frame, and playback stops at the end.
    if (previewDuration_ > 0) in.ranges = std::vector<ClipPreviewRange>{{0, previewDuration_}};
    in.framing.renderWidth = renderSize_.width();
    in.framing.renderHeight = renderSize_.height();
    in.playing = playing_;
    in.playheadSeconds = playhead_;
    player_->update(in);
}

}  // namespace ovenquill
