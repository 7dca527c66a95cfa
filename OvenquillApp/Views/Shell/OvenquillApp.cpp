#include "OvenquillApp/Views/Shell/OvenquillApp.h"

#include "OvenquillApp/Model/StudioJob.h"
#include "OvenquillApp/Platform/QuitSignals.h"
#include "OvenquillApp/Platform/SingleInstance.h"
#include "OvenquillApp/Support/ApplicationInfo.h"
#include "OvenquillApp/Views/Shared/BrasswickFonts.h"
#include "OvenquillApp/Views/Shell/MainWindow.h"
#include "OvenquillApp/Views/Shell/StudioView.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace ovenquill {

OvenquillApp::OvenquillApp(StudioEnvironment environment) {
    model_ = std::make_unique<StudioModel>(std::move(environment));
    BrasswickFonts::registerBundledFonts();
    window_ = std::make_unique<MainWindow>(*model_);
}

OvenquillApp::~OvenquillApp() = default;

namespace {

// The options of Qt's application objects, which read them from the command
// line themselves: those that take a value, then those that do not.
constexpr const char* qtValueOptions[] = {"platform",        "platformpluginpath", "platformtheme", "plugin",
                                          "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
                                          "display",         "geometry",           "style",         "stylesheet",
                                          "qmljsdebugger"};
constexpr const char* qtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

void addHiddenOption(QCommandLineParser& parser, const char* name, bool takesValue) {
    QCommandLineOption option(QString::fromLatin1(name));
    if (takesValue) option.setValueName("value");
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
}

// Holds Qt's messages back while the application object is made. Qt ends
// the process with a fatal message when its window system cannot start: the
// program then says why in one line and ends with status 1 (no abort, so no
// crash report). Otherwise the held messages are passed on as they were.
class StartupMessages {
public:
    explicit StartupMessages(const QString& program) {
        program_ = program.toLocal8Bit();
        held_.clear();
        previous_ = qInstallMessageHandler(&StartupMessages::hold);
    }
    ~StartupMessages() {
        qInstallMessageHandler(previous_);
        for (const QString& line : std::exchange(held_, {}))
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    }
    StartupMessages(const StartupMessages&) = delete;
    StartupMessages& operator=(const StartupMessages&) = delete;

private:
    static void hold(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type != QtFatalMsg) {
            held_ << qFormatLogMessage(type, context, message);
            return;
        }
        bool noDisplay = qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
        for (const QString& line : held_) noDisplay = noDisplay || line.contains("could not connect to display");
        if (noDisplay) {
            std::fprintf(stderr, "%s: no display was found: start it from a desktop session, or set DISPLAY.\n",
                         program_.constData());
        } else {
            QString first = message.section('\n', 0, 0).trimmed();
            std::fprintf(stderr, "%s: the window system could not be started: %s\n", program_.constData(),
                         first.toLocal8Bit().constData());
        }
        std::fflush(stderr);
        std::_Exit(1);
    }

    static inline QByteArray program_;
    static inline QStringList held_;
    QtMessageHandler previous_ = nullptr;
};

}  // namespace

OvenquillApp::LaunchRequest OvenquillApp::parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Brasswick Studio: develop a recipe, film it and export a publishing pack.");
    // "-platform" is one option, as Qt's own options are written; "-h" and
    // "-v" are still the short forms of "--help" and "--version".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    QCommandLineOption help({"h", "help"}, "Shows this help and ends.");
    QCommandLineOption version({"v", "version"}, "Shows the version and ends.");
    QCommandLineOption smokeTest("capture-smoke-test",
                                 "Opens the capture devices, reports the format they deliver in the status line "
                                 "and on standard error, and ends (with status 1 when they cannot be opened).");
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(smokeTest);
    for (const char* name : qtValueOptions) addHiddenOption(parser, name, true);
    for (const char* name : qtFlagOptions) addHiddenOption(parser, name, false);
    const QString packagesSyntax = QString::fromUtf8("[packages\u2026]");
    parser.addPositionalArgument("packages", "Recipe project packages (<name>.ovenquill folders) to open.",
                                 packagesSyntax);

    // The usage line names the program as it was started (the parser would
    // name the application object's program, or none before there is one).
    QString program = arguments.isEmpty() ? QString("ovenquill") : QFileInfo(arguments.first()).fileName();
    QString usage = parser.helpText();
    usage.replace(0, usage.indexOf('\n'), "Usage: " + program + " [options] " + packagesSyntax);

    LaunchRequest request;
    if (!parser.parse(arguments)) {
        request.kind = LaunchRequest::Kind::error;
        request.text = program + ": " + parser.errorText() + "\n\n" + usage;
        return request;
    }
    if (parser.isSet(help)) {
        request.kind = LaunchRequest::Kind::help;
        request.text = usage;
        return request;
    }
    if (parser.isSet(version)) {
        request.kind = LaunchRequest::Kind::version;
        request.text = QString::fromStdString("Brasswick Studio " + ApplicationInfo::compiled().versionText() + "\n");
        return request;
    }
    request.packages = parser.positionalArguments();
    request.captureSmokeTest = parser.isSet(smokeTest);
    return request;
}

void OvenquillApp::bringToFront(const QStringList& packages) {
    MainWindow& window = *window_;
    if (window.isMinimized()) window.showNormal();
    window.show();
    window.raise();
    window.activateWindow();
    window.studioView()->openFiles(packages);
}

void OvenquillApp::start(const LaunchRequest& request) {
    window_->studioView()->openFiles(request.packages);
    QStringList startup;
    if (request.captureSmokeTest) startup << "--capture-smoke-test";
    window_->studioView()->runStartupTask(startup);
}

int OvenquillApp::main(int argc, char** argv) {
    QStringList commandLine;
    for (int index = 0; index < argc; ++index) commandLine << QString::fromLocal8Bit(argv[index]);
    LaunchRequest request = parseCommandLine(commandLine);
    switch (request.kind) {
        case LaunchRequest::Kind::help:
        case LaunchRequest::Kind::version:
            std::fputs(request.text.toLocal8Bit().constData(), stdout);
            return 0;
        case LaunchRequest::Kind::error:
            std::fputs(request.text.toLocal8Bit().constData(), stderr);
            return commandLineErrorStatus;
        case LaunchRequest::Kind::run:
            break;
    }

    std::optional<QApplication> application;
    {
        // Qt ends the process with a fatal message when its platform cannot
        // start, as with no display to connect to: that is said in one line
        // and the program ends with status 1, not as a crash.
        StartupMessages held(commandLine.isEmpty() ? QString("ovenquill") : QFileInfo(commandLine.first()).fileName());
        application.emplace(argc, argv);
    }
    QApplication::setApplicationName("Brasswick Studio");
    QApplication::setApplicationDisplayName("Brasswick Studio");
    // The desktop entry's name; the identifier also names the program on
    // the session bus.
    QGuiApplication::setDesktopFileName(StudioEnvironment::standardApplicationIdentifier);
    return run(request, *application);
}

int OvenquillApp::run(const LaunchRequest& request, QApplication& application) {
    StudioEnvironment environment = StudioEnvironment::standard();

    // One window per user: a later launch hands its packages to the first
    // and ends. The capture smoke test always runs on its own.
    std::unique_ptr<SingleInstance> instance;
    if (!request.captureSmokeTest) {
        QString service = QString::fromStdString(
            environment.applicationIdentifier.value_or(StudioEnvironment::standardApplicationIdentifier));
        instance = std::make_unique<SingleInstance>(QDBusConnection::sessionBus(), service);
        QStringList packages;
        for (const QString& argument : request.packages) {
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
    // A logout, `kill` or Ctrl+C in a terminal ends the program as Quit does.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &application, [&app] {
        if (app.window().close()) QCoreApplication::exit(0);
    });
    app.window().placeOnScreen();
    app.window().show();
    app.start(request);
    int status = QApplication::exec();
    if (!app.window().quitsWithoutSaving()) app.model().session().flushAutosave();
    // Jobs still running (a download) stop, and the pool's threads end,
    // before the model they report to and while the application object
    // they may call back into still exists.
    StudioJob::stopAllAndWait();
    return status;
}

}  // namespace ovenquill
