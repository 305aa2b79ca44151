// The saving machinery of the project document: debounced background saves,
// immediate saves and the explicit save. Every write goes through
// WriteFileBytes, so an interrupted write never damages the previous file.

#include "project/BackgroundWriter.h"
#include "project/FileWriter.h"
#include "project/ProjectDocument.h"


#include <QCoreApplication>
#include <QDir>
#include <QPointer>

namespace korvane {

namespace {

QString NoProjectOpenMessage()
{
    return QCoreApplication::translate("korvane::ProjectDocument", "No project is open.");
}

QString ChangedOnDiskMessage(const QString& path)
{
    return QCoreApplication::translate("korvane::ProjectDocument",
                                       "'%1' was changed by another program, perhaps another copy of Korvane, since "
                                       "this project was opened. It was not overwritten, so nothing the other "
                                       "program added is lost.")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace

void ProjectDocument::RequestAutosave()
{
    if (!m_Open)
        return;
    m_SavePending = true;
    SetDirty(true);
    m_SaveTimer.start();
}

void ProjectDocument::OnSaveTimer()
{
    if (m_Open && m_SavePending)
        StartAsyncSave();
}

bool ProjectDocument::JoinWriter(QString* error)
{
    // An explicit save's write, run elsewhere, is not the writer's: the
    // running flag stays with it.
    if (!m_Writer->IsActive())
        return true;
    const bool ok = m_Writer->Join(error);
    m_WriteRunning = false;
    m_DiskStamp.EndWrite(m_ProjectFilePath, ok);
    return ok;
}

bool ProjectDocument::WriteOwnFile(const QByteArray& bytes, QString* error, const WriteRunner& runWrite) const
{
    if (m_DiskStamp.ChangedOnDisk(m_ProjectFilePath)) {
        if (error)
            *error = ChangedOnDiskMessage(m_ProjectFilePath);
        return false;
    }
    bool written = false;
    const auto write = [&] { written = WriteFileBytes(m_ProjectFilePath, bytes, error); };
    m_DiskStamp.BeginWrite(bytes);
    if (!runWrite || !runWrite(write))
        write();
    m_DiskStamp.EndWrite(m_ProjectFilePath, written);
    return written;
}

bool ProjectDocument::FileChangedOnDisk() const
{
    return m_Open && m_DiskStamp.ChangedOnDisk(m_ProjectFilePath);
}

void ProjectDocument::AcceptDiskChanges()
{
    m_DiskStamp.Clear();
}

void ProjectDocument::DiscardPendingSave()
{
    m_SaveTimer.stop();
    JoinWriter();
    m_SavePending = false;
    SetDirty(false);
}

void ProjectDocument::StartAsyncSave()
{
    if (m_WriteRunning || !m_SavePending)
        return;
    JoinWriter();
    if (m_DiskStamp.ChangedOnDisk(m_ProjectFilePath)) {
        ReportWriteFailure(ChangedOnDiskMessage(m_ProjectFilePath));
        return;
    }
    const QByteArray bytes = ToJson();
    m_SavePending = false;
    m_WriteRunning = true;
    m_DiskStamp.BeginWrite(bytes);
    const std::uint64_t ticket = ++m_WriteTicket;
    // The document joins the writer before it is destroyed, so the guard is
    // still valid on the writer thread; Qt drops the queued call if the
    // document goes away before it runs.
    QPointer<ProjectDocument> guard(this);
    const bool started = m_Writer->Start(m_ProjectFilePath, bytes, [guard, ticket] {
        if (ProjectDocument* document = guard.data())
            QMetaObject::invokeMethod(
                document, [guard, ticket] {
                    if (guard)
                        guard->OnAsyncSaveFinished(ticket);
                },
                Qt::QueuedConnection);
    });
    if (!started) {
        // No thread available: write on this thread rather than lose the save.
        m_WriteRunning = false;
        m_DiskStamp.EndWrite(m_ProjectFilePath, false);
        QString error;
        if (!WriteOwnFile(bytes, &error)) {
            ReportWriteFailure(error);
            return;
        }
    }
    // The document counts as saved once its bytes are handed to the writer;
    // a failed write raises the flag again.
    SetDirty(false);
}

void ProjectDocument::OnAsyncSaveFinished(std::uint64_t ticket)
{
    // A synchronous save may have joined this write already, and a newer
    // write may be running: only the completion of the current write counts.
    if (ticket != m_WriteTicket || !m_Writer->IsActive())
        return;
    QString error;
    if (!JoinWriter(&error)) {
        ReportWriteFailure(error);
        return;
    }
    if (m_SavePending)
        StartAsyncSave();
}

void ProjectDocument::ReportWriteFailure(const QString& error)
{
    // Nothing is lost: the document stays dirty with the save pending, so the
    // next change, the explicit save or closing writes it again.
    m_SavePending = true;
    SetDirty(true);
    qWarning().noquote() << "[project] save failed:" << error;
    emit SaveFailed(m_ProjectFilePath, error);
}

void ProjectDocument::SaveImmediately()
{
    if (!m_Open || m_ProjectFilePath.isEmpty())
        return;
    // Two writes of the same file must never overlap. The outcome of a
    // joined background write does not matter: the whole document follows.
    JoinWriter();
    WriteDocumentNow();
}

void ProjectDocument::WriteDocumentNow()
{
    if (m_WriteRunning) {
        // An explicit save is writing elsewhere while this thread's events
        // go on: two writes of one file never overlap, so this change is
        // written after that one.
        m_SavePending = true;
        SetDirty(true);
        return;
    }
    QString error;
    if (!WriteOwnFile(ToJson(), &error)) {
        ReportWriteFailure(error);
        return;
    }
    m_SavePending = false;
    SetDirty(false);
}

bool ProjectDocument::SaveNow(QString* error, const WriteRunner& runWrite)
{
    if (!m_Open) {
        if (error)
            *error = NoProjectOpenMessage();
        return false;
    }
    m_SaveTimer.stop();
    JoinWriter();
    m_SavePending = false;
    QString reason;
    // A background save asked for while the file is written elsewhere waits
    // for it: two writes of one file never overlap.
    m_WriteRunning = true;
    const bool written = WriteOwnFile(ToJson(), &reason, runWrite);
    m_WriteRunning = false;
    if (!written) {
        // What the window shows is not in the file: the title keeps its "*"
        // even when drawn features were written just before.
        m_SavePending = true;
        SetDirty(true);
        qWarning().noquote() << "[project] save failed:" << reason;
        if (error)
            *error = reason;
        return false;
    }
    if (m_SavePending)
        m_SaveTimer.start(); // changed during the write: still dirty
    else
        SetDirty(false);
    return true;
}

void ProjectDocument::FlushPendingSave()
{
    m_SaveTimer.stop();
    if (!JoinWriter())
        m_SavePending = true; // the background write failed: write again below
    if (!m_SavePending || !m_Open || m_ProjectFilePath.isEmpty())
        return;
    WriteDocumentNow();
}

bool ProjectDocument::SaveCopyTo(const QString& path, QString* error) const
{
    if (!m_Open) {
        if (error)
            *error = NoProjectOpenMessage();
        return false;
    }
    return WriteFileBytes(path, ToJson(), error);
}

bool ProjectDocument::WriteNow(QString* error) const
{
    return WriteOwnFile(ToJson(), error);
}

} // namespace korvane
