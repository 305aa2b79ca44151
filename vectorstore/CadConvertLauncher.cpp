/*
 * Finds the korvane-cad-convert sidecar beside the running program, runs it as a child process on
 * an input and an output path, asks it for its version, and decides whether a .kvlines cache is
 * newer than its drawing. RunCadConvertProgram does the real work: it checks that the program file
 * is executable, starts it, polls it in short slices against the cancel flag and the time limit,
 * and fills the report from the exit status and standard error. The wrappers without a program
 * argument all resolve the path through CadConvertPath.
 */
#include "vectorstore/CadConvertLauncher.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace korvane {

namespace {

// Poll interval for waitForFinished; ten times this, one second, is the grace a killed converter
// gets to end.
constexpr int kWaitSliceMs = 100;

// False for a missing path, a directory or a file without execute permission, so callers can
// report "not found" before QProcess tries to start it.
bool IsExecutableFile(const std::string& program)
{
    const QFileInfo info(QString::fromStdString(program));
    return info.exists() && info.isFile() && info.isExecutable();
}

} // namespace

const char* CadConvertProgramName()
{
#ifdef Q_OS_WIN
    return "korvane-cad-convert.exe";
#else
    return "korvane-cad-convert";
#endif
}

std::string CadConvertPath()
{
    // Only the running executable's own folder is used; no search path is consulted.
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(CadConvertProgramName()).toStdString();
}

bool IsCadConvertAvailable()
{
    return IsExecutableFile(CadConvertPath());
}

bool RunCadConvert(const std::string& input, const std::string& output, std::string* error,
                   const CadConvertLimits& limits, CadConvertReport* report)
{
    return RunCadConvertProgram(CadConvertPath(), input, output, error, limits, report);
}

std::string CadConvertVersion()
{
    return CadConvertVersionOf(CadConvertPath());
}

bool RunCadConvertProgram(const std::string& program, const std::string& input, const std::string& output,
                          std::string* error, const CadConvertLimits& limits, CadConvertReport* report)
{
    // Reset first, so an early return (not executable, not started) leaves exitCode -1 and empty
    // messages.
    if (report)
        *report = CadConvertReport();
    // Stores the message only when the caller passed error, and always yields false, so each
    // failure path is a single return.
    auto fail = [error](std::string message) {
        if (error)
            *error = std::move(message);
        return false;
    };
    if (!IsExecutableFile(program))
        return fail("korvane-cad-convert sidecar binary not found at: " + program);
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    process.setArguments({QString::fromStdString(input), QString::fromStdString(output)});
    process.start(QIODevice::ReadWrite);
    // Ten seconds to start.
    if (!process.waitForStarted(10000))
        return fail("Failed to start sidecar: " + process.errorString().toStdString());
    // Waits in short slices so a stop request or the time limit is seen
    // promptly; a run that is stopped is killed, never left behind.
    QElapsedTimer elapsed;
    elapsed.start();
    while (!process.waitForFinished(kWaitSliceMs)) {
        // waitForFinished also returns false at once when the process is no longer running; this
        // check ends the loop instead of spinning.
        if (process.state() == QProcess::NotRunning)
            break;
        const bool stopped = limits.cancel && limits.cancel->load();
        // A negative limit disables the check; 0 stops the run after the first slice. The message
        // uses integer seconds: 30000 ms reads "30 s", 1500 ms reads "1 s".
        const bool timedOut = limits.timeoutMs >= 0 && elapsed.elapsed() >= limits.timeoutMs;
        if (stopped || timedOut) {
            process.kill();
            process.waitForFinished(kWaitSliceMs * 10);
            if (stopped)
                return fail("korvane-cad-convert was cancelled");
            return fail("korvane-cad-convert did not finish within " + std::to_string(limits.timeoutMs / 1000)
                        + " s and was stopped");
        }
    }
    const QByteArray stderrBytes = process.readAllStandardError();
    // After a crash or a kill the exit code is not meaningful, so the report records -1; the error
    // text still prints process.exitCode().
    const bool ended = process.exitStatus() == QProcess::NormalExit;
    if (report) {
        report->exitCode = ended ? process.exitCode() : -1;
        // The report gets trimmed text; the error message below keeps the raw bytes.
        report->messages = stderrBytes.trimmed().toStdString();
    }
    if (!ended || process.exitCode() != 0)
        return fail("Sidecar failed (exit code " + std::to_string(process.exitCode()) + "): "
                    + stderrBytes.toStdString());
    return true;
}

std::string CadConvertVersionOf(const std::string& program)
{
    if (!IsExecutableFile(program))
        return {};
    QProcess process;
    process.start(QString::fromStdString(program), {QStringLiteral("--version")});
    if (!process.waitForStarted(5000))
        return {};
    // A hung "--version" call is killed and treated like any other failure, returning empty.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed().toStdString();
}

std::string KvlinesPathFor(const std::string& source)
{
    // The suffix is appended to the full name: "a.dwg" becomes "a.dwg.kvlines".
    return source + ".kvlines";
}

bool IsCacheUpToDate(const std::string& source, const std::string& cache)
{
    const QFileInfo sourceInfo(QString::fromStdString(source));
    const QFileInfo cacheInfo(QString::fromStdString(cache));
    // A missing source or cache counts as stale.
    if (!sourceInfo.exists() || !cacheInfo.exists())
        return false;
    // Equal modification times count as up to date.
    return cacheInfo.fileTime(QFileDevice::FileModificationTime)
           >= sourceInfo.fileTime(QFileDevice::FileModificationTime);
}

} // namespace korvane
