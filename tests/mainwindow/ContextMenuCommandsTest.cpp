#include "../vectorstore/Oracles.h"
#include "SplatFixture.h"
#include "ViewportPixels.h"
#include "WindowFixture.h"
#include "support/TestRegistry.h"

#include "mainwindow/clouds/LoadedCloud.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <functional>

namespace korvane::test {

namespace {

// Right-clicks the entry's row in Project Files as a user does and returns
// the menu that popped up, or null.
QMenu* OpenRowMenu(MainWindow& window, const std::string& id)
{
    window.findChild<ControlPanel*>()->SetCurrentTabIndex(1);
    auto* tree = Named<QTreeWidget>(&window, "panel.project.tree");
    QTreeWidgetItem* row = tree ? TreeRow(tree, id) : nullptr;
    if (!row)
        return nullptr;
    tree->scrollToItem(row);
    // On the name: the second column holds the row's own widgets.
    const QRect rect = tree->visualItemRect(row);
    const QPoint at(rect.left() + 24, rect.center().y());
    QTest::mouseClick(tree->viewport(), Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &click);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu && menu->isVisible() ? menu : nullptr;
}

// The user's side of a box or dialog that an entry opens: it is answered
// from inside its own event loop once it has been up for a moment, while
// the camera keeps orbiting, as a user turns the view before deciding. It
// notes whether the menu that opened it still existed then.
class ModalAnswer
{
public:
    using Answer = std::function<void(QWidget&)>;

    ModalAnswer(QMenu* menu, PointCloudGLWidget& gl, Answer answer)
        : m_Menu(menu)
        , m_Answer(std::move(answer))
    {
        m_Orbit.setInterval(30);
        QObject::connect(&m_Orbit, &QTimer::timeout, [&gl] {
            gl.GetCamera().Orbit(0.01, 0.0);
            gl.NotifyCameraChanged();
        });
        m_Orbit.start();
        m_Poll.setInterval(20);
        QObject::connect(&m_Poll, &QTimer::timeout, [this] { Poll(); });
        m_Poll.start();
    }

    bool Asked() const { return m_Asked; }
    bool MenuAliveWhileAsked() const { return m_MenuAliveWhileAsked; }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            m_Shown.invalidate();
            return;
        }
        if (!m_Shown.isValid())
            m_Shown.start();
        // The box's own loop runs a while first, as under a user.
        if (m_Shown.elapsed() < 300)
            return;
        m_Poll.stop();
        m_Asked = true;
        m_MenuAliveWhileAsked = !m_Menu.isNull();
        m_Answer(*modal);
    }

    QPointer<QMenu> m_Menu;
    Answer m_Answer;
    QTimer m_Orbit;
    QTimer m_Poll;
    QElapsedTimer m_Shown;
    bool m_Asked = false;
    bool m_MenuAliveWhileAsked = false;
};

void ClickButton(QAbstractButton* button)
{
    if (button)
        QTest::mouseClick(button, Qt::LeftButton);
}

// Yes on a question box; on the splat's Move to Position dialog, 5 m east
// of where it is, then OK.
void AnswerYesOrMoveEast(QWidget& modal)
{
    if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
        ClickButton(box->button(QMessageBox::Yes));
        return;
    }
    if (auto* x = modal.findChild<QDoubleSpinBox*>(QStringLiteral("splatmove.x")))
        x->setValue(x->value() + 5.0);
    ClickButton(modal.findChild<QPushButton*>(QStringLiteral("splatmove.ok")));
}

// Clicks the entry of that name as a user does; returns once the entry's
// work (and any box it opened) has returned.
bool ClickEntry(QMenu* menu, const QString& name)
{
    QAction* action = menu->findChild<QAction*>(name);
    if (!action || !action->isEnabled())
        return false;
    const QPoint at = menu->actionGeometry(action).center();
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

// A 256 × 128 tiled GeoTIFF of 1 m pixels at (x, y) as its lower-left
// corner, made by GDAL.
QString MakeOrthophoto(const QString& path, double x, double y)
{
    const QString program = FindProgram(QStringLiteral("gdal_create"));
    if (program.isEmpty())
        qFatal("gdal_create (gdal-bin) is needed to make orthophoto fixtures");
    QString err;
    const QStringList corners = {QString::number(x, 'f', 0), QString::number(y + 128, 'f', 0),
                                 QString::number(x + 256, 'f', 0), QString::number(y, 'f', 0)};
    if (!RunProgram(program,
                    QStringList{"-of", "GTiff", "-outsize", "256", "128", "-bands", "3", "-burn", "200", "-a_srs",
                                "EPSG:3844", "-a_ullr"}
                        + corners
                        + QStringList{"-co", "TILED=YES", "-co", "BLOCKXSIZE=64", "-co", "BLOCKYSIZE=64", path},
                    nullptr, &err))
        qFatal("gdal_create failed: %s", qPrintable(err));
    return path;
}

const LoadedCloud* Loaded(MainWindow& window, const std::string& id)
{
    for (const auto& cloud : window.Files().Clouds()) {
        if (cloud->id == id)
            return cloud.get();
    }
    return nullptr;
}

// The splat set's row offers its own entries once its splats are read.
bool RowOffers(MainWindow& window, const std::string& id, const char* entry)
{
    QMenu* menu = OpenRowMenu(window, id);
    if (!menu)
        return false;
    const bool offered = menu->findChild<QAction*>(QString::fromLatin1(entry)) != nullptr;
    QPointer<QMenu> guard(menu);
    menu->hide();
    return offered && QTest::qWaitFor([&] { return guard.isNull(); }, 5000);
}

double CentreX(const LoadedCloud& cloud)
{
    return (cloud.bounds[0] + cloud.bounds[3]) / 2.0;
}

} // namespace

// The project files' context menus in the real window, with entries that
// open a box or a dialog: the menu lives until its entry has returned, the
// entry's work is done, and a removed file leaves no view of nothing behind.
class ContextMenuCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    void anEntryThatAsksFirstOutlivesNoMenu_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("entry");
        QTest::newRow("cloud: Remove") << "cloud" << "projecttree.file.remove";
        QTest::newRow("cloud: Rebuild Octree") << "cloud" << "projecttree.file.rebuild-octree";
        QTest::newRow("orthophoto: Remove") << "ortho" << "projecttree.file.remove";
        QTest::newRow("splat set: Move to Position") << "splat" << "projecttree.file.splat-move";
    }

    void anEntryThatAsksFirstOutlivesNoMenu()
    {
        QFETCH(QString, kind);
        QFETCH(QString, entry);
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        PointCloudGLWidget& gl = *window->Viewer()->GlWidget();
        auto* project = window->findChild<ProjectDocument*>();

        QString path;
        if (kind == QLatin1String("cloud"))
            path = WriteColouredCloud(dir.filePath(QStringLiteral("scan.las")), {10, 20, 5}, 4.0, 4000, kMagenta);
        else if (kind == QLatin1String("ortho"))
            path = MakeOrthophoto(dir.filePath(QStringLiteral("photo.tif")), 500000, 400000);
        else
            path = dir.filePath(QStringLiteral("capture.splat"));
        if (kind == QLatin1String("splat"))
            QVERIFY(WriteSplatFixture(path, 3000));
        window->AddFilesToProject({path});
        const std::string id = project->Files().back().id;
        if (kind == QLatin1String("cloud"))
            QTRY_VERIFY_WITH_TIMEOUT(MagentaPixels(gl) > 50, 60000);
        else if (kind == QLatin1String("ortho"))
            QTRY_VERIFY_WITH_TIMEOUT(gl.HasOrthophoto(id), 60000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(RowOffers(*window, id, "projecttree.file.splat-move"), 60000);
        QVERIFY2(window->Files().LoadErrors().isEmpty(), qPrintable(window->Files().LoadErrors().values().join('\n')));
        const LoadedCloud* before = Loaded(*window, id);
        QVERIFY(before);
        const double centreBefore = CentreX(*before);

        QMenu* menu = OpenRowMenu(*window, id);
        QVERIFY(menu);
        QPointer<QMenu> guard(menu);
        ModalAnswer answer(menu, gl, AnswerYesOrMoveEast);
        QVERIFY(ClickEntry(menu, entry));
        QVERIFY(answer.Asked());
        // The box's loop ran while the menu was still delivering the entry:
        // the menu must still be there then, and right after the entry
        // returned; it goes once control is back in the window's own loop.
        QVERIFY(answer.MenuAliveWhileAsked());
        QVERIFY(!guard.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 10000);

        if (entry == QLatin1String("projecttree.file.remove")) {
            QVERIFY(!project->FindFile(id));
            QVERIFY(!Loaded(*window, id));
            QVERIFY(!gl.HasOrthophoto(id));
            QTRY_COMPARE_WITH_TIMEOUT(MagentaPixels(gl), 0, 10000);
        } else if (entry == QLatin1String("projecttree.file.rebuild-octree")) {
            QTRY_VERIFY_WITH_TIMEOUT(!window->Files().IsConverting() && Loaded(*window, id), 60000);
            QVERIFY(window->Files().LoadErrors().isEmpty());
            QTRY_VERIFY_WITH_TIMEOUT(MagentaPixels(gl) > 50, 30000);
        } else {
            // Moved 5 m east: re-imported where the dialog said.
            QTRY_VERIFY_WITH_TIMEOUT(!window->Files().IsConverting() && Loaded(*window, id)
                                         && std::abs(CentreX(*Loaded(*window, id)) - (centreBefore + 5.0)) < 0.01,
                                     60000);
        }
        window->Files().UnloadAll();
    }

    void aRemovedFileLeavesAViewOfWhatRemains()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        PointCloudGLWidget& gl = *window->Viewer()->GlWidget();
        auto* project = window->findChild<ProjectDocument*>();
        const QString projectFile = project->ProjectFilePath();

        // The magenta cloud stays; the grey one 2 km east, framed last, goes.
        window->AddFilesToProject(
            {WriteColouredCloud(dir.filePath(QStringLiteral("kept.las")), {0, 0, 0}, 4.0, 3000, kMagenta)});
        const std::string kept = project->Files().back().id;
        QTRY_VERIFY_WITH_TIMEOUT(MagentaPixels(gl) > 50, 60000);
        window->AddFilesToProject({WriteColouredCloud(dir.filePath(QStringLiteral("gone.las")), {2000, 0, 0}, 4.0,
                                                      3000, QColor(128, 128, 128))});
        const std::string gone = project->Files().back().id;
        QTRY_VERIFY_WITH_TIMEOUT(Loaded(*window, gone) && !window->Files().IsConverting(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(MagentaPixels(gl), 0, 10000);
        QVERIFY(project->FindFile(kept)->visible);

        QMenu* menu = OpenRowMenu(*window, gone);
        QVERIFY(menu);
        ModalAnswer answer(menu, gl, AnswerYesOrMoveEast);
        QVERIFY(ClickEntry(menu, QStringLiteral("projecttree.file.remove")));
        QVERIFY(answer.Asked());
        QVERIFY(!project->FindFile(gone));
        // The view moved to what remains, and so does the saved camera.
        QTRY_VERIFY_WITH_TIMEOUT(MagentaPixels(gl) > 50, 10000);
        QVERIFY(window->Projects().Save(false));
        const Vec3d focal = project->Camera().focalPoint;
        QVERIFY2(std::abs(focal.x - 2.0) < 10.0 && std::abs(focal.y - 2.0) < 10.0,
                 qPrintable(QStringLiteral("saved focal point %1 %2").arg(focal.x).arg(focal.y)));

        QVERIFY(window->Projects().CloseProject());
        QVERIFY(window->OpenProjectAtPath(projectFile, false));
        QTRY_VERIFY_WITH_TIMEOUT(Loaded(*window, kept), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(MagentaPixels(gl) > 50, 30000);
        window->Files().UnloadAll();
    }
};

KORVANE_TEST(ContextMenuCommandsTest)

} // namespace korvane::test

#include "ContextMenuCommandsTest.moc"
