#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace korvane::issues {

enum LogSource { Current = 0, Previous = 1 };

struct LogTail {
    QString text;
    bool truncated = false;
};

// One issue report as the dialog collects it.
struct IssueReport {
    QString description;
    QString appVersion;
    QString os;
    QString gpu;
    bool includeLog = true;
    LogSource logSource = Current;
    QByteArray log;
};

inline constexpr int kDescriptionLimit = 4000;
inline constexpr qint64 kLogTailLimit = 1048576;

// The last `maxBytes` of a log, starting at a line start, behind a marker when
// something was cut.
LogTail TailLog(const QByteArray& bytes, qint64 maxBytes);
// The whole file; empty for an empty path or a file that does not open.
QByteArray ReadLogFile(const QString& path);
// Just enough of the file's end for TailLog(…, maxBytes) to give the same
// result as on the whole file: its last maxBytes + 1 bytes. A long session log
// is then never read whole on the GUI thread.
QByteArray ReadLogTail(const QString& path, qint64 maxBytes);
QString LogSourceName(LogSource source);
bool HasSendableDescription(const QString& description, bool signedIn);
// The body of POST "/issues".
QJsonObject BuildIssuePayload(const IssueReport& report);
// The plain-text form shown in the preview and written by "Save Report…".
QString IssueReportText(const IssueReport& report);

} // namespace korvane::issues
