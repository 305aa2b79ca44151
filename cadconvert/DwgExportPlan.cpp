#include "cadconvert/DwgExportPlan.h"

#include "cadconvert/CadColors.h"
#include "core/LineGeometry.h"

#include <map>

namespace korvane {

std::vector<std::string> UniqueLayerNames(const CadLayerTable& layers)
{
    std::vector<std::string> names;
    names.reserve(layers.Count());
    std::map<std::string, int> seen;
    for (const CadLayer& layer : layers.Layers()) {
        const int k = ++seen[layer.m_Name];
        names.push_back(k == 1 ? layer.m_Name : layer.m_Name + " (" + std::to_string(k) + ")");
    }
    return names;
}

DwgExportPlan PlanDwgExport(const CadDocument& document)
{
    DwgExportPlan plan;
    const std::vector<std::string> names = UniqueLayerNames(document.m_Layers);
    for (std::size_t i = 0; i < names.size(); ++i)
        plan.m_Layers.push_back({names[i], NearestAciColor(document.m_Layers[i].m_Color)});

    // A drawing always has the layer "0"; stray polylines go there.
    std::size_t layerZero = names.size();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == "0") {
            layerZero = i;
            break;
        }
    }
    if (layerZero == names.size())
        plan.m_Layers.push_back({"0", 7});

    for (const CadPolyline& polyline : document.m_Polylines.Polylines()) {
        DwgExportEntity entity;
        entity.m_Source = &polyline;
        entity.m_Closed = polyline.m_Closed != 0;
        entity.m_Layer = polyline.m_Layer < names.size() ? polyline.m_Layer : layerZero;
        entity.m_IsPoint = entity.m_Closed && IsPointFeature(polyline.m_Coords);
        if (entity.m_IsPoint || polyline.VertexCount() >= 2)
            plan.m_Entities.push_back(entity);
    }
    return plan;
}

} // namespace korvane
