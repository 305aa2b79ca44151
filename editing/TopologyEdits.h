#pragma once

#include "core/LineGeometry.h"
#include "core/PendingEdits.h"
#include "editing/VertexPicking.h"
#include "geometry/PlanarArrangement.h"
#include "geometry/VertexList.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class EditingHost;
class RecordCommands;
class RecordWriter;
class UndoHistory;

// A ring without the repeat of its first vertex at the end.
XyzList PolygonRing(const XyzList& coords, double tolerance);
inline XyzList PolygonRing(const LinePolyline& record, double tolerance)
{
    return PolygonRing(record.m_Coords, tolerance);
}

// Where a click meets a ring's boundary on the screen: the segment (vertex i
// to i + 1, the last back to the first) nearest the click, within
// `tolerance` logical pixels, and the parameter of the click's projection
// onto it on the screen.
struct RingScreenHit {
    std::uint64_t segment = 0;
    double t = 0.0;
};
std::optional<RingScreenHit> NearestRingSegmentOnScreen(const ScreenView& view, QPoint click, const XyzList& ring,
                                                        double tolerance);

// The commands that rebuild features from their neighbours: polygon from
// polylines, polygon auto-complete, cut, explode and join. Each changes the
// files only once it is sure to succeed, inside one edit group, so one Undo
// takes the whole command back; a refusal changes no file. New features go
// to the pending edits and are saved by the commit tail, whose save records
// them in the open group. Screen picks are the caller's: the commands take
// the picked record or the probe point.
class TopologyEdits
{
public:
    struct Hooks {
        // The vertex-coincidence tolerance; 0.001 when empty.
        std::function<double()> tolerance;
        // The project's current layer code and whether a project is open.
        std::function<std::optional<int>()> currentLayer;
        // Saves and selects the newest record of the sink (0 polylines, 1
        // polygons).
        std::function<void(int kind)> commitTail;
        // The pending edits changed: show them and update the actions.
        std::function<void()> pendingChanged;
        std::function<void(const QString&)> toastInfo;
        std::function<void(const QString&)> toastSuccess;
        // Red markers where a chain stops; an empty list removes them.
        std::function<void(const XyzList&)> chainStopMarkers;
        // Near-miss gaps shown blinking; empty lists remove them.
        std::function<void(const XyzList& markers, const XyzList& segments)> gapPreview;
        // The drawing tool's stroke is used up.
        std::function<void()> clearStroke;
        std::function<void(const std::string& fileId, int position)> select;
    };

    // One entry of the linework the polygon commands assemble.
    struct Linework {
        std::vector<ArrangementPolyline> lines; // id = index
        std::vector<std::pair<std::string, int>> sources; // file id, position
    };

    TopologyEdits(EditingHost& host, RecordWriter& writer, UndoHistory& history, RecordCommands& commands,
                  PendingEdits& edits, Hooks hooks);

    double Tolerance() const;

    // Crossing points put into a written neighbour so that it shares them
    // with a new polygon; one undoable record edit. Warnings name `title`.
    bool SpliceVerticesIntoRecord(const std::string& fileId, int position, const QString& title,
                                  const CrossingPoint& a, const CrossingPoint& b);
    bool SpliceVertexIntoRecord(const std::string& fileId, int position, const QString& title,
                                const CrossingPoint& crossing);
    // A pending polygon or a closed record of a loaded file has this outline
    // in plan.
    bool PolygonOutlineExists(const XyzList& ring);

    // Polygon from polylines. False (with its toast) when the current layer
    // takes no polygons.
    bool CheckPolygonLayer();
    // The records of visible shapefiles with two vertices or more; closed
    // ones get their ring closed when `closeRings`.
    Linework CollectLinework(bool closeRings);
    // A click on the polyline at (fileId, position).
    void PolygonFromChain(const std::string& fileId, int position, bool use3D);
    // A click away from any polyline: `probe` turns the mean height of the
    // linework into the plan point clicked, false when there is none.
    void PolygonFromEnclosing(const std::function<bool(double meanZ, double& x, double& y)>& probe, bool use3D);

    // Drawing-time commands on the stroke's vertices. True when they changed
    // something.
    bool AutoComplete(int layerCode, const XyzList& stroke, bool planar, std::optional<double> flatZ);
    bool Cut(const XyzList& stroke);

    // A drawing vertex snapped onto segment `segment` of a written record, at
    // parameter t, becomes a vertex of that record too (an undo step, or
    // part of the open group). Points at an existing vertex are left alone.
    void InsertConformingVertex(const std::string& fileId, int position, int segment, double t);

    // Explode at parameter t of segment `segment` of the polygon's ring.
    bool ExplodeRecord(const std::string& fileId, int position, std::uint64_t segment, double t);
    // One click of the Join tool on a polygon (null: no polygon hit). The
    // first polygon chosen lives in `firstId` and `firstPosition`.
    void JoinClick(const std::pair<std::string, int>* hit, std::string& firstId, int& firstPosition);

private:
    bool Splice(const std::string& fileId, int position, const QString& title, const XyzList& coords);
    void AppendPolygon(int layerCode, std::vector<QString> attributes, const XyzList& ring);
    void AppendPolyline(int layerCode, std::vector<QString> attributes, const XyzList& line);
    const LinePolyline* Record(const std::string& fileId, int position) const;
    void OpenGroup();
    void Toast(const std::function<void(const QString&)>& hook, const QString& text) const;
    std::vector<QString> EmptyAttributes() const;

    EditingHost& m_Host;
    RecordWriter& m_Writer;
    UndoHistory& m_History;
    RecordCommands& m_Commands;
    PendingEdits& m_Edits;
    Hooks m_Hooks;
};

} // namespace korvane
