/*
 * Turns a CadConvertReport into translatable text for the user. The tool's standard error is split
 * into lines with the program-name prefix cut off, and lines are then recognised by their fixed
 * openings. DescribeCadRefusal picks a text from the exit code and those lines; for a DWG it
 * cannot read, it also reads the file's first six bytes and asks DwgReleaseName and
 * IsDwgReleaseRead about them. Most texts end with one of two shared advice sentences. An empty
 * result means no case matched, leaving the launcher's own error to speak.
 */
#include "vectorstore/CadConvertMessages.h"

#include "core/DwgReleases.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace korvane {

namespace {

// Exists only so that tr() in these free functions uses the CadConvertMessages translation
// context.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(korvane::CadConvertMessages)
};

// The tool's messages, one a line, without the "korvane-cad-convert v0.1.0: "
// each begins with.
QStringList ToolMessages(const std::string& messages)
{
    QStringList lines;
    // Cut at the first '.', so "korvane-cad-convert.exe" also compares as "korvane-cad-convert".
    const QString toolName = QString::fromLatin1(CadConvertProgramName()).section(QLatin1Char('.'), 0, 0);
    for (const QString& line : QString::fromUtf8(messages).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype body = line.indexOf(QLatin1String(": "));
        // The prefix is dropped only when the line starts with the tool name and contains ": ",
        // cutting at the first one: "korvane-cad-convert v0.1.0: warning: x" becomes "warning: x".
        // Other lines are kept whole; trimming also removes a trailing '\r'.
        lines << (line.startsWith(toolName) && body >= 0 ? line.mid(body + 2) : line).trimmed();
    }
    return lines;
}

// The first match wins; an empty result means none, which callers test with isEmpty.
QString FirstStartingWith(const QStringList& lines, const QString& start)
{
    for (const QString& line : lines) {
        if (line.startsWith(start))
            return line;
    }
    return {};
}

// The number a message gives after `label`, or -1.
qint64 NumberAfter(const QString& line, const QString& label)
{
    // The label is escaped so '=' or ':' match literally, and the digits must follow it directly:
    // "libredwg err=0" gives 0, while "libredwg err=x" or a missing label gives -1.
    const QRegularExpression pattern(QRegularExpression::escape(label) + QStringLiteral("(\\d+)"));
    const QRegularExpressionMatch match = pattern.match(line);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

QString RepairAdvice()
{
    return Text::tr("Open it in the CAD program that made it, repair it (RECOVER, then AUDIT) and save it again, "
                    "or copy it again from its source.");
}

QString SaveAsReadAdvice()
{
    return Text::tr("Save it from the CAD program as AutoCAD 2000–2018 DWG or as DXF, and add that drawing to the "
                    "project.");
}

// A DWG file the tool could not read: the version mark it starts with tells
// a release that is not read from damage.
QString DescribeUnreadDwg(const QString& path, const QString& name, const QString& detail)
{
    QFile file(path);
    // If the file cannot be opened the mark is empty, which matches no release and no pattern, so
    // the last "not a DWG" text is chosen.
    const QByteArray mark = file.open(QIODevice::ReadOnly) ? file.read(6) : QByteArray();
    const std::string markText = mark.toStdString();
    const QString release = QString::fromStdString(DwgReleaseName(markText));
    // Matches only when all six bytes are "AC" followed by four digits.
    static const QRegularExpression kMarkPattern(QStringLiteral("^AC(\\d{4})$"));
    const QRegularExpressionMatch numbered = kMarkPattern.match(QString::fromLatin1(mark));
    // The order matters: a named release that is not read comes first, then a named readable
    // release (so damage), then unnamed numbered marks, then anything else.
    if (!release.isEmpty() && !IsDwgReleaseRead(markText))
        return Text::tr("%1 was saved by %2, a release that Korvane does not read.").arg(name, release) + u' '
            + SaveAsReadAdvice();
    if (!release.isEmpty()) {
        const QString cause = detail.isEmpty()
            ? Text::tr("%1 (%2) is damaged or cut short: korvane-cad-convert could not read it.").arg(name, release)
            : Text::tr("%1 (%2) is damaged or cut short: korvane-cad-convert could not read it (%3).")
                  .arg(name, release, detail);
        return cause + u' ' + RepairAdvice();
    }
    // Reached only when DwgReleaseName gave no name. A mark such as "AC1009" gives 1009 < 1012 and
    // the older-than-R13 text; higher numbers take the next branch.
    if (numbered.hasMatch() && numbered.captured(1).toInt() < 1012)
        return Text::tr("%1 was saved by an AutoCAD release older than R13, which Korvane does not read.").arg(name)
            + u' ' + SaveAsReadAdvice();
    if (numbered.hasMatch())
        return Text::tr("%1 is marked as a DWG release that Korvane does not know (%2): it was saved by a CAD "
                        "release newer than AutoCAD 2018, or its start is damaged.")
                   .arg(name, QString::fromLatin1(mark))
            + u' ' + SaveAsReadAdvice();
    return Text::tr("%1 is not a DWG drawing: it does not begin as one. It may be another kind of file, or damaged "
                    "at its start.")
               .arg(name)
        + u' '
        + Text::tr("Check that it is the drawing you meant, or copy it again from its source.");
}

} // namespace

QString DescribeCadRefusal(const QString& drawingPath, const CadConvertReport& report)
{
    const QString name = QFileInfo(drawingPath).fileName();
    const QStringList lines = ToolMessages(report.messages);
    // Every path not ending in ".dxf", in any letter case, is handled as DWG.
    const bool dwg = !drawingPath.endsWith(QLatin1String(".dxf"), Qt::CaseInsensitive);
    if (report.exitCode == 3) {
        const QString empty = FirstStartingWith(lines, QStringLiteral("no objects in "));
        if (!empty.isEmpty()) {
            // Only an error number of exactly 0 reads as an empty drawing; any other number, or
            // none (-1), reads as damage.
            if (NumberAfter(empty, QStringLiteral("libredwg err=")) == 0)
                return Text::tr("%1 holds no objects: the drawing is empty.").arg(name) + u' '
                    + Text::tr("Check in the CAD program that it holds the drawing, and save it again.");
            return Text::tr("%1 is damaged or cut short: not one of its objects could be read.").arg(name) + u' '
                + RepairAdvice();
        }
        // Exit code 3 with neither known message yields empty.
        if (FirstStartingWith(lines, QStringLiteral("I/O error reading ")).isEmpty())
            return {};
        // The tool names what stopped it on a line of its own, after the path.
        const QString detail = FirstStartingWith(lines, drawingPath + QStringLiteral(": ")).mid(drawingPath.size() + 2);
        // The "cannot open" text is used only when the tool named no cause and the file is really
        // unreadable now.
        if (detail.isEmpty() && !QFileInfo(drawingPath).isReadable())
            return Text::tr("%1 could not be opened for reading.").arg(name) + u' '
                + Text::tr("Check that the file is still there and that you may read it.");
        if (dwg)
            return DescribeUnreadDwg(drawingPath, name, detail);
        const QString cause = detail.isEmpty()
            ? Text::tr("%1 cannot be read as a DXF drawing: it is damaged, cut short or not a DXF file.").arg(name)
            : Text::tr("%1 cannot be read as a DXF drawing: it is damaged, cut short or not a DXF file (%2).")
                  .arg(name, detail);
        return cause + u' ' + Text::tr("Save it again as DXF from the CAD program, or copy it again from its source.");
    }
    if (report.exitCode == 1) {
        const QString output = FirstStartingWith(lines, QStringLiteral("cannot open output: "));
        if (!output.isEmpty())
            return Text::tr("The converted copy of %1 could not be written in %2: the folder may be read-only or the "
                            "disk full.")
                .arg(name, QDir::toNativeSeparators(QFileInfo(output.mid(20)).absolutePath()));
        if (!FirstStartingWith(lines, QStringLiteral("out of memory")).isEmpty())
            return Text::tr("%1 is too large to convert with the memory available.").arg(name) + u' '
                + Text::tr("Close other programs and load it again, or split the drawing in the CAD program.");
    }
    // Other exit codes, and code 1 without either known message, fall through to empty.
    return {};
}

QString DescribeCadReadErrors(const CadConvertReport& report)
{
    const QString warning = FirstStartingWith(ToolMessages(report.messages), QStringLiteral("warning: "));
    // Whatever else the tool says after a success is passed on as it said it.
    if (warning.isEmpty())
        return QString::fromStdString(report.messages);
    const qint64 unread = NumberAfter(warning, QStringLiteral("could not be located or read: "));
    // The count is shown only when positive; 0, or no number (-1), gives the shorter text.
    const QString cause = unread > 0
        ? Text::tr("The file is damaged or cut short; objects that could not be read: %1.").arg(unread)
        : Text::tr("The file is damaged or cut short.");
    return cause + u' ' + RepairAdvice();
}

} // namespace korvane
