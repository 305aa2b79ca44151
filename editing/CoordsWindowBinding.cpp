/*
 * Connects the single coordinates window to the vector store, the record writer and the undo
 * history. The constructor installs hooks: before another write of the bound record the window's
 * pending edits are accepted, after it the window is rebound to the new record, and an undo or
 * redo step first accepts those edits too. The window reads, Z-edits and writes records only
 * through the four callbacks it gets at creation. Each callback looks the file up again by id, and
 * the fourth reports finished edits to RecordCommands. A window that was closed but not yet
 * deleted never counts as bound.
 */
#include "editing/CoordsWindowBinding.h"

#include "editing/EditingHost.h"
#include "editing/RecordCommands.h"
#include "editing/RecordWriter.h"
#include "editing/UndoHistory.h"
#include "editing/ZEdits.h"
#include "vectorstore/ShapelibSupport.h"

namespace korvane {

namespace {

// Null for a missing file or a position outside the file's polylines; a record that is found may
// still have no coordinates, which the callers treat as deleted.
LinePolyline* RecordAt(const VectorFileRef& file, int position)
{
    if (!file || position < 0 || static_cast<std::size_t>(position) >= file.geometry->m_Polylines.size())
        return nullptr;
    return &file.geometry->m_Polylines[static_cast<std::size_t>(position)];
}

} // namespace

CoordsWindowBinding::CoordsWindowBinding(EditingHost& host, RecordWriter& writer, UndoHistory& history,
                                         RecordCommands& commands, QWidget* windowParent)
    : m_Host(host), m_Writer(writer), m_Commands(commands), m_WindowParent(windowParent)
{
    // Pending window edits are accepted before another write of the bound record, so the window's
    // Cancel cannot take back that other write.
    m_Writer.SetBeforeWrite([this](const std::string& fileId, int position) {
        if (IsBoundTo(fileId, position))
            AcceptOpenEdits();
    });
    // After that write the window is bound again to the record as it now stands.
    m_Writer.SetAfterWrite([this](const std::string& fileId, int position) {
        if (IsBoundTo(fileId, position))
            Rebind();
    });
    // Undo and redo steps likewise accept open window edits first, so those edits become their own
    // step before the history moves.
    history.SetBeforeStep([this] { AcceptOpenEdits(); });
}

CoordsWindowBinding::~CoordsWindowBinding()
{
    // The hooks capture this, so they are cleared before the binding is destroyed.
    m_Writer.SetBeforeWrite({});
    m_Writer.SetAfterWrite({});
    // The QPointer yields null when the window is already gone, and deleting null does nothing.
    delete m_Window.data();
}

bool CoordsWindowBinding::IsBoundTo(const std::string& fileId, int position) const
{
    // A closed window waits for its deletion and holds no binding any more.
    return m_Window && m_Window->isVisible() && m_Window->FileId() == fileId && m_Window->RecordIndex() == position;
}

void CoordsWindowBinding::AcceptOpenEdits()
{
    // A rebind is needed only when the window holds unaccepted changes; SetRecord then ends them
    // as accepted.
    if (m_Window && m_Window->isVisible() && m_Window->HasLocalChanges())
        Rebind();
}

void CoordsWindowBinding::Rebind()
{
    // Needs a live window, which each caller checks first; the record is taken from the window
    // itself, so the binding follows whatever record it currently shows.
    const std::string fileId = m_Window->FileId();
    const int position = m_Window->RecordIndex();
    VectorFileRef file = m_Host.FindVectorFile(fileId);
    LinePolyline* record = RecordAt(file, position);
    if (!record || record->m_Coords.empty()) {
        // Nothing left to show: end the binding the same way, then show the
        // record as deleted.
        m_Window->SetRecord(fileId, position, m_Window->CurrentRecord(), QString(), false);
        m_Window->OnRefresh();
        return;
    }
    // A style index beyond the file's styles gives an empty layer name instead of an out-of-range
    // read.
    const auto style = static_cast<std::uint32_t>(record->m_StyleIndex);
    const QString layerName = style < file.geometry->m_Styles.size()
        ? QString::fromStdString(file.geometry->m_Styles[style].m_LayerName)
        : QString();
    // Coordinates are editable only for records of a .shp file that carry a nonnegative shapefile
    // record index.
    const bool editable = EditedGeometryShapeExporter::EndsWithShp(file.path) && record->m_RecordIndex >= 0;
    // SetRecord ends the old binding as accepted before it takes the record.
    m_Window->SetRecord(fileId, position, *record, layerName, editable);
}

void CoordsWindowBinding::BindCoordsWindow(const std::string& fileId, int position, bool show)
{
    VectorFileRef file = m_Host.FindVectorFile(fileId);
    LinePolyline* record = RecordAt(file, position);
    // An invalid or deleted record leaves any window just as it is.
    if (!record || record->m_Coords.empty())
        return;
    const auto style = static_cast<std::uint32_t>(record->m_StyleIndex);
    const QString layerName = style < file.geometry->m_Styles.size()
        ? QString::fromStdString(file.geometry->m_Styles[style].m_LayerName)
        : QString();
    const bool editable = EditedGeometryShapeExporter::EndsWithShp(file.path) && record->m_RecordIndex >= 0;
    // A closed window is about to delete itself: a new one takes its place.
    if (m_Window && !m_Window->isVisible())
        m_Window.clear();
    // An open window on another record follows the new one even when show is false; a window
    // already on this record keeps its state and pending edits.
    if (m_Window) {
        if (!IsBoundTo(fileId, position))
            m_Window->SetRecord(fileId, position, *record, layerName, editable);
        if (!show)
            return;
    } else {
        // With no window, show false creates nothing.
        if (!show)
            return;
        // Each callback goes back through this binding, so the window never touches the store
        // directly; the last one hands before, after and the accepted flag to RecordCommands.
        m_Window = new FeatureCoordsWindow(
            [this](const std::string& id, int pos, LinePolyline& out) { return ReadRecord(id, pos, out); },
            [this](const std::string& id, int pos, FeatureCoordsWindow::ZEditOp op, double value,
                   const std::vector<int>& rows, LinePolyline& out, std::string& error) {
                return ApplyCoordsZEdit(id, pos, op, value, rows, out, error);
            },
            [this](const std::string& id, int pos, const LinePolyline& r, std::string& error) {
                return WriteRecord(id, pos, r, error);
            },
            [this](const std::string& id, int pos, const LinePolyline& before, const LinePolyline& after,
                   bool accepted) { m_Commands.FinishCoordsEdit(id, pos, before, after, accepted); },
            m_WindowParent);
        // The window's vertex signals are forwarded unchanged to whoever handles the highlight.
        connect(m_Window, &FeatureCoordsWindow::VertexSelected, this, &CoordsWindowBinding::VertexSelected);
        connect(m_Window, &FeatureCoordsWindow::HighlightCleared, this, &CoordsWindowBinding::HighlightCleared);
        m_Window->SetRecord(fileId, position, *record, layerName, editable);
    }
    // Reached only when show is true, for a new or a reused window.
    m_Window->show();
    m_Window->raise();
    m_Window->activateWindow();
}

void CoordsWindowBinding::CloseIfShowing(const std::string& fileId, int position)
{
    // Only a visible window on exactly this record is closed.
    if (IsBoundTo(fileId, position))
        m_Window->close();
}

bool CoordsWindowBinding::ReadRecord(const std::string& fileId, int position, LinePolyline& out)
{
    const LinePolyline* record = RecordAt(m_Host.FindVectorFile(fileId), position);
    // A deleted record, one with no coordinates, reads as absent.
    if (!record || record->m_Coords.empty())
        return false;
    out = *record;
    return true;
}

bool CoordsWindowBinding::ApplyCoordsZEdit(const std::string& fileId, int position, FeatureCoordsWindow::ZEditOp op,
                                           double value, const std::vector<int>& rows, LinePolyline& out,
                                           std::string& error)
{
    VectorFileRef file = m_Host.FindVectorFile(fileId);
    const LinePolyline* record = RecordAt(file, position);
    if (!record) {
        error = "Feature no longer exists.";
        return false;
    }
    if (record->m_Coords.empty()) {
        error = "Feature has been deleted.";
        return false;
    }
    if (!EditedGeometryShapeExporter::EndsWithShp(file.path) || record->m_RecordIndex < 0) {
        error = "This feature's Z is not editable.";
        return false;
    }
    // Coordinates are x, y, z triples, so vertex r keeps its Z at r*3+2; the edit works on a copy,
    // and the store changes only through the writer.
    std::vector<double> coords = record->m_Coords;
    const int n = static_cast<int>(coords.size() / 3);
    const bool point = IsPointFeature(*record);
    // Negative rows are skipped, and for lines rows at or past the vertex count as well.
    for (int row : rows) {
        if (row < 0)
            continue;
        // A point's Z is edited on its first vertex and copied to the second vertex's Z, once for
        // each nonnegative row given.
        if (point) {
            coords[2] = ApplyZOp(op, coords[2], value);
            coords[5] = coords[2];
            continue;
        }
        if (row >= n)
            continue;
        coords[static_cast<std::size_t>(row) * 3 + 2] = ApplyZOp(op, coords[static_cast<std::size_t>(row) * 3 + 2], value);
        // The first and last vertices of a closed record share one place, so editing one also
        // edits the other unless the other is in rows and gets its own turn; with n 5 and rows
        // {0}, vertices 0 and 4 change, and with rows {0, 4} each changes once.
        if (record->m_Closed && n > 1 && (row == 0 || row == n - 1)) {
            const int other = row == 0 ? n - 1 : 0;
            if (std::find(rows.begin(), rows.end(), other) == rows.end())
                coords[static_cast<std::size_t>(other) * 3 + 2] =
                    ApplyZOp(op, coords[static_cast<std::size_t>(other) * 3 + 2], value);
        }
    }
    // The scope object lives until the function returns, covering both the write and the
    // GeometryChanged notice.
    RecordWriter::OwnWriteScope own(m_Writer);
    if (!m_Writer.WriteCoords(fileId, *file.geometry, file.path, position, coords, error))
        return false;
    // Listeners hear of the change only after a successful write; on failure the writer's error
    // text is returned as it was set.
    m_Host.GeometryChanged(fileId);
    // The record is read back from the store, so the window gets exactly what was stored.
    out = file.geometry->m_Polylines[static_cast<std::size_t>(position)];
    return true;
}

bool CoordsWindowBinding::WriteRecord(const std::string& fileId, int position, const LinePolyline& record,
                                      std::string& error)
{
    VectorFileRef file = m_Host.FindVectorFile(fileId);
    // Only the record's existence is checked here; a missing record sets error and writes nothing.
    if (!RecordAt(file, position)) {
        error = "Feature no longer exists.";
        return false;
    }
    // Only the coordinates are the window's: the rest of the record stays as
    // the store holds it.
    RecordWriter::OwnWriteScope own(m_Writer);
    if (!m_Writer.WriteCoords(fileId, *file.geometry, file.path, position, record.m_Coords, error))
        return false;
    m_Host.GeometryChanged(fileId);
    return true;
}

} // namespace korvane
