#include "cadconvert/DwgWriter.h"

#include "cadconvert/CadMessages.h"
#include "cadconvert/DwgExportPlan.h"

namespace korvane {

int WriteDwgFromKvlines(const char* outputPath, const CadDocument& document, int versionCode)
{
    const DwgExportPlan plan = PlanDwgExport(document);
    (void)plan;
    (void)versionCode;
    CadMessage("cannot write %s: this build cannot write DWG drawings", outputPath);
    return 1;
}

} // namespace korvane
