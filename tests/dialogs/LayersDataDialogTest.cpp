/*
 * Tests LayersDataDialog, a table over a project's layer catalog, along with its AddLayerDialog
 * form and the CSV export. Each table row holds the code, a colour swatch, the name, a type combo
 * and a delete button, and each edit goes to the document's catalog. ScriptedPrompts replaces
 * message boxes, colour and file pickers, and sub-dialog exec: it answers from queued lists and
 * records each request. The table is rebuilt from the catalog after a change, so cases pump events
 * through LetTheTableFollow before reading the table again.
 */
#include "dialogs/AddLayerDialog.h"
#include "dialogs/LayersDataDialog.h"
#include "dialogs/LayersExport.h"

#include "ProjectFixture.h"
#include "ScriptedPrompts.h"
#include "support/TestRegistry.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>

using namespace korvane;

namespace {

std::vector<LayerDefinition> ThreeLayers()
{
    // Fields are name, type mask, code and colour, so the codes are 5, 7 and 9.
    return {{"Road", 2, 5, QColor(Qt::red)}, {"Tree", 1, 7, QColor(Qt::green)}, {"Wall", 6, 9, QColor(Qt::blue)}};
}

QWidget* CellContent(QTableWidget* table, int row, int column)
{
    // Cell controls sit inside a holder widget with a layout, so the real control is the first
    // layout item. A cell without a widget gives null.
    QWidget* holder = table->cellWidget(row, column);
    return holder ? holder->layout()->itemAt(0)->widget() : nullptr;
}

QPushButton* DeleteButton(QTableWidget* table, int row)
{
    // Column 4 holds the delete button.
    return qobject_cast<QPushButton*>(CellContent(table, row, 4));
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A failed read returns marker text rather than empty bytes, so it can never pass for the
    // expected empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The queued refresh after a catalog change.
void LetTheTableFollow()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

class LayersDataDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void proposedColourWalksTheGoldenRatio()
    {
        // Index 0 gives hue 0.1, saturation 0.70 and value 0.95.
        const QColor first = ProposedLayerColor(0);
        QCOMPARE_LT(std::abs(first.hsvHueF() - 0.1f), 1e-3f);
        QCOMPARE_LT(std::abs(first.hsvSaturationF() - 0.70f), 1e-3f);
        QCOMPARE_LT(std::abs(first.valueF() - 0.95f), 1e-3f);
        const QColor second = ProposedLayerColor(1);
        // Index 1 adds the golden-ratio step to the hue: 0.1 + 0.6180339887 = 0.7180339887.
        // Saturation and value both become 0.85.
        QCOMPARE_LT(std::abs(second.hsvHueF() - 0.7180339887f), 1e-3f);
        QCOMPARE_LT(std::abs(second.hsvSaturationF() - 0.85f), 1e-3f);
        QCOMPARE_LT(std::abs(second.valueF() - 0.85f), 1e-3f);
        QCOMPARE(first.alphaF(), 1.0f);
    }

    void typeMasksReadAsWords()
    {
        const QStringList expected{"<none>", "Point", "Polyline", "Point+Polyline", "Polygon", "Point+Polygon",
                                   "Polyline+Polygon", "Point+Polyline+Polygon"};
        for (int mask = 0; mask <= 7; ++mask)
            QCOMPARE(LayersDataDialog::TypeMaskText(mask), expected[mask]);
        QCOMPARE(LayersDataDialog::TypeMaskText(8), QStringLiteral("<none>"));
    }

    void rowsShowTheCatalogAndTheDeleteRules()
    {
        QTemporaryDir dir;
        auto document = test::MakeProject(dir, ThreeLayers());
        document->SetCurrentLayerCode(7);
        // Codes 5 and 7 are passed as having geometry, and 7 is also the current layer.
        LayersDataDialog dialog(document.get(), {5, 7});
        QTableWidget* table = dialog.Table();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Layers Data"));
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->item(0, 0)->data(Qt::DisplayRole).toInt(), 5);
        // The code column is read-only.
        QVERIFY(!(table->item(0, 0)->flags() & Qt::ItemIsEditable));
        QCOMPARE(table->item(2, 2)->text(), QStringLiteral("Wall"));
        // The name item keeps the layer code under Qt::UserRole, so an edited name can be matched
        // to its layer.
        QCOMPARE(table->item(2, 2)->data(Qt::UserRole).toInt(), 9);
        QCOMPARE(CellContent(table, 0, 1)->styleSheet(),
                 QStringLiteral("background-color: %1; border: 1px solid #888;")
                     .arg(document->LayerCatalog().FindByCode(5)->color.name()));
        QCOMPARE(CellContent(table, 0, 1)->property("korvane.layerCode").toInt(), 5);
        auto* type = qobject_cast<QComboBox*>(table->cellWidget(2, 3));
        QCOMPARE(type->count(), 7);
        QCOMPARE(type->currentText(), QStringLiteral("Polyline+Polygon"));

        // Used by geometry; used and current (the geometry reason wins); free.
        QVERIFY(!DeleteButton(table, 0)->isEnabled());
        QCOMPARE(DeleteButton(table, 0)->toolTip(), QStringLiteral("This layer has geometry and cannot be deleted."));
        // Code 7 is both used and current, and the geometry message is the one shown.
        QCOMPARE(DeleteButton(table, 1)->toolTip(), QStringLiteral("This layer has geometry and cannot be deleted."));
        QVERIFY(DeleteButton(table, 2)->isEnabled());

        // With no used codes, only the current-layer rule blocks row 1.
        LayersDataDialog unused(document.get(), {});
        QCOMPARE(DeleteButton(unused.Table(), 1)->toolTip(),
                 QStringLiteral("This is the current drawing layer and cannot be deleted."));
    }

    void editsGoToTheDocument()
    {
        QTemporaryDir dir;
        auto document = test::MakeProject(dir, ThreeLayers());
        test::ScriptedPrompts prompts;
        LayersDataDialog dialog(document.get(), {});
        dialog.SetPrompts(prompts);
        QTableWidget* table = dialog.Table();

        // Names are trimmed before they are stored.
        table->item(0, 2)->setText(QStringLiteral("  Main road "));
        QCOMPARE(document->LayerCatalog().FindByCode(5)->name, QStringLiteral("Main road"));
        LetTheTableFollow();
        // A blank name is refused, and the cell reverts to the stored name.
        table->item(0, 2)->setText(QStringLiteral("   "));
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("Main road"));

        // The combo index is the mask minus one: index 6 stores mask 7.
        qobject_cast<QComboBox*>(table->cellWidget(1, 3))->setCurrentIndex(6);
        QCOMPARE(int(document->LayerCatalog().FindByCode(7)->typeMask), 7);
        LetTheTableFollow();

        // Any mouse button on a swatch opens the colour picker on the layer's colour.
        prompts.colors = {QColor(Qt::yellow)};
        const QColor wallColor = document->LayerCatalog().FindByCode(9)->color;
        // A right click opens the picker too, starting from the layer's current colour.
        QTest::mouseClick(CellContent(table, 2, 1), Qt::RightButton);
        QCOMPARE(prompts.colorRequests.size(), 1u);
        QCOMPARE(prompts.colorRequests[0].initial, wallColor);
        QCOMPARE(prompts.colorRequests[0].title, QStringLiteral("Layer Color"));
        QCOMPARE(document->LayerCatalog().FindByCode(9)->color, QColor(Qt::yellow));
        LetTheTableFollow();
        // The colour queue is now empty, which the picker treats as a cancel.
        QTest::mouseClick(CellContent(table, 2, 1), Qt::LeftButton);  // cancelled: nothing changes
        QCOMPARE(document->LayerCatalog().FindByCode(9)->color, QColor(Qt::yellow));

        // The first delete is declined and the second is confirmed.
        prompts.answers = {false, true};
        DeleteButton(table, 2)->click();
        QCOMPARE(document->LayerCatalog().Count(), 3);
        QCOMPARE(prompts.messages.back().text, QStringLiteral("Delete layer \"Wall\" (code 9)? This cannot be undone."));
        DeleteButton(table, 2)->click();
        QCOMPARE(document->LayerCatalog().Count(), 2);
        LetTheTableFollow();
        QCOMPARE(table->rowCount(), 2);
    }

    void addingALayerChecksItsCode()
    {
        QTemporaryDir dir;
        auto document = test::MakeProject(dir, ThreeLayers());
        test::ScriptedPrompts prompts;
        LayersDataDialog dialog(document.get(), {});
        dialog.SetPrompts(prompts);
        // A fixed, shown size gives the table a real viewport, so the scroll bar gets a range.
        dialog.resize(700, 200);
        dialog.show();
        QStringList warnings;
        // Runs in place of the form's exec. It checks the proposed values, then drives each
        // rejected input before a valid one.
        prompts.dialogScripts.push_back([&](QDialog& sub) {
            auto& form = static_cast<AddLayerDialog&>(sub);
            QCOMPARE(form.windowTitle(), QStringLiteral("Add Layer"));
            // With filler codes reaching 129, the proposed code is 130.
            QCOMPARE(form.CodeField()->text(), QStringLiteral("130"));
            QCOMPARE(form.NameField()->text(), QStringLiteral("New Layer"));
            QCOMPARE(form.TypeCombo()->currentData().toInt(), 1);
            // 33 is the layer count before the add, 3 + 30.
            QCOMPARE(form.Color(), ProposedLayerColor(33));
            // Empty, zero and the used code 7 are each refused. The form stays open, and the code
            // text is selected for correction.
            for (const QString& code : {QString(), QStringLiteral("0"), QStringLiteral("7")}) {
                form.CodeField()->setText(code);
                form.OnCreate();
                QCOMPARE(form.result(), int(QDialog::Rejected));
                warnings << prompts.messages.back().text;
                QCOMPARE(form.CodeField()->selectedText(), code);
            }
            form.NameField()->setText(QStringLiteral(" "));
            form.CodeField()->setText(QStringLiteral("12"));
            form.OnCreate();
            warnings << prompts.messages.back().text;
            form.NameField()->setText(QStringLiteral(" Fence "));
            // Index 3 stores mask 4, Polygon.
            form.TypeCombo()->setCurrentIndex(3);
            form.OnCreate();
        });
        // Thirty fillers make the table taller than its 200-pixel view.
        for (int i = 0; i < 30; ++i)
            document->AddLayer(QStringLiteral("Filler %1").arg(i), 1, QColor(Qt::gray), 100 + i);
        LetTheTableFollow();
        dialog.OnAddLayer();
        QCOMPARE(warnings, QStringList({"Layer code must be a positive integer.", "Layer code must be a positive integer.",
                                        "Layer code 7 is already in use. Please choose a different code.",
                                        "Name cannot be empty."}));
        const LayerDefinition* added = document->LayerCatalog().FindByCode(12);
        QVERIFY(added);
        QCOMPARE(added->name, QStringLiteral("Fence"));
        QCOMPARE(int(added->typeMask), 4);
        // QTRY waits for the queued rebuild: 3 + 30 + 1 rows. The view then scrolls to the bottom
        // to show the new layer.
        QTRY_COMPARE(dialog.Table()->rowCount(), 34);
        QTRY_VERIFY(dialog.Table()->verticalScrollBar()->maximum() > 0);
        QTRY_COMPARE(dialog.Table()->verticalScrollBar()->value(), dialog.Table()->verticalScrollBar()->maximum());
    }

    void exportNamesTheFileAndCountsCommas()
    {
        QTemporaryDir dir;
        // Two names hold commas, and Wall has an invalid colour.
        auto document = test::MakeProject(
            dir, {{"Road, main", 2, 5, QColor(Qt::red)}, {"a,b,c", 3, 7, QColor(Qt::green)}, {"Wall", 4, 9, QColor()}});
        test::ScriptedPrompts prompts;
        LayersDataDialog dialog(document.get(), {});
        dialog.SetPrompts(prompts);

        // An upper-case .CSV suffix is kept as given.
        prompts.paths = {dir.path() + "/out.CSV"};
        dialog.OnExportCsv();
        QCOMPARE(prompts.asked.back().caption, QStringLiteral("Export Layers to CSV"));
        QCOMPARE(prompts.asked.back().start, document->FolderPath() + "/site_layers.csv");
        QCOMPARE(prompts.asked.back().filter, QStringLiteral("CSV files (*.csv)"));
        // Rows are name, type letters and code. Commas become spaces ("Road, main" becomes "Road
        // main"), and type letters are joined with a backslash: mask 3 gives P\L and mask 4 gives
        // A.
        QCOMPARE(ReadAll(dir.path() + "/out.CSV"), QByteArray("Road  main,L,5\na b c,P\\L,7\nWall,A,9\n"));
        QCOMPARE(prompts.messages.back().text,
                 "Exported 3 layer(s) to:\n" + dir.path() +
                     "/out.CSV\n\nNote: 2 layer name(s) contained a comma, which was replaced with a space so the "
                     "file re-imports correctly.");

        // The file is a layer source for a new project.
        LayerTable back;
        QString error;
        // The exported file must import back as a layer catalog with the same codes and masks.
        QVERIFY2(LayerTable::ImportLayerCodesCsv(dir.path() + "/out.CSV", &back, &error), qPrintable(error));
        QCOMPARE(back.Count(), 3);
        QCOMPARE(back.FindByCode(5)->name, QStringLiteral("Road  main"));
        QCOMPARE(int(back.FindByCode(7)->typeMask), 3);

        // A path without a .csv suffix gets one appended.
        prompts.paths = {dir.path() + "/notes.txt"};
        dialog.OnExportCsv();
        QVERIFY(QFile::exists(dir.path() + "/notes.txt.csv"));

        // An empty path means the picker was cancelled, so nothing is written and no message is
        // shown.
        prompts.paths = {QString()};
        const std::size_t before = prompts.messages.size();
        dialog.OnExportCsv();
        QCOMPARE(prompts.messages.size(), before);
    }

    void aFailedExportWarnsAndKeepsWhatWasThere()
    {
        QTemporaryDir dir;
        auto document = test::MakeProject(dir, ThreeLayers());
        test::ScriptedPrompts prompts;
        LayersDataDialog dialog(document.get(), {});
        dialog.SetPrompts(prompts);
        // A directory with the target name makes opening the file fail.
        QVERIFY(QDir(dir.path()).mkdir("taken.csv"));
        // Two paths, used by the two exports that follow.
        prompts.paths = {dir.path() + "/taken.csv", dir.path() + "/missing/folder/x.csv"};
        dialog.OnExportCsv();
        QCOMPARE(prompts.messages.back().kind, QStringLiteral("warning"));
        QCOMPARE(prompts.messages.back().text, "Could not open the file for writing:\n" + dir.path() + "/taken.csv");
        QVERIFY(QFileInfo(dir.path() + "/taken.csv").isDir());
        dialog.OnExportCsv();
        QCOMPARE(prompts.messages.back().text,
                 "Could not open the file for writing:\n" + dir.path() + "/missing/folder/x.csv");

        // A successful export replaces an older, longer file entirely.
        const QString path = dir.path() + "/old.csv";
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // 4096 bytes, far longer than the export, so leftover bytes would show if the file were
        // not truncated.
        old.write(QByteArray(4096, 'x'));
        old.close();
        QCOMPARE(ExportLayersCsv(document->LayerCatalog(), path).status, LayersCsvExport::Written);
        // Mask 6 is written as L\A.
        QCOMPARE(ReadAll(path), QByteArray("Road,L,5\nTree,P,7\nWall,L\\A,9\n"));
    }

    void anEmptyCatalogExportsAnEmptyFile()
    {
        QTemporaryDir dir;
        auto document = test::MakeProject(dir, ThreeLayers());
        // Empties the catalog, so the dialog starts with no rows.
        for (int code : {5, 7, 9})
            document->RemoveLayer(code);
        test::ScriptedPrompts prompts;
        LayersDataDialog dialog(document.get(), {});
        dialog.SetPrompts(prompts);
        QCOMPARE(dialog.Table()->rowCount(), 0);
        prompts.paths = {dir.path() + "/empty"};
        dialog.OnExportCsv();
        // The appended suffix applies here too, and the message has no comma note.
        QCOMPARE(ReadAll(dir.path() + "/empty.csv"), QByteArray());
        QCOMPARE(prompts.messages.back().text, "Exported 0 layer(s) to:\n" + dir.path() + "/empty.csv");
    }
};

KORVANE_TEST(LayersDataDialogTest)
#include "LayersDataDialogTest.moc"
