/*
 * Tests the project open dialog, its folder-to-project lookup and the load progress dialog against
 * a small folder tree built once in initTestCase. FindProjectFileInFolder is checked as a plain
 * function on paths. The dialog tests then select or double-click folders and check whether
 * accepting resolves a project file or moves into the folder. The progress tests check the bar and
 * label after each SetFile step. They also check that a step does not process pending network
 * events, which only arrive once the test returns to the event loop.
 */
#include "dialogs/ProjectLoadProgressDialog.h"
#include "dialogs/ProjectOpenDialog.h"

#include "support/TempDir.h"
#include "support/TestRegistry.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

using namespace korvane;

namespace {

// Creates an empty file, or truncates an existing one; opening for writing is enough, and the file
// is closed when QFile goes out of scope.
void Touch(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
}

// The file-system model fills its rows on a thread; waits for the row.
QModelIndex WaitForRow(QAbstractItemView* view, const QString& path)
{
    QModelIndex found;
    QDeadlineTimer deadline(5000);
    // Polls every 20 ms for up to five seconds; on timeout it returns an invalid index, which
    // callers test with isValid(). Paths from the model go through cleanPath before comparing, so
    // separator differences do not hide a match.
    while (!deadline.hasExpired() && !found.isValid()) {
        [&] {
            QAbstractItemModel* model = view->model();
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                const QModelIndex index = model->index(row, 0, view->rootIndex());
                if (QDir::cleanPath(index.data(QFileSystemModel::FilePathRole).toString()) == path) {
                    found = index;
                    return true;
                }
            }
            return false;
        }();
        QTest::qWait(20);
    }
    return found;
}

} // namespace

class ProjectOpenDialogTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Dir;
    QString m_Root;

private slots:
    void initTestCase()
    {
        // Shared by all slots. Survey and Lower each hold a project named like the folder,
        // differing only in case. Other holds a project with another name, Empty holds nothing,
        // and Plain.kvp is a file at the root.
        m_Root = QDir(test::MakeTempDir(m_Dir)).absolutePath();
        QDir root(m_Root);
        for (const char* folder : {"Survey", "Lower", "Other", "Empty"})
            root.mkdir(QLatin1String(folder));
        Touch(m_Root + "/Survey/Survey.KVP");
        Touch(m_Root + "/Lower/lower.kvp");
        Touch(m_Root + "/Other/elsewhere.kvp");
        Touch(m_Root + "/Plain.kvp");
    }

    void folderStandsForItsProjectFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("project");
        QTest::newRow("same name") << "Survey" << "Survey/Survey.KVP";
        QTest::newRow("case differs") << "Lower" << "Lower/lower.kvp";
        QTest::newRow("other project only") << "Other" << "";
        QTest::newRow("empty folder") << "Empty" << "";
        QTest::newRow("a file") << "Plain.kvp" << "";
        QTest::newRow("missing") << "Missing" << "";
        QTest::newRow("trailing slash") << "Survey/" << "Survey/Survey.KVP";
    }
    void folderStandsForItsProjectFile()
    {
        QFETCH(QString, path);
        QFETCH(QString, project);
        // Only a project whose name matches its folder, ignoring case, counts, and the expected
        // path keeps the file's own case. A trailing slash on the folder is accepted, while an
        // empty path and the file-system root give no project.
        QCOMPARE(FindProjectFileInFolder(m_Root + u'/' + path), project.isEmpty() ? QString() : m_Root + u'/' + project);
        QVERIFY(FindProjectFileInFolder(QString()).isEmpty());
        QVERIFY(FindProjectFileInFolder(QDir::rootPath()).isEmpty());
    }

    // The folder resolution depends on these names of Qt's built-in file
    // dialog; a Qt update that renames them must fail here, not silently.
    void builtInViewsAreWatched()
    {
        ProjectOpenDialog dialog(nullptr, QStringLiteral("Open Project"), m_Root);
        QCOMPARE(dialog.objectName(), QStringLiteral("openproject.dialog"));
        QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(dialog.nameFilters(), QStringList({"Korvane Projects (*.KVP *.kvp)", "All Files (*.*)"}));
        QVERIFY2(dialog.findChild<QAbstractItemView*>(QStringLiteral("listView")), "QFileDialog has no listView");
        QVERIFY2(dialog.findChild<QAbstractItemView*>(QStringLiteral("treeView")), "QFileDialog has no treeView");
    }

    void openOnAFolderTakesItsProject()
    {
        ProjectOpenDialog dialog(nullptr, QStringLiteral("Open Project"), m_Root);
        // Accepting with a project folder selected closes the dialog and reports the project file
        // inside it rather than the folder.
        dialog.selectFile(m_Root + "/Survey");
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.ChosenPath(), m_Root + "/Survey/Survey.KVP");
    }

    void openOnAPlainFolderEntersIt()
    {
        ProjectOpenDialog dialog(nullptr, QStringLiteral("Open Project"), m_Root);
        dialog.show();
        dialog.selectFile(m_Root + "/Other");
        // Other holds no matching project, so accept moves into the folder and leaves the dialog
        // open with nothing resolved.
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QCOMPARE(QDir::cleanPath(dialog.directory().absolutePath()), m_Root + "/Other");
        QVERIFY(dialog.ResolvedProjectPath().isEmpty());
    }

    void doubleClickOnAProjectFolderOpensIt()
    {
        ProjectOpenDialog dialog(nullptr, QStringLiteral("Open Project"), m_Root);
        dialog.setViewMode(QFileDialog::List);
        dialog.show();
        auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
        QVERIFY(list);
        QTRY_VERIFY(list->isVisible());
        QVERIFY(WaitForRow(list, m_Root + "/Lower").isValid());
        QTest::qWait(200);  // rows arrive and get sorted on the model's own pace
        // The first lookup only proves the row exists; after sorting settles the index is fetched
        // again, and the hit test confirms the double-click lands on that row.
        const QModelIndex index = WaitForRow(list, m_Root + "/Lower");
        QCOMPARE(list->indexAt(list->visualRect(index).center()), index);
        const QPoint at = list->visualRect(index).center();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.ChosenPath(), m_Root + "/Lower/lower.kvp");
    }

    void progressFollowsTheFiles()
    {
        ProjectLoadProgressDialog progress(QStringLiteral("Survey"), 3);
        QCOMPARE(progress.windowTitle(), QStringLiteral("Opening project"));
        QCOMPARE(progress.labelText(), QStringLiteral("Opening project: Survey"));
        QCOMPARE(progress.minimum(), 0);
        QCOMPARE(progress.maximum(), 3);
        QCOMPARE(progress.windowModality(), Qt::ApplicationModal);
        QVERIFY(!progress.findChild<QPushButton*>());
        progress.show();
        // SetFile(i, ...) sets the bar to i, the number of files already done; the label counts
        // from one, so index 1 of 3 reads "file 2 of 3".
        for (int i = 0; i < 3; ++i) {
            progress.SetFile(i, QStringLiteral("cloud%1.las").arg(i));
            QCOMPARE(progress.value(), i);
        }
        progress.SetFile(1, QStringLiteral("cloud.las"));
        QCOMPARE(progress.labelText(), QStringLiteral("Loading file 2 of 3:\ncloud.las"));
        // Finish fills the bar to its maximum and hides the dialog; a file count of zero is still
        // given a maximum of 1.
        progress.Finish();
        QCOMPARE(progress.value(), 3);
        QVERIFY(!progress.isVisible());
        QCOMPARE(ProjectLoadProgressDialog(QStringLiteral("Empty"), 0).maximum(), 1);
    }

    // A load runs on the GUI thread; its repaint step must not serve a
    // waiting connection (an agent's second load would start inside it).
    void aStepServesNoWaitingConnection()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        int served = 0;
        connect(&server, &QTcpServer::newConnection, this, [&] { ++served; });
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(client.waitForConnected(2000));
        // The connection is complete at the socket level, but newConnection is only emitted from
        // the event loop, so served stays 0 until something processes events.
        QThread::msleep(50);  // pending at the listening socket; no event loop ran yet
        QCOMPARE(served, 0);

        ProjectLoadProgressDialog progress(QStringLiteral("Survey"), 2);
        // A load step must repaint without dispatching socket events, so the count is still 0
        // right after SetFile.
        progress.SetFile(0, QStringLiteral("a.las"));
        QCOMPARE(served, 0);
        QTRY_COMPARE(served, 1);  // once the loader returns to the event loop

        // A request arriving on an open connection waits the same way.
        QTcpSocket* accepted = server.nextPendingConnection();
        QVERIFY(accepted);
        int requests = 0;
        connect(accepted, &QTcpSocket::readyRead, this, [&] { ++requests; });
        // The same check for readyRead: the bytes are written and waiting, yet SetFile must not
        // deliver them.
        client.write("POST /mcp HTTP/1.1\r\n\r\n");
        QVERIFY(client.waitForBytesWritten(2000));
        QThread::msleep(50);
        QCOMPARE(requests, 0);
        progress.SetFile(1, QStringLiteral("b.las"));
        QCOMPARE(requests, 0);
        QTRY_COMPARE(requests, 1);
    }
};

KORVANE_TEST(ProjectOpenDialogTest)
#include "ProjectOpenDialogTest.moc"
