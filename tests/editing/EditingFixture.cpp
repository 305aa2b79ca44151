/*
 * Provides the test doubles and file helpers shared by the editing tests. FakeHost keeps each
 * loaded shapefile as a File that owns its LineGeometry, hands out VectorFileRef views of those
 * entries, and counts or stores every notification it receives. LogCapture swaps in a Qt message
 * handler that appends info-level text to one mutex-guarded global list. MakeSlotFile writes a
 * small slot-style shapefile, and Snapshot reads back its three files' bytes so a test can check
 * that nothing on disk changed.
 */
#include "EditingFixture.h"

#include "../vectorstore/ShapefileFixtures.h"

#include "vectorstore/ShapefileReader.h"

#include <QDir>
#include <QMutex>

#include <shapefil.h>

namespace korvane::test {

namespace {
// Shared by every LogCapture: each new capture clears the list, so only the newest capture's lines
// are kept.
QMutex g_LogMutex;
QStringList g_LogLines;

// Only QtInfoMsg text is kept; other message types are dropped here and are not passed on to the
// previous handler.
void CollectInfo(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtInfoMsg)
        return;
    QMutexLocker lock(&g_LogMutex);
    g_LogLines << text;
}
} // namespace

FakeHost::File& FakeHost::Load(const std::string& id, const std::string& shpPath)
{
    File file;
    file.id = id;
    file.path = shpPath;
    // The store lives behind a unique_ptr, so its address stays the same when `files` grows and
    // the pointers in earlier VectorFileRefs remain valid; the returned File& does not survive the
    // next Load.
    file.geometry = std::make_unique<LineGeometry>();
    std::string error;
    // qFatal ends the whole test process, so a broken fixture cannot pass unnoticed.
    if (!LoadShapefile(shpPath, *file.geometry, &error))
        qFatal("cannot load %s: %s", shpPath.c_str(), error.c_str());
    files.push_back(std::move(file));
    return files.back();
}

void FakeHost::Unload(const std::string& id)
{
    // Removes every entry with this id, which also frees its store and leaves any VectorFileRef
    // pointing at it dangling.
    std::erase_if(files, [&](const File& f) { return f.id == id; });
}

LineGeometry& FakeHost::Store(const std::string& id)
{
    // Requires the id to be loaded; a not-found result is not checked before it is dereferenced.
    return *FindVectorFile(id).geometry;
}

VectorFileRef FakeHost::FindVectorFile(const std::string& id)
{
    // The first entry with this id and a store wins; entries without a geometry are skipped.
    for (File& file : files) {
        if (file.id == id && file.geometry)
            return {file.id, file.path, file.geometry.get(), file.bounds, file.visible};
    }
    return {};
}

std::vector<VectorFileRef> FakeHost::VectorFiles()
{
    std::vector<VectorFileRef> refs;
    for (File& file : files)
        refs.push_back({file.id, file.path, file.geometry.get(), file.bounds, file.visible});
    return refs;
}

bool FakeHost::ApplyOrthoZ(const std::string& id, bool hasZ, double z)
{
    // Only updates entries a test has already put in `orthophotos`; an unknown id returns false
    // and adds nothing.
    auto it = orthophotos.find(id);
    if (it == orthophotos.end())
        return false;
    it->second = {hasZ, z};
    return true;
}

LogCapture::LogCapture()
{
    QMutexLocker lock(&g_LogMutex);
    g_LogLines.clear();
    // Keeps the handler that was active before so the destructor can put it back.
    m_Previous = qInstallMessageHandler(&CollectInfo);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_Previous);
}

QStringList LogCapture::Lines(const QString& prefix) const
{
    QMutexLocker lock(&g_LogMutex);
    QStringList lines;
    // The default empty prefix matches every line, because any string starts with an empty one.
    for (const QString& line : g_LogLines) {
        if (line.startsWith(prefix))
            lines << line;
    }
    return lines;
}

std::string MakeSlotFile(const QString& dir, const char* name, int shapeType,
                         const std::vector<std::vector<double>>& shapes, const std::vector<int>& layers)
{
    const std::string base = QDir(dir).filePath(name).toStdString();
    std::vector<FixtureShape> fixture;
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        // An empty coordinate list becomes shape type 0 with no parts; any other becomes a single
        // part that starts at vertex 0.
        fixture.push_back({ shapes[i].empty() ? 0 : shapeType,
            shapes[i].empty() ? std::vector<int> {} : std::vector<int> { 0 }, shapes[i] });
        // Missing layer entries default to 0.
        const int layer = i < layers.size() ? layers[i] : 0;
        const int kind = shapeType == SHPT_POINTZ ? 0 : shapeType == SHPT_POLYGONZ ? 2 : 1;
        // For example, the first shape of an ARCZ file with layer 1 gets the row {"1", "1", "1",
        // "L1", "2", "#FF112233"}.
        rows.push_back({std::to_string(i + 1), std::to_string(layer), std::to_string(kind), "L" + std::to_string(layer),
                        "2", "#FF112233"});
    }
    if (!WriteShapefile(base, shapeType, fixture, SlotFrameworkFields(), rows))
        qFatal("cannot write the fixture %s", base.c_str());
    return base + ".shp";
}

ShapefileBytes Snapshot(const std::string& shpPath)
{
    // Drops the last four characters, so the argument must end in ".shp".
    const std::string base = shpPath.substr(0, shpPath.size() - 4);
    return {ReadAll(base + ".shp"), ReadAll(base + ".shx"), ReadAll(base + ".dbf")};
}

} // namespace korvane::test
