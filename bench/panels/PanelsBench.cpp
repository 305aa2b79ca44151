// Control panel responsiveness on the GUI thread: rebuilding the project
// files tree (a combo or slider for most file rows, made for the rows in
// view), one conversion progress step, paging through the whole list, and
// "Make all visible" on the classes, whose up to 256 signals each reach a
// receiver. Runs offscreen unless a platform is given.
// Usage: bench_panels [FILES..., default 1000 10000]

#include "panels/ControlPanel.h"
#include "resources/IconRegistry.h"
#include "support/BenchSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextStream>
#include <QTreeWidget>

#include <vector>

using namespace korvane;

namespace {

// Point clouds with their colour-mode combos, orthophotos with their sliders
// and shapefiles without a widget, as a large survey project has them.
std::vector<ProjectFileEntry> Files(int count)
{
    std::vector<ProjectFileEntry> files;
    files.reserve(size_t(count));
    const char* formats[] = {"las", "laz", "tif", "shp"};
    for (int i = 0; i < count; ++i) {
        ProjectFileEntry entry;
        entry.id = "file-" + std::to_string(i);
        entry.format = formats[i % 4];
        entry.localName = "tile_" + std::to_string(i) + "." + entry.format;
        entry.colorMode = i % 10;
        files.push_back(std::move(entry));
    }
    return files;
}

void BenchRefresh(int count)
{
    ControlPanel panel;
    panel.resize(400, 900);
    panel.SetCurrentTabIndex(1);
    panel.SetProjectSectionVisible(true);
    panel.show();
    panel.SetGeometryBundleInfo(true, true, true, QStringLiteral("Bench"));
    // The panel's own first layout and paint are not the tree's.
    QCoreApplication::processEvents();
    const std::vector<ProjectFileEntry> files = Files(count);
    std::unordered_map<std::string, QString> errors;
    for (int i = 0; i < count; i += 50)
        errors.emplace(files[size_t(i)].id, QStringLiteral("missing"));
    QElapsedTimer timer;
    timer.start();
    panel.RefreshProjectTree(files, errors, {}, {});
    QCoreApplication::processEvents();
    bench::Report(QStringLiteral("RefreshProjectTree %1 files, first").arg(count), count, QStringLiteral("rows"),
                  timer.nsecsElapsed());
    // Later refreshes (one per finished load) also drop the rows they replace.
    timer.restart();
    panel.RefreshProjectTree(files, errors, {}, {});
    QCoreApplication::processEvents();
    bench::Report(QStringLiteral("RefreshProjectTree %1 files, again").arg(count), count, QStringLiteral("rows"),
                  timer.nsecsElapsed());

    // A progress step touches one row; the last file is the worst to find.
    const std::string last = files.back().id;
    panel.SetFileProgress(last, 0);
    timer.restart();
    for (int percent = 1; percent <= 100; ++percent)
        panel.SetFileProgress(last, percent);
    bench::Report(QStringLiteral("SetFileProgress step (%1 files)").arg(count), 100, QStringLiteral("steps"),
                  timer.nsecsElapsed());

    // Paging through the whole list, painted after every page: rows coming
    // into view get their widgets, rows leaving it give them back.
    auto* tree = panel.findChild<QTreeWidget*>(QStringLiteral("panel.project.tree"));
    QScrollBar* bar = tree->verticalScrollBar();
    qint64 slowest = 0;
    int pages = 0;
    timer.restart();
    while (bar->value() < bar->maximum()) {
        QElapsedTimer page;
        page.start();
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        tree->viewport()->repaint();
        QCoreApplication::processEvents();
        // As the running event loop would: widgets given back are deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        slowest = std::max(slowest, page.nsecsElapsed());
        ++pages;
    }
    bench::Report(QStringLiteral("Page down through %1 files (slowest page %2 ms)")
                      .arg(count)
                      .arg(double(slowest) / 1e6, 0, 'f', 2),
                  pages, QStringLiteral("pages"), timer.nsecsElapsed());
    QTextStream(stdout) << "  row widgets alive at the end: "
                        << tree->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size() << "\n";
}

void BenchClasses()
{
    ControlPanel panel;
    int received = 0;
    QObject::connect(&panel, &ControlPanel::ClassificationVisibilityChanged, &panel,
                     [&received](std::uint8_t, bool) { ++received; });
    auto* all = panel.findChild<QCheckBox*>(QStringLiteral("panel.classification.make-all-visible"));
    QElapsedTimer timer;
    timer.start();
    all->setChecked(false);
    all->setChecked(true);
    bench::Report(QStringLiteral("Make all visible off and on"), received, QStringLiteral("signals"),
                  timer.nsecsElapsed());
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
    QStringList args = QApplication::arguments();
    args.removeFirst();
    if (args.isEmpty())
        args = {QStringLiteral("1000"), QStringLiteral("10000")};
    for (const QString& arg : args)
        BenchRefresh(std::max(arg.toInt(), 1));
    BenchClasses();
    return 0;
}
