#pragma once

#include "editing/FeatureCoordsWindow.h"

#include <QObject>
#include <QPointer>

#include <string>
#include <vector>

namespace korvane {

class EditingHost;
class RecordCommands;
class RecordWriter;
class UndoHistory;

// Keeps the one coordinates window bound to a record and answers its four
// callbacks. A write of the bound record by anything else first ends the
// window's binding as accepted (its edits become an undo step) and rebinds it
// afterwards, so the window's Cancel only ever takes back its own edits.
class CoordsWindowBinding : public QObject
{
    Q_OBJECT
public:
    CoordsWindowBinding(EditingHost& host, RecordWriter& writer, UndoHistory& history, RecordCommands& commands,
                        QWidget* windowParent);
    ~CoordsWindowBinding() override;

    // With show false only an open window follows; with show true the window
    // is created when needed, shown, raised and activated.
    void BindCoordsWindow(const std::string& fileId, int position, bool show);
    FeatureCoordsWindow* Window() const { return m_Window; }
    // Closes the window when it shows that record (after a delete).
    void CloseIfShowing(const std::string& fileId, int position);

    // The window's callbacks, reachable for tests and the automation tools.
    bool ReadRecord(const std::string& fileId, int position, LinePolyline& out);
    bool ApplyCoordsZEdit(const std::string& fileId, int position, FeatureCoordsWindow::ZEditOp op, double value,
                          const std::vector<int>& rows, LinePolyline& out, std::string& error);
    bool WriteRecord(const std::string& fileId, int position, const LinePolyline& record, std::string& error);

    // The window's edits become an undo step now, and it stays open on the
    // record as it stands.
    void AcceptOpenEdits();

signals:
    void VertexSelected(double x, double y, double z);
    void HighlightCleared();

private:
    bool IsBoundTo(const std::string& fileId, int position) const;
    void Rebind();

    EditingHost& m_Host;
    RecordWriter& m_Writer;
    RecordCommands& m_Commands;
    QWidget* m_WindowParent;
    QPointer<FeatureCoordsWindow> m_Window;
};

} // namespace korvane
