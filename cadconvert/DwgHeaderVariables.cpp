#include "cadconvert/DwgHeaderVariables.h"

#include "cadconvert/DwgLayout.h"

namespace korvane {

namespace {

// 2026-01-01 as a Julian day; creation and update times of the drawing.
constexpr std::uint32_t kJulianDay = 2461042;

void Flags(DwgBitWriter& out, std::initializer_list<bool> values)
{
    for (bool value : values)
        out.B(value);
}

void Shorts(DwgBitWriter& out, std::initializer_list<std::uint16_t> values)
{
    for (std::uint16_t value : values)
        out.BS(value);
}

void Doubles(DwgBitWriter& out, std::initializer_list<double> values)
{
    for (double value : values)
        out.BD(value);
}

// The six orthographic UCS origins.
void OrthographicOrigins(DwgBitWriter& out)
{
    for (int i = 0; i < 6; ++i)
        out.Point3({});
}

// The spaces' insertion base, extents, limits, elevation and UCS.
void Space(DwgBitWriter& out, const DwgHeaderHandles& handles)
{
    out.Point3({}); // INSBASE
    out.Point3(handles.m_ExtentsMin);
    out.Point3(handles.m_ExtentsMax);
    out.Point2Raw(0.0, 0.0); // LIMMIN
    out.Point2Raw(420.0, 297.0); // LIMMAX: an A3 sheet
    out.BD(0.0); // ELEVATION
    out.Point3({}); // UCSORG
    out.Point3({1.0, 0.0, 0.0}); // UCSXDIR
    out.Point3({0.0, 1.0, 0.0}); // UCSYDIR
    out.Handle(kDwgRefHardPointer, 0); // UCSNAME
    out.Handle(kDwgRefHardPointer, 0); // UCSORTHOREF
    out.BS(0); // UCSORTHOVIEW
    out.Handle(kDwgRefHardPointer, 0); // UCSBASE
    OrthographicOrigins(out);
}

} // namespace

void WriteDwgHeaderVariables(DwgBitWriter& out, const DwgHeaderHandles& h)
{
    Doubles(out, {412148564080.0, 1.0, 1.0, 1.0});
    for (int i = 0; i < 4; ++i)
        out.TV("");
    out.BL(24);
    out.BL(0);
    out.Handle(kDwgRefHardPointer, 0); // current viewport entity header

    // DIMASO, DIMSHO, PLINEGEN, ORTHOMODE, REGENMODE, FILLMODE, QTEXTMODE,
    // PSLTSCALE, LIMCHECK, USRTIMER, SKPOLY, ANGDIR, SPLFRAME, MIRRTEXT,
    // WORLDVIEW, TILEMODE, PLIMCHECK, VISRETAIN, DISPSILH, PELLIPSE.
    Flags(out, {true, true, false, false, true, true, false, true, false, true, false, false, false, false, true, true,
                false, true, false, false});
    // PROXYGRAPHICS, TREEDEPTH, LUNITS, LUPREC, AUNITS, AUPREC, ATTMODE, PDMODE.
    Shorts(out, {1, 3020, 2, 4, 0, 0, 1, 0});
    // USERI1-5, SPLINESEGS, SURFU, SURFV, SURFTYPE, SURFTAB1, SURFTAB2,
    // SPLINETYPE, SHADEDGE, SHADEDIF, UNITMODE, MAXACTVP, ISOLINES, CMLJUST,
    // TEXTQLTY.
    Shorts(out, {0, 0, 0, 0, 0, 8, 6, 6, 6, 6, 6, 6, 3, 70, 0, 64, 4, 0, 50});
    // LTSCALE, TEXTSIZE, TRACEWID, SKETCHINC, FILLETRAD, THICKNESS, ANGBASE,
    // PDSIZE, PLINEWID, USERR1-5, CHAMFERA-D, FACETRES, CMLSCALE, CELTSCALE.
    Doubles(out, {1.0, 2.5, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.5,
                  20.0, 1.0});
    out.TV("."); // MENUNAME
    // TDCREATE, TDUPDATE, TDINDWG, TDUSRTIMER: day and milliseconds.
    for (std::uint32_t value : {kJulianDay, 0u, kJulianDay, 0u, 0u, 0u, 0u, 0u})
        out.BL(value);
    out.CMC(256); // CECOLOR: by layer
    out.Handle(0, h.m_NextHandle); // HANDSEED
    out.Handle(kDwgRefHardPointer, h.m_Layer0); // CLAYER
    out.Handle(kDwgRefHardPointer, h.m_StyleStandard); // TEXTSTYLE
    out.Handle(kDwgRefHardPointer, h.m_LtypeByLayer); // CELTYPE
    out.Handle(kDwgRefHardPointer, 0); // DIMSTYLE
    out.Handle(kDwgRefHardPointer, 0); // CMLSTYLE
    out.BD(0.0); // PSVPSCALE
    Space(out, h); // paper space
    Space(out, h); // model space
    out.TV(""); // DIMPOST
    out.TV(""); // DIMAPOST
    // DIMSCALE, DIMASZ, DIMEXO, DIMDLI, DIMEXE, DIMRND, DIMDLE, DIMTP, DIMTM.
    Doubles(out, {1.0, 2.5, 0.625, 3.75, 1.25, 0.0, 0.0, 0.0, 0.0});
    // DIMTOL, DIMLIM, DIMTIH, DIMTOH, DIMSE1, DIMSE2.
    Flags(out, {false, false, false, false, false, false});
    Shorts(out, {1, 8, 0}); // DIMTAD, DIMZIN, DIMAZIN
    // DIMTXT, DIMCEN, DIMTSZ, DIMALTF, DIMLFAC, DIMTVP, DIMTFAC, DIMGAP,
    // DIMALTRND.
    Doubles(out, {2.5, 2.5, 0.0, 0.03937007874, 1.0, 0.0, 1.0, 0.625, 0.0});
    out.B(false); // DIMALT
    out.BS(3); // DIMALTD
    Flags(out, {true, false, false, false}); // DIMTOFL, DIMSAH, DIMTIX, DIMSOXD
    out.CMC(0); // DIMCLRD
    out.CMC(0); // DIMCLRE
    out.CMC(0); // DIMCLRT
    // DIMADEC, DIMDEC, DIMTDEC, DIMALTU, DIMALTTD, DIMAUNIT, DIMFRAC,
    // DIMLUNIT, DIMDSEP, DIMTMOVE, DIMJUST.
    Shorts(out, {0, 2, 2, 2, 2, 0, 0, 2, ',', 0, 0});
    Flags(out, {false, false}); // DIMSD1, DIMSD2
    Shorts(out, {0, 8, 0, 0}); // DIMTOLJ, DIMTZIN, DIMALTZ, DIMALTTZ
    out.B(false); // DIMUPT
    out.BS(3); // DIMATFIT
    for (int i = 0; i < 5; ++i)
        out.Handle(kDwgRefHardPointer, 0); // DIMTXSTY, DIMLDRBLK, DIMBLK, DIMBLK1, DIMBLK2
    out.BS(static_cast<std::uint16_t>(-2)); // DIMLWD: by block
    out.BS(static_cast<std::uint16_t>(-2)); // DIMLWE

    for (std::uint32_t control : {h.m_BlockControl, h.m_LayerControl, h.m_StyleControl, h.m_LtypeControl,
                                  h.m_ViewControl, h.m_UcsControl, h.m_VportControl, h.m_AppidControl,
                                  h.m_DimstyleControl, h.m_VpEntHdrControl})
        out.Handle(kDwgRefHardOwner, control);
    out.Handle(kDwgRefHardPointer, h.m_GroupDictionary);
    out.Handle(kDwgRefHardPointer, h.m_MlineStyleDictionary);
    out.Handle(kDwgRefHardOwner, h.m_NamedObjects);
    out.BS(1); // TSTACKALIGN
    out.BS(70); // TSTACKSIZE
    out.TV(""); // HYPERLINKBASE
    out.TV(""); // STYLESHEET
    out.Handle(kDwgRefHardPointer, h.m_LayoutDictionary);
    out.Handle(kDwgRefHardPointer, h.m_PlotSettingsDictionary);
    out.Handle(kDwgRefHardPointer, h.m_PlotStyleDictionary);
    // CELWEIGHT by layer (0x1F), line weights shown off, XEDIT on, long
    // names allowed.
    out.BL(0x1F | 0x0200 | 0x0800);
    out.BS(6); // INSUNITS: metres
    out.BS(0); // CEPSNTYPE: by layer
    out.TV("{00000000-0000-0000-0000-000000000000}"); // FINGERPRINTGUID
    out.TV("{00000000-0000-0000-0000-000000000000}"); // VERSIONGUID
    out.Handle(kDwgRefHardPointer, h.m_PaperSpace);
    out.Handle(kDwgRefHardPointer, h.m_ModelSpace);
    out.Handle(kDwgRefHardPointer, h.m_LtypeByLayer);
    out.Handle(kDwgRefHardPointer, h.m_LtypeByBlock);
    out.Handle(kDwgRefHardPointer, h.m_LtypeContinuous);
    for (int i = 0; i < 4; ++i)
        out.BS(0); // four shorts of no known use close the list
}

} // namespace korvane
