#pragma once

#include <QDialog>

namespace korvane {

// The program's name and version, the CAD converter's version (or that it is
// missing) and the notices of the libraries it uses.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

} // namespace korvane
