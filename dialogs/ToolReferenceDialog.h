#pragma once

#include <QDialog>

namespace korvane {

struct ToolReferenceRow;

// Every drawing, editing, fence, selection, snap, navigation and profile
// tool with its icon, name and numbered steps; non-modal and static.
class ToolReferenceDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ToolReferenceDialog(QWidget* parent = nullptr);

private:
    QWidget* BuildRow(const ToolReferenceRow& row, QWidget* parent);
};

} // namespace korvane
