#pragma once

#include "cadconvert/DwgBits.h"

namespace korvane {

// The objects the header variables of a new drawing point to.
struct DwgHeaderHandles {
    std::uint32_t m_NextHandle = 0;
    std::uint32_t m_Layer0 = 0;
    std::uint32_t m_StyleStandard = 0;
    std::uint32_t m_LtypeByLayer = 0;
    std::uint32_t m_LtypeByBlock = 0;
    std::uint32_t m_LtypeContinuous = 0;
    std::uint32_t m_BlockControl = 0;
    std::uint32_t m_LayerControl = 0;
    std::uint32_t m_StyleControl = 0;
    std::uint32_t m_LtypeControl = 0;
    std::uint32_t m_ViewControl = 0;
    std::uint32_t m_UcsControl = 0;
    std::uint32_t m_VportControl = 0;
    std::uint32_t m_AppidControl = 0;
    std::uint32_t m_DimstyleControl = 0;
    std::uint32_t m_VpEntHdrControl = 0;
    std::uint32_t m_GroupDictionary = 0;
    std::uint32_t m_MlineStyleDictionary = 0;
    std::uint32_t m_NamedObjects = 0;
    std::uint32_t m_LayoutDictionary = 0;
    std::uint32_t m_PlotSettingsDictionary = 0;
    std::uint32_t m_PlotStyleDictionary = 0;
    std::uint32_t m_PaperSpace = 0;
    std::uint32_t m_ModelSpace = 0;
    Vec3d m_ExtentsMin;
    Vec3d m_ExtentsMax;
};

// The header variables of an AutoCAD 2000 drawing in their stored order:
// metric defaults, the given extents and handles.
void WriteDwgHeaderVariables(DwgBitWriter& out, const DwgHeaderHandles& handles);

} // namespace korvane
