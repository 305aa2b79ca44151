/*
 * Runs the launcher against a fake converter built next to the test program. The fake's behaviour
 * follows the input's name (usage, crash, hang) and the FAKE_CAD_CONVERT_MODE and
 * FAKE_CAD_CONVERT_VERSION environment variables. The tests cover finding the program and copying
 * the input to the .kvlines output. They also cover splitting a failure into an exit code and the
 * tool's words, time limits and cancellation, a missing or non-executable program, version text
 * and cache freshness by modification time. Environment variables are unset inside the test that
 * sets them, so later tests see the default behaviour.
 */
#include "ShapefileFixtures.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "vectorstore/CadConvertLauncher.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace korvane;

// The fake converter is built beside this test program, where the launcher
// looks for the real one.
class CadConvertLauncherTest : public QObject {
    Q_OBJECT

private slots:
    void converterIsFoundBesideTheProgram()
    {
        // The bare program name in the application directory, with no extension.
        const QString expected = QCoreApplication::applicationDirPath() + "/korvane-cad-convert";
        QCOMPARE(QString::fromStdString(CadConvertPath()), expected);
        QVERIFY(IsCadConvertAvailable());
    }

    void successfulRunWritesTheOutput()
    {
        QTemporaryDir dir;
        const QString folder = test::MakeTempDir(dir);
        QVERIFY(test::WriteAll(folder + "/site.dxf", "drawing"));
        std::string error;
        const std::string output = KvlinesPathFor((folder + "/site.dxf").toStdString());
        // The output name appends .kvlines to the whole input name, .dxf included.
        QCOMPARE(QString::fromStdString(output), folder + "/site.dxf.kvlines");
        QVERIFY2(RunCadConvert((folder + "/site.dxf").toStdString(), output, &error), error.c_str());
        // The fake copies the input bytes to the output unchanged.
        QCOMPARE(test::ReadAll(output), QByteArray("drawing"));
    }

    // The message keeps the tool's exit code and words; the report hands
    // them over apart, for the window to explain (-1 for a crash).
    void failuresCarryExitCodeAndStandardError_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::newRow("usage") << "usage.dxf" << "Sidecar failed (exit code 2): korvane-cad-convert 0.1.0: unsupported input\n"
                               << 2 << "korvane-cad-convert 0.1.0: unsupported input";
        QTest::newRow("unreadable") << "missing.dxf" << "Sidecar failed (exit code 1): korvane-cad-convert 0.1.0: cannot read"
                                    << 1 << "korvane-cad-convert 0.1.0: cannot read";
        // A crash has no exit code to show, so only the message prefix is fixed. The report's exit
        // code is -1 and its text is empty.
        QTest::newRow("crash") << "crash.dxf" << "Sidecar failed (exit code " << -1 << "";
    }
    void failuresCarryExitCodeAndStandardError()
    {
        QFETCH(QString, input);
        QFETCH(QString, message);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString folder = test::MakeTempDir(dir);
        // missing.dxf is never written, so the fake cannot read it and exits with code 1.
        if (input != "missing.dxf")
            QVERIFY(test::WriteAll(folder + "/" + input, "x"));
        std::string error;
        CadConvertReport report;
        // {} keeps the default limits so that the report pointer can be passed.
        QVERIFY(!RunCadConvert((folder + "/" + input).toStdString(), (folder + "/out.kvlines").toStdString(), &error,
                               {}, &report));
        // The error keeps the tool's raw output, trailing newline included. The report's messages
        // are only checked by prefix.
        QVERIFY2(QString::fromStdString(error).startsWith(message), error.c_str());
        QCOMPARE(report.exitCode, exitCode);
        QVERIFY2(QString::fromStdString(report.messages).startsWith(said), report.messages.c_str());
    }

    // A drawing read with errors converts; the report holds the warning.
    void aWarningComesWithASuccess()
    {
        QTemporaryDir dir;
        const QString folder = test::MakeTempDir(dir);
        QVERIFY(test::WriteAll(folder + "/site.dxf", "drawing"));
        // The mode is unset straight after the run and before any check. A failing QVERIFY returns
        // early, and the variable would otherwise leak into later tests.
        qputenv("FAKE_CAD_CONVERT_MODE", "warn");
        CadConvertReport report;
        std::string error;
        const bool converted = RunCadConvert((folder + "/site.dxf").toStdString(),
                                             (folder + "/site.dxf.kvlines").toStdString(), &error, {}, &report);
        qunsetenv("FAKE_CAD_CONVERT_MODE");
        QVERIFY2(converted, error.c_str());
        // A warning travels with success as exit code 0 plus text in messages.
        QCOMPARE(report.exitCode, 0);
        QCOMPARE(QString::fromStdString(report.messages),
                 "korvane-cad-convert v0.1.0: warning: " + folder
                     + "/site.dxf loaded with errors (libredwg err=128), proceeding with partial data");
    }

    void aHungConverterIsStoppedByTheTimeLimitOrTheFlag()
    {
        QTemporaryDir dir;
        const QString folder = test::MakeTempDir(dir);
        QVERIFY(test::WriteAll(folder + "/hang.dxf", "x"));
        const std::string input = (folder + "/hang.dxf").toStdString();
        const std::string output = (folder + "/hang.kvlines").toStdString();
        std::string error;
        QElapsedTimer elapsed;
        elapsed.start();
        // A 1000 ms limit on the input that hangs. The message states the limit in seconds.
        QVERIFY(!RunCadConvert(input, output, &error, CadConvertLimits{1000, nullptr}));
        QVERIFY2(error == "korvane-cad-convert did not finish within 1 s and was stopped", error.c_str());
        std::atomic<bool> cancel{true};
        // A flag that is already set stops the run even with no time limit (-1).
        QVERIFY(!RunCadConvert(input, output, &error, CadConvertLimits{-1, &cancel}));
        QCOMPARE(QString::fromStdString(error), QStringLiteral("korvane-cad-convert was cancelled"));
        // Both stops together must finish well inside 20 s, so neither one waited out the hang.
        QVERIFY(elapsed.elapsed() < 20000);
    }

    void missingOrNonExecutableConverter()
    {
        QTemporaryDir dir;
        const QString folder = test::MakeTempDir(dir);
        const std::string missing = (folder + "/korvane-cad-convert").toStdString();
        std::string error;
        QVERIFY(!RunCadConvertProgram(missing, "a.dxf", "a.kvlines", &error));
        // The error names the exact path that was looked for.
        QCOMPARE(error, "korvane-cad-convert sidecar binary not found at: " + missing);
        QVERIFY(CadConvertVersionOf(missing).empty());
        // A script that would print a version, given owner read and write only so that it cannot
        // be executed.
        QVERIFY(test::WriteAll(QString::fromStdString(missing), "#!/bin/sh\necho 9.9.9\n"));
        QFile::setPermissions(QString::fromStdString(missing), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(!RunCadConvertProgram(missing, "a.dxf", "a.kvlines", &error));
        // A program that cannot run yields an empty version, not an error.
        QVERIFY(CadConvertVersionOf(missing).empty());
    }

    void versionIsTrimmedStandardOutput()
    {
        qputenv("FAKE_CAD_CONVERT_VERSION", "0.1.0");
        // The version is the fake's standard output, trimmed. With the variable unset, the result
        // is empty.
        QCOMPARE(CadConvertVersion(), std::string("0.1.0"));
        qunsetenv("FAKE_CAD_CONVERT_VERSION");
        QCOMPARE(CadConvertVersion(), std::string());
    }

    void cacheFreshness()
    {
        QTemporaryDir dir;
        const QString folder = test::MakeTempDir(dir);
        const QString source = folder + "/a.dwg";
        const QString cache = folder + "/a.dwg.kvlines";
        QVERIFY(test::WriteAll(source, "s"));
        // With no cache file yet, the cache is not up to date.
        QVERIFY(!IsCacheUpToDate(source.toStdString(), cache.toStdString()));
        QVERIFY(test::WriteAll(cache, "c"));
        // One fixed time set on both files keeps the result independent of how fast they were
        // written.
        const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1700000000);
        auto touch = [](const QString& path, const QDateTime& time) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
        };
        touch(source, stamp);
        touch(cache, stamp);
        // Equal modification times count as up to date.
        QVERIFY(IsCacheUpToDate(source.toStdString(), cache.toStdString()));
        // A cache one second older than its source is stale.
        touch(cache, stamp.addSecs(-1));
        QVERIFY(!IsCacheUpToDate(source.toStdString(), cache.toStdString()));
        // A source that does not exist gives false.
        QVERIFY(!IsCacheUpToDate((folder + "/none.dwg").toStdString(), cache.toStdString()));
    }
};

KORVANE_TEST(CadConvertLauncherTest)
#include "CadConvertLauncherTest.moc"
