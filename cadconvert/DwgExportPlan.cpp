/*
 * Turns a document into the list a DWG writer needs, then checks that list before anything is
 * encoded. UniqueLayerNames gives each layer a name that no other layer shares, ignoring letter
 * case. PlanDwgExport keeps the layer order, so a polyline's layer index stays valid, and adds a
 * layer "0" when none exists. DwgExportProblem is then run on the finished plan and reports the
 * first layer name or coordinate that would make the drawing unreadable.
 */
#include "cadconvert/DwgExportPlan.h"

#include "cadconvert/CadColors.h"
#include "core/LineGeometry.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <cmath>
#include <map>

namespace korvane {

namespace {

QString CaseFolded(const std::string& name)
{
    return QString::fromStdString(name).toCaseFolded();
}

} // namespace

std::vector<std::string> UniqueLayerNames(const CadLayerTable& layers, std::vector<DwgLayerRename>* renames)
{
    std::vector<std::string> names;
    names.reserve(layers.Count());
    // Counts each exact name, so the k-th copy of a spelling gets k as its first try.
    std::map<std::string, int> seen;
    // Holds every name already written, so a rename can't land on a name made earlier by this same
    // rule.
    QHash<QString, std::size_t> taken; // folded written name -> its layer
    for (const CadLayer& layer : layers.Layers()) {
        int k = ++seen[layer.m_Name];
        auto numbered = [&layer](int n) { return n == 1 ? layer.m_Name : layer.m_Name + " (" + std::to_string(n) + ")"; };
        std::string name = numbered(k);
        const auto clash = taken.constFind(CaseFolded(name));
        if (clash != taken.constEnd()) {
            const std::size_t earlier = clash.value();
            // Example: layers "A", "a", "A". The second is first tried as "a", which clashes with
            // layer 0 and becomes "a (2)". The third is first tried as "A (2)", which folds to "a
            // (2)" and so becomes "A (3)". Each of the two renames is recorded.
            do
                name = numbered(++k);
            while (taken.contains(CaseFolded(name)));
            if (renames)
                renames->push_back({names.size(), name, names[earlier]});
        }
        taken.insert(CaseFolded(name), names.size());
        names.push_back(std::move(name));
    }
    return names;
}

DwgExportPlan PlanDwgExport(const CadDocument& document)
{
    DwgExportPlan plan;
    // The plan's first names.size() layers line up one to one with the document's layers.
    const std::vector<std::string> names = UniqueLayerNames(document.m_Layers, &plan.m_Renames);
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
    // When the search finds nothing, layerZero is names.size(), which is exactly the index of the
    // "0" layer appended here.
    if (layerZero == names.size())
        plan.m_Layers.push_back({"0", 7});

    const std::vector<CadPolyline>& polylines = document.m_Polylines.Polylines();
    for (std::size_t i = 0; i < polylines.size(); ++i) {
        const CadPolyline& polyline = polylines[i];
        DwgExportEntity entity;
        entity.m_Index = i;
        // Points into the document's polyline storage, so the plan is only usable while that
        // document lives and is left unchanged.
        entity.m_Source = &polyline;
        entity.m_Closed = polyline.m_Closed != 0;
        // An out-of-range layer index is sent to layer "0" instead of indexing past m_Layers.
        entity.m_Layer = polyline.m_Layer < names.size() ? polyline.m_Layer : layerZero;
        entity.m_IsPoint = entity.m_Closed && IsPointFeature(polyline.m_Coords);
        // Open or closed polylines with fewer than two vertices, unless they are points, are
        // dropped.
        if (entity.m_IsPoint || polyline.VertexCount() >= 2)
            plan.m_Entities.push_back(entity);
    }
    return plan;
}

namespace {

constexpr std::size_t kMaxLayerNameLength = 255;
constexpr std::string_view kForbiddenInLayerNames = "<>/\\\":;?*|=`";

std::string LayerNameProblem(std::size_t index, const std::string& name)
{
    if (name.empty())
        return "layer " + std::to_string(index) + " has an empty name, which CAD programs refuse";
    // Characters, not bytes: UTF-8 continuation bytes do not count.
    const auto length = static_cast<std::size_t>(
        std::count_if(name.begin(), name.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u; }));
    if (length > kMaxLayerNameLength) {
        std::size_t cut = 32;
        // Steps back off UTF-8 continuation bytes so the quoted prefix never splits a character.
        // The name is over 255 characters, so index 32 always exists.
        while ((static_cast<unsigned char>(name[cut]) & 0xC0u) == 0x80u)
            --cut; // not inside a character
        return "layer name \"" + name.substr(0, cut) + "...\" is " + std::to_string(length) +
               " characters long, CAD programs accept at most 255";
    }
    const std::size_t bad = name.find_first_of(kForbiddenInLayerNames);
    if (bad != std::string::npos)
        return "layer name \"" + name + "\" holds the character " + name[bad] +
               ", which CAD programs refuse in layer names";
    return {};
}

} // namespace

std::string DwgExportProblem(const DwgExportPlan& plan)
{
    for (std::size_t i = 0; i < plan.m_Layers.size(); ++i) {
        if (std::string problem = LayerNameProblem(i, plan.m_Layers[i].m_Name); !problem.empty())
            return problem;
    }
    for (const DwgExportEntity& entity : plan.m_Entities) {
        const std::vector<double>& c = entity.m_Source->m_Coords;
        for (std::size_t i = 0; i < c.size(); ++i) {
            if (!std::isfinite(c[i]))
                return "polyline " + std::to_string(entity.m_Index) + " vertex " + std::to_string(i / 3) +
                       " has a coordinate that is not a finite number";
        }
    }
    return {};
}

} // namespace korvane
