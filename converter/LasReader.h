#pragma once

#include <laszip/laszip_api.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace chunker_countsort_laszip {

// An open LASzip reader in compatibility mode reading `stream` (the file at
// `path`, which must outlive the reader), opened only after the header passed
// CheckLasHeaderAgainstFile; the caller closes it with laszip_close_reader and
// frees it with laszip_destroy (or uses LasReader).
laszip_POINTER openLasReader(const std::string& path, std::istream& stream);

} // namespace chunker_countsort_laszip

namespace korvane {

// LASzip's own description of the last failure as " (LASzip: …)", or empty.
std::string LaszipErrorText(laszip_POINTER reader);

// Owns one open reader for the length of a scope.
class LasReader
{
public:
    explicit LasReader(const std::string& path);
    LasReader(const LasReader&) = delete;
    LasReader& operator=(const LasReader&) = delete;
    ~LasReader();

    laszip_header* header() const { return m_header; }
    laszip_point* point() const { return m_point; }
    // Throws a "PotreeConverter: " error naming the file.
    void seek(long long index);
    void readPoint();
    laszip_POINTER handle() const { return m_reader; }

private:
    std::string m_path;
    // LASzip reads the file a byte at a time: through a stream buffer of our
    // own each byte is a pointer step, where a C stream locks per byte.
    std::vector<char> m_streamBuffer;
    std::unique_ptr<std::ifstream> m_stream;
    laszip_POINTER m_reader = nullptr;
    laszip_header* m_header = nullptr;
    laszip_point* m_point = nullptr;
};

} // namespace korvane
