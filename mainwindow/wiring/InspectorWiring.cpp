#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "editing/EditedAttribsInspector.h"

#include <QStringList>

#include <vector>

namespace korvane {

namespace {

// The inspector names a pending record by its position; a position outside
// the list (a stale or negative one) changes nothing.
template <class Record>
void ReplaceAttributes(std::vector<Record>& records, int index, const QStringList& attributes)
{
    if (index < 0 || index >= int(records.size()))
        return;
    records[std::size_t(index)].attributes.assign(attributes.begin(), attributes.end());
}

} // namespace

// The edits of records already in a shapefile, their layer and the
// coordinates window belong to feature editing, which connects them.
void MainWindow::WireAttributeInspector()
{
    EditedAttribsInspector* inspector = d->attribsInspector;
    if (!inspector)
        return;
    connect(inspector, &EditedAttribsInspector::PolylineAttribsEdited, this,
            [this](int index, const QStringList& attributes) {
                ReplaceAttributes(d->pendingEdits.polylines, index, attributes);
            });
    connect(inspector, &EditedAttribsInspector::PolygonAttribsEdited, this,
            [this](int index, const QStringList& attributes) {
                ReplaceAttributes(d->pendingEdits.polygons, index, attributes);
            });
}

} // namespace korvane
