#include "OvenquillApp/Views/Shell/OvenquillApp.h"

#include "OvenquillApp/Views/Shared/BrasswickFonts.h"
#include "OvenquillApp/Views/Shell/MainWindow.h"
#include "OvenquillApp/Views/Shell/StudioView.h"

#include <QApplication>

#include <cstdio>

namespace ovenquill {

OvenquillApp::OvenquillApp(StudioEnvironment environment) {
    model_ = std::make_unique<StudioModel>(std::move(environment));
    BrasswickFonts::registerBundledFonts();
    window_ = std::make_unique<MainWindow>(*model_);
}

OvenquillApp::~OvenquillApp() = default;

void OvenquillApp::start(const QStringList& arguments) {
    QStringList packages;
    for (const QString& argument : arguments) {
        if (argument == "--capture-smoke-test") continue;
        if (argument.startsWith("--")) {
            std::fprintf(stderr, "Ignoring unknown option %s\n", argument.toLocal8Bit().constData());
            continue;
        }
        packages << argument;
    }
    window_->studioView()->openFiles(packages);
    window_->studioView()->runStartupTask(arguments);
}

int OvenquillApp::main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Brasswick Studio");
    QApplication::setApplicationDisplayName("Brasswick Studio");
    QGuiApplication::setDesktopFileName("ovenquill");
    OvenquillApp app(StudioEnvironment::standard());
    QObject::connect(app.window().studioView(), &StudioView::quitRequested, &application,
                     [](int exitCode) { QCoreApplication::exit(exitCode); });
    app.window().show();
    app.start(QApplication::arguments().mid(1));
    int status = QApplication::exec();
    app.model().session().flushAutosave();
    return status;
}

}  // namespace ovenquill
