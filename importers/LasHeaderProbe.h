#pragma once

// The LAS header reading shared by the checks of a file's layout and of its
// compressed points; internal to the importers.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstring>
#include <string>

namespace korvane::lasheader {

template <typename T>
T ReadLe(const unsigned char* bytes)
{
    // The LAS format is little-endian, as is every platform we build for.
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

inline QString ToQString(const std::string& path)
{
    return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

// Reads a header for the consistency check: the fields it needs sit in the
// first 375 bytes (fewer for older versions) and in records found by seeking.
class HeaderProbe
{
public:
    HeaderProbe(const std::string& path, std::string* error) : m_Path(path), m_Error(error) {}

    bool Open()
    {
        m_File.setFileName(ToQString(m_Path));
        if (!m_File.open(QIODevice::ReadOnly))
            return false;
        m_Size = static_cast<std::uint64_t>(m_File.size());
        return true;
    }

    std::uint64_t Size() const { return m_Size; }

    // Reads sizeof(T) bytes at offset; false when the file ends before them.
    template <typename T>
    bool At(std::uint64_t offset, T* value)
    {
        unsigned char bytes[sizeof(T)];
        if (offset > m_Size || m_Size - offset < sizeof(T) || !m_File.seek(static_cast<qint64>(offset))
            || m_File.read(reinterpret_cast<char*>(bytes), sizeof(T)) != qint64(sizeof(T)))
            return false;
        *value = ReadLe<T>(bytes);
        return true;
    }

    bool Read(std::uint64_t offset, void* target, std::uint64_t length)
    {
        return offset <= m_Size && m_Size - offset >= length && m_File.seek(static_cast<qint64>(offset))
            && m_File.read(static_cast<char*>(target), static_cast<qint64>(length)) == qint64(length);
    }

    // A second reader of the same file, placed at offset.
    bool OpenAt(std::uint64_t offset, QFile* file) const
    {
        file->setFileName(ToQString(m_Path));
        return offset <= m_Size && file->open(QIODevice::ReadOnly) && file->seek(static_cast<qint64>(offset));
    }

    bool Fail(const std::string& detail)
    {
        *m_Error = "Damaged LAS header in " + m_Path + ": " + detail + ".";
        return false;
    }

private:
    std::string m_Path;
    std::string* m_Error;
    QFile m_File;
    std::uint64_t m_Size = 0;
};

struct HeaderFacts {
    int minor = 0;
    std::uint64_t headerSize = 0;
    std::uint64_t pointOffset = 0;
    std::uint64_t vlrCount = 0;
    int format = 0;
    bool compressed = false;
    std::uint64_t recordLength = 0;
    std::uint64_t pointCount = 0;
};

inline std::string Num(std::uint64_t value)
{
    return std::to_string(value);
}

// The laszip record and the compressed point data as LASzip reads them: its
// items, its chunks and the chunk table LASzip seeks by.
bool CheckCompressedPoints(HeaderProbe& probe, const HeaderFacts& facts, const QByteArray& laszipRecord);

// The points of each chunk a laszip record names when all chunks but the
// last hold the same number; 0 otherwise.
std::uint32_t LaszipFixedChunkSize(const QByteArray& laszipRecord);

} // namespace korvane::lasheader
