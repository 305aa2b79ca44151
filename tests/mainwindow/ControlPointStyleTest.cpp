// A control-point file's glyphs in the real window: the style chosen in the
// panel or the style dialog, its layer's colour and a change of its layer
// reach what the viewport draws; the label mode chosen with the style shows
// in an open Controls window.
#include "support/TestRegistry.h"
#include "ControlPointFixture.h"

#include "dialogs/ControlsDialog.h"
#include "mainwindow/prompts/WindowPrompts.h"
#include "panels/ControlPanel.h"
#include "project/ProjectDocument.h"
#include "viewport/PointCloudGLWidget.h"
#include "viewport/ViewerWidget.h"

#include <QComboBox>
#include <QRadioButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace korvane::test {

// The file's added layer, size and label mode are read back after every step, so each assertion
// covers both the control that changed and the viewport it must reach.
class ControlPointStyleTest : public QObject
{
    Q_OBJECT

private slots:
    // Test mode sends QSettings and standard paths to test locations, so the user's own settings
    // are neither read nor changed.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Clearing settings before each test makes the label mode start at None, as checked later,
    // whatever an earlier run stored.
    void init() { QSettings().clear(); }

    void theGlyphsFollowTheirStyleAndLayer()
    {
        QTemporaryDir dir;
        const auto window = MakeWindow();
        const std::string id = MakeControlPointProject(*window, dir.path());
        QVERIFY(!id.empty());
        ProjectDocument& document = *window->findChild<ProjectDocument*>();
        QCOMPARE(document.FindFile(id)->role, int(kRoleControlPoints));
        PointCloudGLWidget* viewport = window->Viewer()->GlWidget();
        const auto style = [&] {
            // The fallback, with an invalid colour and -1 for shape and size, makes a missing
            // style fail every comparison instead of reading an empty optional.
            return viewport->GcpMarkerStyle(id).value_or(PointCloudGLWidget::GcpGlyphStyle{QColor(), -1, -1});
        };
        const auto layerColor = [&](int code) { return document.LayerCatalog().FindByCode(code)->color; };
        // The fixture adds the file on layer 2, so its glyphs start in that layer's colour.
        QCOMPARE(style().color, layerColor(2));

        // The panel's glyph row shows the file chosen in the tree.
        auto* panel = window->findChild<ControlPanel*>();
        QVERIFY(panel);
        // Emitting the panel's own signal selects the file as a tree click would; the glyph
        // controls are expected to be enabled only after this.
        emit panel->CurrentProjectFileChanged(id);
        auto* triangle = panel->findChild<QRadioButton*>(QStringLiteral("panel.editing.gcp.triangle"));
        auto* size = panel->findChild<QSlider*>(QStringLiteral("panel.editing.gcp.size"));
        QVERIFY(triangle && size && triangle->isEnabled());
        triangle->click();
        // Plain compares here: the panel's shape and size edits reach the viewport without waiting
        // for events.
        QCOMPARE(style().shape, int(GcpShape::Triangle));
        size->setValue(12);
        QCOMPARE(style().sizePx, 12);
        // The size is kept on the document's record of the file as well as in what the viewport
        // draws.
        QCOMPARE(document.FindFile(id)->gcpSize, 12);

        // The layer's colour, then another layer.
        document.SetLayerColor(2, QColor(200, 30, 30));
        QCOMPARE(layerColor(2), QColor(200, 30, 30));
        // The layer colour reaches the viewport only after events are processed, hence the polling
        // compare.
        QTRY_COMPARE(style().color, QColor(200, 30, 30));
        emit panel->ControlPointSetLayerRequested(id, 3);
        QTRY_COMPARE(style().color, layerColor(3));
        // Moving the file to layer 3 changes its colour but keeps the size of 12 set through the
        // panel.
        QCOMPARE(style().sizePx, 12);

        // The style dialog, with a Controls window open beside it.
        QAction* controlsCommand = Find<QAction>(window.get(), "settings.controls");
        QVERIFY(controlsCommand);
        // The Controls window is opened before the style dialog so its label combo is already
        // showing when the mode changes.
        controlsCommand->trigger();
        auto* controls = window->findChild<ControlsDialog*>();
        QVERIFY(controls);
        auto* shownLabels = controls->findChild<QComboBox*>(QStringLiteral("controls.labels.gcp"));
        QVERIFY(shownLabels);
        QCOMPARE(shownLabels->currentData().toInt(), int(GcpLabelMode::None));
        // The queued handler answers the style dialog when it opens; a missing control rejects it,
        // and the compares below then fail.
        window->Prompts().QueueDialog([](QDialog& dialog) {
            auto* rhombus = dialog.findChild<QRadioButton*>(QStringLiteral("gcp-shape-size.rhombus"));
            auto* glyphSize = dialog.findChild<QSlider*>(QStringLiteral("gcp-shape-size.size"));
            auto* labels = dialog.findChild<QComboBox*>(QStringLiteral("gcp-shape-size.label"));
            if (!rhombus || !glyphSize || !labels)
                return int(QDialog::Rejected);
            rhombus->click();
            glyphSize->setValue(5);
            labels->setCurrentIndex(labels->findData(int(GcpLabelMode::IdAndZ)));
            return int(QDialog::Accepted);
        });
        emit panel->GcpShapeSizeRequested(id);
        // The label mode is kept on the document, not on the file, and the open Controls window
        // follows it without being reopened.
        QCOMPARE(document.GcpLabelMode(), GcpLabelMode::IdAndZ);
        QCOMPARE(shownLabels->currentData().toInt(), int(GcpLabelMode::IdAndZ));
        QCOMPARE(style().shape, int(GcpShape::Rhombus));
        QCOMPARE(style().sizePx, 5);
        QCOMPARE(style().color, layerColor(3));
        // The panel's own slider follows the size chosen in the dialog.
        QCOMPARE(size->value(), 5);
    }
};

KORVANE_TEST(ControlPointStyleTest)

} // namespace korvane::test

#include "ControlPointStyleTest.moc"
