// Dialog responsiveness on the GUI thread: the layers data dialog with a large
// catalog (opening, and a rename, which rebuilds every row), New Project
// validation per keystroke with a large custom catalog, and opening the tool
// reference. Runs offscreen unless a platform is given.
// Usage: bench_dialogs [LAYERS, default 1000] [CATALOG ROWS, default 5000]

#include "dialogs/LayersDataDialog.h"
#include "dialogs/NewProjectDialog.h"
#include "dialogs/ToolReferenceDialog.h"
#include "project/ProjectDocument.h"
#include "resources/IconRegistry.h"
#include "support/BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace korvane;

namespace {

double Ms(qint64 ns)
{
    return ns / 1e6;
}

void Print(const QString& line)
{
    QTextStream(stdout) << line << Qt::endl;
}

// Runs the queued work (refresh, the view's delayed layout) until the table
// paints again, then paints it.
void SettleAndPaint(LayersDataDialog& dialog)
{
    QCoreApplication::processEvents();
    while (!dialog.Table()->updatesEnabled())
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    dialog.repaint();
}

void BenchLayersData(int layers, const QString& folder)
{
    std::vector<LayerDefinition> rows;
    for (int i = 0; i < layers; ++i)
        rows.push_back({QStringLiteral("Layer %1").arg(i), static_cast<std::uint8_t>(1 + i % 7), i + 1, QColor()});
    LayerTable catalog;
    catalog.Assign(std::move(rows));
    ProjectDocument document;
    QString error;
    if (document.Create(QStringLiteral("bench"), folder + QStringLiteral("/bench"), std::move(catalog), {}, {},
                        &error) != ProjectDocument::CreateResult::Created) {
        Print(QStringLiteral("cannot create the project: ") + error);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    LayersDataDialog dialog(&document, {});
    dialog.show();
    SettleAndPaint(dialog);
    Print(QStringLiteral("layers data, %1 layers: open %2 ms").arg(layers).arg(Ms(timer.nsecsElapsed()), 0, 'f', 1));

    std::vector<double> renames;
    for (int i = 0; i < 10; ++i) {
        timer.restart();
        dialog.Table()->item(i, 2)->setText(QStringLiteral("Renamed %1").arg(i));
        SettleAndPaint(dialog);  // the queued rebuild of every row, its layout and a repaint
        renames.push_back(Ms(timer.nsecsElapsed()));
    }
    std::sort(renames.begin(), renames.end());
    Print(QStringLiteral("layers data, %1 layers: rename incl. rebuild, median %2 ms, max %3 ms")
              .arg(layers)
              .arg(renames[renames.size() / 2], 0, 'f', 1)
              .arg(renames.back(), 0, 'f', 1));
}

void BenchNewProject(int catalogRows, const QString& folder)
{
    const QString csv = folder + QStringLiteral("/big.csv");
    QFile file(csv);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QTextStream out(&file);
    for (int i = 0; i < catalogRows; ++i)
        out << "Layer " << i << ",P\\L\\A," << (i + 1) << '\n';
    file.close();

    NewProjectDialog dialog(folder, nullptr);
    dialog.findChild<QRadioButton*>(QStringLiteral("newproject.layercsv-radio-custom"))->setChecked(true);
    QElapsedTimer timer;
    timer.start();
    dialog.findChild<QLineEdit*>(QStringLiteral("newproject.layercsv"))->setText(csv);
    Print(QStringLiteral("new project, %1-row custom catalog: first read %2 ms")
              .arg(catalogRows)
              .arg(Ms(timer.nsecsElapsed()), 0, 'f', 1));

    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("newproject.name"));
    const QString typed = QStringLiteral("Survey of the northern bypass");
    timer.restart();
    for (int i = 1; i <= typed.size(); ++i)
        name->setText(typed.left(i));
    Print(QStringLiteral("new project, %1-row custom catalog: %2 ms per keystroke")
              .arg(catalogRows)
              .arg(Ms(timer.nsecsElapsed()) / typed.size(), 0, 'f', 3));

    dialog.findChild<QRadioButton*>(QStringLiteral("newproject.layercsv-radio-layers-en"))->setChecked(true);
    timer.restart();
    for (int i = 1; i <= typed.size(); ++i)
        name->setText(typed.left(i));
    Print(QStringLiteral("new project, bundled catalog (read on every check): %1 ms per keystroke")
              .arg(Ms(timer.nsecsElapsed()) / typed.size(), 0, 'f', 3));
}

void BenchToolReference()
{
    for (const char* round : {"first", "second"}) {
        QElapsedTimer timer;
        timer.start();
        ToolReferenceDialog dialog;
        dialog.show();
        QCoreApplication::processEvents();
        Print(QStringLiteral("tool reference: %1 opening %2 ms").arg(QLatin1String(round)).arg(Ms(timer.nsecsElapsed()), 0, 'f', 1));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KorvaneBench"));
    QApplication::setApplicationName(QStringLiteral("KorvaneBench"));
    IconRegistry::Init();
    const QStringList args = QApplication::arguments();
    const int layers = args.size() > 1 ? args[1].toInt() : 1000;
    const int catalogRows = args.size() > 2 ? args[2].toInt() : 5000;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    BenchLayersData(std::max(layers, 1), dir.path());
    BenchNewProject(std::max(catalogRows, 1), dir.path());
    BenchToolReference();
    Print(QStringLiteral("peak %1 MiB").arg(bench::PeakMemoryMiB(), 0, 'f', 0));
    return 0;
}
