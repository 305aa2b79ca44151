// Label rebuild over many records, a layer-catalogue change over 50 files
// and a Shape DBF Data dialog reload of a large file: all run on the GUI
// thread, so each should fit in about one frame.
//
// Usage: bench_attribute_windows [records (default 100000)]
// Runs on any Qt platform, e.g. QT_QPA_PLATFORM=offscreen.

#include "support/BenchSupport.h"

#include "editing/ShapeDataDialog.h"
#include "editing/ShapeDataHost.h"
#include "editing/ShapeDataModel.h"
#include "editing/StylePalette.h"
#include "mainwindow/editing/GeometryLabels.h"
#include "project/LayerTable.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace korvane;

namespace {

LineGeometry MakeStore(int records)
{
    LineGeometry store;
    store.m_Styles.push_back({"Roads", 0xFFFF8000u, 2});
    store.m_Polylines.reserve(static_cast<std::size_t>(records));
    for (int i = 0; i < records; ++i) {
        LinePolyline record;
        const double x = 500000.0 + i;
        record.m_Coords = {x, 4400000.0, 100.0, x + 1.0, 4400001.0, 100.5, x + 2.0, 4400000.5, 101.0};
        record.m_Closed = i % 3 == 0;
        record.m_LayerCode = 5;
        record.m_ObjectId = i + 1;
        record.m_RecordIndex = i;
        record.m_Attributes = {QStringLiteral("name %1").arg(i), QStringLiteral("asphalt")};
        store.m_Polylines.push_back(std::move(record));
    }
    return store;
}

class BenchHost : public ShapeDataHost
{
public:
    LineGeometry store;
    LayerTable catalog;
    LineGeometry* FindStore(const std::string& id) override { return id == "bench" ? &store : nullptr; }
    const LayerTable* LayerCatalog() override { return &catalog; }
    void Warn(const QString&, const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void SetGeometrySelection(const std::string&, int) override {}
    void FlashSelection() override {}
    void ArmSelectKind(int) override {}
    void ShowRecordAttributes(const std::string&, int) override {}
    void FocusCameraOn(double, double, double) override {}
    void OpenCoordsWindow(const std::string&, int) override {}
    void ChangeRecordLayerByCode(const std::string&, int, int) override {}
    void OnShapeDataEdited(const std::string&, int) override {}
    bool EditSelectedZ(const std::string&, const std::vector<int>&, int, double, std::vector<RecordChange>&,
                       std::string&) override
    {
        return false;
    }
    bool ApplyRecordChanges(const std::vector<RecordChange>&, bool, std::string&) override { return false; }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;

    BenchHost host;
    host.store = MakeStore(records);
    host.catalog.Add(LayerDefinition{QStringLiteral("Roads"), 2, 5, QColor(255, 128, 0)});
    const std::vector<QString> schema = {QStringLiteral("NAME"), QStringLiteral("SURFACE")};

    QElapsedTimer timer;
    timer.start();
    const FeatureLabelSettings settings{QString(), QStringLiteral("NAME"), QStringLiteral("SURFACE"), &schema,
                                        &host.catalog};
    std::vector<GeometryLabel> labels;
    AppendFeatureLabels(host.store, settings, labels);
    bench::Report(QStringLiteral("label rebuild"), records, QStringLiteral("records"), timer.nsecsElapsed());
    std::printf("  %zu labels\n", labels.size());
    // Every edit rebuilds them and hands them to the viewport, which drops
    // the previous set: the steady state after the first.
    {
        std::vector<qint64> times;
        std::vector<GeometryLabel> shown;
        for (int i = 0; i < 11; ++i) {
            timer.restart();
            std::vector<GeometryLabel> rebuilt;
            AppendFeatureLabels(host.store, settings, rebuilt);
            shown = std::move(rebuilt);
            times.push_back(timer.nsecsElapsed());
        }
        std::sort(times.begin(), times.end());
        bench::Report(QStringLiteral("label rebuild, median of 11 after the first"), records,
                      QStringLiteral("records"), times[times.size() / 2]);
    }

    // A layer-catalogue change with 50 loaded files: each file's style rows
    // from the catalogue, then the labels of all of them (the viewport's
    // geometry upload is measured by bench_viewport).
    {
        std::vector<LineGeometry> files(50);
        for (LineGeometry& file : files)
            file = MakeStore(std::max(1, records / 50));
        LayerTable changed = host.catalog;
        changed.Add(LayerDefinition{QStringLiteral("Kerbs"), 2, 6, QColor(0, 128, 255)});
        timer.restart();
        std::vector<GeometryLabel> all;
        for (LineGeometry& file : files) {
            PaletteFromLayerCatalog(file, changed);
            AppendFeatureLabels(file, {QString(), QStringLiteral("NAME"), QStringLiteral("SURFACE"), &schema,
                                       &changed},
                                all);
        }
        bench::Report(QStringLiteral("layer-catalogue change, 50 files"), double(records), QStringLiteral("records"),
                      timer.nsecsElapsed());
    }

    ShapeDataDialog dialog(host);
    dialog.SetAttributeSchema(schema);
    dialog.show();
    const std::vector<ShapeDataSource> sources = {{QStringLiteral("bench.shp"), QStringLiteral("bench.shp"), "bench"}};
    timer.restart();
    dialog.SetSources(sources);
    bench::Report(QStringLiteral("Shape DBF Data first load"), records, QStringLiteral("rows"), timer.nsecsElapsed());
    timer.restart();
    dialog.Reload();
    QApplication::processEvents();
    bench::Report(QStringLiteral("Shape DBF Data reload"), records, QStringLiteral("rows"), timer.nsecsElapsed());
    dialog.DetachHost();
    return 0;
}
