#include "app/CaCertificates.h"
#include "app/CommandLineOptions.h"
#include "app/StartupLogs.h"
#include "app/StartupTrace.h"
#include "app/SurfaceFormat.h"
#include "app/program/RunModes.h"
#include "core/SystemInfo.h"
#include "core/Version.h"
#include "core/logging/LogFiles.h"
#include "core/logging/LogHub.h"
#include "core/logging/LogStream.h"
#include "core/logging/MessageHandler.h"
#include "mainwindow/MainWindow.h"
#include "platform/CrashHandler.h"
#include "platform/TerminationSignals.h"
#include "resources/IconRegistry.h"
#include "sessions/TutorialPlaybackMode.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <QStyleFactory>

#include <cstdio>
#include <optional>

using namespace korvane;

namespace {

void OnAboutToQuit()
{
    qWarning().noquote() << logging::SessionEndedMarker();
    logging::LogHub::Instance()->ClearNotifier();
}

// Help requests and options that cannot be acted on are answered before
// anything else exists: they need no display, and a trace or session log left
// by a refused start would read as a crash at the next one.
std::optional<int> AnswerBeforeStart(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    arguments = WithoutToolkitArguments(arguments);
    QCommandLineParser parser;
    AddStartupOptions(parser);
    if (!parser.parse(arguments) || parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        QCoreApplication app(argc, argv);
        parser.process(arguments); // prints the error or the help and ends the process
    }
    if (const QString problem = ValidateStartupOptions(ReadStartupOptions(parser), parser); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 1;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> refused = AnswerBeforeStart(argc, argv))
        return *refused;
    StartupTrace("main() entered");
    QSurfaceFormat::setDefaultFormat(DefaultSurfaceFormat());

    StartupTrace("before QApplication construction");
    QApplication app(argc, argv);
    StartupTrace("after QApplication construction");
    QApplication::setOrganizationName(QString::fromLatin1(kProductName));
    QApplication::setApplicationName(QString::fromLatin1(kProductName));

    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    ConfigureLogFiles(appData, QApplication::arguments(), QDateTime::currentDateTime(), QApplication::applicationPid());
    InstallDiagnosticsMessageHandler();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &OnAboutToQuit);
    platform::QuitOnTerminationSignals();
    logging::LogInfo().noquote() << "[diag] Korvane" << kProductVersion << "diagnostics log:"
                                 << logging::DiagnosticsLogPath();
    StartupTrace("after diagnostics.log sink installed");

    QApplication::setApplicationVersion(QString::fromLatin1(kApplicationVersion));
    logging::LogInfoText(QStringLiteral("[korvane] starting version %1").arg(QString::fromLatin1(kProductVersion)));

    InstallBundledCaCertificates();
    StartupTrace("after InstallBundledCaCertificates");

    CrashHandler::Install(appData + QStringLiteral("/crashes"), CrashHeader(CollectSystemInfo()));
    StartupTrace("after CrashHandler::Install");

    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/korvane.png")));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    StartupTrace("after Fusion style set");
    IconRegistry::Init();
    StartupTrace("after IconRegistry::Init");

    QCommandLineParser parser;
    AddStartupOptions(parser);
    parser.process(app);
    StartupTrace("after QCommandLineParser::process");
    const StartupOptions options = ReadStartupOptions(parser);
    FallBackWithoutStereoIfNeeded();

    SetTutorialPlaybackMode(options.playTutorial);

    StartupTrace("before MainWindow construction");
    MainWindow window;
    StartupTrace("after MainWindow construction");
    window.setWindowTitle(QStringLiteral("Korvane - Point Cloud Viewer"));
    window.resize(1280, 800);
    window.show();
    StartupTrace("after mainWindow.show()");

    if (options.selfTest)
        return RunSelfTest(window, options);
    if (options.playTutorial)
        return RunTutorial(window, options);
    return RunInteractive();
}
