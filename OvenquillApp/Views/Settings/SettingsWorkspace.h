#pragma once

// The settings workspace: a title bar with a switch between its three
// sections (General, Capture Devices, Support) and the chosen section below.
// The section shown is the model's settingsSection; the Capture Devices and
// Support sections are made afresh each time they are chosen, so their own
// state starts from its defaults.

#include "OvenquillApp/Model/StudioModel.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

#include <functional>

namespace ovenquill {

class SegmentedPicker;

class SettingsWorkspace : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWorkspace(StudioModel& model, QWidget* parent = nullptr);

    // The section shown now.
    QWidget* currentSection() const { return section_; }

private:
    void showSection();

    StudioModel& model_;
    SegmentedPicker* picker_ = nullptr;
    QVBoxLayout* sectionLayout_ = nullptr;
    QPointer<QWidget> section_;
};

// The General section: the projects folder, the open project and its export
// settings, and the note that everything stays local.
class GeneralSettings : public QWidget {
    Q_OBJECT
public:
    explicit GeneralSettings(StudioModel& model, QWidget* parent = nullptr);

private:
    void update();

    StudioModel& model_;
};

}  // namespace ovenquill
