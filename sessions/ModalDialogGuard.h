#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWidget;

namespace korvane {

// While it lives, rejects any modal dialog that opens (and was not open when
// the guard began): an unattended replay has nobody to answer it and would
// otherwise wait for ever inside the dialog's own event loop. Progress
// windows are passed over.
class ModalDialogGuard : public QObject
{
public:
    explicit ModalDialogGuard(int graceMs);

    bool Rejected() const { return !m_RejectedName.isEmpty(); }
    // Names the first dialog rejected.
    QString FailureText() const;

private:
    void Check();

    QPointer<QWidget> m_AlreadyOpen;
    QTimer m_Timer;
    QString m_RejectedName;
};

} // namespace korvane
