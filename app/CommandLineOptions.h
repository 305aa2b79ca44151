#pragma once

#include <QCommandLineParser>
#include <QString>

namespace korvane {

// What the command line asked for, after the parser has run.
struct StartupOptions {
    bool selfTest = false;
    QString selfTestDir;
    QString aliasMap;
    bool filterSet = false;
    QString filter;
    bool playTutorial = false;
    QString tutorialBundle;
    double speed = 1.0;
    bool loop = false;
};

// The parser with the help option and the six options, in their order.
void AddStartupOptions(QCommandLineParser& parser);
StartupOptions ReadStartupOptions(const QCommandLineParser& parser);
// Empty when the options can be acted on; otherwise a sentence for the user.
QString ValidateStartupOptions(const StartupOptions& options, const QCommandLineParser& parser);

// The command line without the toolkit's own start-up arguments (platform,
// style, X display and the like), which QApplication takes out of argv before
// the option parser runs; lets the options be checked before it exists.
QStringList WithoutToolkitArguments(const QStringList& arguments);

} // namespace korvane
