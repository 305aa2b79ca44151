#pragma once

#include <QDialog>

class QDoubleSpinBox;

namespace korvane {

class ProjectDocument;

// The project's vertex-coincidence tolerance, shown and taken in millimetres
// (the document keeps metres). OK stores; Restore Defaults only sets the box.
class ProjectSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    ProjectSettingsDialog(ProjectDocument& document, QWidget* parent = nullptr);

    void accept() override;

private:
    ProjectDocument* m_Document;
    QDoubleSpinBox* m_Tolerance;
};

} // namespace korvane
