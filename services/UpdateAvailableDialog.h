#pragma once

#include "services/UpdateCheck.h"

#include <QDialog>

namespace korvane::update {

// Offers a new version with its change log; Accepted means "Update Now".
class UpdateAvailableDialog : public QDialog
{
    Q_OBJECT

public:
    UpdateAvailableDialog(const QString& installedVersion, const UpdateVerdict& verdict, QWidget* parent = nullptr);
};

} // namespace korvane::update
