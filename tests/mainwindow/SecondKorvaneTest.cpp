#include "../mcp/LoopbackClient.h"
#include "McpWindowFixture.h"
#include "support/ProgramEnvironment.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include "core/ActionIds.h"
#include "mainwindow/actions/ActionHub.h"
#include "project/ProjectDocument.h"
#include "project/ProjectLock.h"
#include "resources/IconRegistry.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QSysInfo>
#include <QTcpServer>
#include <QTemporaryDir>

namespace korvane::test {

namespace {

quint16 FreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        qFatal("no free loopback port");
    return probe.serverPort();
}

// Another copy of the real program, with settings and logs of its own and
// its agent endpoint switched on: the agent opens projects in it.
class OtherKorvane
{
public:
    OtherKorvane()
        : m_Port(FreePort())
    {
        const QString root = MakeTempDir(m_Home);
        QSettings stored(root + QStringLiteral("/config/Korvane/Korvane.conf"), QSettings::IniFormat);
        stored.setValue(QStringLiteral("mcp/enabled"), true);
        stored.setValue(QStringLiteral("mcp/port"), m_Port);
        stored.sync();
        m_Process.setProcessEnvironment(PrivateProgramEnvironment(root));
        m_Process.setProcessChannelMode(QProcess::MergedChannels);
        m_Process.start(QStringLiteral(KORVANE_PROGRAM_PATH), {});
    }
    ~OtherKorvane() { Kill(); }

    qint64 ProcessId() const { return m_Process.processId(); }
    // What it printed, for a failure's message.
    QByteArray Output() { return m_Process.readAll(); }

    // False when its endpoint never answered.
    bool WaitUntilListening()
    {
        const QDeadlineTimer deadline(120000);
        while (m_Session.isEmpty() && !deadline.hasExpired() && m_Process.state() != QProcess::NotRunning) {
            m_Session = OpenSession(m_Port);
            if (m_Session.isEmpty())
                QTest::qWait(200);
        }
        return !m_Session.isEmpty();
    }

    ToolOutcome LoadFile(const QString& path)
    {
        const QJsonObject call{{"name", "load_file"}, {"arguments", QJsonObject{{"path", path}}}};
        const HttpReply reply = Exchange(m_Port, PostJson(RpcBody("tools/call", call), m_Session));
        return OutcomeOf(reply.Json().value("result").toObject());
    }

    // As a crash or the task manager ends it: nothing is cleaned up.
    void Kill()
    {
        if (m_Process.state() == QProcess::NotRunning)
            return;
        m_Process.kill();
        m_Process.waitForFinished();
    }

private:
    QTemporaryDir m_Home;
    quint16 m_Port;
    QProcess m_Process;
    QString m_Session;
};

QString MakeProjectFile(const QString& location, const QString& name)
{
    ProjectDocument document;
    LayerTable catalog;
    catalog.Add({QStringLiteral("Default"), 0x0F, 1, QColor(255, 200, 0)});
    if (document.Create(name, location + QLatin1Char('/') + name, std::move(catalog), {}, {})
        != ProjectDocument::CreateResult::Created)
        qFatal("cannot create the project %s", qPrintable(name));
    const QString path = document.ProjectFilePath();
    document.Close();
    return path;
}

} // namespace

// Two running copies of Korvane and one project: the second is refused at
// once, told which process on which host holds it, and keeps the project it
// had; a copy that was killed holds nothing.
class SecondKorvaneTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { IconRegistry::Init(); }
    void init() { QSettings().clear(); }

    void aProjectOpenInAnotherKorvaneIsRefusedNamingIt()
    {
        QTemporaryDir dir;
        const QString held = MakeProjectFile(dir.path(), QStringLiteral("held"));
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        ProjectDocument& document = *window->findChild<ProjectDocument*>();
        const QString site = document.ProjectFilePath();
        document.SetLineWidth(4.0f); // unsaved: the refusal comes before any question about it

        OtherKorvane other;
        QVERIFY2(other.WaitUntilListening(), other.Output().constData());
        const ToolOutcome opened = other.LoadFile(held);
        QVERIFY2(opened.ok, qPrintable(opened.text));

        const qsizetype asked = window->Prompts().Asked().size();
        window->Prompts().QueuePaths({held});
        window->Prompts().QueueAnswer(QMessageBox::Ok);
        window->Actions().Action(ids::OpenProject)->trigger();
        QCOMPARE(window->Prompts().Asked().size(), asked + 2); // the file, then the refusal
        const QString refusal = window->Prompts().Asked().last();
        QVERIFY2(refusal.startsWith(QStringLiteral("Project open elsewhere: \"%1\" is open in another Korvane "
                                                   "(process %2 on %3).")
                                        .arg(QDir::toNativeSeparators(held))
                                        .arg(other.ProcessId())
                                        .arg(QSysInfo::machineHostName())),
                 qPrintable(refusal));
        QVERIFY2(refusal.contains(ProjectLock::LockFilePathFor(held)), qPrintable(refusal));
        QCOMPARE(document.ProjectFilePath(), site);
        QCOMPARE(window->windowTitle(), QStringLiteral("*site - Korvane 5.60.0"));

        // Killed, the other copy holds nothing: the project opens here.
        other.Kill();
        window->Prompts().QueuePaths({held});
        window->Prompts().QueueAnswer(QMessageBox::Save);
        window->Actions().Action(ids::OpenProject)->trigger();
        QCOMPARE(document.ProjectFilePath(), held);
        QCOMPARE(window->windowTitle(), QStringLiteral("held - Korvane 5.60.0"));

        // Held here now, an agent of another copy is told so.
        OtherKorvane next;
        QVERIFY2(next.WaitUntilListening(), next.Output().constData());
        const ToolOutcome refused = next.LoadFile(held);
        QVERIFY(!refused.ok);
        QVERIFY2(refused.text.startsWith(QStringLiteral("Failed to open project: %1\n").arg(held)),
                 qPrintable(refused.text));
        QVERIFY2(refused.text.contains(QStringLiteral("(process %1 on ").arg(QCoreApplication::applicationPid())),
                 qPrintable(refused.text));

        // Closed here, it is free again, and no lock is left beside it.
        window->Actions().Action(ids::CloseProject)->trigger();
        QVERIFY(!QFileInfo::exists(ProjectLock::LockFilePathFor(held)));
        const ToolOutcome reopened = next.LoadFile(held);
        QVERIFY2(reopened.ok, qPrintable(reopened.text));
    }
};

KORVANE_TEST(SecondKorvaneTest)

} // namespace korvane::test

#include "SecondKorvaneTest.moc"
