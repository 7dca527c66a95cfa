#pragma once

// The application object: it creates the one studio model of the process,
// registers the resource fonts and builds the main window.

#include "OvenquillApp/Model/StudioModel.h"

#include <QStringList>

#include <memory>

namespace ovenquill {

class MainWindow;

class OvenquillApp {
public:
    // Creates the model (home workspace, starter project, library loaded),
    // then registers the fonts, then builds the window (not yet shown).
    explicit OvenquillApp(StudioEnvironment environment);
    ~OvenquillApp();

    StudioModel& model() { return *model_; }
    MainWindow& window() { return *window_; }

    // Handles the launch arguments (without the program name): project
    // packages are opened as if opened from the file manager, then the
    // start-up task runs ("--capture-smoke-test"). Other options are
    // reported on standard error and ignored.
    void start(const QStringList& arguments);

    // Shows the window in front (restored when minimised) and opens the
    // packages a later launch handed over.
    void bringToFront(const QStringList& packages);

    // The launch arguments that name packages; unknown options are left
    // out (and reported on standard error when asked).
    static QStringList packageArguments(const QStringList& arguments, bool reportUnknown);

    // Hands the packages to an instance already running for this user and
    // ends; otherwise shows the window, starts with the arguments and runs
    // the event loop until the program ends. The result is the exit status.
    static int main(int argc, char** argv);

private:
    std::unique_ptr<StudioModel> model_;
    std::unique_ptr<MainWindow> window_;
};

}  // namespace ovenquill
