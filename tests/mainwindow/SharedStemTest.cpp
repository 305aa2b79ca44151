/*
 * Checks that two clouds in one folder whose names differ only in the suffix each get a separate
 * octree folder. The first one added takes "<stem>_octree", and the second, added later, gets
 * "<name with suffix>_octree". The project is then reopened, with a signal spy on the conversion
 * queue confirming that no job starts. Then the first file is removed to confirm that both folders
 * stay as they were. The helpers write the fixture clouds, read a folder's point count from its
 * metadata.json, and strip the owner name from a folder's stamp.
 */
#include "ProjectBench.h"
#include "SplatFixture.h"
#include "support/TestRegistry.h"

#include "mainwindow/files/ConversionQueue.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace korvane::test {

namespace {

// Picks the fixture writer by suffix: ".splat" uses the splat writer, and anything else becomes a
// LAS fixture of count random points from seed, compressed when the path ends in ".laz". A write
// failure aborts the whole run through qFatal. The path is returned so it can go straight into
// AddFiles.
QString WriteCloud(const QString& path, int count, std::uint32_t seed)
{
    if (path.endsWith(QLatin1String(".splat"))) {
        if (!WriteSplatFixture(path, count))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    FixtureOptions options;
    options.compressed = path.endsWith(QLatin1String(".laz"));
    QString error;
    if (!WriteLasFixture(path, options, MakeRandomPoints(std::size_t(count), seed), &error))
        qFatal("fixture: %s", qPrintable(error));
    return path;
}

// Returns -1 when metadata.json cannot be opened or has no integer "points", so a missing folder
// never matches a positive count.
qint64 FolderPoints(const QString& folder)
{
    QFile file(folder + QStringLiteral("/metadata.json"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("points")).toInteger(-1);
}

// An octree stamp as this program wrote it before folders named their file.
void ForgetWhoseFolder(const QString& folder)
{
    QFile file(folder + QStringLiteral("/korvane-source.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject stamp = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QVERIFY(stamp.contains(QStringLiteral("file")));
    // Only "file" is dropped, so the folder still carries a stamp, just one that names no file.
    stamp.remove(QStringLiteral("file"));
    // Truncate makes the shorter JSON replace the old contents entirely.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(stamp).toJson());
}

} // namespace

// Files of one folder whose names differ only in the suffix (site.las beside
// site.laz, base.splat beside base.las) each keep an octree of their own:
// when added, when the project opens again and when one of them leaves.
class SharedStemTest : public QObject
{
    Q_OBJECT

private:
    static const LoadedCloud* Loaded(const Workbench& bench, const std::string& id)
    {
        return FindLoadedOctree(bench.clouds, id);
    }

private slots:
    // Clears stored settings before each row so one row cannot steer the next.
    void init() { QSettings().clear(); }

    void filesSharingAStemKeepTheirOwnOctrees_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("earlierVersion");
        QTest::newRow("LAS beside LAZ") << "site.laz" << "site.las" << false;
        QTest::newRow("LAS beside LAZ converted by an earlier version") << "site.laz" << "site.las" << true;
        QTest::newRow("LAS beside a splat capture") << "base.splat" << "base.las" << false;
    }
    void filesSharingAStemKeepTheirOwnOctrees()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, earlierVersion);
        QTemporaryDir dir;
        Workbench bench;
        QVERIFY(CreateProject(bench.commands, QStringLiteral("site"), dir.path()));
        const QString data = dir.filePath(QStringLiteral("delivery"));
        QVERIFY(QDir().mkpath(data));
        // section(u'.', 0, 0) keeps the text before the first dot: "site.laz" in ".../delivery"
        // gives ".../delivery/site".
        const QString stem = data + u'/' + first.section(u'.', 0, 0);

        // The two files get different counts (500 and 3000) and seeds, so each later count shows
        // which file's points sit in which folder.
        const std::string firstId = bench.files.AddFiles({WriteCloud(data + u'/' + first, 500, 1)}).front();
        QVERIFY(bench.WaitForOctree(firstId));
        QCOMPARE(QString::fromStdString(Loaded(bench, firstId)->octreeFolder), stem + QStringLiteral("_octree"));
        const qint64 firstPoints = FolderPoints(stem + QStringLiteral("_octree"));
        QVERIFY(firstPoints > 0);
        // In this row the first folder loses its owner name before the second file arrives, yet
        // the second file must still not take it over.
        if (earlierVersion)
            ForgetWhoseFolder(stem + QStringLiteral("_octree"));

        const std::string secondId = bench.files.AddFiles({WriteCloud(data + u'/' + second, 3000, 2)}).front();
        QVERIFY(bench.WaitForOctree(secondId));
        // For "site.las" this is ".../delivery/site.las_octree", which keeps the suffix, while the
        // first file kept ".../delivery/site_octree".
        const QString secondFolder = data + u'/' + second + QStringLiteral("_octree");
        QCOMPARE(QString::fromStdString(Loaded(bench, secondId)->octreeFolder), secondFolder);
        QCOMPARE(FolderPoints(secondFolder), 3000);
        // An unchanged count shows that converting the second file left the first folder
        // untouched.
        QCOMPARE(FolderPoints(stem + QStringLiteral("_octree")), firstPoints);
        QCOMPARE(Loaded(bench, firstId)->metadata->points, quint64(firstPoints));

        // Opened again, each finds its own octree: nothing is converted.
        const QString project = bench.document.ProjectFilePath();
        // The spy is attached before the reopen and stays attached through the removal, so the
        // final check counts jobs from both reopens.
        QSignalSpy started(&bench.files.Conversions(), &ConversionQueue::JobStarted);
        QVERIFY(bench.commands.OpenProjectAtPath(project, false));
        QVERIFY(bench.WaitForOctree(firstId) && bench.WaitForOctree(secondId));
        QCOMPARE(started.size(), 0);
        QCOMPARE(Loaded(bench, firstId)->metadata->points, quint64(firstPoints));
        QCOMPARE(Loaded(bench, secondId)->metadata->points, quint64(3000));

        // The first leaves: its folder stays its own, and the second keeps
        // the folder it has.
        bench.document.RemoveFile(firstId);
        // The project is reopened after the removal so the second file must find its folder again
        // from the saved project.
        QVERIFY(bench.commands.OpenProjectAtPath(project, false));
        QVERIFY(bench.WaitForOctree(secondId));
        QCOMPARE(started.size(), 0);
        QCOMPARE(QString::fromStdString(Loaded(bench, secondId)->octreeFolder), secondFolder);
        QCOMPARE(FolderPoints(stem + QStringLiteral("_octree")), firstPoints);
    }
};

KORVANE_TEST(SharedStemTest)

} // namespace korvane::test

#include "SharedStemTest.moc"
