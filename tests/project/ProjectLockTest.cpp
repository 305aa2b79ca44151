#include "project/ProjectLock.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

Q_DECLARE_METATYPE(korvane::ProjectLock::Outcome)

namespace {

QString MakeProjectFile(const QString& folder)
{
    const QString path = folder + QStringLiteral("/site.KVP");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("{}") != 2)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Another running program holding `lockFile`; killed by the test.
bool StartHolder(QProcess& holder, const QString& lockFile)
{
    holder.start(QStringLiteral(KORVANE_LOCK_HOLDER_PATH), {lockFile});
    return holder.waitForStarted() && holder.waitForReadyRead(30000) && holder.readLine() == "held\n";
}

} // namespace

// One running copy of Korvane at a time keeps a project: the lock beside the
// project file names it, and goes with it.
class ProjectLockTest : public QObject
{
    Q_OBJECT

private slots:
    void anotherRunningProgramIsNamedUntilItIsKilled()
    {
        QTemporaryDir dir;
        const QString project = MakeProjectFile(MakeTempDir(dir));
        QProcess holder;
        QVERIFY(StartHolder(holder, ProjectLock::LockFilePathFor(project)));

        ProjectLock lock(project);
        QCOMPARE(lock.Acquire(), ProjectLock::Outcome::HeldElsewhere);
        QVERIFY(!lock.IsHeld());
        QCOMPARE(lock.HolderProcessId(), holder.processId());
        QCOMPARE(lock.HolderHost(), QSysInfo::machineHostName());

        // Killed, it cannot let go: its lock stays behind, and is taken over
        // without a question.
        holder.kill();
        QVERIFY(holder.waitForFinished());
        QVERIFY(QFileInfo::exists(lock.LockFilePath()));
        QCOMPARE(lock.Acquire(), ProjectLock::Outcome::Held);
        QVERIFY(lock.IsHeld());
    }

    void theLockGoesWithItsHolder()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        const QString project = MakeProjectFile(folder);
        QVERIFY(QDir(folder).mkdir(QStringLiteral("sub")));
        {
            ProjectLock first(project);
            QCOMPARE(first.Acquire(), ProjectLock::Outcome::Held);
            QCOMPARE(first.LockFilePath(), project + QStringLiteral(".lock"));
            QVERIFY(QFileInfo::exists(first.LockFilePath()));
            // A second window of this same program is refused too.
            ProjectLock second(folder + QStringLiteral("/sub/../site.KVP"));
            QVERIFY(first.Guards(folder + QStringLiteral("/sub/../site.KVP")));
            QCOMPARE(second.Acquire(), ProjectLock::Outcome::HeldElsewhere);
            QCOMPARE(second.HolderProcessId(), QCoreApplication::applicationPid());
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("site.KVP")});
    }

    // A lock file that names no holder: one just being written by a starting
    // program is respected, an old one guards nothing.
    void aLockNamingNoHolder_data()
    {
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<ProjectLock::Outcome>("outcome");
        QTest::newRow("just made") << 0 << ProjectLock::Outcome::HeldElsewhere;
        QTest::newRow("a minute old") << 60 << ProjectLock::Outcome::Held;
    }
    void aLockNamingNoHolder()
    {
        QFETCH(int, ageSeconds);
        QFETCH(ProjectLock::Outcome, outcome);
        QTemporaryDir dir;
        const QString project = MakeProjectFile(MakeTempDir(dir));
        QFile empty(ProjectLock::LockFilePathFor(project));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        QVERIFY(empty.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        empty.close();
        ProjectLock lock(project);
        QCOMPARE(lock.Acquire(), outcome);
        QCOMPARE(lock.HolderProcessId(), qint64(0));
    }

    // Where no lock file can be made, the project opens without one.
    void noLockWhereNoneCanBeMade()
    {
        QTemporaryDir dir;
        ProjectLock lock(MakeTempDir(dir) + QStringLiteral("/gone/site.KVP"));
        QCOMPARE(lock.Acquire(), ProjectLock::Outcome::NotPossible);
        QVERIFY2(lock.Error().contains(lock.LockFilePath()), qPrintable(lock.Error()));
    }

    void lockFilesAreKnownByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("lock");
        QTest::newRow("lock") << "site.KVP.lock" << true;
        QTest::newRow("lower case") << "site.kvp.lock" << true;
        QTest::newRow("take-over mark") << "site.KVP.lock.rmlock" << true;
        QTest::newRow("project file") << "site.KVP" << false;
        QTest::newRow("bundle slot") << "site_points.shp" << false;
        QTest::newRow("another program's lock") << "notes.txt.lock" << false;
    }
    void lockFilesAreKnownByName()
    {
        QFETCH(QString, name);
        QFETCH(bool, lock);
        QCOMPARE(ProjectLock::IsLockFile(name), lock);
    }
};

KORVANE_TEST(ProjectLockTest)
#include "ProjectLockTest.moc"
