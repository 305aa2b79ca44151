/*
 * Prepares an issue report for sending or for copying as text. Log bytes are read whole or from
 * the end of a file, cut to a tail that starts on a line boundary, and combined with the trimmed,
 * length-limited description and the system fields. BuildIssuePayload and IssueReportText apply
 * the same cuts, so the JSON body and the text show the same report.
 */
#include "services/IssueReport.h"

#include <QFile>

namespace korvane::issues {

namespace {

QString CutDescription(const QString& description)
{
    // Trimmed before cutting, so leading spaces do not use up the limit.
    return description.trimmed().left(kDescriptionLimit);
}

} // namespace

LogTail TailLog(const QByteArray& bytes, qint64 maxBytes)
{
    // A log at or under the limit is kept whole and is not marked truncated.
    if (bytes.size() <= maxBytes)
        return {QString::fromUtf8(bytes), false};
    // With 10 bytes and a limit of 4 the search starts at index 6; a line feed at 7 keeps bytes 8
    // and 9, so the tail never starts mid-line.
    const qsizetype lineFeed = bytes.indexOf('\n', bytes.size() - maxBytes);
    // When no line feed follows the cut point, the whole tail is dropped and only the marker
    // remains.
    const QByteArray tail = lineFeed < 0 ? QByteArray() : bytes.mid(lineFeed + 1);
    return {QStringLiteral("[\u2026 earlier lines omitted]\n") + QString::fromUtf8(tail), true};
}

QByteArray ReadLogFile(const QString& path)
{
    // An empty path and an unreadable file both give an empty array, which TailLog turns into
    // empty text.
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray ReadLogTail(const QString& path, qint64 maxBytes)
{
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // One byte more than the tail keeps "longer than the limit" visible to
    // TailLog, which then looks for the line start exactly where it would.
    const qint64 keep = maxBytes + 1;
    // A 100-byte file with a limit of 10 is read from offset 89, giving 11 bytes; TailLog then
    // searches from index 1, which is file offset 90.
    if (file.size() > keep && !file.seek(file.size() - keep))
        return {};
    return file.readAll();
}

QString LogSourceName(LogSource source)
{
    // Any value other than Previous is named "current".
    return source == Previous ? QStringLiteral("previous") : QStringLiteral("current");
}

bool HasSendableDescription(const QString& description, bool signedIn)
{
    // Signed out, or a description of only whitespace, means nothing can be sent.
    return signedIn && !description.trimmed().isEmpty();
}

QJsonObject BuildIssuePayload(const IssueReport& report)
{
    QJsonObject payload{{QStringLiteral("description"), CutDescription(report.description)},
                        {QStringLiteral("app_version"), report.appVersion},
                        {QStringLiteral("os"), report.os},
                        {QStringLiteral("gpu"), report.gpu}};
    if (report.includeLog) {
        const LogTail tail = TailLog(report.log, kLogTailLimit);
        payload.insert(QStringLiteral("log"), tail.text);
        payload.insert(QStringLiteral("log_source"), LogSourceName(report.logSource));
        payload.insert(QStringLiteral("log_truncated"), tail.truncated);
    } else {
        // With the log off, the three log keys are still sent, as null, null and false.
        payload.insert(QStringLiteral("log"), QJsonValue::Null);
        payload.insert(QStringLiteral("log_source"), QJsonValue::Null);
        payload.insert(QStringLiteral("log_truncated"), false);
    }
    return payload;
}

QString IssueReportText(const IssueReport& report)
{
    QString text = QStringLiteral("What happened:\n") + CutDescription(report.description) + QStringLiteral("\n\n");
    text += QStringLiteral("Korvane: ") + report.appVersion + QLatin1Char('\n');
    text += QStringLiteral("OS: ") + report.os + QLatin1Char('\n');
    text += QStringLiteral("GPU: ") + report.gpu + QLatin1Char('\n');
    if (!report.includeLog)
        return text + QStringLiteral("\nLog: not included\n");
    const LogTail tail = TailLog(report.log, kLogTailLimit);
    text += QStringLiteral("\nLog (") + LogSourceName(report.logSource) + QStringLiteral(" session");
    // The ", last 1 MB" note is fixed text added whenever TailLog cut the log.
    if (tail.truncated)
        text += QStringLiteral(", last 1 MB");
    return text + QStringLiteral("):\n") + tail.text;
}

} // namespace korvane::issues
