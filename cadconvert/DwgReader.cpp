#include "cadconvert/DwgReader.h"

#include "cadconvert/DwgVersion.h"

#include <cstdio>
#include <memory>

namespace korvane {

namespace {
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
} // namespace

CadReadResult ReadDwgFile(const char* path, const CadEntityVisitor& visit)
{
    (void)visit;
    CadReadResult result;
    result.m_Status = kCadReadCritical;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file)
        return result;
    char magic[6];
    const std::string version = std::fread(magic, 1, 6, file.get()) == 6 ? std::string(magic, 6) : std::string();
    const std::string release = DwgReleaseName(version);
    if (release.empty())
        result.m_Detail = "not a DWG drawing";
    else
        result.m_Detail = "DWG version " + version + " (" + release
                          + ") cannot be read; save the drawing as AutoCAD 2000 DWG or as DXF";
    return result;
}

} // namespace korvane
