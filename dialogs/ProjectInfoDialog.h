#pragma once

#include <QDialog>

namespace korvane {

class ProjectDocument;

// The open project's name, folder and layer-codes file, read-only; a copy
// taken at construction.
class ProjectInfoDialog : public QDialog
{
    Q_OBJECT
public:
    ProjectInfoDialog(const ProjectDocument& document, QWidget* parent = nullptr);
};

} // namespace korvane
