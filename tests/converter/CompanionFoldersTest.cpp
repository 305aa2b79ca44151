#include "converter/CompanionFolders.h"
#include "converter/OctreeFreshness.h"

#include "LasFixture.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using korvane::CompanionKind;

Q_DECLARE_METATYPE(CompanionKind)

namespace {

QJsonObject ReadObject(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

void WriteObject(const QString& path, const QJsonObject& object)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson()) < 0)
        qFatal("cannot write %s", qPrintable(path));
}

QString NamingFile(CompanionKind kind, const QString& folder)
{
    return folder + (kind == CompanionKind::Octree ? "/korvane-source.json" : "/ortho_metadata.json");
}

} // namespace

// Which folder a file's octree or orthophoto cache lives in when files of
// one folder share a stem.
class CompanionFoldersTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_folder;

    // site.las and site.laz hold the same points, so only their sizes tell
    // their fingerprints apart.
    void WriteSurveyPair()
    {
        const auto points = korvane::test::MakeRandomPoints(60, 3);
        korvane::test::FixtureOptions compressed;
        compressed.compressed = true;
        QVERIFY(korvane::test::WriteLasFixture(m_folder + "/site.las", {}, points));
        QVERIFY(korvane::test::WriteLasFixture(m_folder + "/site.laz", compressed, points));
    }

    // "name=owner": a folder naming its source; "name=": one of an earlier
    // version that names none; "name=las:file": an earlier version's octree
    // stamped with the fingerprint of that LAS/LAZ file but not its name.
    void MakeFolder(CompanionKind kind, const QString& spec)
    {
        const QString name = spec.section('=', 0, 0);
        const QString owner = spec.section('=', 1);
        const QString folder = m_folder + "/" + name;
        QVERIFY(QDir().mkpath(folder));
        if (owner.startsWith("las:")) {
            const std::string source = (m_folder + "/" + owner.mid(4)).toStdString();
            QVERIFY(korvane::WriteOctreeSourceStamp(source, folder.toStdString()));
            QJsonObject stamp = ReadObject(folder + "/korvane-source.json");
            stamp.remove("file");
            WriteObject(folder + "/korvane-source.json", stamp);
            return;
        }
        QJsonObject content;
        if (kind == CompanionKind::Ortho)
            content["overviewWidth"] = 4;
        if (!owner.isEmpty())
            content["file"] = owner;
        if (kind == CompanionKind::Ortho || !owner.isEmpty())
            WriteObject(NamingFile(kind, folder), content);
        else
            WriteObject(folder + "/metadata.json", {{"name", name.section('_', 0, 0)}});
    }

private slots:
    void init()
    {
        m_folder = korvane::test::MakeTempDir(m_dir) + "/" + QTest::currentDataTag();
        QVERIFY(QDir().mkpath(m_folder));
    }

    void folderOfEachFile_data()
    {
        QTest::addColumn<CompanionKind>("kind");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("siblings"); // the project's files, in order
        QTest::addColumn<QString>("folders");
        QTest::addColumn<QString>("expected");
        const CompanionKind octree = CompanionKind::Octree;
        const CompanionKind ortho = CompanionKind::Ortho;
        QTest::newRow("alone") << octree << "base.ply" << "base.ply" << "" << "base_octree";
        QTest::newRow("alone, folder of an earlier version")
            << octree << "base.ply" << "base.ply" << "base_octree=" << "base_octree";
        QTest::newRow("alone beside another file of its folder")
            << octree << "base.ply" << "base.ply,other.splat" << "" << "base_octree";
        QTest::newRow("first of a pair, nothing built")
            << octree << "base.ply" << "base.ply,base.splat" << "" << "base_octree";
        QTest::newRow("second of a pair, nothing built")
            << octree << "base.splat" << "base.ply,base.splat" << "" << "base.splat_octree";
        QTest::newRow("joining the project beside one")
            << octree << "base.splat" << "base.ply" << "" << "base.splat_octree";
        QTest::newRow("stem folder is the other's")
            << octree << "base.splat" << "base.ply,base.splat" << "base_octree=base.ply" << "base.splat_octree";
        QTest::newRow("stem folder is its own, though second")
            << octree << "base.splat" << "base.ply,base.splat" << "base_octree=base.splat" << "base_octree";
        QTest::newRow("the owner left the project, its folder stays its own")
            << octree << "base.splat" << "base.splat" << "base_octree=base.ply" << "base.splat_octree";
        QTest::newRow("has its own folder, stem folder gone")
            << octree << "base.ply" << "base.ply,base.splat" << "base.ply_octree=base.ply" << "base.ply_octree";
        QTest::newRow("the first has its own folder, the next takes the stem")
            << octree << "base.splat" << "base.ply,base.splat" << "base.ply_octree=base.ply" << "base_octree";
        QTest::newRow("a stem folder naming no file is nobody's in a pair")
            << octree << "base.ply" << "base.ply,base.splat" << "base_octree=" << "base.ply_octree";
        QTest::newRow("a renamed copy keeps its folder")
            << octree << "base_2.ply" << "base_2.ply,base_2.splat" << "base_2_octree=base.ply" << "base_2_octree";
        QTest::newRow("earlier version's stamp is its fingerprint")
            << octree << "site.laz" << "site.las,site.laz" << "site_octree=las:site.laz" << "site_octree";
        QTest::newRow("earlier version's stamp is the other's fingerprint")
            << octree << "site.las" << "site.las,site.laz" << "site_octree=las:site.laz" << "site.las_octree";
        QTest::newRow("converted to LAS first, beside a real LAS")
            << octree << "site.e57" << "site.las,site.e57" << "site_octree=las:site.las" << "site.e57_octree";
        QTest::newRow("orthophoto alone, cache of an earlier version")
            << ortho << "photo.tif" << "photo.tif" << "photo_ortho=" << "photo_ortho";
        QTest::newRow("orthophotos sharing a stem")
            << ortho << "photo.tiff" << "photo.tif,photo.tiff" << "photo_ortho=photo.tif" << "photo.tiff_ortho";
    }
    void folderOfEachFile()
    {
        QFETCH(CompanionKind, kind);
        QFETCH(QString, source);
        QFETCH(QString, siblings);
        QFETCH(QString, folders);
        QFETCH(QString, expected);
        WriteSurveyPair();
        for (const QString& spec : folders.split(';', Qt::SkipEmptyParts))
            MakeFolder(kind, spec);
        std::vector<std::string> paths;
        for (const QString& name : siblings.split(',', Qt::SkipEmptyParts))
            paths.push_back((m_folder + "/" + name).toStdString());
        const korvane::CompanionFolder chosen =
            korvane::CompanionFolderFor(kind, (m_folder + "/" + source).toStdString(), paths);
        QCOMPARE(QString::fromStdString(chosen.path), m_folder + "/" + expected);
        QCOMPARE(chosen.wholeName, expected.startsWith(source));
    }

    void claimingNamesAFolderWithoutChangingItsVerdict()
    {
        WriteSurveyPair();
        const std::string las = (m_folder + "/site.laz").toStdString();
        const QString octree = m_folder + "/site_octree";
        QVERIFY(QDir().mkpath(octree));
        for (const char* part : {"/hierarchy.bin", "/octree.bin"})
            WriteObject(octree + part, {{"x", 1}});
        korvane::LasFingerprint fingerprint;
        QVERIFY(korvane::ReadLasFingerprint(QFileInfo(QString::fromStdString(las)), &fingerprint));
        WriteObject(octree + "/metadata.json", {{"name", "site"}, {"points", qint64(fingerprint.points)}});
        // A LAS/LAZ octree without its fingerprint is not named by a claim:
        // a stamp holding only the name would read as stale.
        QVERIFY(!korvane::ClaimCompanionFolder(CompanionKind::Octree, las, octree.toStdString()));
        QVERIFY(!QFile::exists(octree + "/korvane-source.json"));
        // The freshness check stamps it, naming the file.
        QCOMPARE(korvane::CheckOctreeFreshness(las, octree.toStdString()), korvane::OctreeFreshness::UpToDate);
        QCOMPARE(korvane::CompanionFolderSource(CompanionKind::Octree, octree.toStdString()), std::string("site.laz"));
        // An earlier version's stamp gets the name and keeps its fingerprint.
        QJsonObject stamp = ReadObject(octree + "/korvane-source.json");
        stamp.remove("file");
        WriteObject(octree + "/korvane-source.json", stamp);
        QVERIFY(korvane::ClaimCompanionFolder(CompanionKind::Octree, las, octree.toStdString()));
        QCOMPARE(korvane::CheckOctreeFreshness(las, octree.toStdString()), korvane::OctreeFreshness::UpToDate);
        QCOMPARE(ReadObject(octree + "/korvane-source.json").value("file").toString(), QString("site.laz"));
        // Another file of the stem claims nothing.
        const QJsonObject named = ReadObject(octree + "/korvane-source.json");
        QVERIFY(!korvane::ClaimCompanionFolder(CompanionKind::Octree, (m_folder + "/site.las").toStdString(),
                                               octree.toStdString()));
        QCOMPARE(ReadObject(octree + "/korvane-source.json"), named);

        // Other point files are named without a fingerprint.
        const QString splat = m_folder + "/base_octree";
        MakeFolder(CompanionKind::Octree, "base_octree=");
        QVERIFY(korvane::ClaimCompanionFolder(CompanionKind::Octree, (m_folder + "/base.splat").toStdString(),
                                              splat.toStdString()));
        QCOMPARE(ReadObject(splat + "/korvane-source.json"), (QJsonObject{{"file", "base.splat"}, {"version", 1}}));

        // An overview cache is named in its metadata, which keeps the rest;
        // a folder without one is no cache.
        MakeFolder(CompanionKind::Ortho, "photo_ortho=");
        QVERIFY(korvane::ClaimCompanionFolder(CompanionKind::Ortho, (m_folder + "/photo.tif").toStdString(),
                                              (m_folder + "/photo_ortho").toStdString()));
        QCOMPARE(ReadObject(m_folder + "/photo_ortho/ortho_metadata.json"),
                 (QJsonObject{{"overviewWidth", 4}, {"file", "photo.tif"}}));
        QVERIFY(QDir().mkpath(m_folder + "/empty_ortho"));
        QVERIFY(!korvane::ClaimCompanionFolder(CompanionKind::Ortho, (m_folder + "/empty.tif").toStdString(),
                                               (m_folder + "/empty_ortho").toStdString()));
    }
};

KORVANE_TEST(CompanionFoldersTest)
#include "CompanionFoldersTest.moc"
