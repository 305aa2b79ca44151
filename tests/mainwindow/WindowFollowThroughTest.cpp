// Changes made through the window's own widgets reach what the viewport, the
// control panel and the status bar show: the projection and the field of
// view, a control-point file's layer and its colour, a record selected
// again, a camera move during a vertex edit, the drawing settings' sliders,
// the Vectoring menu, the layer combo under an armed tool, and the boxes of
// failed loads.
#include "support/TestRegistry.h"
#include "ControlPointFixture.h"
#include "SavedLinesFixture.h"

#include "core/ActionIds.h"
#include "core/CloudColorMode.h"
#include "editing/ShapeDataDialog.h"
#include "editing/ShapeDataModel.h"
#include "editing/ToolState.h"
#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/editing/ToolArming.h"
#include "mainwindow/files/FileLoading.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "mainwindow/statusbar/ElidingLabel.h"
#include "panels/ControlPanel.h"
#include "panels/GcpShapeSizeWidget.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/PolylineDrawingTool.h"
#include "viewport/ViewerWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QToolButton>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QWheelEvent>

namespace korvane::test {

namespace {

bool ClickToolBarButton(MainWindow& window, const char* toolBar, const char* name)
{
    QAbstractButton* button = ToolBarButton(window, toolBar, name);
    if (!button || !button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// Presses the slider's handle, drags it `dx` pixels and lets it go.
void DragSliderHandle(QSlider* slider, int dx)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    const QPoint handle =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
    const auto send = [slider](QEvent::Type type, QPoint at) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), slider->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(slider, &event);
    };
    send(QEvent::MouseButtonPress, handle);
    send(QEvent::MouseMove, handle + QPoint(dx / 2, 0));
    send(QEvent::MouseMove, handle + QPoint(dx, 0));
    send(QEvent::MouseButtonRelease, handle + QPoint(dx, 0));
}

QString SnapIndicatorText(MainWindow& window)
{
    for (const ElidingLabel* label : Find<QWidget>(&window, "statusbar.container")->findChildren<ElidingLabel*>()) {
        if (label->text().startsWith(QLatin1String("Snap")))
            return label->text();
    }
    return QStringLiteral("(no snap indicator)");
}

} // namespace

class WindowFollowThroughTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { QSettings().clear(); }

    // The orthographic button locks the field of view, perspective frees it,
    // and a project reopened in orthographic view starts locked.
    void orthographicProjectionLocksTheFieldOfView()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        const QString projectFile = window->findChild<ProjectDocument*>()->ProjectFilePath();
        auto* fov = Find<QSlider>(window.get(), "panel.appearance.fov");
        QVERIFY(fov);
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        QVERIFY(fov->isEnabled());

        QVERIFY(ClickToolBarButton(*window, "NavigationToolBar", "nav.projection-ortho"));
        QVERIFY(viewport->GetCamera().IsOrthographic());
        QVERIFY(!fov->isEnabled());
        QVERIFY(ClickToolBarButton(*window, "NavigationToolBar", "nav.projection-perspective"));
        QVERIFY(!viewport->GetCamera().IsOrthographic());
        QVERIFY(fov->isEnabled());

        // Closed in orthographic view, the slider freed in between, reopened.
        QVERIFY(ClickToolBarButton(*window, "NavigationToolBar", "nav.projection-ortho"));
        QVERIFY(window->Projects().CloseProject());
        QVERIFY(ClickToolBarButton(*window, "NavigationToolBar", "nav.projection-perspective"));
        QVERIFY(fov->isEnabled());
        QVERIFY(window->Projects().OpenProjectAtPath(projectFile, false));
        QVERIFY(viewport->GetCamera().IsOrthographic());
        QVERIFY(Find(window.get(), "nav.projection-ortho")->isChecked());
        QVERIFY(!fov->isEnabled());
    }

    // The layer chosen in a control-point file's row colours its points at
    // once; the panel's glyph row shows the project's only such file in that
    // colour without a choice in the tree.
    void controlPointsTakeTheColourOfTheLayerChosenInTheirRow()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        const std::string id = MakeControlPointProject(*window, dir.path());
        QVERIFY(!id.empty());
        ProjectDocument& document = *window->findChild<ProjectDocument*>();
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        const auto layerColor = [&](int code) { return document.LayerCatalog().FindByCode(code)->color; };
        QCOMPARE(viewport->GcpMarkerStyle(id)->color, layerColor(2));

        auto* glyphs = qobject_cast<GcpShapeSizeWidget*>(
            Find<QSlider>(window.get(), "panel.editing.gcp.size")->parentWidget());
        QVERIFY(glyphs);
        QTRY_VERIFY(glyphs->isEnabled());
        QCOMPARE(glyphs->Color(), layerColor(2));

        auto* panel = window->findChild<ControlPanel*>();
        panel->SetCurrentTabIndex(1);
        auto* tree = Named<QTreeWidget>(window.get(), "panel.project.tree");
        QTreeWidgetItem* row = TreeRow(tree, id);
        QVERIFY(row);
        tree->scrollToItem(row);
        QVERIFY(QTest::qWaitFor([&] { return tree->itemWidget(TreeRow(tree, id), 1) != nullptr; }, 2000));
        auto* layers = qobject_cast<QComboBox*>(tree->itemWidget(TreeRow(tree, id), 1));
        QVERIFY(layers);
        layers->setCurrentIndex(layers->findData(3));

        // Before control returns to the event loop, as the user sees it.
        QCOMPARE(viewport->GetCloudLayerColor(id), layerColor(3));
        QCOMPARE(viewport->GetCloudColorMode(id), int(CloudColorMode::LayerColor));
        QCOMPARE(viewport->GcpMarkerStyle(id)->color, layerColor(3));
        QCOMPARE(glyphs->Color(), layerColor(3));
        QCOMPARE(document.FindFile(id)->layerCode, 3);
        QCOMPARE(document.FindFile(id)->colorMode, int(CloudColorMode::LayerColor));
    }

    // Entering stereo from the Rendering tool bar tells the snap indicator
    // that snapping now goes by keys; leaving it brings the elements back.
    void theSnapIndicatorFollowsStereo()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        auto* stereo = Find<QComboBox>(window.get(), "rendering.stereo-mode");
        QVERIFY(stereo);
        const QString mono = SnapIndicatorText(*window);
        QVERIFY2(mono.startsWith(QLatin1String("Snap: ")), qPrintable(mono));
        stereo->setCurrentIndex(1);
        QTRY_COMPARE(window->Viewer()->GlWidget()->GetStereoMode(), 1);
        QCOMPARE(SnapIndicatorText(*window), QStringLiteral("Snap in stereo: keys"));
        stereo->setCurrentIndex(0);
        QTRY_COMPARE(window->Viewer()->GlWidget()->GetStereoMode(), 0);
        QCOMPARE(SnapIndicatorText(*window), mono);
    }

    // A click on the selected record's row in the Shape DBF Data table makes
    // its highlight pulse again after it came to rest.
    void clickingTheSelectedRecordAgainFlashesIt()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(MakeProjectWithLines(*window, dir.path()));
        Find(window.get(), ids::ViewShapeData)->trigger();
        auto* dialog = window->findChild<ShapeDataDialog*>();
        QVERIFY(dialog);
        QTableView* table = dialog->Table();
        const QModelIndex cell = dialog->RecordModel()->index(1, 1);
        table->scrollTo(cell);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
        QCOMPARE(window->Editing().SelectedPosition(), 1);
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        QVERIFY(viewport->IsSelectionBlinkRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!viewport->IsSelectionBlinkRunning(), 10000);

        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
        QCOMPARE(window->Editing().SelectedPosition(), 1);
        QVERIFY(viewport->IsSelectionBlinkRunning());
        dialog->close();
    }

    // A vertex picked with Move Vertex is dropped by a turn of the wheel:
    // the record stays as it was and the viewport no longer leaves it out.
    void aCameraMoveDropsAPickedVertex()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(MakeProjectWithLines(*window, dir.path()));
        QVERIFY(ClickToolBarButton(*window, "DrawingToolBar", "move.vertex"));
        QVERIFY(window->Tools().State().moveArmed);
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        const std::vector<double> before =
            window->Editing().FindVectorFile(kBundleLines).geometry->m_Polylines[0].m_Coords;
        QPointF vertex;
        QVERIFY(viewport->ProjectToWidget({20.0, 30.0, 1.0}, vertex));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, vertex.toPoint());
        QTRY_VERIFY(window->Tools().State().pendingVertex.has_value());
        QVERIFY(viewport->EditTarget().active);
        QCOMPARE(viewport->EditTarget().vertexIndex, 1);

        QWheelEvent wheel(vertex, viewport->mapToGlobal(vertex), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
        QVERIFY(!window->Tools().State().pendingVertex.has_value());
        QVERIFY(!viewport->EditTarget().active);
        QCOMPARE(window->Editing().FindVectorFile(kBundleLines).geometry->m_Polylines[0].m_Coords, before);
    }

    // Letting go of the line-width slider writes the project file; turning
    // the fill on does too.
    void releasingADrawingSliderSavesTheProject()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        ProjectDocument& document = *window->findChild<ProjectDocument*>();
        auto* panel = window->findChild<ControlPanel*>();
        panel->SetCurrentTabIndex(0);
        auto* width = Find<QSlider>(window.get(), "panel.editing.line-width");
        QVERIFY(width);
        // The editing section starts folded: its header opens it.
        QWidget* section = width->parentWidget();
        while (section && !qobject_cast<QGroupBox*>(section))
            section = section->parentWidget();
        QVERIFY(section && section->parentWidget());
        auto* fold = section->parentWidget()->findChild<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(fold);
        if (!fold->isChecked())
            fold->click();
        QTRY_VERIFY(width->isVisible());
        const int start = width->value();
        DragSliderHandle(width, 40);
        QVERIFY(width->value() != start);
        QCOMPARE(window->Viewer()->GlWidget()->LineWidth(), float(width->value()));
        QVERIFY(!document.IsDirty());
        ProjectDocument saved;
        QString error;
        QVERIFY2(saved.Load(document.ProjectFilePath(), &error, false), qPrintable(error));
        QCOMPARE(saved.LineWidth(), float(width->value()));

        auto* fill = Find<QCheckBox>(window.get(), "panel.editing.fill-polygon");
        QVERIFY(fill);
        fill->click();
        QVERIFY(window->Viewer()->GlWidget()->PolygonFillEnabled());
        QVERIFY(!document.IsDirty());
        QVERIFY(saved.Load(document.ProjectFilePath(), &error, false));
        QVERIFY(saved.FillPolygons());
    }

    // The Vectoring menu checks the mode chosen in the panel, but only an
    // entry that is offered.
    void theVectoringMenuFollowsThePanel()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        auto* unionRadio = Find<QRadioButton>(window.get(), "panel.vectoring.union");
        auto* intersectRadio = Find<QRadioButton>(window.get(), "panel.vectoring.intersect");
        QAction* unionEntry = Find(window.get(), "vec.union");
        QAction* intersectEntry = Find(window.get(), "vec.intersect");
        QVERIFY(unionRadio && intersectRadio && unionEntry && intersectEntry);
        // A build that offers the modes.
        for (QRadioButton* radio : {unionRadio, intersectRadio}) {
            radio->setEnabled(true);
            QVERIFY(radio->isEnabled());
        }
        window->findChild<ControlPanel*>()->SetCurrentTabIndex(0);
        unionEntry->setEnabled(true);
        unionRadio->click();
        QVERIFY(unionEntry->isChecked());
        intersectRadio->click();
        QVERIFY(!intersectEntry->isChecked());
        QVERIFY(unionEntry->isChecked());
    }

    // With Polygon armed the status bar's layer list offers only the layers
    // that take polygons, also after the catalogue changed under it.
    void theLayerComboKeepsTheArmedToolsKindAfterACatalogueChange()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateLinesAndAreasProject(*window, dir.path()));
        auto* combo = Find<QComboBox>(window.get(), "statusbar.layer-combo");
        QVERIFY(combo);
        const auto offered = [combo] {
            QStringList codes;
            auto* model = qobject_cast<QStandardItemModel*>(combo->model());
            for (int row = 0; model && row < model->rowCount(); ++row) {
                if (model->item(row)->flags() & Qt::ItemIsEnabled)
                    codes << model->item(row)->data(Qt::UserRole).toString();
            }
            return codes;
        };
        QCOMPARE(offered(), QStringList({"5", "7"}));
        QVERIFY(ClickToolBarButton(*window, "DrawingToolBar", "object.polygon"));
        QVERIFY(window->Viewer()->GlWidget()->DrawingTool()->IsArmed());
        QCOMPARE(offered(), QStringList({"7"}));

        ProjectDocument& document = *window->findChild<ProjectDocument*>();
        document.SetLayerColor(5, QColor(10, 20, 30));
        QTRY_COMPARE(combo->itemIcon(combo->findData(5)).pixmap(12, 12).toImage().pixelColor(6, 6),
                     QColor(10, 20, 30));
        QCOMPARE(offered(), QStringList({"7"}));

        QVERIFY(ClickToolBarButton(*window, "DrawingToolBar", "object.polygon"));
        QVERIFY(!window->Viewer()->GlWidget()->DrawingTool()->IsArmed());
        QCOMPARE(offered(), QStringList({"5", "7"}));
    }

    // A file that cannot be loaded is reported in a critical box, and its row
    // keeps the box's text; a file type no loader takes goes to the octree
    // converter, whose failure is reported like any other.
    void loadFailuresShowACriticalBox_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("unknown type") << "notes.abc" << QByteArray("just some notes\n");
        QTest::newRow("broken LAS") << "broken.las" << QByteArray("LASF but nothing else");
    }

    void loadFailuresShowACriticalBox()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(CreateProject(*window, QStringLiteral("site"), dir.path()));
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        WindowPrompts& prompts = window->Prompts();
        for (int i = 0; i < 3; ++i)
            prompts.QueueAnswer(QMessageBox::Ok);
        const std::vector<std::string> ids = window->Files().AddFiles({file.fileName()});
        QCOMPARE(ids.size(), std::size_t(1));
        const QString key = QString::fromStdString(ids.front());
        QVERIFY(QTest::qWaitFor([&] { return window->Files().LoadErrors().contains(key); }, 60000));
        const QString error = window->Files().LoadErrors().value(key);
        QCOMPARE(prompts.AskedIcons().last(), QMessageBox::Critical);
        QCOMPARE(prompts.Asked().last(), QStringLiteral("Conversion Error: ") + error);
        QVERIFY2(error.startsWith(QStringLiteral("Failed to convert %1 to octree.\n\n").arg(name)), qPrintable(error));
        QVERIFY(error.size() > QStringLiteral("Failed to convert %1 to octree.\n\n").arg(name).size());
    }
};

KORVANE_TEST(WindowFollowThroughTest)

} // namespace korvane::test

#include "WindowFollowThroughTest.moc"
