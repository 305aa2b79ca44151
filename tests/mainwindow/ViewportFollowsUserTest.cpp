// What the user sets in the window is what the viewport shows: each row
// makes one change the way a surveyor makes it (a layer's eye, a row's
// slider or combo, a key, a menu entry, the status bar) and reads the
// viewport's own state back, not the project document's.
#include "../converter/LasFixture.h"
#include "../vectorstore/Oracles.h"
#include "ProjectBench.h"
#include "WindowFixture.h"
#include "support/TestRegistry.h"

#include "dialogs/AppearanceWindow.h"
#include "mainwindow/clouds/LoadedCloud.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/project/ProjectCommands.h"
#include "panels/ControlPanel.h"
#include "panels/HueSlider.h"
#include "panels/RangeSlider.h"
#include "project/LayerTable.h"
#include "project/ProjectDocument.h"
#include "resources/IconRegistry.h"
#include "vectorstore/AttributeSchema.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <memory>

namespace korvane::test {

namespace {

// A 256 × 128 tiled GeoTIFF of 0.5 m pixels over the test cloud's corner,
// made by GDAL.
QString Orthophoto(const QString& path)
{
    // FindProgram returns an empty string when gdal_create is not on the path; the run then stops
    // with qFatal instead of skipping, because the rows and the clipping check need a real
    // orthophoto file.
    const QString program = FindProgram(QStringLiteral("gdal_create"));
    if (program.isEmpty())
        qFatal("gdal_create (gdal-bin) is needed to make orthophoto fixtures");
    QString err;
    // The corner pair spans 500000 to 500128 in x and 4000000 to 4000064 in y, so 128 m over 256
    // columns and 64 m over 128 rows both give the 0.5 m pixels; 64 × 64 blocks make four by two
    // tiles.
    if (!RunProgram(program,
                    {"-of", "GTiff", "-outsize", "256", "128", "-bands", "3", "-burn", "200", "-a_srs", "EPSG:3844",
                     "-a_ullr", "500000", "4000064", "500128", "4000000", "-co", "TILED=YES", "-co", "BLOCKXSIZE=64",
                     "-co", "BLOCKYSIZE=64", path},
                    nullptr, &err))
        qFatal("gdal_create failed: %s", qPrintable(err));
    // Returns the path it was given so a caller can pass the result straight to AddFiles.
    return path;
}

// One window with a project of two layers, a LAS cloud and an orthophoto;
// the rows run in order over it.
struct Site {
    // Declared before `window`: members are built in declaration order and destroyed in reverse,
    // so the window and its loaded files go away before the temporary folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window = MakeWindow();
    // Filled by initTestCase from each added file's format: the "las" file becomes the cloud and
    // the other file the orthophoto.
    std::string cloudId;
    std::string orthoId;

    // Dereferences the first ProjectDocument child without a check, so the window must own one.
    ProjectDocument& Project() { return *window->findChild<ProjectDocument*>(); }
    PointCloudGLWidget& Viewport() { return *window->Viewer()->GlWidget(); }
    ControlPanel& Panel() { return *window->findChild<ControlPanel*>(); }
    QTreeWidget& Tree() { return *Named<QTreeWidget>(window.get(), "panel.project.tree"); }
    // The project file Reopen opens; it has to match where NewProject("site", dir.path()) in
    // initTestCase wrote the project.
    QString ProjectFile() const { return dir.filePath(QStringLiteral("site/site.KVP")); }

    // Selects panel tab 1 so the tree is live and scrolls the row into view. It then waits up to 2
    // s for column 1's item widget and returns it, or nullptr on a timeout, which callers catch
    // with QVERIFY. The row is looked up by id on every poll and again at the end instead of
    // keeping the first item pointer.
    QWidget* RowWidget(const std::string& id)
    {
        Panel().SetCurrentTabIndex(1);
        QTreeWidgetItem* row = TreeRow(&Tree(), id);
        if (!row)
            return nullptr;
        Tree().scrollToItem(row);
        static_cast<void>(
            QTest::qWaitFor([&] { return Tree().itemWidget(TreeRow(&Tree(), id), 1) != nullptr; }, 2000));
        return Tree().itemWidget(TreeRow(&Tree(), id), 1);
    }

    // Finds the layer table row whose column 3 text is `code` and returns the check box inside
    // that row's column 1 cell widget. It returns nullptr when the table is missing or no row
    // matches. A matching row must have a cell widget, because that pointer is not checked.
    QCheckBox* LayerEye(int code)
    {
        auto* table = Named<QTableWidget>(window.get(), "panel.layers.table");
        for (int row = 0; table && row < table->rowCount(); ++row) {
            if (table->item(row, 3) && table->item(row, 3)->text() == QString::number(code))
                return table->cellWidget(row, 1)->findChild<QCheckBox*>();
        }
        return nullptr;
    }

    // Stops at the first failing step. Because loading after open is asynchronous, it waits up to
    // 60 s for the orthophoto, at least one drawn node and a viewport colour mode equal to the one
    // stored in the document before reporting success.
    bool Reopen()
    {
        if (!window->Projects().CloseProject())
            return false;
        if (!window->Projects().OpenProjectAtPath(ProjectFile(), false))
            return false;
        return QTest::qWaitFor(
            [&] {
                return Viewport().HasOrthophoto(orthoId) && Viewport().DrawnNodeCount() > 0
                       && Viewport().GetCloudColorMode(cloudId) == Project().FindFile(cloudId)->colorMode;
            },
            60000);
    }
};

// One Site shared by initTestCase, every row and cleanupTestCase. Rows see each other's leftovers:
// the reopen row expects layer 7 hidden, opacity 0.4 and colour mode 2 from the rows before it.
Site* g_site = nullptr;

} // namespace

class ViewportFollowsUserTest : public QObject
{
    Q_OBJECT

    using Row = std::function<void(Site&)>;
    // Keyed by the same strings the _data function lists. A name present there but missing here
    // fails its row through QVERIFY2 instead of crashing.
    std::map<QString, Row> m_Rows;

private slots:
    void initTestCase()
    {
        IconRegistry::Init();
        // Empties the stored settings before the Site's constructor builds the window, so nothing
        // saved by an earlier run shapes the new window.
        QSettings().clear();
        g_site = new Site;
        Site& site = *g_site;
        LayerTable catalog;
        catalog.Add(LayerDefinition{QStringLiteral("Lines"), 0x02, 5, QColor(255, 200, 0)});
        // The third field, 5 for Lines and 7 for Areas, is the code LayerEye matches in the table
        // and HiddenLayers reports.
        catalog.Add(LayerDefinition{QStringLiteral("Areas"), 0x04, 7, QColor(0, 200, 255)});
        QVERIFY(site.window->Projects().NewProject(QStringLiteral("site"), site.dir.path(), std::move(catalog),
                                                   QString(), DefaultAttributeSchema()));
        // Points with colour, one class each: the default mode is RGB.
        std::vector<FixturePoint> points = MakeRandomPoints(20000, 3);
        // Every point gets class 2, so the cloud has colour and a single class, which makes its
        // default colour mode RGB (0), as the colour mode row checks first.
        for (FixturePoint& point : points)
            point.classification = 2;
        const QString las = site.dir.filePath(QStringLiteral("scan.las"));
        QVERIFY(WriteLasFixture(las, FixtureOptions{}, points));
        const QString photo = Orthophoto(site.dir.filePath(QStringLiteral("photo.tif")));
        const std::vector<std::string> ids = site.window->Files().AddFiles({las, photo});
        QCOMPARE(ids.size(), size_t(2));
        for (const std::string& id : ids)
            (site.Project().FindFile(id)->format == "las" ? site.cloudId : site.orthoId) = id;
        QVERIFY(!site.cloudId.empty() && !site.orthoId.empty());
        // Waits up to 120 s for conversion, then up to 60 s for the first drawn nodes and the
        // orthophoto, before load errors are read.
        QVERIFY(QTest::qWaitFor([&] { return !site.window->Files().IsConverting(); }, 120000));
        QVERIFY(QTest::qWaitFor(
            [&] { return site.Viewport().DrawnNodeCount() > 0 && site.Viewport().HasOrthophoto(site.orthoId); },
            60000));
        QVERIFY2(site.window->Files().LoadErrors().isEmpty(),
                 qPrintable(site.window->Files().LoadErrors().values().join('\n')));
        // Rebuilds the project files tree so both files have rows before RowWidget looks for them.
        site.window->RefreshProjectFilesPanel();

        m_Rows = {
            {"a layer's eye hides it in the viewport", [](Site& s) {
                 QCheckBox* eye = s.LayerEye(7);
                 QVERIFY(eye);
                 // The eye is clicked three times, hide, show and hide, so layer 7 stays hidden
                 // for the reopen row to find after the save.
                 eye->click();
                 QVERIFY(s.Viewport().HiddenLayers().contains(7));
                 QVERIFY(!s.Viewport().HiddenLayers().contains(5));
                 eye->click();
                 QVERIFY(s.Viewport().HiddenLayers().empty());
                 eye->click();
                 QVERIFY(s.Viewport().HiddenLayers().contains(7));
             }},
            {"the orthophoto's opacity slider", [](Site& s) {
                 auto* slider = qobject_cast<QSlider*>(s.RowWidget(s.orthoId));
                 QVERIFY(slider);
                 // 50 reads back as 0.5. A value past the top gives full opacity, 1.0. The final
                 // 40 gives 0.4, the value the reopen row expects from the stored project.
                 slider->setValue(50);
                 QCOMPARE(s.Viewport().CloudOpacity(s.orthoId), 0.5f);
                 slider->setValue(200);
                 QCOMPARE(s.Viewport().CloudOpacity(s.orthoId), 1.0f);
                 slider->setValue(40);
                 QCOMPARE(s.Viewport().CloudOpacity(s.orthoId), 0.4f);
             }},
            {"keys 6 to 9 and the Cursor 3D menu choose the glyph", [](Site& s) {
                 PointCloudGLWidget& viewport = s.Viewport();
                 // Activating the viewport window lets the key clicks reach it. The keys map in
                 // order, so Key_8 gives glyph 8 − 6 = 2 and Key_6 gives glyph 0.
                 viewport.requestActivate();
                 QTest::keyClick(&viewport, Qt::Key_8);
                 QCOMPARE(viewport.MouseCursorGlyph(), 2);
                 // The Cursor 3D menu entry for the chosen glyph is checked as well, so menu and
                 // keys share one state.
                 QVERIFY(Find(s.window.get(), "cursor.glyph.2")->isChecked());
                 QTest::keyClick(&viewport, Qt::Key_6);
                 QCOMPARE(viewport.MouseCursorGlyph(), 0);
                 Find(s.window.get(), "cursor.glyph.3")->trigger();
                 QCOMPARE(viewport.MouseCursorGlyph(), 3);
             }},
            {"the panel's glyph buttons and colour strip", [](Site& s) {
                 auto* sphere = Find<QRadioButton>(s.window.get(), "panel.cursor.cursorglyph.dot");
                 QVERIFY(sphere);
                 sphere->click();
                 QCOMPARE(s.Viewport().MouseCursorGlyph(), 0);
                 auto* hue = s.Panel().findChild<HueSlider*>();
                 QVERIFY(hue);
                 // Clicks at a third of the strip's width. The check that the colour is not pure
                 // red guards against the next comparison passing on an unchanged colour.
                 QTest::mouseClick(hue, Qt::LeftButton, {}, QPoint(hue->width() / 3, hue->height() / 2));
                 const QColor picked = hue->Color();
                 QVERIFY(picked != QColor(Qt::red));
                 QCOMPARE(s.Viewport().MouseCursorColor(), picked);
                 // The colour stays with the next glyph.
                 QTest::keyClick(&s.Viewport(), Qt::Key_7);
                 QCOMPARE(s.Viewport().MouseCursorGlyph(), 1);
                 QCOMPARE(s.Viewport().MouseCursorColor(), picked);
             }},
            {"Z Control in the status bar and the Z key", [](Site& s) {
                 auto* box = Find<QCheckBox>(s.window.get(), "statusbar.z-control");
                 QVERIFY(box);
                 // Z Control is only enabled in a stereo mode, so stereo mode 1 is set first and
                 // QTRY waits for the box to follow.
                 s.Panel().SetStereoMode(1);
                 QTRY_VERIFY(box->isEnabled());
                 box->click();
                 QVERIFY(s.Viewport().IsStereoZControl());
                 // Each Z key press flips the viewport's Z control and the status bar box
                 // together, in both directions.
                 QTest::keyClick(&s.Viewport(), Qt::Key_Z);
                 QVERIFY(!s.Viewport().IsStereoZControl());
                 QVERIFY(!box->isChecked());
                 QTest::keyClick(&s.Viewport(), Qt::Key_Z);
                 QVERIFY(box->isChecked());
                 // Leaving stereo unchecks the box and disables it.
                 s.Panel().SetStereoMode(0);
                 QVERIFY(!box->isChecked());
                 QVERIFY(!box->isEnabled());
             }},
            {"a file's colour mode, from its row and from the project", [](Site& s) {
                 // The first upload stored the default (RGB: colour, one class).
                 QCOMPARE(s.Project().FindFile(s.cloudId)->colorMode, 0);
                 auto* combo = qobject_cast<QComboBox*>(s.RowWidget(s.cloudId));
                 QVERIFY(combo);
                 // Colour modes are stored as item data, so findData(3) selects mode 3 whatever
                 // its position in the list.
                 combo->setCurrentIndex(combo->findData(3));
                 QCOMPARE(s.Viewport().GetCloudColorMode(s.cloudId), 3);
                 // What an agent's set_color_mode does: the document changes.
                 s.Project().SetFileColorMode(s.cloudId, 5);
                 QCOMPARE(s.Viewport().GetCloudColorMode(s.cloudId), 5);
                 // The row's combo is fetched again instead of reusing the earlier pointer, and it
                 // must show the mode the document set.
                 combo = qobject_cast<QComboBox*>(s.RowWidget(s.cloudId));
                 QCOMPARE(combo->currentData().toInt(), 5);
             }},
            {"Elevation colours the whole cloud on one ramp the slider holds", [](Site& s) {
                 const LoadedCloud* cloud = FindLoadedOctree(s.window->Files().Clouds(), s.cloudId);
                 QVERIFY(cloud);
                 double low = 0.0;
                 double high = 0.0;
                 // The elevation range is the loaded cloud's full z extent: bounds[2] is the low
                 // end and bounds[5] the high end, so one ramp covers the whole cloud.
                 QVERIFY(s.Viewport().GetCloudElevationRange(s.cloudId, low, high));
                 QCOMPARE(low, cloud->bounds[2]);
                 QCOMPARE(high, cloud->bounds[5]);
                 auto* combo = qobject_cast<QComboBox*>(s.RowWidget(s.cloudId));
                 // Leaves the cloud in mode 2, which the reopen row checks after the save.
                 combo->setCurrentIndex(combo->findData(2));
                 QCOMPARE(s.Viewport().GetCloudColorMode(s.cloudId), 2);
                 auto* slider = Find<RangeSlider>(s.window.get(), "elevationRangeSlider");
                 QVERIFY(slider);
                 QVERIFY(slider->isEnabled());
             }},
            {"a reopened project shows what was stored", [](Site& s) {
                 // On failure the message shows LastSaveError instead of a bare false.
                 QVERIFY2(s.window->Projects().Save(), qPrintable(s.window->Projects().LastSaveError()));
                 QVERIFY(s.Reopen());
                 QCOMPARE(s.Viewport().GetCloudColorMode(s.cloudId), 2);
                 QVERIFY(s.Viewport().HiddenLayers().contains(7));
                 QCOMPARE(s.Viewport().CloudOpacity(s.orthoId), 0.4f);
                 auto* slider = qobject_cast<QSlider*>(s.RowWidget(s.orthoId));
                 QVERIFY(slider);
                 QCOMPARE(slider->value(), 40);
             }},
            {"Settings > Appearance opens one appearance window", [](Site& s) {
                 QAction* appearance = Find(s.window.get(), "settings.appearance");
                 QVERIFY(appearance->isEnabled());
                 // A second trigger must bring back the same window: findChildren then counts
                 // exactly one AppearanceWindow.
                 appearance->trigger();
                 appearance->trigger();
                 const auto windows = s.window->findChildren<AppearanceWindow*>();
                 QCOMPARE(windows.size(), 1);
                 QVERIFY(windows.front()->isVisible());
                 QCOMPARE(windows.front()->objectName(), QStringLiteral("dialog.appearance"));
                 // Closed so the dialog is not left over the window for the rows that follow.
                 windows.front()->close();
             }},
            {"the Height Profile dock has its View menu entry", [](Site& s) {
                 QAction* entry = Find(s.window.get(), "view.height-profile");
                 QVERIFY(entry);
                 QVERIFY(Named<QMenu>(s.window.get(), "menu.view")->actions().contains(entry));
                 auto* dock = s.window->findChild<QDockWidget*>(QStringLiteral("HeightProfileDock"));
                 QVERIFY(dock);
                 QVERIFY(!dock->isVisible());
                 // The View menu entry toggles the dock: hidden at first, shown after one trigger,
                 // hidden after the next.
                 entry->trigger();
                 QVERIFY(dock->isVisible());
                 entry->trigger();
                 QVERIFY(!dock->isVisible());
             }},
            {"a selected feature pulses once and rests", [](Site& s) {
                 PointCloudGLWidget& viewport = s.Viewport();
                 // The blink must start at once and stop by itself within 10 s. An empty id with
                 // index −1 then clears the selection.
                 viewport.SetSelectedPolyline("a-drawing", 0);
                 QVERIFY(viewport.IsSelectionBlinkRunning());
                 QTRY_VERIFY_WITH_TIMEOUT(!viewport.IsSelectionBlinkRunning(), 10000);
                 viewport.SetSelectedPolyline({}, -1);
             }},
            {"the marker pulse runs only while a marker shows", [](Site& s) {
                 PointCloudGLWidget& viewport = s.Viewport();
                 viewport.SetHighlightedVertexMarker(500050.0, 4000040.0, 110.0);
                 QTRY_VERIFY(viewport.IsMarkerAnimationRunning());
                 // Once the marker is cleared the animation must stop, which QTRY waits for.
                 viewport.ClearHighlightedVertexMarker();
                 // The pointer is outside the viewport: no 3D cursor either.
                 QTRY_VERIFY(!viewport.IsMarkerAnimationRunning());
             }},
        };
    }

    // Drawings and orthophotos alone, seen from far away, are inside the
    // clipping planes like clouds are.
    void drawingsAndOrthophotosAloneAreNotClipped()
    {
        // Uses its own window and project and never touches g_site, so it does not depend on the
        // shared rows.
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("photos"), dir.path()));
        const std::string id =
            window->Files().AddFiles({Orthophoto(dir.filePath(QStringLiteral("photo.tif")))}).front();
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        QVERIFY(QTest::qWaitFor([&] { return viewport->HasOrthophoto(id); }, 60000));
        Camera& camera = viewport->GetCamera();
        // The orthophoto spans x 500000 to 500128 and y 4000000 to 4000064, so the focal point
        // sits at its centre, (500064, 4000032). The camera looks down from 30000 m straight above
        // it.
        camera.SetFocalPoint(500064.0, 4000032.0, 0.0);
        camera.SetPosition(500064.0, 4000032.0, 30000.0);
        camera.SetViewUp(0.0, 1.0, 0.0);
        // UpdateLod runs before the clipping range is read, and the check expects that range to
        // reflect the new camera.
        window->Viewer()->UpdateLod();
        double nearClip = 0.0;
        double farClip = 0.0;
        camera.GetClippingRange(nearClip, farClip);
        // The orthophoto lies 30000 m from the camera, so that distance must fall between the near
        // and far planes. The message prints both when it does not.
        QVERIFY2(nearClip < 30000.0 && farClip > 30000.0,
                 qPrintable(QStringLiteral("%1 .. %2").arg(nearClip).arg(farClip)));
        // Unloads the file before the window goes out of scope.
        window->Files().UnloadAll();
    }

    void cleanupTestCase()
    {
        // The guard covers a null g_site. Files are unloaded before the window is deleted along
        // with the Site.
        if (g_site)
            g_site->window->Files().UnloadAll();
        delete g_site;
        g_site = nullptr;
    }

    // Each name must equal a key of m_Rows exactly. The list order is the run order, and later
    // rows rely on earlier ones.
    void theViewportShowsWhatTheUserSet_data()
    {
        QTest::addColumn<QString>("row");
        for (const char* name :
             {"a layer's eye hides it in the viewport", "the orthophoto's opacity slider",
              "keys 6 to 9 and the Cursor 3D menu choose the glyph", "the panel's glyph buttons and colour strip",
              "Z Control in the status bar and the Z key", "a file's colour mode, from its row and from the project",
              "Elevation colours the whole cloud on one ramp the slider holds",
              "a reopened project shows what was stored", "Settings > Appearance opens one appearance window",
              "the Height Profile dock has its View menu entry", "a selected feature pulses once and rests",
              "the marker pulse runs only while a marker shows"})
            QTest::newRow(name) << QString::fromUtf8(name);
    }

    void theViewportShowsWhatTheUserSet()
    {
        QFETCH(QString, row);
        QVERIFY(g_site);
        // Looks up the row by its data string. An unknown name fails with that name as the
        // message.
        const auto it = m_Rows.find(row);
        QVERIFY2(it != m_Rows.end(), qPrintable(row));
        it->second(*g_site);
    }
};

KORVANE_TEST(ViewportFollowsUserTest)

} // namespace korvane::test

#include "ViewportFollowsUserTest.moc"
