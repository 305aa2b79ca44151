#pragma once

#include <QSaveFile>

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// An output written beside its final path and moved into place only when every
// byte reached the disk, so a full disk or a size limit leaves no cut file.
// Bytes are gathered in a buffer and handed over in large blocks.
class OutputFile {
public:
    explicit OutputFile(const std::string& path);

    bool Open();
    void Bytes(const void* data, std::size_t size);
    void U8(std::uint8_t value) { Bytes(&value, 1); }
    void U16(std::uint16_t value);
    void U32(std::uint32_t value);
    void F64(double value);
    // Bytes handed over so far, the offset of the next byte.
    std::uint64_t Position() const { return m_Flushed + m_Buffer.size(); }
    // Rewrites bytes already written, such as a header whose offsets are
    // known only at the end.
    void Patch(std::uint64_t offset, const std::vector<std::uint8_t>& bytes);
    // Writes the rest and renames; false when any write or the rename failed.
    bool Commit();

private:
    void Flush();

    QSaveFile m_File;
    std::vector<char> m_Buffer;
    std::uint64_t m_Flushed = 0;
    bool m_Failed = false;
};

} // namespace korvane
