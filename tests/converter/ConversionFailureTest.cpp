#include "converter/ConvertLasToOctree.h"
#include "converter/SamplerPoisson.h"
#include "converter/chunker_countsort_laszip.h"
#include "converter/indexer.h"

#include "LasFixture.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

// Cancellation and write failures in each pass: they end the conversion with
// the right text and leave nothing half-written behind.
class ConversionFailureTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_source;
    std::vector<korvane::Source> m_sources;

private slots:
    void initTestCase()
    {
        m_folder = korvane::test::MakeTempDir(m_dir);
        m_source = m_folder + "/cloud.laz";
        korvane::test::FixtureOptions options;
        options.compressed = true;
        QVERIFY(korvane::test::WriteLasFixture(m_source, options, korvane::test::MakeRandomPoints(20000, 4)));
        korvane::Source source;
        source.path = m_source.toStdString();
        source.numPoints = 20000;
        m_sources = {source};
    }

    void chunkingNoticesCancel()
    {
        const korvane::Attributes layout = korvane::computeOutputAttributes(m_sources, {});
        korvane::State state;
        state.pointsTotal = 20000;
        std::atomic<bool> cancel{true};
        state.cancel = &cancel;
        const std::string target = (m_folder + "/chunking").toStdString();
        QVERIFY_THROWS_EXCEPTION(korvane::ConversionCancelled,
                                 chunker_countsort_laszip::buildChunks(m_sources, target, {499990, 3999990, 90},
                                                                       {500110, 4000110, 210}, state, layout));
    }

    void indexingNoticesCancel()
    {
        const korvane::Attributes layout = korvane::computeOutputAttributes(m_sources, {});
        korvane::State state;
        state.pointsTotal = 20000;
        const std::string target = (m_folder + "/indexing").toStdString();
        chunker_countsort_laszip::buildChunks(m_sources, target, {499990, 3999990, 90}, {500110, 4000110, 210},
                                              state, layout);
        std::atomic<bool> cancel{true};
        state.cancel = &cancel;
        korvane::SamplerPoisson sampler;
        QVERIFY_THROWS_EXCEPTION(korvane::ConversionCancelled,
                                 indexer::doIndexing(target, state, korvane::Options{}, sampler));
    }

    // octree.bin on a full disk: the conversion fails naming the file and
    // removes what it wrote.
    void fullDiskFailsTheConversion()
    {
        if (!QFile::exists("/dev/full"))
            QSKIP("no /dev/full on this system");
        const QString output = m_folder + "/full";
        QVERIFY(QDir().mkpath(output));
        QVERIFY(QFile::link("/dev/full", output + "/octree.bin"));
        const QString result = QString::fromStdString(
            korvane::ConvertLasToOctree(m_source.toStdString(), output.toStdString(), nullptr, {}));
        QVERIFY2(result.startsWith("Conversion failed: PotreeConverter: could not write '"), qPrintable(result));
        QVERIFY2(result.contains("octree.bin"), qPrintable(result));
        const QStringList left = QDir(output).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left, QStringList());
    }

    // A cancelled or failed conversion takes away the octree folder it made;
    // a folder that holds a finished octree stays as it was.
    void unfinishedConversionsLeaveNoFolder()
    {
        std::atomic<bool> cancel{true};
        const QString cancelled = m_folder + "/cancelled_octree";
        QCOMPARE(korvane::ConvertLasToOctree(m_source.toStdString(), cancelled.toStdString(), &cancel, {}),
                 std::string("Conversion cancelled"));
        QVERIFY(!QFileInfo::exists(cancelled));

        const QString empty = m_folder + "/empty.las";
        QVERIFY(korvane::test::WriteLasFixture(empty, {}, {}));
        const QString failed = m_folder + "/empty_octree";
        QVERIFY(!korvane::ConvertLasToOctree(empty.toStdString(), failed.toStdString(), nullptr, {}).empty());
        QVERIFY(!QFileInfo::exists(failed));

        // Something of the user's in the folder keeps it.
        const QString kept = m_folder + "/kept_octree";
        QVERIFY(QDir().mkpath(kept));
        QFile note(kept + "/notes.txt");
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.close();
        cancel = true;
        korvane::ConvertLasToOctree(m_source.toStdString(), kept.toStdString(), &cancel, {});
        QVERIFY(QFileInfo::exists(kept + "/notes.txt"));

        const QString finished = m_folder + "/finished_octree";
        QVERIFY(QDir().mkpath(finished));
        QFile metadata(finished + "/metadata.json");
        QVERIFY(metadata.open(QIODevice::WriteOnly));
        metadata.write("{}");
        metadata.close();
        QVERIFY(!korvane::ConvertLasToOctree((m_folder + "/gone.las").toStdString(), finished.toStdString(),
                                             nullptr, {})
                     .empty());
        QVERIFY(QFileInfo::exists(finished + "/metadata.json"));
    }
};

KORVANE_TEST(ConversionFailureTest)
#include "ConversionFailureTest.moc"
