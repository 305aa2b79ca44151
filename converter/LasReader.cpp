/*
 * Opens LAS/LAZ files with LASzip on a C++ stream, turns each failure into a runtime_error that
 * starts with "PotreeConverter: ", and destroys the reader on every failure path. LasReader owns
 * the stream buffer, the stream and the reader, and takes the header and point pointers once after
 * opening. Its destructor closes and destroys the reader while the stream is still alive, since
 * members are destroyed only after the destructor body.
 */
#include "converter/LasReader.h"

#include "importers/LasFileChecks.h"

#include <stdexcept>

namespace chunker_countsort_laszip {

laszip_POINTER openLasReader(const std::string& path, std::istream& stream)
{
    std::string damage;
    // The header is checked against the file before LASzip reads it, and damage receives the
    // reason.
    if (!korvane::CheckLasHeaderAgainstFile(path, &damage))
        throw std::runtime_error("PotreeConverter: " + damage);
    laszip_POINTER reader = nullptr;
    if (laszip_create(&reader) != 0 || !reader)
        throw std::runtime_error("PotreeConverter: laszip_create failed for '" + path + "'");
    if (laszip_request_compatibility_mode(reader, 1) != 0) {
        laszip_destroy(reader);
        throw std::runtime_error("PotreeConverter: laszip_request_compatibility_mode failed for '"
                                 + path + "'");
    }
    laszip_BOOL compressed = 0;
    // A stream that failed to open is caught here, before LASzip reads from it.
    if (!stream || laszip_open_reader_stream(reader, stream, &compressed) != 0) {
        const std::string reason = korvane::LaszipErrorText(reader);
        laszip_destroy(reader);
        throw std::runtime_error(
            "PotreeConverter: could not open '" + path
            + "'. The file may be missing, locked by another program, on a disconnected drive, "
              "truncated, or at a path this reader cannot represent." + reason);
    }
    return reader;
}

} // namespace chunker_countsort_laszip

namespace korvane {

std::string LaszipErrorText(laszip_POINTER reader)
{
    laszip_CHAR* text = nullptr;
    // No error, a null message or an empty message all give an empty string, so callers can append
    // the result unconditionally.
    if (laszip_get_error(reader, &text) != 0 || !text || !*text)
        return {};
    return std::string(" (LASzip: ") + text + ")";
}

namespace {

constexpr std::size_t kStreamBufferBytes = 256 * 1024;

} // namespace

LasReader::LasReader(const std::string& path)
    : m_path(path), m_streamBuffer(kStreamBufferBytes), m_stream(std::make_unique<std::ifstream>())
{
    // libstdc++ takes a buffer only before opening; a library that ignores it
    // reads through its own buffer, which is slower but reads the same.
    m_stream->rdbuf()->pubsetbuf(m_streamBuffer.data(), static_cast<std::streamsize>(m_streamBuffer.size()));
    m_stream->open(path, std::ios::binary);
    // If the file failed to open, openLasReader throws on the failed stream.
    m_reader = chunker_countsort_laszip::openLasReader(path, *m_stream);
    if (laszip_get_header_pointer(m_reader, &m_header) != 0 || !m_header) {
        // A throwing constructor gets no destructor call, so the reader is closed and destroyed
        // here.
        laszip_close_reader(m_reader);
        laszip_destroy(m_reader);
        throw std::runtime_error("PotreeConverter: could not read the LAS header of '" + path
                                 + "'");
    }
    if (laszip_get_point_pointer(m_reader, &m_point) != 0 || !m_point) {
        laszip_close_reader(m_reader);
        laszip_destroy(m_reader);
        throw std::runtime_error("PotreeConverter: could not access point data in '" + path
                                 + "'");
    }
}

LasReader::~LasReader()
{
    laszip_close_reader(m_reader);
    laszip_destroy(m_reader);
}

void LasReader::seek(long long index)
{
    // Index 0 makes no LASzip call.
    if (index != 0 && laszip_seek_point(m_reader, index) != 0)
        throw std::runtime_error("PotreeConverter: laszip_seek_point failed in '" + m_path + "'");
}

void LasReader::readPoint()
{
    // On success the record is in the struct that point() returns.
    if (laszip_read_point(m_reader) != 0)
        throw std::runtime_error("PotreeConverter: could not read a point of '" + m_path
                                 + "'; the file may be truncated or damaged.");
}

} // namespace korvane
