// Cost of the in-place edits: one rewrite and one NULL in files of growing
// record counts (each open reads the whole .shx), an Undo of a large group,
// provisioning into a big loaded store, and the memory the history holds
// (it has no depth limit).
//
// Usage: bench_editing [history-vertices-per-record (default 10000)] [folder]
// The history step records 1000 edits; 100000 vertices need about 5 GB.
#include "TopologyBench.h"
#include "support/BenchSupport.h"

#include "editing/EditingHost.h"
#include "editing/RecordCopy.h"
#include "editing/RecordWriter.h"
#include "editing/UndoHistory.h"
#include "editing/VertexPicking.h"
#include "project/LayerTable.h"
#include "vectorstore/RecordRewrite.h"
#include "vectorstore/ShapefileReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <shapefil.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace korvane;

namespace {

class BenchHost : public EditingHost
{
public:
    std::string id = "bench";
    std::string path;
    LineGeometry store;
    double bounds[6] = {};
    LayerTable catalog;

    VectorFileRef FindVectorFile(const std::string& fileId) override
    {
        return fileId == id ? VectorFileRef{id, path, &store, bounds} : VectorFileRef{};
    }
    std::vector<VectorFileRef> VectorFiles() override { return {FindVectorFile(id)}; }
    const LayerTable* LayerCatalog() override { return &catalog; }
    std::vector<QString> AttributeSchema() override { return {}; }
    void GeometryChanged(const std::string&) override {}
    void Warn(const QString&, const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void ShowToastError(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    QString FileName(const std::string& fileId) override { return QString::fromStdString(fileId); }
    bool ApplyOrthoZ(const std::string&, bool, double) override { return false; }
};

// A PolyLineZ file of `count` three-vertex records.
std::string MakeFile(const QString& folder, int count)
{
    const std::string base = QDir(folder).filePath(QStringLiteral("lines%1").arg(count)).toStdString();
    SHPHandle shp = SHPCreate((base + ".shp").c_str(), SHPT_ARCZ);
    DBFHandle dbf = DBFCreate((base + ".dbf").c_str());
    DBFAddField(dbf, "ID", FTInteger, 10, 0);
    for (int i = 0; i < count; ++i) {
        const double x[3] = {500000.0 + i, 500001.0 + i, 500002.0 + i};
        const double y[3] = {4400000.0, 4400001.0, 4400000.5};
        const double z[3] = {100.0, 100.5, 101.0};
        SHPObject* object = SHPCreateSimpleObject(SHPT_ARCZ, 3, x, y, z);
        SHPWriteObject(shp, -1, object);
        SHPDestroyObject(object);
        DBFWriteIntegerAttribute(dbf, i, 0, i + 1);
    }
    DBFClose(dbf);
    SHPClose(shp);
    return base + ".shp";
}

qint64 Measure(const std::function<bool()>& work)
{
    QElapsedTimer timer;
    timer.start();
    if (!work()) {
        std::fprintf(stderr, "benchmark step failed\n");
        std::exit(1);
    }
    return timer.nsecsElapsed();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int historyVertices = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir temp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();

    for (int count : {10000, 100000, 1000000}) {
        const std::string shp = MakeFile(folder, count);
        const int middle = count / 2;
        std::string error;
        const std::vector<double> moved{1, 2, 3, 4, 5, 6, 7, 8, 9};
        bench::Report(QStringLiteral("rewrite one of %1").arg(count), 1, "records",
                      Measure([&] { return RewriteShapefileRecord(shp, middle, moved, error); }));
        bench::Report(QStringLiteral("NULL one of %1").arg(count), 1, "records",
                      Measure([&] { return MarkNull(shp, middle + 1, error); }));
    }

    // Vertex and segment picks of one click over every candidate vertex,
    // walked in screen space without an index.
    for (int vertices : {100000, 1000000}) {
        LineGeometry store;
        const int perRecord = 100;
        for (int r = 0; r < vertices / perRecord; ++r) {
            LinePolyline record;
            for (int v = 0; v < perRecord; ++v)
                record.m_Coords.insert(record.m_Coords.end(), {double(v), double(r % 100), 0.0});
            store.m_Polylines.push_back(std::move(record));
        }
        ScreenView view;
        view.viewProjection[0] = view.viewProjection[5] = 1.0f / 50.0f;
        view.viewProjection[10] = view.viewProjection[15] = 1.0f;
        view.viewProjection[12] = view.viewProjection[13] = -1.0f;
        view.logicalWidth = view.logicalHeight = 100;
        const std::vector<PickFile> files{{"bench", &store}};
        bench::Report(QStringLiteral("vertex pick over %1 vertices").arg(vertices), vertices, "vertices",
                      Measure([&] { return PickVertex(view, QPoint(50, 50), 12, files, {}, -1).has_value(); }));
        bench::Report(QStringLiteral("segment pick over %1 vertices").arg(vertices), vertices, "vertices",
                      Measure([&] { return PickSegment(view, QPoint(50, 50), 12, files, {}, -1).has_value(); }));
    }

    {
        BenchHost host;
        host.path = MakeFile(folder, 1000);
        std::string error;
        if (!LoadShapefile(host.path, host.store, &error))
            return 1;
        RecordWriter writer;
        UndoHistory history(host, writer);
        history.BeginEditGroup();
        for (int i = 0; i < 1000; ++i) {
            RecordEdit edit{host.id, host.path, i, host.store.m_Polylines[std::size_t(i)],
                            host.store.m_Polylines[std::size_t(i)]};
            edit.m_After.m_Coords[2] += 1.0;
            history.PushRecordEdit(std::move(edit));
        }
        history.EndEditGroup();
        bench::Report("undo of a 1000-entry group", 1000, "records", Measure([&] {
                          history.Undo();
                          return history.CanRedo();
                      }));
    }

    {
        BenchHost host;
        host.path = QDir(folder).filePath("unwritten.shp").toStdString();
        host.store.m_Styles.push_back({"Road", 0xFF808080u, 2});
        host.store.m_Polylines.resize(100000);
        for (int i = 0; i < 100000; ++i) {
            LinePolyline& r = host.store.m_Polylines[std::size_t(i)];
            r.m_Coords = {double(i), 0, 0, double(i) + 1, 1, 0};
            r.m_LayerCode = 1;
            r.m_ObjectId = i + 1;
            r.m_RecordIndex = i;
        }
        PendingEdits edits;
        for (int i = 0; i < 100; ++i)
            edits.polylines.push_back({1, {}, 100001 + i, 100000 + i, {0, 0, 0, 1, 1, 1}, false});
        RecordWriter writer;
        UndoHistory history(host, writer);
        RecordCopy copy(host, history);
        bench::Report("provision 100 into a store of 100000", 100, "records", Measure([&] {
                          copy.ProvisionCopiedRecords(host.FindVectorFile(host.id), edits, kProvisionPolylines);
                          return host.store.m_Polylines.size() == 100100;
                      }));
    }

    {
        BenchHost host;
        RecordWriter writer;
        UndoHistory history(host, writer);
        LinePolyline record;
        record.m_Coords.assign(std::size_t(historyVertices) * 3, 1.0);
        record.m_ObjectId = 1;
        record.m_RecordIndex = 0;
        const double before = bench::PeakMemoryMiB();
        bench::Report(QStringLiteral("history of 1000 edits of %1 vertices").arg(historyVertices), 1000, "edits",
                      Measure([&] {
                          for (int i = 0; i < 1000; ++i)
                              history.PushRecordEdit(RecordEdit{host.id, "bench.shp", 0, record, record});
                          return history.UndoStack().size() == 1000;
                      }));
        std::printf("history memory: %.1f MiB above the start\n", bench::PeakMemoryMiB() - before);
    }

    bench::RunTopologyBenches(folder);
    return 0;
}
