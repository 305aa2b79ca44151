#include "CadTestSupport.h"

#include "cadconvert/KvlinesForCad.h"

#include <QFile>
#include <QProcess>

namespace korvane::test {

QString ToolPath()
{
    return QStringLiteral(KORVANE_CAD_CONVERT);
}

ToolRun RunTool(const QStringList& arguments, std::function<void()> childSetup)
{
    QProcess process;
    if (childSetup)
        process.setChildProcessModifier(childSetup);
    process.start(ToolPath(), arguments);
    ToolRun run;
    if (!process.waitForStarted(30000) || !process.waitForFinished(600000))
        qFatal("korvane-cad-convert did not run: %s", qPrintable(process.errorString()));
    run.m_Crashed = process.exitStatus() != QProcess::NormalExit;
    run.m_ExitCode = process.exitCode();
    run.m_Stdout = process.readAllStandardOutput();
    run.m_Stderr = process.readAllStandardError();
    return run;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray ToolLine(const QString& text)
{
    return "korvane-cad-convert v0.1.0: " + text.toUtf8() + "\n";
}

CadDocument SampleDocument()
{
    CadDocument document;
    document.m_Layers.Append("A", 0xFFFF0000u);
    document.m_Layers.Append("B", 0xFF008000u);
    document.m_Layers.Append("A", 0xFFFFFFFFu);
    document.m_Layers.Append("Țarc", 0xFF0000FFu);
    auto add = [&document](std::uint32_t layer, std::uint8_t closed, std::vector<double> coords) {
        document.m_Polylines.Add(layer, closed).m_Coords = std::move(coords);
    };
    add(0, 1, {500000.25, 4400000.5, 12.75, 500000.25, 4400000.5, 12.75});
    add(1, 0, {1, 2, 3, 4, 5, 6, 7.5, 8.5, 9.5});
    add(2, 1, {0, 0, 0, 10, 0, 0, 10, 10, 1, 0, 10, 1});
    add(3, 0, {3, 3, 3});
    add(3, 0, {6, 6, 6, 6, 6, 6});
    return document;
}

bool ReadDocument(const QString& path, CadDocument& document)
{
    return ReadKvlinesForCad(path.toLocal8Bit().constData(), document) == 0;
}

} // namespace korvane::test
