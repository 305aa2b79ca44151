#include "sessions/FileSha256.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

namespace {

QString Expected(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

void SetModified(const QString& path, const QDateTime& time)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

} // namespace

class FileSha256Test : public QObject
{
    Q_OBJECT

private slots:
    void contentsAcrossBlockBoundaries_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("empty") << qsizetype(0);
        QTest::newRow("1 MiB") << qsizetype(1 << 20);
        QTest::newRow("1 MiB + 1") << qsizetype((1 << 20) + 1);
    }
    void contentsAcrossBlockBoundaries()
    {
        QFETCH(qsizetype, size);
        QTemporaryDir temp;
        const QString path = MakeTempDir(temp) + QStringLiteral("/f.bin");
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 7 + 3);
        QVERIFY(WriteBytes(path, bytes));
        QCOMPARE(FileSha256(path), Expected(bytes));
        if (size == 0)
            QCOMPARE(FileSha256(path), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    }

    void nothingOrAFolderGivesEmptyAndIsNotCached()
    {
        QTemporaryDir temp;
        const qsizetype before = FileSha256CacheSize();
        QCOMPARE(FileSha256(MakeTempDir(temp)), QString());
        QCOMPARE(FileSha256(temp.path() + QStringLiteral("/missing")), QString());
        QCOMPARE(FileSha256CacheSize(), before);
    }

    void unchangedFilesAreReadOnceAndChangesAreSeen()
    {
        QTemporaryDir temp;
        const QString path = MakeTempDir(temp) + QStringLiteral("/f.txt");
        QVERIFY(WriteBytes(path, "first"));
        const QDateTime stamp = QDateTime::currentDateTimeUtc().addSecs(-100);
        SetModified(path, stamp);
        const QString first = FileSha256(path);
        QCOMPARE(first, Expected("first"));
        const qsizetype cached = FileSha256CacheSize();
        // Unreadable now, yet answered from the cache: the file is not opened.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        QCOMPARE(FileSha256(path), first);
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // The relative and the absolute path share one entry.
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(temp.path());
        QCOMPARE(FileSha256(QStringLiteral("f.txt")), first);
        QDir::setCurrent(cwd);
        QCOMPARE(FileSha256CacheSize(), cached);

        // Same content, new time: read again under a second key.
        SetModified(path, stamp.addSecs(10));
        QCOMPARE(FileSha256(path), first);
        QCOMPARE(FileSha256CacheSize(), cached + 1);
        // New content: the new digest; the old entry stays.
        QVERIFY(WriteBytes(path, "second!"));
        QCOMPARE(FileSha256(path), Expected("second!"));
        QCOMPARE(FileSha256CacheSize(), cached + 2);
    }
};

KORVANE_TEST(FileSha256Test)

#include "FileSha256Test.moc"
