#include "ProjectBench.h"
#include "support/TestRegistry.h"

#include "dialogs/TextImportDialog.h"
#include "mainwindow/files/ConversionQueue.h"
#include "mainwindow/files/FarClouds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace korvane::test {

namespace {

QString WriteText(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Named points on a 10 m grid, "name x y z" per line.
QString WriteTextPoints(const QString& path, int count)
{
    QByteArray text;
    text.reserve(count * 40);
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("P%1 %2 %3 %4\n").arg(i).arg(500000.0 + (i % 100) * 0.5).arg(4000000.0 + (i / 100) * 0.5).arg(100.0 + (i % 7)).toUtf8();
    return WriteText(path, text);
}

PlacedCloud Cloud(const char* id, double x, double y, double size = 10.0)
{
    PlacedCloud cloud{id, QString::fromLatin1(id), {}};
    const double box[6] = {x, y, 0.0, x + size, y + size, size};
    std::copy(std::begin(box), std::end(box), cloud.bounds);
    return cloud;
}

// The file's row keeps the text of the box that reported its failure.
bool RowKeepsTheBoxText(const FileLoading& files, const std::string& id, const QString& title, const QString& box)
{
    const QString error = files.LoadErrors().value(QString::fromStdString(id));
    return !error.isEmpty() && box == title + QStringLiteral(": ") + error;
}

// Collects the log lines while it lives.
class ImportLog
{
public:
    ImportLog()
    {
        s_Lines.clear();
        s_Previous = qInstallMessageHandler(&ImportLog::Handler);
    }
    ~ImportLog() { qInstallMessageHandler(s_Previous); }
    bool Has(const QString& prefix) const
    {
        return std::any_of(s_Lines.begin(), s_Lines.end(), [&](const QString& line) { return line.startsWith(prefix); });
    }

private:
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        s_Lines << text;
        if (s_Previous && type != QtDebugMsg && type != QtInfoMsg)
            s_Previous(type, context, text);
    }
    static inline QStringList s_Lines;
    static inline QtMessageHandler s_Previous = nullptr;
};

} // namespace

class FileImportTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    void farCloudRules()
    {
        // The banner: the heaviest cluster is the anchor; the earlier cloud
        // wins a tie, so of two lone clouds the later one is named.
        QCOMPARE(FarRegionOutliers({Cloud("a", 0, 0), Cloud("b", 50, 0), Cloud("far", 200000, 0)}),
                 std::vector<QString>{QStringLiteral("far")});
        QCOMPARE(FarRegionOutliers({Cloud("first", 0, 0), Cloud("second", 200000, 0)}),
                 std::vector<QString>{QStringLiteral("second")});
        QVERIFY(FarRegionOutliers({Cloud("only", 0, 0)}).empty());
        // A cloud without extent takes no part.
        QVERIFY(FarRegionOutliers({Cloud("a", 0, 0), Cloud("flat", 300000, 0, 0.0)}).empty());
        QVERIFY(FarRegionOutliers({Cloud("a", 0, 0), Cloud("b", 99990, 0)}).empty());

        // Hiding: measured from each cloud to the new one, so a far cluster
        // goes as a whole and the new cloud stays.
        QCOMPARE(FarCloudsFrom({Cloud("a", 0, 0), Cloud("b", 20, 0), Cloud("new", 150000, 0)}, "new"),
                 (std::vector<std::string>{"a", "b"}));
        QVERIFY(FarCloudsFrom({Cloud("a", 0, 0), Cloud("new", 90000, 0)}, "new").empty());
        QVERIFY(FarCloudsFrom({Cloud("a", 0, 0)}, "missing").empty());

        // A leaving file gives back what it hid, but a cloud still far from
        // what stays shown waits for that one; a cloud the user touched is
        // his.
        FarHiddenClouds hidden;
        hidden.Add("scan", "a");
        hidden.Add("scan", "b");
        hidden.Add("scan", "touched");
        hidden.Add("scan", "unloaded");
        hidden.Forget("touched");
        const std::vector<PlacedCloud> placed{Cloud("a", 0, 0), Cloud("b", 350000, 0), Cloud("touched", 0, 0),
                                              Cloud("scan", 150000, 0), Cloud("other", 300000, 0)};
        QCOMPARE(hidden.Release("scan", {Cloud("other", 300000, 0)}, placed), std::vector<std::string>{"b"});
        QVERIFY(hidden.Release("scan", {}, placed).empty());
        QCOMPARE(hidden.Release("other", {}, placed), std::vector<std::string>{"a"});

        const double centre[3] = {60000.0, 0.0, 0.0};
        QVERIFY(!NearestCloudDistance({}, centre));
        QCOMPARE(qRound(*NearestCloudDistance({Cloud("a", -5, -5), Cloud("b", 59995, -5)}, centre)), 5);
    }

    void aFarLasFileIsQuestionedAndANearOneIsNot()
    {
        QTemporaryDir dir;
        Workbench bench;
        QVERIFY(CreateProject(bench.commands, QStringLiteral("site"), dir.path()));
        // No loaded cloud: nothing to measure against.
        const QString base = WriteLas(dir.filePath(QStringLiteral("base.las")), 3000, 1);
        std::vector<std::string> ids = bench.files.AddFiles({base});
        QCOMPARE(ids.size(), std::size_t(1));
        QVERIFY(bench.WaitForOctree(ids.front()));
        const int asked = bench.prompts.Asked().size();

        const QString near = WriteLas(dir.filePath(QStringLiteral("near.las")), 3000, 2, 540000.0);
        const QString far = WriteLas(dir.filePath(QStringLiteral("far.las")), 3000, 3, 560000.0);
        const QString kept = WriteLas(dir.filePath(QStringLiteral("kept.las")), 3000, 4, 560500.0);
        bench.prompts.QueueAnswer(QMessageBox::Cancel);
        bench.prompts.QueueAnswer(QMessageBox::Ignore);
        ids = bench.files.AddFiles({near, far, kept});
        QCOMPARE(ids.size(), std::size_t(2));
        QCOMPARE(bench.prompts.Asked().size(), asked + 2);
        QVERIFY(bench.prompts.Asked().at(asked).startsWith(QStringLiteral("Cross-region file: \"far.las\" is 60.0 km")));
        QVERIFY(!bench.document.ContainsFilePath(far));
        QVERIFY(bench.document.ContainsFilePath(kept));

        // The same file twice is refused with a box.
        bench.prompts.QueueAnswer(QMessageBox::Ok);
        QVERIFY(bench.files.AddFiles({near}).empty());
        QVERIFY(bench.prompts.Asked().last().startsWith(QStringLiteral("Add Files to Project: \"near.las\" is already")));
    }

    void aCloudFarFromTheRestHidesThem()
    {
        QTemporaryDir dir;
        Workbench bench;
        QVERIFY(CreateProject(bench.commands, QStringLiteral("site"), dir.path()));
        const QString home = WriteLas(dir.filePath(QStringLiteral("home.las")), 3000, 1);
        const QString away = WriteLas(dir.filePath(QStringLiteral("away.las")), 3000, 2, 700000.0);
        const std::string homeId = bench.files.AddFiles({home}).front();
        QVERIFY(bench.WaitForOctree(homeId));
        QSignalSpy hidden(&bench.files, &FileLoading::FarCloudsHidden);
        bench.prompts.QueueAnswer(QMessageBox::Ignore);
        const std::string awayId = bench.files.AddFiles({away}).front();
        QVERIFY(bench.WaitForOctree(awayId));
        QVERIFY(!bench.document.FindFile(homeId)->visible);
        QVERIFY(bench.document.FindFile(awayId)->visible);
        QCOMPARE(hidden.size(), 1);
        QVERIFY(hidden.first().at(0).toString().startsWith(QStringLiteral("Hidden \"home.las\"")));
    }

    void textFilesAreImportedOffTheWindowThreadAndKeepTheirNames()
    {
        QTemporaryDir dir;
        Workbench bench;
        QVERIFY(CreateProject(bench.commands, QStringLiteral("site"), dir.path()));
        const QString text = WriteTextPoints(dir.filePath(QStringLiteral("points.txt")), 500);
        int xColumn = -2;
        bench.prompts.QueueDialog([&](QDialog& dialog) {
            auto* import = qobject_cast<TextImportDialog*>(&dialog);
            xColumn = import ? import->XColumn() : -3;
            return int(import ? QDialog::Accepted : QDialog::Rejected);
        });
        QSignalSpy imported(&bench.files.Conversions(), &ConversionQueue::ImportFinished);
        const std::vector<std::string> ids = bench.files.AddFiles({text});
        QCOMPARE(ids.size(), std::size_t(1));
        QCOMPARE(xColumn, 1);
        const ProjectFileEntry* entry = bench.document.FindFile(ids.front());
        QVERIFY(entry->hasTextColumns);
        QCOMPARE(entry->idColumn, 0);
        QVERIFY(bench.WaitForOctree(ids.front()));
        QCOMPARE(imported.size(), 1);
        LoadedCloud* cloud = bench.clouds.back().get();
        QCOMPARE(cloud->pointNames.size(), std::size_t(500));
        QCOMPARE(cloud->pointNames.front(), QStringLiteral("P0"));
        // The temporary LAS is gone and leaves no fingerprint: the octree is
        // judged by its age against the text file; its stamp only names it.
        QVERIFY(!QFileInfo::exists(text + QStringLiteral(".tmp.las")));
        QFile stamp(dir.filePath(QStringLiteral("points_octree/korvane-source.json")));
        QVERIFY(stamp.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(stamp.readAll()).object(),
                 (QJsonObject{{"file", "points.txt"}, {"version", 1}}));

        // A cancelled mapping adds nothing.
        const QString other = WriteTextPoints(dir.filePath(QStringLiteral("other.csv")), 10);
        bench.prompts.QueueDialog([](QDialog&) { return int(QDialog::Rejected); });
        QVERIFY(bench.files.AddFiles({other}).empty());
        QVERIFY(!bench.document.ContainsFilePath(other));
    }

    // A broken file added by the user is told in a box with its title; as
    // its import or conversion ends after the load has returned, the project
    // opening again must keep it the quiet failed row every file failing
    // then is.
    void brokenSourcesAreToldOnceAndLeaveNoTemporaryFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("title");
        QTest::newRow("pcd") << "scan.pcd" << QByteArray("# not a pcd\nFIELDS\n") << "Conversion Error";
        QTest::newRow("e57") << "scan.e57" << QByteArray(2048, 'x') << "Import Error";
        QTest::newRow("ply") << "mesh.ply" << QByteArray("ply\nformat nonsense\n") << "Import Error";
        QTest::newRow("xyz") << "points.xyz" << QByteArray("a b c\nd e f\n") << "Import Error";
        QTest::newRow("las cut short") << "cut.las" << QByteArray() << "Conversion Error";
    }

    void brokenSourcesAreToldOnceAndLeaveNoTemporaryFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QFETCH(QString, title);
        QTemporaryDir dir;
        Workbench bench;
        QVERIFY(CreateProject(bench.commands, QStringLiteral("site"), dir.path()));
        // Without contents: a LAS file whose header promises more points than it holds.
        const QString path =
            contents.isEmpty() ? WriteLas(dir.filePath(name), 2000, 4) : WriteText(dir.filePath(name), contents);
        if (contents.isEmpty())
            QVERIFY(QFile(path).resize(QFileInfo(path).size() / 2));
        const QString good = WriteLas(dir.filePath(QStringLiteral("good.las")), 2000, 5);
        bench.prompts.QueueAnswer(QMessageBox::Ok);
        const std::vector<std::string> ids = bench.files.AddFiles({path, good});
        QCOMPARE(ids.size(), std::size_t(2));
        // The broken file's import runs first; the queue then goes on.
        QVERIFY(bench.WaitForOctree(ids[1]));
        QVERIFY(!bench.prompts.Asked().isEmpty());
        QVERIFY2(RowKeepsTheBoxText(bench.files, ids[0], title, bench.prompts.Asked().first()),
                 qPrintable(bench.prompts.Asked().first()));
        QCOMPARE(bench.prompts.AskedIcons().first(), QMessageBox::Critical);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".tmp.las")));

        const qsizetype told = bench.prompts.Asked().size();
        bench.prompts.QueueAnswer(QMessageBox::Ok); // a box would be answered, and counted
        QVERIFY(bench.commands.OpenProjectAtPath(bench.document.ProjectFilePath(), false));
        QTRY_VERIFY_WITH_TIMEOUT(bench.files.LoadErrors().contains(QString::fromStdString(ids[0])), 60000);
        QVERIFY(RowKeepsTheBoxText(bench.files, ids[0], title, bench.prompts.Asked().first()));
        QCOMPARE(bench.prompts.Asked().size(), told);
    }

    void removingAFileDuringItsImportDropsTheJob()
    {
        QTemporaryDir dir;
        Workbench bench;
        QVERIFY(CreateProject(bench.commands, QStringLiteral("site"), dir.path()));
        const QString big = WriteTextPoints(dir.filePath(QStringLiteral("big.xyz")), 400000);
        const QString good = WriteLas(dir.filePath(QStringLiteral("good.las")), 2000, 6);
        const QString temporary = big + QStringLiteral(".tmp.las");
        ImportLog log;
        const std::vector<std::string> ids = bench.files.AddFiles({big, good});
        QCOMPARE(ids.size(), std::size_t(2));
        QVERIFY(bench.files.Conversions().IsImporting());
        QSignalSpy imported(&bench.files.Conversions(), &ConversionQueue::ImportFinished);
        bench.document.RemoveFile(ids[0]);
        // The next job starts at once, while the import still ends on its own.
        QCOMPARE(bench.files.Conversions().Current()->fileId, ids[1]);
        QVERIFY(bench.WaitForOctree(ids[1]));
        // However fast the import runs, once it has ended its file is gone.
        QVERIFY(QTest::qWaitFor([&] { return log.Has(QStringLiteral("[convert] dropped import of ") + big); }, 120000));
        QVERIFY(!QFileInfo::exists(temporary));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("big_octree"))));
        QCOMPARE(imported.size(), 0);
        QVERIFY(!bench.files.LoadErrors().contains(QString::fromStdString(ids[0])));
    }

    void aFileLoadedAgainDuringItsImportWaitsForTheDroppedOne()
    {
        QTemporaryDir dir;
        Workbench bench;
        QVERIFY(CreateProject(bench.commands, QStringLiteral("site"), dir.path()));
        const QString big = WriteTextPoints(dir.filePath(QStringLiteral("big.xyz")), 200000);
        const std::string id = bench.files.AddFiles({big}).front();
        QVERIFY(bench.files.Conversions().IsImporting());
        // As a rebuild does: both imports would write the same temporary LAS.
        bench.files.UnloadEntry(id);
        bench.files.LoadCloudEntry(id, big);
        QVERIFY(bench.files.Conversions().IsImporting());
        QVERIFY(bench.WaitForOctree(id));
        QCOMPARE(bench.clouds.back()->pointNames.size(), std::size_t(200000));
        QVERIFY(!QFileInfo::exists(big + QStringLiteral(".tmp.las")));
    }

    void unloadingDuringAnImportWaitsForNothing()
    {
        QTemporaryDir dir;
        const QString big = WriteTextPoints(dir.filePath(QStringLiteral("big.xyz")), 200000);
        {
            Workbench bench;
            QVERIFY(CreateProject(bench.commands, QStringLiteral("site"), dir.path()));
            bench.files.AddFiles({big});
            QVERIFY(bench.files.Conversions().IsImporting());
            QVERIFY(bench.commands.CloseProject());
            QVERIFY(!bench.files.IsConverting());
        }
        // The queue joined the worker when it ended, which removed its file.
        QVERIFY(!QFileInfo::exists(big + QStringLiteral(".tmp.las")));
    }
};

KORVANE_TEST(FileImportTest)

} // namespace korvane::test

#include "FileImportTest.moc"
