/*
 * Tests planning and carrying out the copy of a data file, with its sidecar files and its
 * companion file or folder, into a project folder, plus the small lookups used around it.
 * PlanCopyIntoProjectFolder builds a CopyPlan without writing anything: the source and destination
 * of each item, the companion folders to create, the byte total and any error.
 * CopyIntoProjectFolder then carries that plan out, reports progress and honours a cancel flag,
 * and on failure or cancel it must leave the project folder as it was. init gives each test slot
 * empty source and project folders. Tree and Destinations turn folders and plans into relative
 * names that can be compared.
 */
#include "ProjectFixtures.h"

#include "project/ProjectFolderOps.h"
#include "project/ProjectPaths.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QDirIterator>
#include <QtTest>

using namespace korvane;
using namespace korvane::test;

namespace {

// Lists every entry under folder, including hidden ones and those in subfolders, as paths relative
// to it and sorted. Two snapshots are then equal only when the same names exist, whatever order
// the iterator used.
QStringList Tree(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

// Gives the destination of each plan item relative to the project folder, in plan order, so tests
// can check the copy order as well as the names.
QStringList Destinations(const CopyPlan& plan, const QString& project)
{
    QStringList names;
    for (const CopyItem& item : plan.items)
        names << QDir(project).relativeFilePath(item.destination);
    return names;
}

} // namespace

class ProjectFolderOpsTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;
    QString m_Source;
    QString m_Project;

private slots:
    void init()
    {
        // init runs before every test slot. The root is removed and both folders are made again,
        // so files from an earlier slot never reach the next one.
        const QString root = MakeTempDir(m_Dir);
        QDir(root).removeRecursively();
        m_Source = root + QStringLiteral("/source");
        m_Project = root + QStringLiteral("/project");
        QVERIFY(QDir().mkpath(m_Source));
        QVERIFY(QDir().mkpath(m_Project));
    }

    void planCloudWithOctree()
    {
        WriteAll(m_Source + "/cloud.laz", "0123456789");
        WriteAll(m_Source + "/cloud_octree/metadata.json", "{}");
        WriteAll(m_Source + "/cloud_octree/sub/.hidden", "abc");
        // cloudy.laz starts with "cloud" but is neither the file nor inside its octree folder, so
        // the plan must leave it out.
        WriteAll(m_Source + "/cloudy.laz", "unrelated");
        const CopyPlan plan = PlanCopyIntoProjectFolder(m_Source + "/cloud.laz", m_Project);
        QVERIFY(plan.error.isEmpty());
        QCOMPARE(plan.destination, m_Project + "/cloud.laz");
        // Three items: the file itself first, then the two files found recursively under
        // cloud_octree, the hidden one included. Their order is not fixed, hence the sort below.
        QCOMPARE(plan.items.size(), std::size_t(3));
        QCOMPARE(plan.items[0].source, m_Source + "/cloud.laz");
        // The main file is copied as it is, while both companion items carry touch.
        QVERIFY(!plan.items[0].touch);
        QStringList companions = Destinations(plan, m_Project).mid(1);
        companions.sort();
        QCOMPARE(companions, (QStringList{"cloud_octree/metadata.json", "cloud_octree/sub/.hidden"}));
        QVERIFY(plan.items[1].touch && plan.items[2].touch);
        // Only the top companion folder is listed for creation, not its sub folder.
        QCOMPARE(plan.folders, QStringList{m_Project + "/cloud_octree"});
        // 15 bytes = 10 for cloud.laz + 2 for metadata.json + 3 for .hidden. The 9 bytes of
        // cloudy.laz do not count.
        QCOMPARE(plan.totalBytes, std::int64_t(15));
    }

    void planPicksAFreeBaseName()
    {
        WriteAll(m_Source + "/cloud.laz", "x");
        WriteAll(m_Source + "/cloud_octree/m.json", "x");
        WriteAll(m_Project + "/cloud.laz", "taken");
        // cloud.laz is already taken in the project, so the base becomes cloud_2 and the companion
        // folder follows as cloud_2_octree.
        QCOMPARE(Destinations(PlanCopyIntoProjectFolder(m_Source + "/cloud.laz", m_Project), m_Project),
                 (QStringList{"cloud_2.laz", "cloud_2_octree/m.json"}));
        QFile::remove(m_Project + "/cloud.laz");
        // Now the name cloud.laz is free, but cloud_octree and cloud_2_octree both exist, so the
        // planner goes on to cloud_3. A base name counts as free only when every destination it
        // would produce is free.
        QVERIFY(QDir().mkpath(m_Project + "/cloud_octree"));
        QVERIFY(QDir().mkpath(m_Project + "/cloud_2_octree"));
        QCOMPARE(PlanCopyIntoProjectFolder(m_Source + "/cloud.laz", m_Project).destination,
                 m_Project + "/cloud_3.laz");
    }

    void planSidecarsAndCompanions()
    {
        WriteAll(m_Source + "/roads.shp", "s");
        WriteAll(m_Source + "/ROADS.DBF", "d");
        WriteAll(m_Source + "/roads.shx", "x");
        // ROADS.DBF is matched whatever its case and renamed onto the main file's base while
        // keeping the case of its own suffix, giving roads.DBF. The expected order puts roads.shx
        // before it.
        QCOMPARE(Destinations(PlanCopyIntoProjectFolder(m_Source + "/roads.shp", m_Project), m_Project),
                 (QStringList{"roads.shp", "roads.shx", "roads.DBF"}));

        WriteAll(m_Source + "/photo.tif", "t");
        WriteAll(m_Source + "/photo.tfw", "w");
        WriteAll(m_Source + "/photo.tif.aux.xml", "a");
        WriteAll(m_Source + "/photo_ortho/overview.rgba", "o");
        const CopyPlan photo = PlanCopyIntoProjectFolder(m_Source + "/photo.tif", m_Project);
        // The world file, the .aux.xml named after the whole file name and the contents of the
        // photo_ortho folder all go along, in that order.
        QCOMPARE(Destinations(photo, m_Project),
                 (QStringList{"photo.tif", "photo.tfw", "photo.tif.aux.xml", "photo_ortho/overview.rgba"}));

        WriteAll(m_Source + "/plan.dxf", "d");
        WriteAll(m_Source + "/plan.dxf.kvlines", "k");
        const CopyPlan plan = PlanCopyIntoProjectFolder(m_Source + "/plan.dxf", m_Project);
        QCOMPARE(Destinations(plan, m_Project), (QStringList{"plan.dxf", "plan.dxf.kvlines"}));
        // plan.dxf.kvlines is a companion file. It is touched like an octree file but, not being a
        // folder, adds nothing to plan.folders.
        QVERIFY(plan.items[1].touch);
        QVERIFY(plan.folders.isEmpty());
    }

    // Of base.ply and base.splat beside each other, the splat's octree is the
    // folder named after its whole file name; the stem folder is the ply's
    // and stays behind.
    void planTheCompanionTheFileUses()
    {
        WriteAll(m_Source + "/base.ply", "p");
        WriteAll(m_Source + "/base.splat", "s");
        WriteAll(m_Source + "/base_octree/octree.bin", "ply points");
        WriteAll(m_Source + "/base.splat_octree/octree.bin", "splat points");
        const QString companion = m_Source + "/base.splat_octree";
        // The third argument names the companion explicitly, so base_octree, which would match by
        // stem, stays behind.
        const CopyPlan plan = PlanCopyIntoProjectFolder(m_Source + "/base.splat", m_Project, companion);
        QCOMPARE(Destinations(plan, m_Project), (QStringList{"base.splat", "base.splat_octree/octree.bin"}));
        QCOMPARE(plan.items[1].source, companion + "/octree.bin");
        QCOMPARE(plan.folders, QStringList{m_Project + "/base.splat_octree"});
        // Under a free base name the folder keeps the whole file name's form.
        WriteAll(m_Project + "/base.splat_octree/x", "taken");
        // With base.splat_octree taken in the project, the next free base is base_2. The folder
        // keeps the whole-file-name form, base_2.splat_octree, rather than becoming base_2_octree.
        QCOMPARE(Destinations(PlanCopyIntoProjectFolder(m_Source + "/base.splat", m_Project, companion), m_Project),
                 (QStringList{"base_2.splat", "base_2.splat_octree/octree.bin"}));
    }

    void planErrors()
    {
        QCOMPARE(PlanCopyIntoProjectFolder(m_Source + "/none.las", m_Project).error,
                 QStringLiteral("File not found: %1").arg(m_Source + "/none.las"));
        WriteAll(m_Source + "/a.las", "x");
        QCOMPARE(PlanCopyIntoProjectFolder(m_Source + "/a.las", m_Project + "/gone").error,
                 QStringLiteral("Project folder not found: %1").arg(m_Project + "/gone"));
        // An empty project folder string is refused the same way, and the message then ends right
        // after the colon.
        QCOMPARE(PlanCopyIntoProjectFolder(m_Source + "/a.las", QString()).error,
                 QStringLiteral("Project folder not found: "));
        // A default-built plan is refused before any work is done, with no progress callback and
        // no cancel flag.
        const CopyResult nothing = CopyIntoProjectFolder(CopyPlan{}, {}, nullptr);
        QVERIFY(!nothing.ok);
        QCOMPARE(nothing.error, QStringLiteral("Nothing to copy"));
    }

    void copyWithProgress()
    {
        // The main file is 5 MiB, so its copy spans more than one progress report.
        WriteAll(m_Source + "/cloud.laz", QByteArray(5 * 1024 * 1024, 'c'));
        WriteAll(m_Source + "/cloud_octree/octree.bin", "nodes");
        const CopyPlan plan = PlanCopyIntoProjectFolder(m_Source + "/cloud.laz", m_Project);
        std::vector<std::int64_t> seen;
        const CopyResult result = CopyIntoProjectFolder(
            plan, [&](std::int64_t copied, std::int64_t total) {
                QCOMPARE(total, plan.totalBytes);
                seen.push_back(copied);
            },
            nullptr);
        QVERIFY2(result.ok, qPrintable(result.error));
        // Progress is cumulative: 4194304 after the first 4 MiB chunk of cloud.laz, 5242880 when
        // its last 1 MiB is done, then 5242885 after the 5-byte octree.bin. Every call gets the
        // same total, the plan's totalBytes.
        QCOMPARE(seen, (std::vector<std::int64_t>{4194304, 5242880, 5242885}));
        QCOMPARE(ReadAll(m_Project + "/cloud.laz"), ReadAll(m_Source + "/cloud.laz"));
        QCOMPARE(ReadAll(m_Project + "/cloud_octree/octree.bin"), QByteArray("nodes"));
        // Touched companion files must not look older than the main file they belong to.
        QVERIFY(QFileInfo(m_Project + "/cloud_octree/octree.bin").lastModified()
                >= QFileInfo(m_Project + "/cloud.laz").lastModified());
    }

    // The copy goes through the kernel where it can and through a buffer
    // where it cannot: either way every byte lands where it was, across
    // chunk boundaries, and an empty file stays empty.
    void copiesEveryByteWhateverTheWay()
    {
        // 4 MiB plus 4099 bytes, so the data does not end on a 4 MiB boundary and the last piece
        // copied is a partial one.
        QByteArray bytes(4 * 1024 * 1024 + 4099, '\0');
        quint32 state = 12345;
        for (char& byte : bytes) {
            // A linear congruential step from a fixed seed, with the top byte of each state
            // filling one byte. The content is varied yet the same on every run, so a misplaced or
            // dropped chunk would show in the comparison.
            state = state * 1664525u + 1013904223u;
            byte = char(state >> 24);
        }
        WriteAll(m_Source + "/cloud.laz", bytes);
        WriteAll(m_Source + "/cloud_octree/empty.bin", QByteArray());
        const CopyPlan plan = PlanCopyIntoProjectFolder(m_Source + "/cloud.laz", m_Project);
        std::int64_t last = 0;
        const CopyResult result =
            CopyIntoProjectFolder(plan, [&](std::int64_t copied, std::int64_t) { last = copied; }, nullptr);
        QVERIFY2(result.ok, qPrintable(result.error));
        // The last progress value must equal the main file's byte count, since the empty companion
        // adds zero.
        QCOMPARE(last, std::int64_t(bytes.size()));
        QCOMPARE(ReadAll(m_Project + "/cloud.laz"), bytes);
        QVERIFY(QFileInfo::exists(m_Project + "/cloud_octree/empty.bin"));
        QCOMPARE(QFileInfo(m_Project + "/cloud_octree/empty.bin").size(), 0);
    }

    void failuresAndCancelRollBack()
    {
        // This file exists before any copy, so every rollback below must keep it.
        WriteAll(m_Project + "/already.txt", "keep");
        const QStringList before = Tree(m_Project);

        WriteAll(m_Source + "/cloud.laz", "0123456789");
        WriteAll(m_Source + "/cloud_octree/big.bin", QByteArray(9 * 1024 * 1024, 'b'));
        CopyPlan plan = PlanCopyIntoProjectFolder(m_Source + "/cloud.laz", m_Project);

        // Cancelled while the second file is half written.
        std::atomic<bool> cancel{false};
        const CopyResult cancelled = CopyIntoProjectFolder(
            plan, [&](std::int64_t copied, std::int64_t) { cancel = copied > 10; }, &cancel);
        QVERIFY(cancelled.cancelled);
        QVERIFY(!cancelled.ok);
        QVERIFY(cancelled.error.isEmpty());
        // Rolling back removes the copied cloud.laz, the partial big.bin and the created
        // cloud_octree folder, leaving only already.txt.
        QCOMPARE(Tree(m_Project), before);

        // The companion folder appeared after planning.
        QVERIFY(QDir().mkpath(m_Project + "/cloud_octree"));
        // The old plan is run again with a folder now in its way. The copy must refuse and name
        // that folder rather than merge into it.
        const CopyResult exists = CopyIntoProjectFolder(plan, {}, nullptr);
        QCOMPARE(exists.error, QStringLiteral("Destination already exists: %1").arg(m_Project + "/cloud_octree"));
        QVERIFY(QDir(m_Project + "/cloud_octree").removeRecursively());
        QCOMPARE(Tree(m_Project), before);

        // A later item cannot be created: the files already copied go again.
        WriteAll(m_Source + "/cloud_octree/zz-last.bin", "z");
        plan = PlanCopyIntoProjectFolder(m_Source + "/cloud.laz", m_Project);
        // zz-last.bin makes the last item a companion file that comes after big.bin. Pointing it
        // at the existing already.txt makes creation fail after the earlier items were already
        // written.
        plan.items.back().destination = m_Project + "/already.txt";
        const CopyResult failed = CopyIntoProjectFolder(plan, {}, nullptr);
        QVERIFY(!failed.ok && !failed.cancelled);
        QVERIFY2(failed.error.startsWith(QStringLiteral("Cannot create %1: ").arg(m_Project + "/already.txt")),
                 qPrintable(failed.error));
        QCOMPARE(Tree(m_Project), before);
        // Rollback deletes only what the copy created: the file that was there before keeps its
        // content.
        QCOMPARE(ReadAll(m_Project + "/already.txt"), QByteArray("keep"));
    }

    void relocatedAndPartitioned()
    {
        WriteAll(m_Project + "/moved.las", "x");
        WriteAll(m_Source + "/still.las", "x");
        QVERIFY(QDir().mkpath(m_Project + "/folder.las"));
        // Four stored paths: moved.las is gone from the source but present in the project;
        // still.las still exists where it was; lost.las exists nowhere; folder.las exists in the
        // project only as a folder.
        const auto found = FindRelocatedFiles({{"a", m_Source + "/moved.las"},
                                               {"b", m_Source + "/still.las"},
                                               {"c", m_Source + "/lost.las"},
                                               {"d", m_Source + "/folder.las"}},
                                              m_Project);
        // Only "a" is reported, paired with its new path in the project folder.
        QCOMPARE(found.size(), std::size_t(1));
        QCOMPARE(found[0].first, std::string("a"));
        QCOMPARE(found[0].second, m_Project + "/moved.las");

        // The empty path and the project folder, which is a directory, count as missing just like
        // the nonexistent no.las.
        const PartitionedPaths parts = PartitionExistingFiles(
            {(m_Source + "/still.las").toStdString(), "", m_Project.toStdString(), (m_Source + "/no.las").toStdString()});
        QCOMPARE(parts.existing, std::vector<std::string>{(m_Source + "/still.las").toStdString()});
        QCOMPARE(parts.missing.size(), std::size_t(3));
        // missing keeps the input order, so the empty path comes first.
        QCOMPARE(parts.missing[0], std::string());
    }

    void smallHelpers()
    {
        // The select switch and the path are separate arguments, and the path is passed with its
        // space unquoted.
        QCOMPARE(RevealInFileManager::ExplorerArguments(QStringLiteral("C:\\a b\\c.las")),
                 (QStringList{"/select,", "C:\\a b\\c.las"}));
        bool folder = false;
        // e57 maps to a folder named stem_octree and sets the flag. dwg maps to a file named after
        // the whole file name plus .kvlines and clears it. Upper-case LAS gets nothing.
        QCOMPARE(CompanionPathFor("e57", "scan", "scan.e57", &folder), QStringLiteral("scan_octree"));
        QVERIFY(folder);
        QCOMPARE(CompanionPathFor("dwg", "plan", "plan.dwg", &folder), QStringLiteral("plan.dwg.kvlines"));
        QVERIFY(!folder);
        QVERIFY(CompanionPathFor("LAS", "a", "a.LAS", &folder).isEmpty());
        // tiff gets five sidecar suffixes in this order, while las gets none.
        QCOMPARE(SidecarSuffixesFor("tiff"), (QStringList{"tfw", "tifw", "tiffw", "wld", "prj"}));
        QVERIFY(SidecarSuffixesFor("las").isEmpty());
        for (const char* s : {"las", "laz", "pcd", "e57", "txt", "csv", "ply", "splat", "spz", "sog", "gltf", "glb"})
            QVERIFY2(IsPointCloudFile(s), s);
        // Suffixes are matched as given, without folding case, so "LAS" fails just like "shp" or
        // the partial "la".
        for (const char* s : {"LAS", "shp", "tif", "", "la"})
            QVERIFY2(!IsPointCloudFile(s), s);
        // For a path that does not exist, the result is the absolute path with ".." resolved in
        // the text. Once the file exists it is the canonical path, which can differ from that
        // text, so the second check compares against QFileInfo's canonical form.
        QCOMPARE(CanonicalOrAbsolutePath(m_Project + "/../project/x.las"), m_Project + "/x.las");
        WriteAll(m_Project + "/x.las", "x");
        QCOMPARE(CanonicalOrAbsolutePath(m_Project + "/../project/x.las"),
                 QFileInfo(m_Project + "/x.las").canonicalFilePath());
    }
};

KORVANE_TEST(ProjectFolderOpsTest)
#include "ProjectFolderOpsTest.moc"
