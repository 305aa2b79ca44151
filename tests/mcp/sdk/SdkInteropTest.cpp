#include "FakeServer.h"
#include "support/TestRegistry.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>
#include <QtTest>

using namespace korvane::test;

namespace {

// npm may fetch packages on the first run; never a speed check.
constexpr int kProcessLimitMs = 10 * 60 * 1000;

struct ProcessOutcome {
    bool finished = false;
    int exitCode = -1;
    QString output;
};

// Runs a program while the event loop keeps turning, so the in-process
// server answers it.
ProcessOutcome Run(const QString& program, const QStringList& arguments, const QString& directory)
{
    QProcess process;
    process.setWorkingDirectory(directory);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // npm trusts only its own copy of the public roots unless told otherwise;
    // the system's store also holds the roots the machine's administrator
    // added (a company proxy's, say).
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString systemRoots = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
    if (!environment.contains(QStringLiteral("npm_config_cafile")) && QFile::exists(systemRoots))
        environment.insert(QStringLiteral("npm_config_cafile"), systemRoots);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProcessOutcome outcome;
    if (!process.waitForStarted()) {
        outcome.output = process.errorString();
        return outcome;
    }
    const QDeadlineTimer deadline(kProcessLimitMs);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    outcome.output = QString::fromUtf8(process.readAll());
    outcome.finished = process.exitStatus() == QProcess::NormalExit && !deadline.hasExpired();
    outcome.exitCode = process.exitCode();
    return outcome;
}

// Copies `name` from the sources when it differs; true when it changed.
bool Refresh(const QString& name, const QDir& work)
{
    const QString source = QStringLiteral(KORVANE_MCP_SDK_SOURCE_DIR "/") + name;
    const QString target = work.filePath(name);
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray wanted = in.readAll();
    if (out.open(QIODevice::ReadOnly) && out.readAll() == wanted)
        return false;
    out.close();
    QFile::remove(target);
    QFile written(target);
    return written.open(QIODevice::WriteOnly) && written.write(wanted) == wanted.size();
}

} // namespace

class SdkInteropTest : public QObject
{
    Q_OBJECT

private slots:
    void officialClientDrivesEveryToolAndResource()
    {
        const QString node = QStandardPaths::findExecutable("node").isEmpty() ? QStandardPaths::findExecutable("nodejs")
                                                                               : QStandardPaths::findExecutable("node");
        const QString npm = QStandardPaths::findExecutable("npm");
        if (node.isEmpty() || npm.isEmpty())
            QFAIL("node and npm are needed for the SDK test; scripts/install-deps.sh installs them");

        QDir work(QStringLiteral(KORVANE_MCP_SDK_WORK_DIR));
        QVERIFY(work.mkpath("."));
        const bool changed = Refresh("package.json", work) | Refresh("package-lock.json", work);
        Refresh("client.mjs", work);
        if (changed || !work.exists("node_modules/@modelcontextprotocol/sdk/package.json")) {
            const ProcessOutcome install = Run(npm, {"ci", "--no-audit", "--no-fund"}, work.path());
            QVERIFY2(install.finished && install.exitCode == 0, qPrintable(install.output));
        }

        FakeServer fixture;
        QVERIFY(fixture.server.IsListening());
        const ProcessOutcome client = Run(node, {"client.mjs", QString::number(fixture.server.Port())}, work.path());
        qInfo().noquote() << client.output;
        QVERIFY2(client.finished && client.exitCode == 0, qPrintable(client.output));
        QVERIFY(client.output.contains("\ndone"));

        QSet<QString> operations;
        for (const FakeActionTarget::Call& call : fixture.target.calls)
            operations.insert(call.operation);
        QCOMPARE(operations.size(), 23);
        QCOMPARE(fixture.target.calls.size(), 23);
    }
};

KORVANE_TEST(SdkInteropTest)
#include "SdkInteropTest.moc"
