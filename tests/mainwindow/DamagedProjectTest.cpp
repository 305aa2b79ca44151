#include "ProjectBench.h"
#include "support/TestRegistry.h"
#include "WindowFixture.h"

#include "core/PendingEdits.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace korvane::test {

class DamagedProjectTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    void aDamagedProjectLeavesTheOpenOneOpen_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        const QByteArray catalog = "\"layerCatalog\": [{\"name\": \"Default\", \"type\": 15, \"code\": 0}]";
        QTest::newRow("cut short") << QByteArray("{\"version\": 6, \"name\": \"other\", \"layerCat")
                                   << QStringLiteral("The project file <path> is cut short: it ends at byte 41");
        QTest::newRow("not an object") << QByteArray("[6]")
                                       << QStringLiteral("The project file is damaged: it holds a list");
        QTest::newRow("newer format") << QByteArray("{\"version\": 7, " + catalog + "}")
                                      << QStringLiteral("Unsupported project version: 7.");
        QTest::newRow("no layer catalog") << QByteArray("{\"version\": 6, \"name\": \"other\"}")
                                          << QStringLiteral("Project is missing the layer catalog.");
        QTest::newRow("layer without a name")
            << QByteArray("{\"version\": 6, \"layerCatalog\": [{\"name\": \"\", \"type\": 15, \"code\": 0}]}")
            << QStringLiteral("Project layer catalog entry 1 has an empty name.");
    }

    // Opening a damaged project file through File > Open Project (Ctrl+O)
    // says what is wrong with it and leaves the project that was open as it
    // was: still open, its cloud still drawn, its unsaved drawing kept,
    // nothing saved or closed.
    void aDamagedProjectLeavesTheOpenOneOpen()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        window->AddFilesToProject({WriteLas(dir.filePath(QStringLiteral("scan.las")), 20000, 3)});
        QVERIFY(QTest::qWaitFor([&] { return !window->Files().IsConverting(); }, 120000));
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        QVERIFY(QTest::qWaitFor([&] { return viewport->ResidentPointCount() > 0; }, 30000));
        // A drawing not saved yet: opening another project would ask about
        // it, and a refused file must neither save nor drop it.
        window->PendingDrawings().polylines.push_back(Line(500000.0));
        auto* document = window->findChild<ProjectDocument*>();
        const QString projectFile = document->ProjectFilePath();
        const std::size_t files = window->Files().Clouds().size();
        const QMap<QString, QByteArray> before = FolderDigest(dir.filePath(QStringLiteral("site")));

        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("other")));
        QFile damaged(dir.filePath(QStringLiteral("other/other.KVP")));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(content);
        damaged.close();

        window->Prompts().QueuePaths({damaged.fileName()});
        window->Prompts().QueueAnswer(QMessageBox::Ok);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        const qsizetype asked = window->Prompts().Asked().size();
        QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);

        // The picker, then one box that names what is wrong; no question
        // about the unsaved drawing.
        const QStringList questions = window->Prompts().Asked().mid(asked);
        QCOMPARE(questions.size(), 2);
        reason.replace(QStringLiteral("<path>"), QDir::toNativeSeparators(damaged.fileName()));
        QVERIFY2(questions.back().startsWith(QStringLiteral("Error: Failed to open project:\n") + reason),
                 qPrintable(questions.back()));
        QCOMPARE(window->Prompts().AskedIcons().back(), QMessageBox::Critical);
        QVERIFY(document->IsOpen());
        QCOMPARE(document->ProjectFilePath(), projectFile);
        QVERIFY2(window->windowTitle().contains(QStringLiteral("site - Korvane")), qPrintable(window->windowTitle()));
        QVERIFY(Named<QAction>(window.get(), "file.save-project")->isEnabled());
        QCOMPARE(window->Files().Clouds().size(), files);
        QCOMPARE(window->PendingDrawings().polylines.size(), std::size_t(1));
        // The cloud stays in the view: its nodes are neither released nor
        // left behind by a closed project.
        QCoreApplication::processEvents();
        QVERIFY(viewport->ResidentPointCount() > 0);
        QCOMPARE(FolderDigest(dir.filePath(QStringLiteral("site"))), before);
    }
};

KORVANE_TEST(DamagedProjectTest)

} // namespace korvane::test

#include "DamagedProjectTest.moc"
