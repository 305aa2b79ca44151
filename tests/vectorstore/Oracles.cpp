#include "Oracles.h"

#include <QProcess>
#include <QStandardPaths>

namespace korvane::test {

QString FindProgram(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

QString PythonWithEzdxf()
{
    // The system python first: a user's own python may lack the module that
    // the distribution installed.
    for (const QString& candidate : {QString("/usr/bin/python3"), FindProgram("python3")}) {
        if (!candidate.isEmpty() && RunProgram(candidate, {"-c", "import ezdxf"}, nullptr))
            return candidate;
    }
    return {};
}

bool RunProgram(const QString& program, const QStringList& arguments, QString* out, QString* err)
{
    QProcess process;
    // GL test programs run with the sanitizer runtime and the GL driver
    // preloaded; an oracle must run as it would for a user.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LD_PRELOAD"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return false;
    if (out)
        *out = QString::fromUtf8(process.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace korvane::test
