/*
 * Drives the main window's shell around the viewport: the viewport dock, where tool keys go, how
 * close and quit behave during a copy or a failed save, the Go To dialog, view and projection
 * buttons, stereo state, shortcuts, the recent projects menu and navigation to an unknown cloud.
 * Each test builds its own window with MakeWindow, so none depends on another. KeyCounter watches
 * key presses on an object without consuming them. Focus makes a widget the focus widget before
 * keys are sent. OpenProject creates a one-layer project so that closing has something to save.
 */
#include "WindowFixture.h"

#include "core/FindObjectByName.h"
#include "mainwindow/camera/CameraCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "panels/ControlPanel.h"
#include "project/LayerTable.h"
#include "project/ProjectDocument.h"
#include "resources/IconRegistry.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <cmath>

using namespace korvane;
using namespace korvane::test;

namespace {

// Counts the key presses that reach an object.
class KeyCounter : public QObject
{
public:
    // Installs itself as an event filter on `target` without becoming its child. The caller keeps
    // it on the stack, and Qt drops the filter when the counter is destroyed.
    explicit KeyCounter(QObject* target)
    {
        target->installEventFilter(this);
    }
    QList<int> keys;

protected:
    // Always returns false, so every key still reaches its target; the counter only records key
    // codes in arrival order.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys.append(static_cast<QKeyEvent*>(event)->key());
        return false;
    }
};

PointCloudGLWidget* Viewport(MainWindow& window)
{
    // Returns nullptr when the window has no viewer.
    return window.Viewer() ? window.Viewer()->GlWidget() : nullptr;
}

bool Near(const Vec3d& a, const Vec3d& b)
{
    // Compares each axis separately within 1e-6.
    return std::abs(a.x - b.x) < 1e-6 && std::abs(a.y - b.y) < 1e-6 && std::abs(a.z - b.z) < 1e-6;
}

// A project in `folder`, open in the window's document.
ProjectDocument* OpenProject(MainWindow& window, const QString& folder)
{
    // Takes the window's own document and creates the project in it. Any result other than Created
    // aborts the run, since the tests that call this cannot go on without a project.
    auto* project = window.findChild<ProjectDocument*>();
    LayerTable catalog;
    catalog.Add({QStringLiteral("Curb"), 2, 110, QColor(Qt::red)});
    QString error;
    if (project->Create(QStringLiteral("site"), folder, catalog, QString(), {}, &error) !=
        ProjectDocument::CreateResult::Created)
        qFatal("cannot create the test project: %s", qPrintable(error));
    return project;
}

// Activates the widget's top-level window first, then waits for the default QTest timeout for the
// focus to arrive. It aborts with the widget's object name if the focus never does.
void Focus(MainWindow& window, QWidget* widget)
{
    QApplication::setActiveWindow(widget->window());
    widget->setFocus(Qt::OtherFocusReason);
    if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == widget; }))
        qFatal("%s never took the focus", qPrintable(widget->objectName()));
    Q_UNUSED(window);
}

} // namespace

class ViewportShellTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { IconRegistry::Init(); }

    void theViewportDockHoldsTheRealViewer()
    {
        const auto window = MakeWindow();
        auto* viewer = Find<ViewerWidget>(window.get(), "viewer");
        QVERIFY(viewer);
        QCOMPARE(window->ViewportDock()->widget(), viewer);
        QVERIFY(viewer->GlWidget());
        // The dock is laid out and the GL context made ready after the window shows, so both
        // checks wait with QTRY.
        QTRY_VERIFY(window->ViewportSize().width() > 100 && window->ViewportSize().height() > 100);
        QTRY_VERIFY(viewer->GlWidget()->IsGlReady());
    }

    // Tool keys reach the viewport from anywhere in the window but text
    // fields and dialogs; Ctrl+Z stays with the window's shortcuts.
    void toolKeysAreForwardedToTheViewport()
    {
        const auto window = MakeWindow();
        PointCloudGLWidget* viewport = Viewport(*window);
        KeyCounter atViewport(viewport);
        auto* slider = Find<QSlider>(window.get(), "statusbar.snap-radius");
        KeyCounter atSlider(slider);
        Focus(*window, slider);

        // Z and Left pressed on the focused slider go to the viewport instead. The slider's
        // counter sees neither, and its value stays at 12.
        QTest::keyClick(slider, Qt::Key_Z);
        QTest::keyClick(slider, Qt::Key_Left);
        QCOMPARE(atViewport.keys, (QList<int>{Qt::Key_Z, Qt::Key_Left}));
        QVERIFY(atSlider.keys.isEmpty());
        QCOMPARE(slider->value(), 12); // the arrow never moved the slider

        // Not reserved, or Z with a modifier: the slider keeps them.
        QTest::keyClick(slider, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(slider, Qt::Key_Z, Qt::ShiftModifier);
        QTest::keyClick(slider, Qt::Key_F);
        // Ctrl+Z, Shift+Z and F stay with the slider, so the viewport count is still 2.
        QCOMPARE(atViewport.keys.size(), 2);
        // QTest presses the modifier keys first; they are not tool keys
        // either. Ctrl+Z itself is the window's Undo.
        QCOMPARE(atSlider.keys, (QList<int>{Qt::Key_Control, Qt::Key_Shift, Qt::Key_Z, Qt::Key_F}));

        // A key addressed to the viewport itself arrives once, unchanged.
        QTest::keyClick(viewport, Qt::Key_P);
        QCOMPARE(atViewport.keys.size(), 3);

        // A text field in a docked panel keeps what is typed.
        auto* edit = new QLineEdit(window->findChild<QDockWidget*>(QStringLiteral("control-panel-dock")));
        edit->show();
        Focus(*window, edit);
        // Typing "12" into the field changes its text and leaves the viewport count at 3.
        QTest::keyClicks(edit, QStringLiteral("12"));
        QCOMPARE(edit->text(), QStringLiteral("12"));
        QCOMPARE(atViewport.keys.size(), 3);
    }

    void noKeyIsForwardedFromDialogs()
    {
        const auto window = MakeWindow();
        PointCloudGLWidget* viewport = Viewport(*window);
        KeyCounter atViewport(viewport);

        // Focus inside a dialog window, even on a button.
        QDialog dialog(window.get());
        auto* button = new QPushButton(QStringLiteral("OK"), &dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        Focus(*window, button);
        // S pressed on a button inside a dialog is not forwarded, even though a button takes no
        // text.
        QTest::keyClick(button, Qt::Key_S);
        QVERIFY(atViewport.keys.isEmpty());
        dialog.hide();

        // Any modal dialog blocks forwarding, wherever the key is sent.
        auto* slider = Find<QSlider>(window.get(), "statusbar.snap-radius");
        QDialog modal(window.get());
        modal.setModal(true);
        modal.show();
        QVERIFY(QApplication::activeModalWidget());
        // The key goes to the main window's slider, yet nothing is forwarded while any modal
        // dialog is active.
        QTest::keyClick(slider, Qt::Key_S);
        QVERIFY(atViewport.keys.isEmpty());
    }

    void closeIsRefusedWhileAFileIsCopied()
    {
        const auto window = MakeWindow();
        // The flag is shared with the copy. A refused close sets it to true while the window stays
        // open with its dock. Only after EndFileCopy does close succeed, and the dock is then
        // gone.
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        window->BeginFileCopy(cancel);
        QVERIFY(!window->close());
        QVERIFY(window->isVisible());
        QVERIFY(cancel->load());
        QVERIFY(window->ViewportDock());
        window->EndFileCopy();
        QVERIFY(window->close());
        QVERIFY(!window->ViewportDock());
    }

    // Closing with a project open stores the view and saves without asking.
    void closeSavesTheOpenProject()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        ProjectDocument* project = OpenProject(*window, MakeTempDir(dir));
        // The saved project file must contain "1234.5", which shows that closing stored this view.
        // No prompt is raised.
        window->FocusCameraOn(1234.5, -77.25, 3.0);
        QVERIFY(window->close());
        QVERIFY(window->Prompts().Asked().isEmpty());
        QFile file(project->ProjectFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.readAll().contains("1234.5"), "the view was not saved with the project");
    }

    // A failed save on close never loses work silently: the user keeps the
    // window open (the default) or closes anyway; a quit closes and logs.
    void failedSaveOnCloseAsksFirst()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        ProjectDocument* project = OpenProject(*window, MakeTempDir(dir));
        const QString path = project->ProjectFilePath();
        // A folder where the project file was: no save can replace it.
        QVERIFY(QFile::remove(path));
        // Creating `blocked` inside leaves a non-empty folder at the project path.
        QVERIFY(QDir().mkpath(path + QStringLiteral("/blocked")));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("save on close failed"));
        // Answering No keeps the window open after one prompt. The prompt starts with "Save
        // failed: " and names the path.
        window->Prompts().QueueAnswer(QMessageBox::No);
        QVERIFY(!window->close());
        QVERIFY(window->isVisible());
        QCOMPARE(window->Prompts().Asked().size(), 1);
        QVERIFY(window->Prompts().Asked().first().startsWith(QStringLiteral("Save failed: ")));
        QVERIFY(window->Prompts().Asked().first().contains(path));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("save on close failed"));
        // The second close, answered Yes, closes despite the failed save, and the prompt count
        // becomes 2.
        window->Prompts().QueueAnswer(QMessageBox::Yes);
        QVERIFY(window->close());
        QCOMPARE(window->Prompts().Asked().size(), 2);
    }

    void quitClosesWithoutAQuestion()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        ProjectDocument* project = OpenProject(*window, MakeTempDir(dir));
        const QString path = project->ProjectFilePath();
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("save on close failed"));
        // A Quit event sent to the application closes the window with no prompt, and only the
        // warning is logged.
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
        QVERIFY(!window->isVisible());
        QVERIFY(window->Prompts().Asked().isEmpty());
    }

    void goToMovesTheFocalPointOrComplains()
    {
        const auto window = MakeWindow();
        Camera& camera = Viewport(*window)->GetCamera();
        // The camera sits at the offset (10, 0, 100) from the focal point. The dialog shows the
        // focal point to three decimals, so 1.23456 reads as 1.235.
        camera.SetFocalPoint(1.23456, 2, -3);
        camera.SetPosition(11.23456, 2, 97);
        window->ShowGoToDialog();
        auto* x = Find<QLineEdit>(window.get(), "goto-dialog.x");
        auto* y = Find<QLineEdit>(window.get(), "goto-dialog.y");
        auto* z = Find<QLineEdit>(window.get(), "goto-dialog.z");
        QVERIFY(x && y && z);
        QCOMPARE(x->text(), QStringLiteral("1.235"));
        QCOMPARE(y->text(), QStringLiteral("2.000"));
        QCOMPARE(z->text(), QStringLiteral("-3.000"));

        // A non-numeric Z logs an info message and leaves the whole camera unchanged.
        z->setText(QStringLiteral("abc"));
        const Camera before = camera;
        QTest::ignoreMessage(QtInfoMsg, "Message: Go To: enter numeric X, Y and Z values.");
        Find<QPushButton>(window.get(), "goto-dialog.go")->click();
        QVERIFY(camera == before);

        x->setText(QStringLiteral("500"));
        y->setText(QStringLiteral("-20.5"));
        z->setText(QStringLiteral("7"));
        // Go To keeps the offset: the focal point (500, −20.5, 7) puts the camera at (510, −20.5,
        // 107). The dialog stays open afterwards.
        Find<QPushButton>(window.get(), "goto-dialog.go")->click();
        QVERIFY(Near(camera.FocalPoint(), {500, -20.5, 7}));
        QVERIFY(Near(camera.Position(), {510, -20.5, 107}));
        QVERIFY(window->CameraControl().GoToDialog()->isVisible());

        // A second opening shows the focal point of that moment.
        camera.SetFocalPoint(0.0004, 0, 0);
        Find<QPushButton>(window.get(), "statusbar.goto")->click();
        QCOMPARE(x->text(), QStringLiteral("0.000"));
    }

    void navigationViewsAndProjection()
    {
        const auto window = MakeWindow();
        Camera& camera = Viewport(*window)->GetCamera();
        camera.SetFocalPoint(0, 0, 0);
        // The camera starts 5 from the origin, since √(3² + 4²) = 5. Front moves it to (0, 5, 0)
        // and side to (5, 0, 0), keeping that distance.
        camera.SetPosition(3, 4, 0);
        ToolBarAction(window.get(), "NavigationToolBar", "nav.front")->trigger();
        QVERIFY(Near(camera.Position(), {0, 5, 0}));
        ToolBarAction(window.get(), "NavigationToolBar", "nav.side")->trigger();
        QVERIFY(Near(camera.Position(), {5, 0, 0}));

        auto* combo = Find<QComboBox>(window.get(), "rendering.stereo-mode");
        combo->setCurrentIndex(1);
        QCOMPARE(Viewport(*window)->GetStereoMode(), 1);
        // The orthographic view looks from the top at (0, 0, 5). It resets stereo to 0, disables
        // the stereo combo and disables the top view button.
        ToolBarAction(window.get(), "NavigationToolBar", "nav.projection-ortho")->trigger();
        QVERIFY(camera.IsOrthographic());
        QVERIFY(Near(camera.Position(), {0, 0, 5}));
        QCOMPARE(Viewport(*window)->GetStereoMode(), 0);
        QVERIFY(!combo->isEnabled());
        QVERIFY(!ToolBarAction(window.get(), "NavigationToolBar", "nav.top")->isEnabled());

        // Perspective enables the stereo combo and the top view button again.
        ToolBarAction(window.get(), "NavigationToolBar", "nav.projection-perspective")->trigger();
        QVERIFY(!camera.IsOrthographic());
        QVERIFY(combo->isEnabled());
        QVERIFY(ToolBarAction(window.get(), "NavigationToolBar", "nav.top")->isEnabled());
        // The arrow-key modes set the viewport's arrow keys.
        QVERIFY(ToolBarAction(window.get(), "NavigationToolBar", "nav.arrowkey-pan")->isEnabled());
        // The two arrow-key modes exclude each other: steer sets mode 1 and unchecks pan, and pan
        // then sets mode 0.
        ToolBarAction(window.get(), "NavigationToolBar", "nav.arrowkey-steer")->trigger();
        QCOMPARE(Viewport(*window)->GetArrowKeyMode(), 1);
        QVERIFY(!ToolBarAction(window.get(), "NavigationToolBar", "nav.arrowkey-pan")->isChecked());
        ToolBarAction(window.get(), "NavigationToolBar", "nav.arrowkey-pan")->trigger();
        QCOMPARE(Viewport(*window)->GetArrowKeyMode(), 0);
    }

    // The panel's stereo choice drives the viewport; in stereo the snap
    // elements are momentary and the Z control box becomes available.
    void stereoModeReachesTheViewportAndTheSnapState()
    {
        const auto window = MakeWindow();
        auto* panel = window->findChild<ControlPanel*>();
        QAction* terrain = Find(window.get(), "snap.terrain");
        auto* zControl = Find<QCheckBox>(window.get(), "statusbar.z-control");
        QVERIFY(terrain->isChecked());
        QVERIFY(!zControl->isEnabled());

        // Stereo mode 3 unchecks terrain snapping and enables the Z control box. The panel's own
        // snap elements value stays 4.
        panel->SetStereoMode(3);
        QCOMPARE(Viewport(*window)->GetStereoMode(), 3);
        QVERIFY(!terrain->isChecked());
        QVERIFY(zControl->isEnabled());
        QCOMPARE(panel->GetSnapElements(), 4); // the panel keeps its elements

        // Back in mode 0, terrain snapping is checked again and the Z control box is disabled.
        panel->SetStereoMode(0);
        QVERIFY(terrain->isChecked());
        QVERIFY(!zControl->isEnabled());
    }

    void windowShortcuts()
    {
        const auto window = MakeWindow();
        // A layer-key shortcut exists for F10 and is bound to that key; none exists for F11.
        QVERIFY(Find(window.get(), "shortcut.layer-key.f10"));
        QVERIFY(!Find(window.get(), "shortcut.layer-key.f11"));
        QCOMPARE(Find(window.get(), "shortcut.layer-key.f10")->shortcut(), QKeySequence(Qt::Key_F10));

        auto* panel = window->findChild<ControlPanel*>();
        QSignalSpy deleteMode(panel, &ControlPanel::DeleteModeChanged);
        // Triggering delete-selection emits DeleteModeChanged exactly once, with 0.
        Find(window.get(), "shortcut.delete-selection")->trigger();
        QCOMPARE(deleteMode.size(), 1);
        QCOMPARE(deleteMode.first().first().toInt(), 0);
    }

    void recentProjectsMenuListsTheStoredProjects()
    {
        const auto window = MakeWindow();
        auto* menu = Named<QMenu>(window.get(), "menu.file.recent-projects");
        // With no stored projects the menu holds a single disabled "(none)" entry.
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("(none)"));
        QVERIFY(!menu->actions().first()->isEnabled());

        QSettings().setValue(QStringLiteral("recentProjects"),
                             QStringList{QStringLiteral("/srv/survey/b.kvp"), QStringLiteral("/srv/old/a.kvp"),
                                         QDir::tempPath() + QStringLiteral("/scratch.kvp")});
        // The menu is rebuilt explicitly after the settings change before it is read.
        window->UpdateRecentProjectsMenu();
        const QList<QAction*> entries = menu->actions();
        // Three stored paths give two entries. The first is labelled with the file name and its
        // folder in native separators and carries the full path as data. The second entry's object
        // name ends in 2, so the names count from 1.
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0]->text(), QStringLiteral("b.kvp — %1").arg(QDir::toNativeSeparators("/srv/survey")));
        QCOMPARE(entries[0]->data().toString(), QStringLiteral("/srv/survey/b.kvp"));
        QCOMPARE(entries[1]->objectName(), QStringLiteral("file.recent-project.2"));
    }

    void navigatingToAnUnknownCloudChangesNothing()
    {
        const auto window = MakeWindow();
        Camera& camera = Viewport(*window)->GetCamera();
        const Camera before = camera;
        // An unknown cloud id leaves the camera equal to its earlier copy and sets no current
        // camera cloud.
        window->NavigateToCloud("no-such-cloud");
        QVERIFY(camera == before);
        QVERIFY(window->CameraControl().CurrentCameraCloud().empty());
    }
};

KORVANE_TEST(ViewportShellTest)

#include "ViewportShellTest.moc"
