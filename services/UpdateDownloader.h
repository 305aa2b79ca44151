#pragma once

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>

class QFile;
class QNetworkReply;
class QTemporaryDir;

namespace korvane::update {

// Downloads the installer into a private folder of its own, streaming it to
// disk while it hashes it, watches for stalls, and checks the length against
// the announced one and the SHA-256 against the published digest. Any failure
// or a cancel deletes the file; exactly one of finished, failed and cancelled
// ends each started download.
class UpdateDownloader : public QObject
{
    Q_OBJECT

public:
    explicit UpdateDownloader(QObject* parent = nullptr);
    ~UpdateDownloader() override;

    void Start(const QUrl& url, const QString& expectedSha256);
    void Cancel();
    bool IsRunning() const { return m_Reply != nullptr; }
    // 60000 ms unless a test asks for less.
    void SetStallTimeout(int milliseconds) { m_StallTimer.setInterval(milliseconds); }

signals:
    void progress(qint64 bytesReceived, qint64 bytesTotal);
    void finished(const QString& localFilePath);
    void failed(const QString& errorMessage);
    void cancelled();

private:
    void OnReadyRead();
    void OnFinished();
    void OnStalled();
    void WriteAvailable(QNetworkReply* reply);
    void DiscardDownload();

    QNetworkAccessManager m_Network;
    QNetworkReply* m_Reply = nullptr;
    QFile* m_File = nullptr;
    std::unique_ptr<QTemporaryDir> m_Folder;
    QString m_TargetPath;
    QTimer m_StallTimer;
    qint64 m_BytesWritten = 0;
    bool m_Cancelled = false;
    bool m_Stalled = false;
    QString m_Error;
    QCryptographicHash m_Hash{QCryptographicHash::Sha256};
    QString m_ExpectedSha256;
};

// The installer's file name: the last component of the URL's path, or
// "Korvane-update.exe" when the path names none.
QString InstallerFileName(const QUrl& url);

} // namespace korvane::update
