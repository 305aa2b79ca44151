/*
 * Drives the settings windows, the F1 to F10 layer keys and the Convert to Octree command through
 * their actions, dialogs and stored QSettings. Dialog answers and file choices are queued in
 * advance on the window's WindowPrompts, so the code under test never blocks on user input. Toasts
 * catches the status messages that go through the Qt message log. AnswerCompletion records what
 * the conversion's completion box showed and presses one of its buttons. Every test starts from
 * cleared QSettings, so stored layer keys and switches never carry over from one test to the next.
 */
#include "support/TestRegistry.h"
#include "ProjectBench.h"
#include "WindowFixture.h"

#include "converter/OctreeFreshness.h"
#include "dialogs/AppearanceWindow.h"
#include "dialogs/ControlsDialog.h"
#include "dialogs/ConversionProgressDialog.h"
#include "dialogs/LayerKeyShortcutsDialog.h"
#include "mainwindow/editing/ToolArming.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/files/OctreeConvertCommand.h"
#include "mainwindow/project/ProjectCommands.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>

namespace korvane::test {

namespace {

bool CreateProject(MainWindow& window, const QString& folder)
{
    // Four layers with codes 5, 7, 9 and 23. The layer key tests below check the current layer
    // against these codes, and the Trees and Areas layers are the ones refused while the polyline
    // tool is armed.
    return CreateSiteProject(window, folder,
                             {{QStringLiteral("Lines"), 0x02, 5, QColor(255, 200, 0)},
                              {QStringLiteral("Areas"), 0x04, 7, QColor(0, 200, 255)},
                              {QStringLiteral("Trees"), 0x01, 9, QColor(0, 255, 0)},
                              {QStringLiteral("Alee"), 0x03, 23, QColor(90, 90, 90)}});
}

// The toasts (logged as "Message: ...") while it lives.
class Toasts
{
public:
    // Clears captured text left from an earlier instance, because the list is static and shared.
    // The previous handler is restored when this object goes out of scope, so only one Toasts
    // should be alive at a time.
    Toasts() { s_Texts.clear(); m_Previous = qInstallMessageHandler(&Toasts::Handler); }
    ~Toasts() { qInstallMessageHandler(m_Previous); }
    static QString Take()
    {
        // Returns only the most recent toast, then empties the list so the next press starts
        // fresh.
        const QString last = s_Texts.isEmpty() ? QString() : s_Texts.last();
        s_Texts.clear();
        return last;
    }

private:
    static void Handler(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        // Only messages logged with the "Message: " prefix count as toasts. The nine-character
        // prefix is cut off, so "Message: F2 ..." is kept as "F2 ...".
        if (text.startsWith(QLatin1String("Message: ")))
            s_Texts << text.mid(9);
    }
    static inline QStringList s_Texts;
    QtMessageHandler m_Previous;
};

// The toast that pressing `key` shows, empty for none.
QString PressLayerKey(MainWindow& window, int key)
{
    const Toasts toasts;
    // Key 2 looks up the action "shortcut.layer-key.f2". Triggering the action runs the same
    // command as the key itself, without needing keyboard focus.
    const QByteArray name = "shortcut.layer-key.f" + QByteArray::number(key);
    Find<QAction>(&window, name.constData())->trigger();
    return Toasts::Take();
}

// What the conversion's completion box showed, and the button it was left by.
struct CompletionBox {
    QString objectName;
    QString text;
    QString informative;
    QStringList buttons;
};

// Queues the answer for the next dialog the prompts open. Any dialog other than a message box is
// rejected. For a message box, its name, texts and button names go into `seen`, and the button
// named `click` is pressed if present. `seen` must stay alive until the conversion ends, because
// the handler writes into it when the box appears.
void AnswerCompletion(WindowPrompts& prompts, CompletionBox* seen, const char* click)
{
    prompts.QueueDialog([seen, click](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        if (!box)
            return int(QDialog::Rejected);
        seen->objectName = box->objectName();
        seen->text = box->text();
        seen->informative = box->informativeText();
        for (QAbstractButton* button : box->buttons())
            seen->buttons << button->objectName();
        // A missing button name leaves nothing pressed; the box's current result is returned
        // either way.
        if (auto* button = box->findChild<QPushButton*>(QString::fromLatin1(click)))
            button->click();
        return box->result();
    });
}

bool WaitForConversion(MainWindow& window)
{
    // Returns true only once a convert command exists and has finished, so it also waits while the
    // command has not yet been made. Gives up after 120 seconds and returns false.
    return QTest::qWaitFor(
        [&] {
            auto* command = window.findChild<OctreeConvertCommand*>();
            return command && !command->IsRunning();
        },
        120000);
}

} // namespace

class SettingsWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test, so each one starts from default settings.
    void init() { QSettings().clear(); }

    // The Appearance window takes the keys as it opens: Esc, pressed where
    // the focus is, closes it; so does its Close button.
    void theAppearanceWindowClosesWithEscOrItsButton()
    {
        // The menu entry waits for a cloud in the viewport.
        QTemporaryDir dir;
        // The Appearance entry stays disabled until a cloud is in the viewport, so the test loads
        // a small 3,000-point cloud first.
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, dir.path()));
        window->AddFilesToProject({WriteLas(dir.filePath(QStringLiteral("scan.las")), 3000, 1)});
        QVERIFY(QTest::qWaitFor([&] { return !window->Files().IsConverting(); }, 60000));
        QAction* appearance = Find(window.get(), "settings.appearance");
        // The entry is enabled once the cloud is shown, which can lag behind the end of the
        // conversion.
        QTRY_VERIFY_WITH_TIMEOUT(appearance->isEnabled(), 30000);
        appearance->trigger();
        // A QPointer turns null when the window is destroyed, so the QTRY checks below prove it
        // was deleted, not merely hidden.
        QPointer<AppearanceWindow> shown = window->findChild<AppearanceWindow*>();
        QVERIFY(shown);
        QVERIFY(QTest::qWaitForWindowActive(shown.data()));
        // Falls back to the active window when no widget has focus, so Esc goes where a real key
        // press would.
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QVERIFY(focus && (focus == shown || shown->isAncestorOf(focus)));
        QTest::keyClick(focus, Qt::Key_Escape);
        QTRY_VERIFY(!shown);

        // Triggering again makes a new window, since the first was destroyed.
        appearance->trigger();
        shown = window->findChild<AppearanceWindow*>();
        QVERIFY(shown);
        auto* close = Named<QPushButton>(shown.data(), "dialog.appearance.close");
        QVERIFY(close && close->isVisible());
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(!shown);
    }

    void layerKeysSwitchTheCurrentLayer()
    {
        {
            // Stored keys as the user left them: F2 on Areas, F3 on Trees, F4
            // damaged (keeps its default row, 23 "Alee").
            QSettings settings;
            // F4's stored code is not a number, so loading ignores the F4 entry and F4 keeps its
            // default layer, 23.
            settings.setValue(QStringLiteral("layerKeys/F2/code"), 7);
            settings.setValue(QStringLiteral("layerKeys/F2/name"), QStringLiteral("Areas"));
            settings.setValue(QStringLiteral("layerKeys/F3/code"), 9);
            settings.setValue(QStringLiteral("layerKeys/F3/name"), QStringLiteral("Trees"));
            settings.setValue(QStringLiteral("layerKeys/F4/code"), QStringLiteral("twenty"));
            settings.setValue(QStringLiteral("layerKeys/F4/name"), QStringLiteral("never read"));
            settings.sync();
        }
        QTemporaryDir dir;
        // Built directly rather than through MakeWindow, after the settings above are written, so
        // the window reads them as it starts.
        MainWindow window;
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // All ten actions exist and are enabled even without a project. Each is bound to its own F
        // key and works anywhere in the window.
        for (int key = 1; key <= 10; ++key) {
            const QByteArray name = "shortcut.layer-key.f" + QByteArray::number(key);
            QAction* action = Find<QAction>(&window, name.constData());
            QVERIFY2(action && action->isEnabled(), name.constData());
            QCOMPARE(action->shortcut(), QKeySequence(QStringLiteral("F%1").arg(key)));
            QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
        }
        // Without a project every key is unallocated.
        QCOMPARE(PressLayerKey(window, 2), QStringLiteral("F2 Key not allocated to a layer"));

        QVERIFY(CreateProject(window, dir.path()));
        ProjectDocument& document = *window.findChild<ProjectDocument*>();
        auto* panel = window.findChild<ControlPanel*>();
        QVERIFY(panel);
        auto* layerCombo = Named<QComboBox>(&window, "statusbar.layer-combo");
        QSignalSpy switched(panel, &ControlPanel::CurrentLayerChanged);

        const struct {
            int key;
            QString message;
            int current;
        } presses[] = {
            {1, QStringLiteral("F1 Key not allocated to a layer"), 5}, // 14 is not in this catalogue
            {2, QString(), 7},
            {2, QString(), 7}, // already current: no message, no signal
            {4, QString(), 23},
            {10, QStringLiteral("F10 Key not allocated to a layer"), 23},
        };
        // Starting from layer 5 means every row in `presses` is a real change or a clear refusal.
        // A refused key (F1, F10) leaves the current layer as it was. Pressing the current layer's
        // key again shows no message and sends no signal.
        document.SetCurrentLayerCode(5);
        for (const auto& press : presses) {
            QCOMPARE(PressLayerKey(window, press.key), press.message);
            QCOMPARE(document.CurrentLayerCode(), press.current);
        }
        // Only the F2 press that changes the layer and the F4 press send CurrentLayerChanged,
        // giving a count of two.
        QCOMPARE(switched.count(), 2);
        // The status bar combo is optional; if it exists, it must follow the current layer.
        if (layerCombo)
            QCOMPARE(layerCombo->currentData().toInt(), 23);

        // With the polyline tool armed, a points-only layer is refused and a
        // layer for points and lines is taken.
        document.SetCurrentLayerCode(5);
        window.Viewer()->GlWidget()->EnterEditingMode();
        // Value 1 arms the polyline tool. The message names the layer it refuses, and a refused
        // key leaves the current layer at 5.
        window.Tools().OnEditObjectChanged(1);
        QCOMPARE(PressLayerKey(window, 3), QStringLiteral("F3: layer 'Trees' cannot be used with the active tool"));
        QCOMPARE(PressLayerKey(window, 2), QStringLiteral("F2: layer 'Areas' cannot be used with the active tool"));
        QCOMPARE(document.CurrentLayerCode(), 5);
        QVERIFY(PressLayerKey(window, 4).isEmpty());
        QCOMPARE(document.CurrentLayerCode(), 23);
        // Value -1 clears the armed tool, so Trees is accepted again.
        window.Tools().OnEditObjectChanged(-1);
        QVERIFY(PressLayerKey(window, 3).isEmpty());
        QCOMPARE(document.CurrentLayerCode(), 9);

        // The real key reaches the same command.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // A real F2 key press, which needs the window active, switches to Areas (code 7), as
        // stored for F2.
        QTest::keyClick(&window, Qt::Key_F2);
        QCOMPARE(document.CurrentLayerCode(), 7);
        // Loading never wrote anything back.
        QCOMPARE(QSettings().value(QStringLiteral("layerKeys/F4/code")).toString(), QStringLiteral("twenty"));
    }

    void layerKeysDialogAssignsAKeyOnce()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, dir.path()));
        ProjectDocument& document = *window->findChild<ProjectDocument*>();
        QAction* command = Find<QAction>(window.get(), "settings.layer-key-shortcuts");
        QVERIFY(command && command->isEnabled());
        // A second trigger must raise the open dialog, not make another one.
        command->trigger();
        command->trigger();
        const auto dialogs = window->findChildren<LayerKeyShortcutsDialog*>();
        QCOMPARE(dialogs.size(), 1);
        LayerKeyShortcutsDialog* dialog = dialogs.front();
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Layers Key Shortcuts"));
        QCOMPARE(dialog->objectName(), QStringLiteral("layerkeys.dialog"));
        auto* f5 = dialog->findChild<QComboBox*>(QStringLiteral("layerkeys.f5"));
        QVERIFY(f5);
        // "(none)", the stale default (8 is not in this catalogue) and the four layers.
        QCOMPARE(f5->count(), 6);
        // Choosing a layer is saved to the settings at once, with no OK step.
        f5->setCurrentIndex(f5->findData(9));
        QCOMPARE(QSettings().value(QStringLiteral("layerKeys/F5/code")).toInt(), 9);
        dialog->close();
        // The dialog is destroyed on close; waiting for that makes sure the next trigger builds a
        // new one.
        QVERIFY(QTest::qWaitFor([&] { return window->findChildren<LayerKeyShortcutsDialog*>().isEmpty(); }));

        // The key now uses the stored code 9, the Trees layer.
        QVERIFY(PressLayerKey(*window, 5).isEmpty());
        QCOMPARE(document.CurrentLayerCode(), 9);
        // A new dialog takes a fresh copy of the catalogue.
        command->trigger();
        QTRY_COMPARE(window->findChildren<LayerKeyShortcutsDialog*>().size(), 1);
        window->findChild<LayerKeyShortcutsDialog*>()->close();
    }

    void controlsDialogAppliesEveryChangeAtOnce()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QAction* command = Find<QAction>(window.get(), "settings.controls");
        QVERIFY(command && command->isEnabled());

        // Without a project there is no label section; the text size still
        // reaches nothing but the viewport.
        command->trigger();
        auto* dialog = window->findChild<ControlsDialog*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Controls"));
        QVERIFY(!dialog->findChild<QComboBox*>(QStringLiteral("controls.labels.gcp")));
        dialog->close();
        // Waits for the dialog to be deleted, so the next trigger builds it again with the
        // project's label section.
        QVERIFY(QTest::qWaitFor([&] { return !window->findChild<ControlsDialog*>(); }));

        QVERIFY(CreateProject(*window, dir.path()));
        ProjectDocument& document = *window->findChild<ProjectDocument*>();
        command->trigger();
        command->trigger();
        QCOMPARE(window->findChildren<ControlsDialog*>().size(), 1);
        dialog = window->findChild<ControlsDialog*>();
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->findChild<QComboBox*>(QStringLiteral("controls.labels.gcp")));

        QCheckBox* vertexCircle = nullptr;
        QCheckBox* toolbarNames = nullptr;
        QCheckBox* focalAxis = nullptr;
        // The switches have no object names, so they are found by their labels; changing a label
        // breaks this search.
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
            if (box->text() == QStringLiteral("Show circle when a vertex tool is armed"))
                vertexCircle = box;
            else if (box->text() == QStringLiteral("Show toolbar names when docked horizontally"))
                toolbarNames = box;
            else if (box->text() == QStringLiteral("Display Focal Point Axis"))
                focalAxis = box;
        }
        QVERIFY(vertexCircle && toolbarNames && focalAxis);
        QVERIFY(vertexCircle->isChecked());
        vertexCircle->setChecked(false);
        // Each switch writes its settings key as soon as it is toggled.
        QCOMPARE(QSettings().value(QStringLiteral("picking/vertexCircleVisible")).toBool(), false);
        toolbarNames->setChecked(!toolbarNames->isChecked());
        QCOMPARE(QSettings().value(QStringLiteral("ui/toolbarNamesVisible")).toBool(), toolbarNames->isChecked());

        // The focal axis goes to the viewport, whose report is stored and
        // mirrored back into the box.
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        // The box starts from the viewport's current state, so toggling it must flip the viewport
        // and the stored value to match.
        const bool axis = viewport->IsFocalPointAxisVisible();
        QCOMPARE(focalAxis->isChecked(), axis);
        focalAxis->setChecked(!axis);
        QCOMPARE(viewport->IsFocalPointAxisVisible(), !axis);
        QTRY_COMPARE(QSettings().value(QStringLiteral("view/focalPointAxisVisible")).toBool(), !axis);
        // A change made on the viewport is reported back, stored and shown in the box; QTRY allows
        // for that report arriving late.
        viewport->SetFocalPointAxisVisible(axis);
        QTRY_COMPARE(focalAxis->isChecked(), axis);

        // Label settings go into the project.
        QSlider* textSize = nullptr;
        // The text size slider is told apart from the others by its 6 to 48 range.
        for (QSlider* slider : dialog->findChildren<QSlider*>()) {
            if (slider->minimum() == 6 && slider->maximum() == 48)
                textSize = slider;
        }
        QVERIFY(textSize);
        textSize->setValue(20);
        QCOMPARE(document.LabelTextSize(), 20);
        QVERIFY(document.IsDirty());
        auto* gcp = dialog->findChild<QComboBox*>(QStringLiteral("controls.labels.gcp"));
        // Index 3 of the GCP label combo is checked to mean IdAndZ.
        gcp->setCurrentIndex(3);
        QCOMPARE(document.GcpLabelMode(), GcpLabelMode::IdAndZ);

        // Closed and opened again, it starts from the current switches.
        dialog->close();
        QVERIFY(QTest::qWaitFor([&] { return !window->findChild<ControlsDialog*>(); }));
        // The new dialog shows the vertex circle switch still off, matching its stored value.
        command->trigger();
        dialog = window->findChild<ControlsDialog*>();
        QVERIFY(dialog);
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
            if (box->text() == QStringLiteral("Show circle when a vertex tool is armed"))
                QVERIFY(!box->isChecked());
        }
        dialog->close();
    }

    void convertToOctreeOutsideTheProject()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QAction* command = Find<QAction>(window.get(), "file.convert-to-octree");
        QVERIFY(command && command->isEnabled());
        const QString las = WriteLas(dir.filePath(QStringLiteral("scan.las")), 30000, 5);
        const QString octree = dir.filePath(QStringLiteral("scan_octree"));

        // No choice, no conversion.
        window->Prompts().QueuePaths({});
        command->trigger();
        QVERIFY(!window->findChild<ConversionProgressDialog*>());

        CompletionBox seen;
        AnswerCompletion(window->Prompts(), &seen, "dialog.convert-complete.close");
        window->Prompts().QueuePaths({las});
        command->trigger();
        // The window is not blocked while the converter works.
        QVERIFY(window->findChild<ConversionProgressDialog*>());
        QVERIFY(WaitForConversion(*window));
        QCOMPARE(seen.objectName, QStringLiteral("dialog.convert-complete"));
        // The text must state the source file, the octree folder (the file's name plus "_octree",
        // next to it) and the 30000 points written.
        QVERIFY2(seen.text.startsWith(QStringLiteral("Successfully converted scan.las to Potree octree format.\n\n"
                                                     "Output: ") + octree + QStringLiteral("\nPoints: 30000")),
                 qPrintable(seen.text));
        QVERIFY(seen.informative.contains(QStringLiteral("create or open a project")));
        // With no project open, the box offers only Close.
        QCOMPARE(seen.buttons, QStringList{QStringLiteral("dialog.convert-complete.close")});
        QVERIFY(QFileInfo::exists(octree + QStringLiteral("/metadata.json")));
        // Checks the octree is up to date with its source file, so opening it later needs no new
        // conversion.
        QCOMPARE(CheckOctreeFreshness(las.toStdString(), octree.toStdString()), OctreeFreshness::UpToDate);
        QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Converted: scan.las"));
        // The folder of the converted file becomes the folder remembered for the next file picker.
        QCOMPARE(window->Projects().LastOpenDir(), dir.path());

        // With a project open, "Add to Project" adds the file, whose fresh
        // octree opens without another conversion.
        QVERIFY(CreateProject(*window, dir.path()));
        CompletionBox added;
        AnswerCompletion(window->Prompts(), &added, "dialog.convert-complete.add-to-project");
        window->Prompts().QueuePaths({las});
        command->trigger();
        QVERIFY(WaitForConversion(*window));
        QVERIFY(added.buttons.contains(QStringLiteral("dialog.convert-complete.add-to-project")));
        QVERIFY(added.informative.startsWith(QStringLiteral("Converting does not show the cloud. Add it")));
        const ProjectDocument& document = *window->findChild<ProjectDocument*>();
        QCOMPARE(document.Files().size(), std::size_t(1));
        // Adding the file loads its octree; a loaded cloud with metadata and the file's id shows
        // that the converted output was used.
        QVERIFY(QTest::qWaitFor([&] { return !window->Files().IsConverting(); }, 60000));
        const auto& clouds = window->Files().Clouds();
        QVERIFY(std::any_of(clouds.begin(), clouds.end(), [&](const auto& cloud) {
            return cloud->id == document.Files().front().id && cloud->metadata;
        }));
    }

    void convertToOctreeCancelFailAndRefusal()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QAction* command = Find<QAction>(window.get(), "file.convert-to-octree");

        // A file that is no LAS fails with the converter's reason, through the prompts.
        QFile broken(dir.filePath(QStringLiteral("broken.las")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("LASF and nothing else");
        broken.close();
        // The queued Ok answers the failure message box that the command shows.
        window->Prompts().QueueAnswer(QMessageBox::Ok);
        window->Prompts().QueuePaths({broken.fileName()});
        command->trigger();
        // Without an earlier folder the picker starts in the program's "data".
        QVERIFY(window->Prompts().Asked().first().endsWith(QStringLiteral("/data")));
        QVERIFY(WaitForConversion(*window));
        QVERIFY2(window->Prompts().Asked().last().startsWith(
                     QStringLiteral("Conversion Failed: Failed to convert point cloud to octree format.")),
                 qPrintable(window->Prompts().Asked().join('\n')));
        QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Conversion failed: broken.las"));

        // Cancel in the progress window stops the run; nothing else is asked.
        const QString big = WriteLas(dir.filePath(QStringLiteral("big.las")), 400000, 3);
        const int asked = window->Prompts().Asked().size();
        window->Prompts().QueuePaths({big});
        command->trigger();
        auto* progress = window->findChild<ConversionProgressDialog*>();
        QVERIFY(progress);
        auto* cancel = progress->findChild<QPushButton*>(QStringLiteral("conversion-progress.cancel"));
        QVERIFY(cancel);
        cancel->click();
        QVERIFY(WaitForConversion(*window));
        QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Conversion cancelled"));
        // Only the file was asked for.
        QVERIFY2(window->Prompts().Asked().size() == asked + 1, qPrintable(window->Prompts().Asked().join('|')));

        // While the project's own files convert, the command is refused
        // before it asks for a file.
        // The cancelled run's late completion must not end the project's job.
        QVERIFY(CreateProject(*window, dir.path()));
        window->AddFilesToProject({WriteLas(dir.filePath(QStringLiteral("small.las")), 20000, 4)});
        // The project's own conversion has started and is still running when the command is
        // triggered.
        QVERIFY(window->Files().IsConverting());
        const int before = window->Prompts().Asked().size();
        {
            const Toasts toasts;
            command->trigger();
            // The refusal is shown only as a toast, so the prompt count stays as it was.
            QVERIFY(Toasts::Take().startsWith(QStringLiteral("The project's files are still being converted.")));
        }
        QCOMPARE(window->Prompts().Asked().size(), before);
        // The cancelled run's progress window goes away, while the project's conversion keeps
        // running.
        QTRY_VERIFY(!window->findChild<ConversionProgressDialog*>());
        QVERIFY(QTest::qWaitFor([&] { return !window->Files().IsConverting(); }, 120000));
        // The project's conversion finishes without load errors, unaffected by the earlier
        // cancelled run.
        QVERIFY(window->Files().LoadErrors().isEmpty());
    }
};

KORVANE_TEST(SettingsWindowsTest)

} // namespace korvane::test

#include "SettingsWindowsTest.moc"
