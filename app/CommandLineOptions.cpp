#include "app/CommandLineOptions.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

const QString kSelfTest = QStringLiteral("self-test");
const QString kAliasMap = QStringLiteral("alias-map");
const QString kFilter = QStringLiteral("filter");
const QString kPlayTutorial = QStringLiteral("play-tutorial");
const QString kSpeed = QStringLiteral("speed");
const QString kLoop = QStringLiteral("loop");

// Arguments that QGuiApplication, QApplication and the X11 platform consume,
// written with one or two leading dashes. Listing one too many only leaves it
// to the parser that runs after QApplication.
const QStringList kToolkitOptionsWithValue = {
    QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
    QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"), QStringLiteral("geometry"),
    QStringLiteral("qwindowtitle"), QStringLiteral("title"), QStringLiteral("qwindowicon"), QStringLiteral("icon"),
    QStringLiteral("session"), QStringLiteral("style"), QStringLiteral("stylesheet"), QStringLiteral("display"),
    QStringLiteral("name"), QStringLiteral("visual")};
const QStringList kToolkitSwitches = {QStringLiteral("reverse"), QStringLiteral("testability"),
                                      QStringLiteral("widgetcount"), QStringLiteral("nograb"),
                                      QStringLiteral("dograb"), QStringLiteral("sync")};
const QStringList kToolkitAssignments = {QStringLiteral("style="), QStringLiteral("stylesheet="),
                                         QStringLiteral("qmljsdebugger=")};

} // namespace

void AddStartupOptions(QCommandLineParser& parser)
{
    parser.addHelpOption();
    parser.addOption({kSelfTest,
                      QStringLiteral("Run all .kvsession bundles under <dir> and exit with code 0 (all pass) or 1 (any fail)."),
                      QStringLiteral("dir")});
    parser.addOption({kAliasMap,
                      QStringLiteral("Path to a session_alias_map.json for the SelfTest engine's semantic resolver."),
                      QStringLiteral("path")});
    parser.addOption({kFilter,
                      QStringLiteral("In --self-test mode, run only the session whose directory name matches the given pattern."),
                      QStringLiteral("name")});
    parser.addOption({kPlayTutorial,
                      QStringLiteral("Play a .kvsession bundle as a paced, on-screen tutorial in this instance."),
                      QStringLiteral("bundle")});
    parser.addOption({kSpeed, QStringLiteral("Playback speed multiplier for --play-tutorial (default 1.0)."),
                      QStringLiteral("multiplier"), QStringLiteral("1.0")});
    parser.addOption({kLoop,
                      QStringLiteral("Restart --play-tutorial playback from the beginning each time it reaches the end.")});
}

StartupOptions ReadStartupOptions(const QCommandLineParser& parser)
{
    StartupOptions options;
    options.selfTest = parser.isSet(kSelfTest);
    options.selfTestDir = parser.value(kSelfTest);
    options.aliasMap = parser.value(kAliasMap);
    options.filterSet = parser.isSet(kFilter);
    options.filter = parser.value(kFilter);
    options.playTutorial = parser.isSet(kPlayTutorial);
    options.tutorialBundle = parser.value(kPlayTutorial);
    options.speed = parser.value(kSpeed).toDouble();
    options.loop = parser.isSet(kLoop);
    return options;
}

QString ValidateStartupOptions(const StartupOptions& options, const QCommandLineParser& parser)
{
    // A self-test over a folder that is not there would pass with no sessions.
    if (options.selfTest && !QFileInfo(options.selfTestDir).isDir())
        return QStringLiteral("The self-test folder '%1' does not exist.").arg(options.selfTestDir);
    // A speed that is not a positive number would stall the playback.
    bool ok = false;
    const double speed = parser.value(kSpeed).toDouble(&ok);
    if (!ok || !(speed > 0.0) || !std::isfinite(speed))
        return QStringLiteral("The --speed value '%1' is not a positive number.").arg(parser.value(kSpeed));
    return {};
}

QStringList WithoutToolkitArguments(const QStringList& arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (i == 0 || !argument.startsWith(QLatin1Char('-'))) {
            kept << argument;
            continue;
        }
        const QString name = argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
        if (kToolkitOptionsWithValue.contains(name)) {
            ++i; // its value goes with it
            continue;
        }
        const bool assignment = std::any_of(kToolkitAssignments.begin(), kToolkitAssignments.end(),
                                            [&](const QString& prefix) { return name.startsWith(prefix); });
        if (!assignment && !kToolkitSwitches.contains(name))
            kept << argument;
    }
    return kept;
}

} // namespace korvane
