#include "core/logging/RunningSessions.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QtTest>

using namespace korvane::logging;

// A session log without its end marker is a crash only when no running
// program still writes it.
class RunningSessionsTest : public QObject
{
    Q_OBJECT

private slots:
    void anotherRunIsSeenWhileItRuns_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("still running") << false;
        QTest::newRow("killed") << true;
    }
    void anotherRunIsSeenWhileItRuns()
    {
        QFETCH(bool, killed);
        QTemporaryDir dir;
        const QString folder = korvane::test::MakeTempDir(dir);
        const QString own = folder + QStringLiteral("/session-20260102-090000-2.log");
        const QString other = folder + QStringLiteral("/session-20260102-080000-1.log.lock");
        // This run's own mark and files that are no session's mark are
        // never another run.
        QLockFile ownMark(own + QStringLiteral(".lock"));
        QVERIFY(ownMark.tryLock(0));
        QFile unrelated(folder + QStringLiteral("/notes.lock"));
        QVERIFY(unrelated.open(QIODevice::WriteOnly));
        unrelated.close();
        QVERIFY(!OtherSessionRunning(folder, own));

        QProcess holder;
        holder.start(QStringLiteral(KORVANE_LOCK_HOLDER_PATH), {other});
        QVERIFY(holder.waitForStarted() && holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine(), QByteArray("held\n"));
        if (killed) {
            holder.kill();
            QVERIFY(holder.waitForFinished());
        }
        QCOMPARE(OtherSessionRunning(folder, own), !killed);
        // A killed run's mark is cleared away on the way.
        QCOMPARE(QFileInfo::exists(other), !killed);
        if (!killed) {
            holder.kill();
            QVERIFY(holder.waitForFinished());
        }
    }
};

KORVANE_TEST(RunningSessionsTest)
#include "RunningSessionsTest.moc"
