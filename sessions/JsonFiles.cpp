#include "sessions/JsonFiles.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace korvane {

bool SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error, OpenFailWording openWording,
                         CommitFailWording commitWording)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        const QString format = openWording == OpenFailWording::ForWrite ? QStringLiteral("Cannot open '%1' for write: %2")
                                                                         : QStringLiteral("Cannot open '%1': %2");
        return SetError(error, format.arg(path, file.errorString()));
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return SetError(error, QStringLiteral("Short write to '%1'").arg(path));
    }
    if (!file.commit()) {
        return SetError(error, commitWording == CommitFailWording::WithReason
                                   ? QStringLiteral("Commit failed for '%1': %2").arg(path, file.errorString())
                                   : QStringLiteral("Commit failed for '%1'").arg(path));
    }
    return true;
}

bool ReadJsonObjectFile(const QString& path, QJsonObject* out, QString* error, const QString& notObjectFormat)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SetError(error, QStringLiteral("Cannot open '%1': %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return SetError(error, notObjectFormat.arg(path, parseError.errorString()));
    *out = document.object();
    return true;
}

} // namespace korvane
