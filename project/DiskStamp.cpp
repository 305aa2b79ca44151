#include "project/DiskStamp.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace korvane {

namespace {

QByteArray HashOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace

void DiskStamp::Take(const QString& path, const QByteArray& bytes)
{
    BeginWrite(bytes);
    EndWrite(path, true);
}

void DiskStamp::BeginWrite(const QByteArray& bytes)
{
    m_WritingSize = bytes.size();
    m_WritingHash = HashOf(bytes);
}

void DiskStamp::EndWrite(const QString& path, bool written)
{
    if (written) {
        m_Valid = true;
        m_Size = m_WritingSize;
        m_Modified = QFileInfo(path).lastModified();
        m_Hash = m_WritingHash;
    }
    m_WritingSize = -1;
    m_WritingHash.clear();
}

bool DiskStamp::ChangedOnDisk(const QString& path) const
{
    if (!m_Valid)
        return false;
    const QFileInfo info(path);
    if (!info.exists())
        return false; // nothing there to lose
    if (info.size() == m_Size && info.lastModified() == m_Modified)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false; // the write reports why it cannot reach the file
    const QByteArray hash = HashOf(file.readAll());
    return hash != m_Hash && hash != m_WritingHash;
}

} // namespace korvane
