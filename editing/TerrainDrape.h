#pragma once

#include "geometry/TerrainHeight.h"
#include "geometry/VertexList.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace korvane {

class EditingHost;
class RecordWriter;
class UndoHistory;

// Gives every vertex the ground height of the clouds under it; a vertex
// with no surface within the search keeps its height. Returns how many took
// a height.
int DrapeVertices(XyzList& coords, const std::vector<TerrainSurfaceSource>& sources,
                  const TerrainPointFilter& filter);

// Project to Terrain: drapes one record onto the clouds, writes it in place
// and records the change as one undo step. A record not written yet changes
// in memory only. Refusals and results are toasts; `busy` brackets the
// height search (the wait cursor).
class TerrainDrape
{
public:
    struct Hooks {
        std::function<void(const QString&)> toastInfo;
        std::function<void(bool)> busy;
    };

    TerrainDrape(EditingHost& host, RecordWriter& writer, UndoHistory& history, Hooks hooks);

    void ProjectToTerrain(const std::string& fileId, int position, const std::vector<TerrainSurfaceSource>& sources,
                          const TerrainPointFilter& filter);

private:
    EditingHost& m_Host;
    RecordWriter& m_Writer;
    UndoHistory& m_History;
    Hooks m_Hooks;
};

} // namespace korvane
