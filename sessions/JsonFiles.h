#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace korvane {

// How the failure to open a save file is worded: the bundle files say "for
// write", the self-test report does not (the dialog matches its own wording).
enum class OpenFailWording { ForWrite, Plain };
// Whether a failed commit names the system's reason.
enum class CommitFailWording { WithReason, PathOnly };

// Writes bytes through a save file, so a failed write leaves an existing file
// as it was. Fills `error` (when given) naming the path.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error,
                         OpenFailWording openWording = OpenFailWording::ForWrite,
                         CommitFailWording commitWording = CommitFailWording::WithReason);

// Reads a whole file as one JSON object: "Cannot open '%1': %2" or
// `notObjectFormat` (with %1 the path and %2 the parser's text).
bool ReadJsonObjectFile(const QString& path, QJsonObject* out, QString* error,
                        const QString& notObjectFormat = QStringLiteral("'%1' is not a JSON object (%2)"));

bool SetError(QString* error, const QString& text);

} // namespace korvane
