#include "sessions/ModalDialogGuard.h"

#include <QApplication>
#include <QDialog>
#include <QProgressDialog>
#include <QWidget>

namespace korvane {

ModalDialogGuard::ModalDialogGuard(int graceMs)
    : m_AlreadyOpen(QApplication::activeModalWidget())
{
    m_Timer.setInterval(graceMs);
    connect(&m_Timer, &QTimer::timeout, this, &ModalDialogGuard::Check);
    m_Timer.start();
}

QString ModalDialogGuard::FailureText() const
{
    return QStringLiteral("Modal dialog '%1' opened during replay and was rejected: an unattended replay cannot answer it")
        .arg(m_RejectedName);
}

void ModalDialogGuard::Check()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == m_AlreadyOpen)
        return;
    // A progress window asks nothing: the program closes it when its work
    // is done, and rejecting it would break off that work.
    if (qobject_cast<QProgressDialog*>(modal))
        return;
    if (m_RejectedName.isEmpty()) {
        m_RejectedName = modal->objectName().isEmpty() ? modal->windowTitle() : modal->objectName();
        if (m_RejectedName.isEmpty())
            m_RejectedName = QString::fromLatin1(modal->metaObject()->className());
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

} // namespace korvane
