#pragma once

// The Analytics workspace: four counts of the open recipe project
// (ingredients, method steps, planned shots, recorded takes) read from the
// project in memory, so they follow unsaved edits; an empty state with the
// ways to a project while no package is open.

#include "OvenquillApp/Model/StudioModel.h"

#include <QWidget>

#include <array>

class QLabel;
class QStackedLayout;

namespace ovenquill {

class AnalyticsWorkspace : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsWorkspace(StudioModel& model, QWidget* parent = nullptr);

    // The numbers shown, in card order ("0" while the empty state shows).
    QStringList shownCounts() const;
    bool showsEmptyState() const;

private:
    void refresh();

    StudioModel& model_;
    QStackedLayout* pages_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* overview_ = nullptr;
    std::array<QLabel*, 4> values_{};
};

}  // namespace ovenquill
