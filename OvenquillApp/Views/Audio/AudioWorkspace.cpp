/*
 * Builds the soundtrack page as one scrolling column: a heading row, four figures in tiles and the
 * mix timeline below them. The tiles are made once with empty values; after that refresh() alone
 * writes their text, once at the end of construction and again on each projectChanged of the
 * session. Data flows one way, as the page itself reads the project and does not write to it.
 */
#include "OvenquillApp/Views/Audio/AudioWorkspace.h"

#include "OvenquillApp/Views/Audio/AudioMixWorkspace.h"
#include "OvenquillApp/Views/Audio/AudioTime.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/ScrollingPage.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"
#include "OvenquillApp/Views/Shared/WorkspaceHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace ovenquill {

// Tracks are counted by role, while the takes are counted whole. A project with two voice-overs,
// no music and three takes starts with 2, 0, 3; the last entry is the mix duration written as a
// clock time.
std::array<QString, 4> audioStudioMetricValues(const ProductionProject& project) {
    auto count = [&](ProjectAudioRole role) {
        return static_cast<qlonglong>(std::count_if(project.audioTracks.begin(), project.audioTracks.end(),
                                                    [&](const ProjectAudioTrack& t) { return t.role == role; }));
    };
    return {QString::number(count(ProjectAudioRole::voiceOver)), QString::number(count(ProjectAudioRole::music)),
            QString::number(static_cast<qlonglong>(project.takes.size())),
            audioClock(projectAudioMixDuration(project, 0))};
}

AudioWorkspace::AudioWorkspace(StudioModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("audio.workspace");
    const ScrollingPage page = makeScrollingPage(this, 18);
    page.scroll->setAccessibleName("Audio");
    page.scroll->setObjectName("audio.scroll");
    page.scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    page.content->setObjectName("audio.content");
    QWidget* content = page.content;
    QVBoxLayout* column = page.column;

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(
        new PageHeading("Audio Studio", "Record narration, clean up speech and balance music against the picture edit.",
                        4, PageHeading::Detail::wraps, content),
        1);
    titleRow->addSpacing(12);
    auto* badge = new QHBoxLayout;
    badge->setSpacing(5);
    auto* waveform = new SymbolView("waveform", SystemColors::secondaryText(), 14, content);
    waveform->setFixedSize(16, 16);
    badge->addWidget(waveform);
    badge->addWidget(makePlainLabel("Non-destructive mix", textStyleFont(TextStyle::callout),
                                    SystemColors::secondaryText(), content));
    titleRow->addLayout(badge);
    // Works only after addLayout, since setAlignment looks for the badge among the row's items.
    titleRow->setAlignment(badge, Qt::AlignBottom);
    column->addLayout(titleRow);

    struct Tile {
        const char* title;
        const char* icon;
        QColor tint;
    };
    // The order must match audioStudioMetricValues, because tiles and values are paired by index
    // alone.
    const Tile tiles[] = {{"Voice-overs", "waveform.badge.mic", BrasswickBrand::orange()},
                          {"Music", "music.note", BrasswickBrand::purple()},
                          {"Camera takes", "video.fill", BrasswickBrand::blue()},
                          {"Mix length", "timer", BrasswickBrand::green()}};
    auto* metrics = new QHBoxLayout;
    metrics->setSpacing(10);
    for (std::size_t i = 0; i < 4; ++i) {
        auto* tile = new RoundedBox(Qt::white, BrasswickBrand::border(), 10, content);
        tile->setObjectName(QString("audio.metric.") + tiles[i].title);
        auto* row = new QHBoxLayout(tile);
        row->setContentsMargins(11, 11, 11, 11);
        row->setSpacing(10);
        auto* icon = new SymbolView(tiles[i].icon, tiles[i].tint, 18, tile);
        icon->setTile(0.11, 8);
        icon->setFixedSize(34, 34);
        row->addWidget(icon);
        auto* text = new QVBoxLayout;
        text->setSpacing(1);
        // Left empty here; refresh() fills it. All four value labels share one object name, so
        // only the tile's name tells them apart.
        values_[i] = makePlainLabel(QString(), textStyleFont(TextStyle::headline), SystemColors::primaryText(), tile);
        values_[i]->setObjectName("audio.metric.value");
        text->addWidget(values_[i]);
        text->addWidget(
            makePlainLabel(tiles[i].title, textStyleFont(TextStyle::caption), SystemColors::secondaryText(), tile));
        row->addLayout(text);
        row->addStretch(1);
        // The equal stretch of 1 shares the spare width evenly among the tiles.
        metrics->addWidget(tile, 1);
    }
    column->addLayout(metrics);

    mix_ = new AudioMixWorkspace(model_, content);
    column->addWidget(mix_);
    // Takes up unused height, so that the parts above stay at the top in a tall window.
    column->addStretch(1);

    connect(&model_.session(), &ProjectSession::projectChanged, this, &AudioWorkspace::refresh);
    // The signal reports only later changes, so the project already open is shown by this direct
    // call. The labels exist by now, which refresh() needs.
    refresh();
}

std::array<QString, 4> AudioWorkspace::shownMetricValues() const {
    return {values_[0]->text(), values_[1]->text(), values_[2]->text(), values_[3]->text()};
}

void AudioWorkspace::refresh() {
    auto values = audioStudioMetricValues(model_.session().project());
    for (std::size_t i = 0; i < 4; ++i) values_[i]->setText(values[i]);
}

}  // namespace ovenquill
