#pragma once

#include "cadconvert/CadDocument.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <functional>

namespace korvane::test {

// One run of the built korvane-cad-convert.
struct ToolRun {
    int m_ExitCode = -1;
    bool m_Crashed = false;
    QByteArray m_Stdout;
    QByteArray m_Stderr;
};

// Runs the tool with these arguments; the optional hook runs in the child
// before the program starts (to set resource limits).
ToolRun RunTool(const QStringList& arguments, std::function<void()> childSetup = {});
QString ToolPath();

bool WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

// The message line as the tool prints it.
QByteArray ToolLine(const QString& text);

// Exchange-file bytes built field by field.
struct KvlinesBytes {
    QByteArray data;
    KvlinesBytes& Raw(const QByteArray& bytes) { data += bytes; return *this; }
    KvlinesBytes& U32(quint32 v) { char b[4]; qToLittleEndian(v, b); data.append(b, 4); return *this; }
    KvlinesBytes& U8(quint8 v) { data.append(char(v)); return *this; }
    KvlinesBytes& F64(double v) { char b[8]; qToLittleEndian(v, b); data.append(b, 8); return *this; }
    KvlinesBytes& Header(quint32 layers, quint32 polylines)
    {
        Raw("KVLINES1").U32(layers).U32(polylines);
        for (int i = 0; i < 6; ++i)
            F64(0.0);
        return *this;
    }
    KvlinesBytes& Layer(const QByteArray& name, quint32 color) { return U32(quint32(name.size())).Raw(name).U32(color); }
};

// Layers A (red), B (green), A again (white), "Țarc" (blue); a point, an open
// polyline, a closed square, a one-vertex polyline (not written to DWG) and
// an open one of two equal vertices.
CadDocument SampleDocument();

// Reads an exchange file through the tool's own reader; fails the test on error.
bool ReadDocument(const QString& path, CadDocument& document);

} // namespace korvane::test
