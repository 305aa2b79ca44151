#pragma once

#include <QDialog>

namespace korvane::versiongate {

// Tells the user that this version may no longer be used; offers the download
// page and a way to quit. It has no close button: the caller quits however it
// ends.
class VersionExpiredDialog : public QDialog
{
    Q_OBJECT

public:
    VersionExpiredDialog(const QString& message, const QString& downloadUrl, QWidget* parent = nullptr);
};

} // namespace korvane::versiongate
