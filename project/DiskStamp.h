#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace korvane {

// What the project file held when this document last read or wrote it, so
// that a save can tell whether another program (a second copy of Korvane)
// has written the file since.
class DiskStamp
{
public:
    void Take(const QString& path, const QByteArray& bytes);
    void Clear() { m_Valid = false; }
    // A write of this document is under way: until it ends the file may
    // hold either the stamped bytes or these, and neither is another
    // program's change.
    void BeginWrite(const QByteArray& bytes);
    // The write ended; what it wrote becomes the stamp when it succeeded.
    void EndWrite(const QString& path, bool written);
    // True when the file exists and holds other bytes than the ones taken
    // (or being written); the size and time answer quickly, the content
    // hash decides.
    bool ChangedOnDisk(const QString& path) const;

private:
    bool m_Valid = false;
    qint64 m_Size = 0;
    QDateTime m_Modified;
    QByteArray m_Hash;
    qint64 m_WritingSize = -1;
    QByteArray m_WritingHash;
};

} // namespace korvane
