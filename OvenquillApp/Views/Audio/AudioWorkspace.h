#pragma once

// "Audio Studio": sums up the open project's soundtrack in four tiles (voice-
// overs, music, camera takes, mix length) and hosts the mix timeline where
// all soundtrack work happens. The page itself changes nothing.

#include "OvenquillApp/Model/StudioModel.h"

#include <QWidget>

#include <array>

class QLabel;

namespace ovenquill {

class AudioMixWorkspace;

// The four tile values of a project, in the order Voice-overs, Music, Camera
// takes, Mix length.
std::array<QString, 4> audioStudioMetricValues(const ProductionProject& project);

class AudioWorkspace : public QWidget {
    Q_OBJECT
public:
    explicit AudioWorkspace(StudioModel& model, QWidget* parent = nullptr);

    AudioMixWorkspace* mix() const { return mix_; }
    // The values the tiles show now.
    std::array<QString, 4> shownMetricValues() const;

private:
    void refresh();

    StudioModel& model_;
    std::array<QLabel*, 4> values_{};
    AudioMixWorkspace* mix_ = nullptr;
};

}  // namespace ovenquill
