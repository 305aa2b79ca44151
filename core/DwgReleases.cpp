#include "core/DwgReleases.h"

namespace korvane {

namespace {

struct DwgReleaseEntry {
    const char* mark;
    const char* release;
    bool read;
};

constexpr DwgReleaseEntry kReleases[] = {
    {"AC1009", "AutoCAD R11/R12", false}, {"AC1012", "AutoCAD R13", true},  {"AC1014", "AutoCAD R14", true},
    {"AC1015", "AutoCAD 2000", true},     {"AC1018", "AutoCAD 2004", true}, {"AC1021", "AutoCAD 2007", true},
    {"AC1024", "AutoCAD 2010", true},     {"AC1027", "AutoCAD 2013", true}, {"AC1032", "AutoCAD 2018", true},
};

const DwgReleaseEntry* FindRelease(const std::string& mark)
{
    for (const DwgReleaseEntry& entry : kReleases) {
        if (mark == entry.mark)
            return &entry;
    }
    return nullptr;
}

} // namespace

std::string DwgReleaseName(const std::string& mark)
{
    const DwgReleaseEntry* entry = FindRelease(mark);
    return entry ? entry->release : std::string();
}

bool IsDwgReleaseRead(const std::string& mark)
{
    const DwgReleaseEntry* entry = FindRelease(mark);
    return entry && entry->read;
}

} // namespace korvane
