#include "app/CommandLineOptions.h"
#include "app/StartupLogs.h"
#include "app/StartupTrace.h"
#include "core/logging/LogFiles.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QtTest>

using namespace korvane;

namespace {

QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void MakeSessionLogs(const QString& folder, int count)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QStringLiteral("/session-202601%1-000000-9.log").arg(i + 1, 2, 10, QLatin1Char('0')));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        qunsetenv("KORVANE_LOG_FILE");
        logging::SetSessionLogPaths({}, {}, {});
        logging::SetAutomatedRun(false);
    }

    void tracePathFollowsTemp_data()
    {
        QTest::addColumn<QByteArray>("temp");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("plain folder") << QByteArray("/tmp/x") << QByteArray("/tmp/x/Korvane_startup_trace.log");
        QTest::newRow("trailing slash") << QByteArray("/tmp/x/") << QByteArray("/tmp/x/Korvane_startup_trace.log");
        QTest::newRow("trailing backslash") << QByteArray("C:\\Temp\\") << QByteArray("C:\\Temp\\Korvane_startup_trace.log");
        QTest::newRow("empty") << QByteArray() << QByteArray("./Korvane_startup_trace.log");
    }
    void tracePathFollowsTemp()
    {
        QFETCH(QByteArray, temp);
        QFETCH(QByteArray, path);
        const QByteArray saved = qgetenv("TEMP");
        qputenv("TEMP", temp);
        QCOMPARE(StartupTracePath(), path);
        qputenv("TEMP", saved);
    }

    void traceStartsFreshThenAppends()
    {
        QTemporaryDir dir;
        const QString folder = test::MakeTempDir(dir);
        const QByteArray saved = qgetenv("TEMP");
        qputenv("TEMP", folder.toLocal8Bit());
        const QString path = folder + QStringLiteral("/Korvane_startup_trace.log");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("[startup-trace] from an earlier start\n");
        old.close();
        StartupTrace("main() entered");
        StartupTrace("after QApplication construction");
        qputenv("TEMP", saved);
        QCOMPARE(ReadLines(path), (QStringList{"[startup-trace] main() entered",
                                               "[startup-trace] after QApplication construction"}));
    }

    void interactiveStartPrunesAndNamesSessionLogs()
    {
        QTemporaryDir dir;
        const QString appData = test::MakeTempDir(dir);
        MakeSessionLogs(appData + QStringLiteral("/logs"), 25);
        const QDateTime start(QDate(2026, 12, 12), QTime(13, 0, 0));
        ConfigureLogFiles(appData, {QStringLiteral("korvane")}, start, 77);

        QCOMPARE(logging::DiagnosticsLogPath(), appData + QStringLiteral("/diagnostics.log"));
        QCOMPARE(logging::SessionLogDirectory(), appData + QStringLiteral("/logs"));
        QCOMPARE(logging::CurrentSessionLogPath(), appData + QStringLiteral("/logs/session-20261212-130000-77.log"));
        QVERIFY(logging::PreviousSessionLogPath().endsWith(QStringLiteral("session-20260125-000000-9.log")));
        QCOMPARE(logging::ListSessionLogs(appData + QStringLiteral("/logs")).size(), kKeptSessionLogs);
        QVERIFY(!logging::IsAutomatedRun());
    }

    void automatedStartWritesNoSessionLog()
    {
        QTemporaryDir dir;
        const QString appData = test::MakeTempDir(dir);
        MakeSessionLogs(appData + QStringLiteral("/logs"), 25);
        qputenv("KORVANE_LOG_FILE", QByteArray());
        ConfigureLogFiles(appData, {QStringLiteral("korvane"), QStringLiteral("--self-test=/runs")},
                          QDateTime::currentDateTime(), 1);
        QVERIFY(logging::IsAutomatedRun());
        QVERIFY(logging::CurrentSessionLogPath().isEmpty());
        QVERIFY(logging::SessionLogDirectory().isEmpty());
        QCOMPARE(logging::ListSessionLogs(appData + QStringLiteral("/logs")).size(), 25);
        QVERIFY(logging::DiagnosticsLogPath().isEmpty());
    }

    void optionsAreValidated_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("problem");
        const QString existing = QDir::tempPath();
        QTest::newRow("plain") << QStringList{"korvane"} << QString();
        QTest::newRow("self-test on a folder") << QStringList{"korvane", "--self-test", existing} << QString();
        QTest::newRow("self-test on a missing folder")
            << QStringList{"korvane", "--self-test", "/no/such/folder"}
            << QStringLiteral("The self-test folder '/no/such/folder' does not exist.");
        QTest::newRow("speed") << QStringList{"korvane", "--play-tutorial", "a", "--speed", "2.5"} << QString();
        QTest::newRow("speed letters") << QStringList{"korvane", "--speed", "fast"}
                                       << QStringLiteral("The --speed value 'fast' is not a positive number.");
        QTest::newRow("speed zero") << QStringList{"korvane", "--speed=0"}
                                    << QStringLiteral("The --speed value '0' is not a positive number.");
        QTest::newRow("speed negative") << QStringList{"korvane", "--speed=-1"}
                                        << QStringLiteral("The --speed value '-1' is not a positive number.");
    }
    void optionsAreValidated()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, problem);
        QCommandLineParser parser;
        AddStartupOptions(parser);
        QVERIFY(parser.parse(arguments));
        QCOMPARE(ValidateStartupOptions(ReadStartupOptions(parser), parser), problem);
    }

    void toolkitArgumentsAreLeftOut_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("none") << QStringList{"korvane", "--loop"} << QStringList{"korvane", "--loop"};
        QTest::newRow("with values") << QStringList{"korvane", "-platform", "xcb", "--self-test", "d", "--display", ":1"}
                                     << QStringList{"korvane", "--self-test", "d"};
        QTest::newRow("switches and assignments")
            << QStringList{"korvane", "-reverse", "--style=Fusion", "-qmljsdebugger=port:1", "--speed=2"}
            << QStringList{"korvane", "--speed=2"};
        QTest::newRow("unknown kept") << QStringList{"korvane", "--platforms", "x"}
                                      << QStringList{"korvane", "--platforms", "x"};
        QTest::newRow("value missing at the end") << QStringList{"korvane", "-style"} << QStringList{"korvane"};
    }
    void toolkitArgumentsAreLeftOut()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, kept);
        QCOMPARE(WithoutToolkitArguments(arguments), kept);
    }

    void optionsAreRead()
    {
        QCommandLineParser parser;
        AddStartupOptions(parser);
        QVERIFY(parser.parse({"korvane", "--self-test=/x", "--filter", "a.kvsession", "--play-tutorial", "b", "--loop"}));
        const StartupOptions options = ReadStartupOptions(parser);
        QVERIFY(options.selfTest && options.playTutorial && options.loop && options.filterSet);
        QCOMPARE(options.selfTestDir, QStringLiteral("/x"));
        QCOMPARE(options.filter, QStringLiteral("a.kvsession"));
        QCOMPARE(options.speed, 1.0);
    }
};

KORVANE_TEST(StartupTest)
#include "StartupTest.moc"
