#include "support/ProgramEnvironment.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {

QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll()) : QString();
}

// Runs the real program with its own home, data, config and TEMP folders.
class ProgramRun
{
public:
    ProgramRun()
    {
        m_Root = korvane::test::MakeTempDir(m_Dir);
        m_Process.setProcessEnvironment(korvane::test::PrivateProgramEnvironment(m_Root));
    }

    QString Root() const { return m_Root; }
    QString AppData() const { return m_Root + QStringLiteral("/data/Korvane/Korvane"); }
    QString Trace() const { return ReadText(m_Root + QStringLiteral("/Korvane_startup_trace.log")); }
    QString Diagnostics() const { return ReadText(AppData() + QStringLiteral("/diagnostics.log")); }
    QStringList SessionLogs() const
    {
        return QDir(AppData() + QStringLiteral("/logs")).entryList({QStringLiteral("session-*.log")}, QDir::Files);
    }
    QProcess& Process() { return m_Process; }

    int Run(const QStringList& arguments)
    {
        m_Process.start(QStringLiteral(KORVANE_PROGRAM_PATH), arguments);
        if (!m_Process.waitForFinished(60000))
            return -1;
        return m_Process.exitStatus() == QProcess::NormalExit ? m_Process.exitCode() : -1;
    }

private:
    QTemporaryDir m_Dir;
    QString m_Root;
    QProcess m_Process;
};

} // namespace

class ProgramTest : public QObject
{
    Q_OBJECT

private slots:
    void helpListsTheSixOptions()
    {
        ProgramRun run;
        QProcessEnvironment env = run.Process().processEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        run.Process().setProcessEnvironment(env); // help needs no display
        QCOMPARE(run.Run({QStringLiteral("--help")}), 0);
        QVERIFY(run.Trace().isEmpty());
        QVERIFY(!QFileInfo::exists(run.AppData()));
        // The parser wraps long texts; compare with the white space folded.
        const QString help = QString::fromUtf8(run.Process().readAllStandardOutput()).simplified();
        const char* const expected[] = {
            "--self-test <dir> Run all .kvsession bundles under <dir> and exit with code 0 (all pass) or 1 (any fail).",
            "--alias-map <path> Path to a session_alias_map.json for the SelfTest engine's semantic resolver.",
            "--filter <name> In --self-test mode, run only the session whose directory name matches the given pattern.",
            "--play-tutorial <bundle> Play a .kvsession bundle as a paced, on-screen tutorial in this instance.",
            "--speed <multiplier> Playback speed multiplier for --play-tutorial (default 1.0).",
            "--loop Restart --play-tutorial playback from the beginning each time it reaches the end.",
        };
        for (const char* text : expected)
            QVERIFY2(help.contains(QString::fromUtf8(text)), text);
    }

    void emptySelfTestFolderPasses()
    {
        ProgramRun run;
        const QString sessions = run.Root() + QStringLiteral("/sessions");
        QVERIFY(QDir().mkpath(sessions));
        // The toolkit's own arguments pass the early option check.
        QCOMPARE(run.Run({QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--self-test"), sessions,
                          QStringLiteral("-style=Fusion")}),
                 0);
        const QJsonObject report = QJsonDocument::fromJson(ReadText(sessions + QStringLiteral("/self-test-report.json")).toUtf8()).object();
        QVERIFY(report.contains(QStringLiteral("results")));
        QVERIFY(report.value(QStringLiteral("results")).toArray().isEmpty());
        QVERIFY(run.SessionLogs().isEmpty());
        QVERIFY(!run.Diagnostics().contains(QStringLiteral("[session] ended normally")));
    }

    void selfTestFailuresGiveExitCodeOne()
    {
        ProgramRun run;
        const QString sessions = run.Root() + QStringLiteral("/sessions");
        QVERIFY(QDir().mkpath(sessions + QStringLiteral("/broken.kvsession")));
        QCOMPARE(run.Run({QStringLiteral("--self-test"), sessions, QStringLiteral("--filter"), QStringLiteral("missing")}), 1);
        const QJsonArray results = QJsonDocument::fromJson(ReadText(sessions + QStringLiteral("/self-test-report.json")).toUtf8())
                                       .object().value(QStringLiteral("results")).toArray();
        QCOMPARE(results.size(), 1);
        QVERIFY(run.Diagnostics().contains(QStringLiteral("[I] [self-test] missing: FAIL — ")));

        QCOMPARE(run.Run({QStringLiteral("--self-test=") + sessions}), 1);
        QVERIFY(run.Diagnostics().contains(QStringLiteral("[self-test] broken.kvsession: FAIL")));
    }

    void badOptionsAreRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing self-test folder") << QStringList{"--self-test", "/no/such/sessions"}
                                                  << "The self-test folder '/no/such/sessions' does not exist.";
        QTest::newRow("speed letters") << QStringList{"--play-tutorial", "x", "--speed", "abc"}
                                       << "The --speed value 'abc' is not a positive number.";
        QTest::newRow("speed in a normal start") << QStringList{"--speed", "0"}
                                                 << "The --speed value '0' is not a positive number.";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << "Unknown option 'bogus'.";
        QTest::newRow("value missing") << QStringList{"--self-test"} << "Missing value after '--self-test'.";
    }
    void badOptionsAreRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        ProgramRun run;
        QCOMPARE(run.Run(arguments), 1);
        QVERIFY(QString::fromUtf8(run.Process().readAllStandardError()).contains(message));
        // Refused before anything is written, so the next start sees no unfinished session.
        QVERIFY(run.Trace().isEmpty());
        QVERIFY(!QFileInfo::exists(run.AppData()));
    }

    void tutorialThatCannotLoadEndsWithOne()
    {
        ProgramRun run;
        QCOMPARE(run.Run({QStringLiteral("--play-tutorial"), run.Root() + QStringLiteral("/nothing.kvsession")}), 1);
        QVERIFY(run.Diagnostics().contains(QStringLiteral("[W] [tutorial] failed to load bundle: ")));
        QVERIFY(run.SessionLogs().isEmpty());
    }

    void normalRunWritesTraceAndLogsAndEndsNormally()
    {
        ProgramRun run;
        run.Process().start(QStringLiteral(KORVANE_PROGRAM_PATH), {});
        QTRY_VERIFY_WITH_TIMEOUT(run.Trace().contains(QStringLiteral("before app.exec()")), 60000);
        const qint64 pid = run.Process().processId();
        ::kill(pid_t(pid), SIGTERM);
        QVERIFY(run.Process().waitForFinished(30000));
        QCOMPARE(run.Process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.Process().exitCode(), 0);

        const QStringList trace = run.Trace().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList steps = {"main() entered", "before QApplication construction", "after QApplication construction",
                                   "after diagnostics.log sink installed", "after InstallBundledCaCertificates",
                                   "after CrashHandler::Install", "after Fusion style set", "after IconRegistry::Init",
                                   "after QCommandLineParser::process", "before MainWindow construction",
                                   "after MainWindow construction", "after mainWindow.show()", "before app.exec()"};
        QStringList expected;
        for (const QString& step : steps)
            expected << QStringLiteral("[startup-trace] ") + step;
        QCOMPARE(trace, expected);

        const QString diagnostics = run.Diagnostics();
        QVERIFY(diagnostics.contains(QStringLiteral("[I] [diag] Korvane 5.60.0 diagnostics log: ") + run.AppData()
                                     + QStringLiteral("/diagnostics.log\n")));
        QVERIFY(diagnostics.contains(QStringLiteral("[I] [korvane] starting version 5.60.0\n")));
        QVERIFY(diagnostics.contains(QStringLiteral("[I] [tls] using bundled CA store (")));
        QVERIFY(diagnostics.trimmed().endsWith(QStringLiteral("[W] [session] ended normally")));

        const QStringList sessions = run.SessionLogs();
        QCOMPARE(sessions.size(), 1);
        QVERIFY(QRegularExpression(QStringLiteral("^session-\\d{8}-\\d{6}-%1\\.log$").arg(pid))
                    .match(sessions.first()).hasMatch());
        QCOMPARE(ReadText(run.AppData() + QStringLiteral("/logs/") + sessions.first()), diagnostics);
    }

    // A second start sees the first run's session log, unfinished while it
    // runs: no crash report is offered for it.
    void aSecondStartWhileTheFirstRunsOffersNoCrashReport()
    {
        ProgramRun run;
        run.Process().start(QStringLiteral(KORVANE_PROGRAM_PATH), {});
        QTRY_VERIFY_WITH_TIMEOUT(run.Trace().contains(QStringLiteral("before app.exec()")), 60000);
        QProcess second;
        second.setProcessEnvironment(run.Process().processEnvironment());
        second.start(QStringLiteral(KORVANE_PROGRAM_PATH), {});
        // Four seconds after its start it decides whether to offer one.
        const QString offered = QStringLiteral("[issues] the previous session did not end normally");
        const QString running = QStringLiteral("[issues] another Korvane is running");
        QTRY_VERIFY_WITH_TIMEOUT(run.Diagnostics().contains(offered) || run.Diagnostics().contains(running), 60000);
        QVERIFY2(!run.Diagnostics().contains(offered), qPrintable(run.Diagnostics()));
        for (QProcess* process : {&second, &run.Process()}) {
            ::kill(pid_t(process->processId()), SIGTERM);
            QVERIFY(process->waitForFinished(30000));
        }
    }

    void openGlContextSurvivesMissingStereoVisuals()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X display (the test command runs under Xvfb)");
        ProgramRun run;
        QProcessEnvironment env = run.Process().processEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        run.Process().setProcessEnvironment(env);
        run.Process().start(QStringLiteral(KORVANE_PROGRAM_PATH), {});
        QTRY_VERIFY_WITH_TIMEOUT(run.Trace().contains(QStringLiteral("before app.exec()")), 60000);
        ::kill(pid_t(run.Process().processId()), SIGTERM);
        QVERIFY(run.Process().waitForFinished(30000));
        // A leak report at exit changes the exit code.
        QCOMPARE(run.Process().exitStatus(), QProcess::NormalExit);
        QVERIFY2(run.Process().exitCode() == 0, run.Process().readAllStandardError().constData());
        const QRegularExpressionMatch context =
            QRegularExpression(QStringLiteral(R"(\[gl\] context (\d)\.(\d), depth (\d+) bits, stereo (on|off))"))
                .match(run.Diagnostics());
        QVERIFY2(context.hasMatch(), qPrintable(run.Diagnostics()));
        QVERIFY(context.captured(1).toInt() * 10 + context.captured(2).toInt() >= 33);
        QVERIFY(context.captured(3).toInt() >= 24);
    }
};

KORVANE_TEST(ProgramTest)
#include "ProgramTest.moc"
