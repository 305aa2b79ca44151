#include "cadconvert/DwgVersion.h"

namespace korvane {

std::string DwgReleaseName(const std::string& version)
{
    static const struct {
        const char* version;
        const char* release;
    } kReleases[] = {
        {"AC1009", "AutoCAD R11/R12"}, {"AC1012", "AutoCAD R13"},   {"AC1014", "AutoCAD R14"},
        {"AC1015", "AutoCAD 2000"},    {"AC1018", "AutoCAD 2004"},  {"AC1021", "AutoCAD 2007"},
        {"AC1024", "AutoCAD 2010"},    {"AC1027", "AutoCAD 2013"},  {"AC1032", "AutoCAD 2018"},
    };
    for (const auto& entry : kReleases) {
        if (version == entry.version)
            return entry.release;
    }
    return {};
}

} // namespace korvane
