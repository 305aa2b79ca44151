#include "converter/OctreeConverter.h"

#include "LasFixture.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(std::string)

class OctreeConverterTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_small;
    QString m_large;

private slots:
    void initTestCase()
    {
        qRegisterMetaType<std::string>();
        m_folder = korvane::test::MakeTempDir(m_dir);
        m_small = m_folder + "/small.las";
        m_large = m_folder + "/large.laz";
        QVERIFY(korvane::test::WriteLasFixture(m_small, {}, korvane::test::MakeRandomPoints(3000, 21)));
        korvane::test::FixtureOptions compressed;
        compressed.compressed = true;
        QVERIFY(korvane::test::WriteLasFixture(m_large, compressed,
                                               korvane::test::MakeRandomPoints(300000, 22, 400, 400, 40)));
    }

    void successWritesClassCounts()
    {
        korvane::OctreeConverter converter;
        QSignalSpy finished(&converter, &korvane::OctreeConverter::ConversionFinished);
        const QString output = m_folder + "/small_octree";
        QDir().mkpath(output);
        QFile stale(output + "/korvane-source.json");
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        converter.Convert(m_small.toStdString(), output.toStdString());
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(!QFile::exists(output + "/korvane-source.json"));
        QFile counts(output + "/classcounts.json");
        QVERIFY(counts.open(QIODevice::ReadOnly));
        const QJsonArray array = QJsonDocument::fromJson(counts.readAll()).object()["classCounts"].toArray();
        QCOMPARE(array.size(), 256);
        qint64 sum = 0;
        for (const QJsonValue& value : array)
            sum += value.toInteger();
        QCOMPARE(sum, qint64(3000));
    }

    // The phase carries how many of the pass's points are done, grouped
    // for reading; before the points are known, the phase alone.
    void phaseTextNamesThePointsDone_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("text");
        QTest::newRow("bounds") << 0 << qint64(2500) << qint64(10000000)
                                << "Measuring bounds: 2,500 of 10,000,000 points";
        QTest::newRow("counting") << 1 << qint64(3200000) << qint64(10000000)
                                  << "Counting points: 3,200,000 of 10,000,000 points";
        QTest::newRow("chunks") << 2 << qint64(10000000) << qint64(10000000)
                                << "Creating chunks: 10,000,000 of 10,000,000 points";
        QTest::newRow("indexing") << 3 << qint64(7812000) << qint64(10000000)
                                  << "Indexing (chunk 40 of 64): 7,812,000 of 10,000,000 points";
        QTest::newRow("total not known yet") << 1 << qint64(0) << qint64(0) << "Counting points";
        QTest::newRow("no phase") << 7 << qint64(5) << qint64(10) << "";
    }
    void phaseTextNamesThePointsDone()
    {
        QFETCH(int, phase);
        QFETCH(qint64, done);
        QFETCH(qint64, total);
        QFETCH(QString, text);
        const QLocale before;
        QLocale::setDefault(QLocale::c());
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        korvane::ConversionProgress report;
        report.phase = phase;
        report.pointsProcessed = done;
        report.pointsTotal = total;
        report.chunksDone = 40;
        report.chunksTotal = 64;
        QCOMPARE(korvane::OctreeConverter::PhaseText(report), text);
    }

    void missingFileIsReportedLater()
    {
        korvane::OctreeConverter converter;
        QSignalSpy finished(&converter, &korvane::OctreeConverter::ConversionFinished);
        QDir().mkpath(m_folder + "/untouched");
        converter.Convert((m_folder + "/none.las").toStdString(), (m_folder + "/untouched").toStdString());
        QCOMPARE(finished.count(), 0);
        QVERIFY(finished.wait(5000));
        QVERIFY(QString::fromStdString(finished.at(0).at(1).value<std::string>()).startsWith("File does not exist: "));
        QVERIFY(QDir(m_folder + "/untouched").exists());
    }

    void emptyOutputFolderIsRefused()
    {
        korvane::OctreeConverter converter;
        QSignalSpy finished(&converter, &korvane::OctreeConverter::ConversionFinished);
        converter.Convert(m_small.toStdString(), std::string());
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(QFile::exists(m_small));
    }

    void secondStartIsRefusedAndCancelIsPrompt()
    {
        korvane::OctreeConverter converter;
        QSignalSpy finished(&converter, &korvane::OctreeConverter::ConversionFinished);
        QSignalSpy phases(&converter, &korvane::OctreeConverter::PhaseChanged);
        converter.Convert(m_large.toStdString(), (m_folder + "/large_octree").toStdString());
        QVERIFY(converter.IsRunning());
        converter.Convert(m_small.toStdString(), (m_folder + "/other_octree").toStdString());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(1).value<std::string>(), std::string("A conversion is already in progress"));
        // Cancel once the conversion is under way; a fast machine may
        // finish it before any phase is reported.
        QTRY_VERIFY_WITH_TIMEOUT(phases.count() > 0 || finished.count() > 1, 30000);
        converter.Cancel();
        QVERIFY(!converter.IsRunning());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 5000);
        const std::string outcome = finished.at(1).at(1).value<std::string>();
        QVERIFY2(outcome == "Conversion cancelled" || outcome.empty(), outcome.c_str());
        QVERIFY(!QFile::exists(m_folder + "/large_octree/chunks"));
    }

    void destroyedDuringConversionStaysSilent()
    {
        auto* converter = new korvane::OctreeConverter;
        int signalsAfterDeath = 0;
        bool dead = false;
        connect(converter, &korvane::OctreeConverter::ProgressUpdated, this, [&] { signalsAfterDeath += dead; });
        converter->Convert(m_large.toStdString(), (m_folder + "/dying_octree").toStdString());
        QTest::qWait(100);
        delete converter;
        dead = true;
        QTest::qWait(1500);
        QCOMPARE(signalsAfterDeath, 0);
    }

    void cancelWithoutConversion()
    {
        korvane::OctreeConverter converter;
        converter.Cancel();
        QVERIFY(!converter.IsRunning());
    }
};

KORVANE_TEST(OctreeConverterTest)
#include "OctreeConverterTest.moc"
