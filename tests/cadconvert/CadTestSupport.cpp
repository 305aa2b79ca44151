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

bool ReadDocument(const QString& path, CadDocument& document)
{
    return ReadKvlinesForCad(path.toLocal8Bit().constData(), document) == 0;
}

} // namespace korvane::test
