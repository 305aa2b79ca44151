#pragma once

// DXF drawings as small as a CAD program accepts, written by the tests that
// hand them to korvane-cad-convert.
#include <QByteArray>
#include <QtGlobal>

#include <vector>

namespace korvane::test {

// The window converts drawings with the real korvane-cad-convert, through
// the stand-in beside the test program, for as long as this lives.
struct RealConverter {
    RealConverter() { qputenv("FAKE_CAD_CONVERT_DELEGATE", KORVANE_CAD_CONVERT_PATH); }
    ~RealConverter() { qunsetenv("FAKE_CAD_CONVERT_DELEGATE"); }
};

struct DxfLayer {
    QByteArray name;
    int colour; // ACI colour index
};

// One group: its code, then its value, each on a line of its own.
inline void AppendDxfGroup(QByteArray& dxf, int code, const QByteArray& value)
{
    dxf += QByteArray::number(code) + '\n' + value + '\n';
}

// The layer table of `layers` and the ENTITIES section holding `entities`
// (groups already written).
inline QByteArray SmallDxf(const std::vector<DxfLayer>& layers, const QByteArray& entities)
{
    QByteArray dxf;
    AppendDxfGroup(dxf, 0, "SECTION");
    AppendDxfGroup(dxf, 2, "TABLES");
    AppendDxfGroup(dxf, 0, "TABLE");
    AppendDxfGroup(dxf, 2, "LAYER");
    for (const DxfLayer& layer : layers) {
        AppendDxfGroup(dxf, 0, "LAYER");
        AppendDxfGroup(dxf, 2, layer.name);
        AppendDxfGroup(dxf, 70, "0");
        AppendDxfGroup(dxf, 62, QByteArray::number(layer.colour));
        AppendDxfGroup(dxf, 6, "CONTINUOUS");
    }
    AppendDxfGroup(dxf, 0, "ENDTAB");
    AppendDxfGroup(dxf, 0, "ENDSEC");
    AppendDxfGroup(dxf, 0, "SECTION");
    AppendDxfGroup(dxf, 2, "ENTITIES");
    dxf += entities;
    AppendDxfGroup(dxf, 0, "ENDSEC");
    AppendDxfGroup(dxf, 0, "EOF");
    return dxf;
}

} // namespace korvane::test
