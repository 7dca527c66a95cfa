#include "OvenquillApp/Views/Shell/OvenquillApp.h"

#include "OvenquillApp/Platform/SingleInstance.h"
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

QStringList OvenquillApp::packageArguments(const QStringList& arguments, bool reportUnknown) {
    QStringList packages;
    for (const QString& argument : arguments) {
        if (argument == "--capture-smoke-test") continue;
        if (argument.startsWith("--")) {
            if (reportUnknown) std::fprintf(stderr, "Ignoring unknown option %s\n", argument.toLocal8Bit().constData());
            continue;
        }
        packages << argument;
    }
    return packages;
}

void OvenquillApp::bringToFront(const QStringList& packages) {
    MainWindow& window = *window_;
    if (window.isMinimized()) window.showNormal();
    window.show();
    window.raise();
    window.activateWindow();
    window.studioView()->openFiles(packages);
}

void OvenquillApp::start(const QStringList& arguments) {
    window_->studioView()->openFiles(packageArguments(arguments, true));
    window_->studioView()->runStartupTask(arguments);
}

int OvenquillApp::main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Brasswick Studio");
    QApplication::setApplicationDisplayName("Brasswick Studio");
    QGuiApplication::setDesktopFileName("ovenquill");
    QStringList arguments = QApplication::arguments().mid(1);
    StudioEnvironment environment = StudioEnvironment::standard();

    // One window per user: a later launch hands its packages to the first
    // and ends. The capture smoke test always runs on its own.
    std::unique_ptr<SingleInstance> instance;
    if (!arguments.contains("--capture-smoke-test")) {
        QString service = QString::fromStdString(
            environment.applicationIdentifier.value_or(StudioEnvironment::standardApplicationIdentifier));
        instance = std::make_unique<SingleInstance>(QDBusConnection::sessionBus(), service);
        QStringList packages;
        for (const QString& argument : packageArguments(arguments, false)) {
            packages << QString::fromStdString(StudioView::packagePathForArgument(argument).string());
        }
        if (instance->start(packages) == SingleInstance::Role::handedOver) return 0;
    }

    OvenquillApp app(std::move(environment));
    if (instance) {
        QObject::connect(instance.get(), &SingleInstance::openRequested, &application,
                         [&app](const QStringList& packages) { app.bringToFront(packages); });
    }
    QObject::connect(app.window().studioView(), &StudioView::quitRequested, &application,
                     [](int exitCode) { QCoreApplication::exit(exitCode); });
    app.window().placeOnScreen();
    app.window().show();
    app.start(arguments);
    int status = QApplication::exec();
    app.model().session().flushAutosave();
    return status;
}

}  // namespace ovenquill
