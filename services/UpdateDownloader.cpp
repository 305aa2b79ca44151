/*
 * Start checks the scheme, creates a private temporary folder and file, and sends the GET request.
 * Each readyRead restarts the stall timer and streams the chunk into the file and the hash through
 * WriteAvailable. Cancel, a stall and a write error all end by aborting the reply, which lands in
 * OnFinished. OnFinished closes the file, picks one outcome and emits it. A non-null m_Reply means
 * a download is running, and the folder outlives the object only on success.
 */
#include "services/UpdateDownloader.h"

#include "services/ServiceEndpoint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace korvane::update {

namespace {

// Bytes Qt may hold for us before it stops reading from the socket; keeps
// memory flat when the disk is slower than the network.
constexpr qint64 kReadBufferBytes = 4 * 1024 * 1024;

} // namespace

QString InstallerFileName(const QUrl& url)
{
    // Percent escapes are decoded first, so "/dl/Korvane%20Setup.exe" gives "Korvane Setup.exe". A
    // path ending in "/" has no file name and gets the default.
    const QString name = QFileInfo(url.path(QUrl::FullyDecoded)).fileName();
    return name.isEmpty() ? QStringLiteral("Korvane-update.exe") : name;
}

UpdateDownloader::UpdateDownloader(QObject* parent)
    : QObject(parent)
    , m_StallTimer(this)
{
    // Single-shot and restarted on every chunk, so it fires only after a whole interval without
    // data.
    m_StallTimer.setSingleShot(true);
    m_StallTimer.setInterval(60000);
    connect(&m_StallTimer, &QTimer::timeout, this, &UpdateDownloader::OnStalled);
}

UpdateDownloader::~UpdateDownloader()
{
    if (m_Reply) {
        // Disconnecting first keeps the abort from calling OnFinished on an object being
        // destroyed.
        disconnect(m_Reply, nullptr, this, nullptr);
        m_Reply->abort();
        m_Reply->deleteLater();
        m_Reply = nullptr;
    }
    if (m_File) {
        m_File->close();
        delete m_File;
        m_File = nullptr;
        // An open file means the download never finished, so its partial file and folder are
        // removed.
        DiscardDownload();
    }
}

void UpdateDownloader::DiscardDownload()
{
    if (!m_TargetPath.isEmpty())
        QFile::remove(m_TargetPath);
    // Resetting the QTemporaryDir deletes the folder while auto-remove is still on.
    m_Folder.reset();
}

void UpdateDownloader::Start(const QUrl& url, const QString& expectedSha256)
{
    // A Start during a running download is ignored and emits nothing.
    if (m_Reply)
        return;
    m_Hash.reset();
    // Lowered so it compares equal to the lower-case hex form of the hash result.
    m_ExpectedSha256 = expectedSha256.toLower();
    m_BytesWritten = 0;
    m_Cancelled = false;
    m_Stalled = false;
    m_Error.clear();
    m_TargetPath.clear();

    // The installer is run after the download: it must not come over a
    // channel where anyone on the way could swap it.
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        emit failed(tr("The update address is not a secure (HTTPS) address: %1")
                        .arg(url.toString(QUrl::RemoveUserInfo)));
        return;
    }

    // A folder of our own per download: the shared temp folder would let
    // another user plant or swap the file before it is started.
    m_Folder = std::make_unique<QTemporaryDir>(QStandardPaths::writableLocation(QStandardPaths::TempLocation)
                                               + QStringLiteral("/Korvane-update-XXXXXX"));
    // QTemporaryDir replaces the XXXXXX in the folder name with random characters, so each
    // download gets a new folder.
    if (!m_Folder->isValid()) {
        const QString reason = m_Folder->errorString();
        m_Folder.reset();
        emit failed(tr("Could not create a temporary file for the download: %1").arg(reason));
        return;
    }
    m_TargetPath = m_Folder->filePath(InstallerFileName(url));
    m_File = new QFile(m_TargetPath, this);
    if (!m_File->open(QIODevice::WriteOnly)) {
        const QString reason = m_File->errorString();
        delete m_File;
        m_File = nullptr;
        // The folder made just above is removed again when the file cannot be opened.
        DiscardDownload();
        emit failed(tr("Could not create a temporary file for the download: %1").arg(reason));
        return;
    }

    QNetworkRequest request(url);
    account::ApplyUserAgent(request);
    // Asking for no content encoding keeps the written bytes, the length check and the hash about
    // the installer itself.
    request.setRawHeader("Accept-Encoding", "identity");
    m_Reply = m_Network.get(request);
    // Caps the reply's read buffer at kReadBufferBytes.
    m_Reply->setReadBufferSize(kReadBufferBytes);
    connect(m_Reply, &QNetworkReply::readyRead, this, &UpdateDownloader::OnReadyRead);
    connect(m_Reply, &QNetworkReply::downloadProgress, this, &UpdateDownloader::progress);
    connect(m_Reply, &QNetworkReply::finished, this, &UpdateDownloader::OnFinished);
    // Started here so a server that never sends a first byte also counts as stalled.
    m_StallTimer.start();
}

void UpdateDownloader::WriteAvailable(QNetworkReply* reply)
{
    const QByteArray chunk = reply->readAll();
    if (chunk.isEmpty())
        return;
    // A short write counts as a failure; the byte count and the hash advance only on a full write.
    if (m_File->write(chunk) == chunk.size()) {
        m_BytesWritten += chunk.size();
        m_Hash.addData(chunk);
        return;
    }
    m_Error = tr("Could not save the download: %1").arg(m_File->errorString());
    // Aborting finishes the reply at once, which ends the download.
    if (reply == m_Reply)
        reply->abort();
}

void UpdateDownloader::OnReadyRead()
{
    // After a write error, later chunks are ignored until the abort finishes the reply.
    if (!m_Reply || !m_File || !m_Error.isEmpty())
        return;
    m_StallTimer.start();
    WriteAvailable(m_Reply);
}

void UpdateDownloader::OnStalled()
{
    if (!m_Reply)
        return;
    // Set before the abort so that OnFinished reports a stall rather than the abort's network
    // error.
    m_Stalled = true;
    m_Reply->abort();
}

void UpdateDownloader::Cancel()
{
    if (!m_Reply)
        return;
    m_Cancelled = true;
    m_Reply->abort();
}

void UpdateDownloader::OnFinished()
{
    m_StallTimer.stop();
    // m_Reply is cleared before any signal, so IsRunning is false in the handlers and they may
    // call Start again.
    QNetworkReply* reply = m_Reply;
    if (!reply)
        return;
    m_Reply = nullptr;
    if (m_File && reply->error() == QNetworkReply::NoError && m_Error.isEmpty())
        WriteAvailable(reply);
    if (m_File) {
        // A flush failure is recorded only when no earlier error explains the failure.
        if (!m_File->flush() && m_Error.isEmpty())
            m_Error = tr("Could not save the download: %1").arg(m_File->errorString());
        m_File->close();
        delete m_File;
        m_File = nullptr;
    }
    const QNetworkReply::NetworkError networkError = reply->error();
    const QString networkText = reply->errorString();
    const QVariant lengthHeader = reply->header(QNetworkRequest::ContentLengthHeader);
    // deleteLater, since this runs inside the reply's own finished signal.
    reply->deleteLater();

    bool lengthKnown = false;
    const qint64 announced = lengthHeader.toLongLong(&lengthKnown);
    const QString digest = QString::fromLatin1(m_Hash.result().toHex());
    // A missing or zero Content-Length is not checked. For example, 1000 announced and 600 written
    // is wrong.
    const bool lengthWrong = lengthKnown && announced > 0 && announced != m_BytesWritten;
    // A server that closes before the announced end is reported by the
    // network library as a closed connection; the byte counts say more.
    const bool closedEarly = networkError == QNetworkReply::RemoteHostClosedError;

    QString failure;
    // A cancel wins over every other outcome, even a stall or an error.
    if (m_Cancelled) {
        DiscardDownload();
        emit cancelled();
        return;
    }
    // The first cause found wins: stall, write error, network error, length, digest. A closed
    // connection at 600 of 1000 bytes reports "incomplete (600 of 1000 bytes)" rather than the
    // network text.
    if (m_Stalled)
        failure = tr("The download stalled (no data for %1 seconds)").arg(m_StallTimer.interval() / 1000);
    else if (!m_Error.isEmpty())
        failure = m_Error;
    else if (networkError != QNetworkReply::NoError && !(closedEarly && lengthWrong))
        failure = networkText;
    else if (lengthWrong)
        failure = tr("The download was incomplete (%1 of %2 bytes)").arg(m_BytesWritten).arg(announced);
    else if (!m_ExpectedSha256.isEmpty() && m_ExpectedSha256 != digest)
        failure = tr("The downloaded installer does not match the published release, so it was deleted and not "
                     "run. Try again later, or download it from the website.");
    // Every failure deletes the file and folder before failed is emitted.
    if (!failure.isEmpty()) {
        DiscardDownload();
        emit failed(failure);
        return;
    }
    // The installer outlives this object: it is started after the download.
    m_Folder->setAutoRemove(false);
    // Resetting after auto-remove is turned off keeps the folder and the installer on disk at
    // m_TargetPath.
    m_Folder.reset();
    emit finished(m_TargetPath);
}

} // namespace korvane::update
