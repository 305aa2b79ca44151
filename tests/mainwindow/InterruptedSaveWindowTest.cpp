#include "../vectorstore/ShapefileFixtures.h"
#include "support/SmallDisk.h"
#include "support/TestRegistry.h"
#include "SavedLinesFixture.h"

#include "core/ActionIds.h"
#include "core/BoundingBox.h"
#include "core/PendingEdits.h"
#include "mainwindow/actions/ActionHub.h"
#include "mainwindow/editing/EditingSession.h"
#include "mainwindow/editing/ToolArming.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "project/ProjectDocument.h"
#include "vectorstore/AppendJournal.h"
#include "vectorstore/AttributeSchema.h"
#include "vectorstore/PendingAppend.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/PolylineDrawingTool.h"
#include "viewport/ViewerWidget.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

namespace korvane::test {

namespace {

bool NewLinesProject(MainWindow& window, const QString& folder)
{
    return CreateSiteProject(window, folder,
                             {{QStringLiteral("Lines"), 0x02, 5, QColor(255, 200, 0)},
                              {QStringLiteral("Kerbs"), 0x02, 6, QColor(200, 0, 0)}});
}

// Draws a three-vertex line with the drawing tool, from (x, y, 1).
void DrawLine(MainWindow& window, double x, double y)
{
    PointCloudGLWidget* viewport = window.Viewer()->GlWidget();
    viewport->EnterEditingMode();
    window.Tools().OnEditObjectChanged(1);
    PolylineDrawingTool* tool = viewport->DrawingTool();
    tool->AddVertex(x, y, 1.0);
    tool->AddVertex(x + 10.0, y + 20.0, 1.0);
    tool->AddVertex(x + 20.0, y, 1.0);
    tool->Finish();
}

void FrameSite(MainWindow& window)
{
    BoundingBox box;
    box.maxX = 90.0;
    box.maxY = 100.0;
    box.maxZ = 2.0;
    window.FrameCameraOnBoundingBox(box);
}

// What the viewport draws of the bundle's lines file.
const LineGeometry* Shown(MainWindow& window)
{
    return window.Viewer()->GlWidget()->InstalledLineGeometry(kBundleLines);
}

std::string Base(const std::string& shp)
{
    return shp.substr(0, shp.size() - 4);
}

bool AskedContains(MainWindow& window, const QString& text)
{
    for (const QString& asked : window.Prompts().Asked()) {
        if (asked.contains(text))
            return true;
    }
    return false;
}

} // namespace

class InterruptedSaveWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { QSettings().clear(); }

    // A save killed between the shape and its attribute row left the lines
    // file with one shape more than rows and its journal. Opening the
    // project repairs it and says so; the viewport never shows the removed
    // shape; the next draw is reported written, shown under its own
    // position, and a layer change on the shown record reaches that record.
    void aHalfWrittenRecordIsRemovedWhenTheProjectOpens()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        QVERIFY(NewLinesProject(*window, dir.path()));
        DrawLine(*window, 10.0, 10.0);
        DrawLine(*window, 50.0, 10.0);
        ProjectDocument& document = *window->findChild<ProjectDocument*>();
        const QString project = document.ProjectFilePath();
        const std::string lines = document.BundlePaths().lines;
        QCOMPARE(ShpRecordCount(Base(lines)), 2);
        QVERIFY(window->Projects().CloseProject());

        // The kill: a 200-vertex line's shape reached the disk, its row not.
        const QString dbf = QString::fromStdString(Base(lines) + ".dbf");
        const QByteArray rows = ReadAll(dbf);
        PendingEdits killed;
        killed.polylines.push_back({});
        killed.polylines[0].layerCode = 5;
        for (int v = 0; v < 200; ++v)
            killed.polylines[0].coords.insert(killed.polylines[0].coords.end(), {10.0 + 0.4 * v, 70.0, 1.0});
        GeometryBundlePaths paths;
        paths.lines = lines;
        QVERIFY(EditedGeometryShapeExporter::AppendPendingEdits(paths, killed, {}, DefaultAttributeSchema()).ok);
        QVERIFY(WriteAll(dbf, rows));
        QVERIFY(WriteAll(QString::fromStdString(EditedGeometryShapeExporter::AppendJournalPath(lines)), "2\n"));
        QCOMPARE(ShpRecordCount(Base(lines)), 3);
        QCOMPARE(DbfRecordCount(Base(lines)), 2);

        window->Prompts().QueuePaths({project});
        window->Prompts().QueueAnswer(QMessageBox::Ok);
        const qsizetype askedBefore = window->Prompts().Asked().size();
        window->Actions().Action(ids::OpenProject)->trigger();
        QVERIFY(document.IsOpen());
        // Told at once, naming the file and what the record held.
        const QStringList asked = window->Prompts().Asked().mid(askedBefore);
        const auto told = std::find_if(asked.begin(), asked.end(), [](const QString& text) {
            return text.startsWith(QStringLiteral("Half-written records removed: "));
        });
        QVERIFY2(told != asked.end(), qPrintable(asked.join(QLatin1Char('\n'))));
        QVERIFY2(told->contains(QStringLiteral("record 3 of site_polylines.shp, a polyline of 200 vertices")),
                 qPrintable(*told));
        QCOMPARE(ShpRecordCount(Base(lines)), 2);
        QCOMPARE(DbfRecordCount(Base(lines)), 2);
        QVERIFY(!QFile::exists(QString::fromStdString(EditedGeometryShapeExporter::AppendJournalPath(lines))));
        FrameSite(*window);
        QTRY_VERIFY_WITH_TIMEOUT(Shown(*window) && Shown(*window)->m_Polylines.size() == 2, 10000);
        for (const LinePolyline& record : Shown(*window)->m_Polylines)
            QCOMPARE(record.m_Coords.size(), std::size_t(9));

        // The next draw is written as record 3 and shown as record 3.
        DrawLine(*window, 10.0, 50.0);
        QVERIFY(!AskedContains(*window, QStringLiteral("Save failed")));
        QVERIFY(window->PendingDrawings().IsEmpty());
        QCOMPARE(ShpRecordCount(Base(lines)), 3);
        QCOMPARE(ShpVertices(Base(lines), 2).front(), 10.0);
        QCOMPARE(ShpVertices(Base(lines), 2).at(1), 50.0);
        QTRY_VERIFY_WITH_TIMEOUT(Shown(*window) && Shown(*window)->m_Polylines.size() == 3, 10000);
        const LinePolyline& drawn = Shown(*window)->m_Polylines[2];
        QCOMPARE(drawn.m_RecordIndex, 2);
        QCOMPARE(drawn.m_ObjectId, DbfInteger(Base(lines), 2, "ID"));
        QCOMPARE(drawn.m_Coords.at(1), 50.0);
        QCOMPARE(window->Editing().SelectedPosition(), 2);

        // Change Layer on the line shown there changes that record only.
        window->Tools().OnEditObjectChanged(-1);
        QMenu* menu = RightClickFeature(*window, 20.0, 70.0);
        QVERIFY(menu);
        QCOMPARE(window->Editing().SelectedPosition(), 2);
        auto* list = menu->findChild<QListWidget*>(QStringLiteral("feature-context.layer-list"));
        QVERIFY(list);
        QVERIFY(list->item(1)->text().contains(QStringLiteral("6")));
        emit list->itemClicked(list->item(1));
        QTRY_COMPARE_WITH_TIMEOUT(DbfInteger(Base(lines), 2, "LAYER"), 6, 10000);
        QCOMPARE(DbfInteger(Base(lines), 0, "LAYER"), 5);
        QCOMPARE(DbfInteger(Base(lines), 1, "LAYER"), 5);
    }

    // A feature that could not be saved (the disk is full) keeps the window
    // marked unsaved and counted in the status bar, also through an
    // automatic save of the project file; the message names the way out;
    // the next save, once there is room, writes it and clears the mark.
    void aFeatureThatCouldNotBeSavedStaysMarkedUnsaved()
    {
        SmallDisk disk(512);
        QVERIFY2(disk.IsMounted(), qPrintable(disk.Error()));
        const auto window = MakeWindow();
        QVERIFY(NewLinesProject(*window, disk.Path()));
        DrawLine(*window, 10.0, 10.0);
        ProjectDocument& document = *window->findChild<ProjectDocument*>();
        const std::string lines = document.BundlePaths().lines;
        QCOMPARE(ShpRecordCount(Base(lines)), 1);
        auto* unsaved = window->findChild<QLabel*>(QStringLiteral("statusbar.unsaved-features"));
        QVERIFY(unsaved);
        QVERIFY(!unsaved->isVisible());
        QVERIFY(!window->windowTitle().startsWith(QLatin1Char('*')));

        disk.Fill();
        window->Prompts().QueueAnswer(QMessageBox::Ok);
        DrawLine(*window, 50.0, 10.0);
        QCOMPARE(ShpRecordCount(Base(lines)), 1);
        QCOMPARE(window->PendingDrawings().RecordCount(), std::size_t(1));
        const QString failure = window->Prompts().Asked().last();
        QVERIFY2(failure.startsWith(QStringLiteral("Save failed: ")), qPrintable(failure));
        QVERIFY2(failure.contains(QStringLiteral("Free space on the disk or make the project folder writable")),
                 qPrintable(failure));
        QVERIFY2(failure.contains(QStringLiteral("could not be written")), qPrintable(failure));
        QVERIFY(window->windowTitle().startsWith(QLatin1Char('*')));
        QVERIFY(unsaved->isVisible());
        // A crowded status bar shows the short form; the tool tip keeps the sentence.
        QVERIFY2(unsaved->text().endsWith(QStringLiteral(": 1")), qPrintable(unsaved->text()));
        QCOMPARE(unsaved->toolTip(), QStringLiteral("Unsaved drawn features: 1"));

        // Room again: the project file alone is saved, as the automatic
        // save does it; the feature still waits.
        QVERIFY(QFile::remove(disk.Path() + QStringLiteral("/filler.bin")));
        document.SetEditAttributes(!document.EditAttributes());
        QString error;
        QVERIFY2(document.SaveNow(&error), qPrintable(error));
        QVERIFY(!document.IsDirty());
        QVERIFY(window->windowTitle().startsWith(QLatin1Char('*')));
        QVERIFY(unsaved->isVisible());

        window->Actions().Action(ids::SaveProject)->trigger();
        QVERIFY(window->PendingDrawings().IsEmpty());
        QCOMPARE(ShpRecordCount(Base(lines)), 2);
        QCOMPARE(DbfRecordCount(Base(lines)), 2);
        QVERIFY(!window->windowTitle().startsWith(QLatin1Char('*')));
        QVERIFY(!unsaved->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(Shown(*window) && Shown(*window)->m_Polylines.size() == 2, 10000);
    }
};

KORVANE_TEST(InterruptedSaveWindowTest)

} // namespace korvane::test

#include "InterruptedSaveWindowTest.moc"
