#pragma once

// The application object: it creates the one studio model of the process,
// registers the resource fonts and builds the main window.

#include "OvenquillApp/Model/StudioModel.h"

#include <QApplication>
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

    // What a command line asks for: to run (opening its packages, and with
    // "--capture-smoke-test" running the capture smoke test), or only to
    // print the help or the version, or it is wrong (the text then says why,
    // followed by the usage).
    struct LaunchRequest {
        enum class Kind { run, help, version, error };
        Kind kind = Kind::run;
        QString text;
        QStringList packages;
        bool captureSmokeTest = false;
    };

    // Reads a command line (the program name first). "--" ends the options:
    // every argument after it is a package. Qt's own options ("-platform",
    // "-style", ...) are left to the application object.
    static LaunchRequest parseCommandLine(const QStringList& arguments);

    // The exit status of a request that ends before a window is made: 0 for
    // the help and the version, 2 for a wrong command line.
    static constexpr int commandLineErrorStatus = 2;

    // Opens the request's packages as if opened from the file manager, then
    // runs the start-up task (the capture smoke test when asked for).
    void start(const LaunchRequest& request);

    // Shows the window in front (restored when minimised) and opens the
    // packages a later launch handed over.
    void bringToFront(const QStringList& packages);

    // Reads the command line before anything needs a display: the help and
    // the version are printed on standard output, a wrong command line on
    // standard error with the usage. Otherwise hands the packages to an
    // instance already running for this user and ends, or shows the window,
    // starts with the request and runs the event loop until the program
    // ends. The result is the exit status.
    static int main(int argc, char** argv);

private:
    // The program once its application object exists: the hand-over to a
    // running instance, or the window and its event loop.
    static int run(const LaunchRequest& request, QApplication& application);

    std::unique_ptr<StudioModel> model_;
    std::unique_ptr<MainWindow> window_;
};

}  // namespace ovenquill
