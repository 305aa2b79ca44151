#include "platform/AtomicWrite.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace korvane;
using namespace korvane::platform;
using namespace korvane::test;

namespace {

AtomicWriteStep g_FailingStep = AtomicWriteStep::Create;
int g_FailingCode = 0;

int FailOneStep(AtomicWriteStep step)
{
    return step == g_FailingStep ? g_FailingCode : 0;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QString SystemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// A clean-up run from inside a save, while its temporary is on the disk.
QString g_CleanedTarget;
int g_CleanedDuringSave = -1;
QStringList g_EntriesDuringSave;

int CleanUpMidSave(AtomicWriteStep step)
{
    if (step == AtomicWriteStep::Sync) {
        g_CleanedDuringSave = RemoveStaleTemporaries(g_CleanedTarget);
        g_EntriesDuringSave = FolderEntries(QFileInfo(g_CleanedTarget).absolutePath());
    }
    return 0;
}

} // namespace

class AtomicWriteTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { SetAtomicWriteFaultForTesting(nullptr); }

    void aFailingStepLeavesTheOldFile_data()
    {
        QTest::addColumn<AtomicWriteStep>("step");
        QTest::addColumn<int>("code");
        QTest::newRow("create, no space") << AtomicWriteStep::Create << ENOSPC;
        QTest::newRow("write, no space") << AtomicWriteStep::Write << ENOSPC;
        QTest::newRow("flush to disk, i/o error") << AtomicWriteStep::Sync << EIO;
        QTest::newRow("flush to disk, no space") << AtomicWriteStep::Sync << ENOSPC;
        QTest::newRow("close, quota") << AtomicWriteStep::Close << EDQUOT;
        QTest::newRow("rename, read-only") << AtomicWriteStep::Rename << EROFS;
    }
    void aFailingStepLeavesTheOldFile()
    {
        QFETCH(AtomicWriteStep, step);
        QFETCH(int, code);
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        const QString path = folder + QStringLiteral("/site.KVP");
        WriteAll(path, "old contents\n");
        g_FailingStep = step;
        g_FailingCode = code;
        SetAtomicWriteFaultForTesting(&FailOneStep);

        QString reason;
        AtomicWriteStep failed = AtomicWriteStep::Create;
        QVERIFY(!ReplaceFileContents(path, QByteArray(100000, 'n'), &reason, FileAccess::Usual, &failed));
        QCOMPARE(reason, SystemText(code));
        QCOMPARE(failed, step);
        QCOMPARE(ReadAll(path), QByteArray("old contents\n"));
        QCOMPARE(FolderEntries(folder), QStringList{QStringLiteral("site.KVP")});

        SetAtomicWriteFaultForTesting(nullptr);
        QVERIFY(ReplaceFileContents(path, "new\n", &reason));
        QCOMPARE(ReadAll(path), QByteArray("new\n"));
        QCOMPARE(FolderEntries(folder), QStringList{QStringLiteral("site.KVP")});
    }

    void aFullDiskLeavesTheOldFile()
    {
        SmallDisk disk(64);
        QVERIFY2(disk.IsMounted(), qPrintable(disk.Error()));
        const QString path = disk.Path() + QStringLiteral("/site.KVP");
        const QByteArray old(20000, 'o');
        QVERIFY(ReplaceFileContents(path, old));
        disk.Fill();

        for (const qsizetype size : {qsizetype(10), qsizetype(5000), qsizetype(200000)}) {
            QString reason;
            QVERIFY(!ReplaceFileContents(path, QByteArray(size, 'n'), &reason));
            QCOMPARE(reason, SystemText(ENOSPC));
            QCOMPARE(ReadAll(path), old);
            QCOMPARE(FolderEntries(disk.Path()),
                     (QStringList{QStringLiteral("filler.bin"), QStringLiteral("site.KVP")}));
        }
    }

    // Temporaries left by killed saves go; the one a save is writing stays,
    // and so do the files of other targets and names that only look alike.
    void staleTemporariesAreRemovedButNotARunningSaves()
    {
        QTemporaryDir dir;
        const QString folder = MakeTempDir(dir);
        const QString path = folder + QStringLiteral("/site.KVP");
        WriteAll(path, "old\n");
        const QStringList stale{QStringLiteral("site.KVP.kvtmp-1x9"), QStringLiteral("site.KVP.kvtmp-zz")};
        const QStringList others{QStringLiteral("other.KVP.kvtmp-1x9"), QStringLiteral("site.KVP.kvtmp"),
                                 QStringLiteral("site.KVPX.kvtmp-1"), QStringLiteral("xsite.KVP.kvtmp-1")};
        for (const QString& name : stale + others)
            WriteAll(folder + QLatin1Char('/') + name, "partial");

        g_CleanedTarget = path;
        SetAtomicWriteFaultForTesting(&CleanUpMidSave);
        QVERIFY(ReplaceFileContents(path, QByteArray(300000, 'n')));
        SetAtomicWriteFaultForTesting(nullptr);

        QCOMPARE(g_CleanedDuringSave, int(stale.size()));
        QStringList running = g_EntriesDuringSave.filter(QStringLiteral("site.KVP.kvtmp-"));
        running.removeIf([](const QString& name) { return !name.startsWith(QStringLiteral("site.KVP.kvtmp-")); });
        QCOMPARE(running.size(), 1); // the save's own
        QVERIFY(!stale.contains(running.front()));
        QCOMPARE(ReadAll(path), QByteArray(300000, 'n'));
        QStringList left = others;
        left << QStringLiteral("site.KVP");
        left.sort();
        QCOMPARE(FolderEntries(folder), left);
        QCOMPARE(RemoveStaleTemporaries(path), 0);
    }

    void keepsThePermissionsOfTheReplacedFile()
    {
        QTemporaryDir dir;
        const QString path = MakeTempDir(dir) + QStringLiteral("/settings.ini");
        WriteAll(path, "a");
        const auto shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(path, shared));
        QVERIFY(ReplaceFileContents(path, "b"));
        QCOMPARE(QFile::permissions(path) & 0x7077, shared);

        const QString secret = dir.path() + QStringLiteral("/token");
        QVERIFY(ReplaceFileContents(secret, "s", nullptr, FileAccess::OwnerOnly));
        QCOMPARE(QFile::permissions(secret) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    }
};

KORVANE_TEST(AtomicWriteTest)
#include "AtomicWriteTest.moc"
