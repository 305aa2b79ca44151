// The topology commands on records named by their caller: the polygon from
// a checked chain of polylines and the cut of one given polygon. Unlike the
// click tools they pick nothing themselves and report instead of toasting.
#include "mainwindow/editing/TopologyCommands.h"

#include "core/PendingEdits.h"
#include "editing/RecordCommands.h"
#include "editing/UndoHistory.h"
#include "geometry/RingClosure.h"
#include "mainwindow/editing/DrawingCommits.h"
#include "mainwindow/editing/EditingSession.h"

namespace korvane {

namespace {

// Opens a group of the history unless one is open; closing it ends only a
// group it opened, so a caller's open group takes the whole command.
class GroupScope
{
public:
    explicit GroupScope(UndoHistory& history)
        : m_History(history)
        , m_Opened(!history.IsGroupOpen())
    {
        if (m_Opened)
            m_History.BeginEditGroup();
    }
    ~GroupScope()
    {
        if (m_Opened)
            m_History.EndEditGroup();
    }
    GroupScope(const GroupScope&) = delete;
    GroupScope& operator=(const GroupScope&) = delete;

private:
    UndoHistory& m_History;
    bool m_Opened;
};

} // namespace

bool TopologyCommands::SavePolygons(std::vector<PendingPolygon> polygons)
{
    const std::size_t before = m_Pending.polygons.size();
    for (PendingPolygon& polygon : polygons)
        m_Pending.polygons.push_back(std::move(polygon));
    ShowPending();
    m_Drawing.CommitTail(1);
    // A save that wrote the features left none of them pending.
    if (m_Pending.polygons.size() <= before)
        return true;
    m_Pending.polygons.resize(before);
    ShowPending();
    return false;
}

std::optional<TopologyCommands::NamedRecord> TopologyCommands::SavedPolygon(const XyzList& ring) const
{
    const std::string& fileId = m_Session.SelectedFileId();
    const VectorFileRef file = m_Session.FindVectorFile(fileId);
    if (!file)
        return std::nullopt;
    const auto& records = file.geometry->m_Polylines;
    for (std::size_t i = records.size(); i-- > 0;) {
        const LinePolyline& record = records[i];
        if (record.m_Closed && record.m_RecordIndex >= 0 && SameRing2D(record.m_Coords, ring, Tolerance()))
            return NamedRecord{fileId, static_cast<int>(i)};
    }
    return std::nullopt;
}

TopologyCommands::NamedOutcome TopologyCommands::AddPolygonUsingUp(int layerCode, const XyzList& ring,
                                                                   const std::vector<NamedRecord>& sources)
{
    NamedOutcome outcome;
    const GroupScope group(m_Session.History());
    PendingPolygon polygon;
    polygon.layerCode = layerCode;
    polygon.coords = ring;
    if (!SavePolygons({std::move(polygon)})) {
        outcome.status = NamedOutcome::Status::SaveFailed;
        return outcome;
    }
    // The commit tail selected the new polygon; the deletions below clear
    // the selection.
    outcome.created.push_back({m_Session.SelectedFileId(), m_Session.SelectedPosition()});
    const QString title = tr("Polygon from Polylines");
    for (const NamedRecord& source : sources) {
        if (m_Session.Commands().DeleteRecord(source.fileId, source.position, title))
            outcome.deleted.push_back(source);
    }
    return outcome;
}

TopologyCommands::NamedOutcome TopologyCommands::ReplaceByPieces(const NamedRecord& original, const XyzList& pieceA,
                                                                 const XyzList& pieceB)
{
    NamedOutcome outcome;
    const VectorFileRef file = m_Session.FindVectorFile(original.fileId);
    if (!file || original.position < 0
        || static_cast<std::size_t>(original.position) >= file.geometry->m_Polylines.size()) {
        outcome.status = NamedOutcome::Status::RemoveFailed;
        return outcome;
    }
    const LinePolyline record = file.geometry->m_Polylines[static_cast<std::size_t>(original.position)];
    const GroupScope group(m_Session.History());
    std::vector<PendingPolygon> pieces;
    for (const XyzList* coords : {&pieceA, &pieceB}) {
        PendingPolygon piece;
        piece.layerCode = record.m_LayerCode;
        piece.attributes = record.m_Attributes;
        piece.coords = *coords;
        pieces.push_back(std::move(piece));
    }
    // The pieces are written before the original goes: a failed save loses
    // nothing.
    if (!SavePolygons(std::move(pieces))) {
        outcome.status = NamedOutcome::Status::SaveFailed;
        return outcome;
    }
    for (const XyzList* piece : {&pieceA, &pieceB}) {
        if (const std::optional<NamedRecord> saved = SavedPolygon(*piece))
            outcome.created.push_back(*saved);
    }
    const QString title = tr("Cut Polygon");
    if (!m_Session.Commands().DeleteRecord(original.fileId, original.position, title)) {
        // The original stays, so its pieces go again: the group changes
        // nothing in the end.
        for (const NamedRecord& piece : outcome.created)
            m_Session.Commands().DeleteRecord(piece.fileId, piece.position, title);
        outcome.created.clear();
        outcome.status = NamedOutcome::Status::RemoveFailed;
        return outcome;
    }
    outcome.deleted.push_back(original);
    if (!outcome.created.empty())
        m_Session.SetGeometrySelection(outcome.created.back().fileId, outcome.created.back().position);
    return outcome;
}

} // namespace korvane
