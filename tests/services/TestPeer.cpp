/*
 * Runs a local HTTPS server for tests. Its certificates are made once per process by running the
 * openssl tool, and it listens on 127.0.0.1. Each connection's bytes are buffered until a full
 * request (headers plus a Content-Length body) has arrived. The request is then recorded, emitted
 * through requestReceived and answered by the handler registered for its method and path, or with
 * a 404 JSON body. A BodySender attached to the socket streams each response body, and can
 * generate, trickle, cut off or stall it.
 */
#include "TestPeer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace korvane::test {

namespace {

// A non-empty error means the certificates and key are not usable.
struct Credentials {
    QSslCertificate ca;
    QSslCertificate certificate;
    QSslKey key;
    QString error;
};

// Waits up to 60 s. A failure to start, a timeout, a crash or a nonzero exit puts the command,
// Qt's error string and openssl's stderr into error.
bool RunOpenssl(const QString& folder, const QStringList& arguments, QString* error)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("openssl %1 failed: %2 %3")
                     .arg(arguments.join(QLatin1Char(' ')), process.errorString(),
                          QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    return true;
}

// A CA and a server certificate for 127.0.0.1, made once per process; the CA
// joins the default TLS configuration so every client trusts the peer.
const Credentials& PeerCredentials()
{
    // A function-local static is built once; a failure is stored too, so later calls return the
    // same error without running openssl again.
    static const Credentials credentials = [] {
        Credentials made;
        // The temporary folder and its files are removed when this lambda returns, after the PEM
        // files have been read into memory.
        QTemporaryDir dir;
        const QString folder = dir.path();
        QFile ext(folder + QStringLiteral("/server.ext"));
        if (!ext.open(QIODevice::WriteOnly)) {
            made.error = QStringLiteral("cannot write the certificate extensions");
            return made;
        }
        ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                  "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n");
        ext.close();
        // Makes a self-signed CA, then a server key and request, and the CA signs that request
        // using the extension file. The && chain stops at the first failure and keeps that step's
        // message.
        const bool ok =
            RunOpenssl(folder,
                       {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                        "-days", "2", "-subj", "/CN=Korvane Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
                        "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                       &made.error)
            && RunOpenssl(folder,
                          {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
                           "-subj", "/CN=127.0.0.1"},
                          &made.error)
            && RunOpenssl(folder,
                          {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                           "-out", "server.pem", "-days", "2", "-extfile", "server.ext"},
                          &made.error);
        if (!ok)
            return made;
        auto read = [&](const char* name) {
            QFile file(folder + QLatin1Char('/') + QLatin1String(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        made.ca = QSslCertificate(read("ca.pem"), QSsl::Pem);
        made.certificate = QSslCertificate(read("server.pem"), QSsl::Pem);
        made.key = QSslKey(read("server.key"), QSsl::Rsa, QSsl::Pem);
        if (made.ca.isNull() || made.certificate.isNull() || made.key.isNull()) {
            made.error = QStringLiteral("the certificates made by openssl did not load");
            return made;
        }
        // Sockets that take the default configuration after this point trust the peer's
        // certificate.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificate(made.ca);
        QSslConfiguration::setDefaultConfiguration(configuration);
        return made;
    }();
    return credentials;
}

// Writes one response body as the socket drains, so a 500 MB body never sits
// in memory.
class BodySender : public QObject
{
public:
    // Parented to the socket, so it is destroyed with the socket. A negative closeAfter or
    // stallAfter means the option is off, and the limit is the smallest active value. For example,
    // a total of 1000 with closeAfter 300 sends 300 bytes and then disconnects.
    BodySender(QSslSocket* socket, const PeerResponse& response)
        : QObject(socket)
        , m_Socket(socket)
        , m_Response(response)
    {
        m_Total = response.generatedSize >= 0 ? response.generatedSize : response.body.size();
        m_Limit = m_Total;
        if (response.closeAfter >= 0)
            m_Limit = qMin(m_Limit, response.closeAfter);
        if (response.stallAfter >= 0)
            m_Limit = qMin(m_Limit, response.stallAfter);
        // Each drained write triggers a refill, which keeps memory bounded.
        connect(socket, &QSslSocket::encryptedBytesWritten, this, &BodySender::Pump);
        if (response.trickleMs > 0) {
            m_Trickle.setInterval(response.trickleMs);
            connect(&m_Trickle, &QTimer::timeout, this, &BodySender::Pump);
            m_Trickle.start();
        }
        Pump();
    }

private:
    void Pump()
    {
        // Trickling sends one 16-byte piece per timer tick. Otherwise 256 KiB pieces are queued
        // until about 1 MiB is waiting in the socket.
        const qint64 chunk = m_Response.trickleMs > 0 ? 16 : 256 * 1024;
        while (m_Sent < m_Limit && m_Socket->encryptedBytesToWrite() + m_Socket->bytesToWrite() < 1024 * 1024) {
            const qint64 length = qMin(chunk, m_Limit - m_Sent);
            const QByteArray piece = m_Response.generatedSize >= 0 ? GeneratedBytes(m_Sent, length)
                                                                   : m_Response.body.mid(m_Sent, length);
            m_Socket->write(piece);
            m_Sent += length;
            if (m_Response.trickleMs > 0)
                return;
        }
        // Pump keeps firing from signals after the limit is reached, so m_Finished makes the
        // ending run once.
        if (m_Sent < m_Limit || m_Finished)
            return;
        m_Finished = true;
        m_Trickle.stop();
        // The stall applies only when it comes before the end; a stallAfter at or past the total
        // ends with a normal disconnect.
        if (m_Response.stallAfter >= 0 && m_Response.stallAfter < m_Total)
            return; // silent, connection left open
        m_Socket->disconnectFromHost();
    }

    QSslSocket* m_Socket;
    PeerResponse m_Response;
    QTimer m_Trickle;
    qint64 m_Total = 0;
    qint64 m_Limit = 0;
    qint64 m_Sent = 0;
    bool m_Finished = false;
};

// Status codes not listed here get the placeholder phrase "Status".
QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

// A body that is not a JSON object yields an empty object.
QJsonObject PeerRequest::Json() const
{
    return QJsonDocument::fromJson(body).object();
}

// Serialized compactly, so an empty object becomes "{}".
PeerResponse PeerResponse::Json(int status, const QJsonObject& object)
{
    PeerResponse response;
    response.status = status;
    response.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return response;
}

PeerResponse PeerResponse::Raw(int status, const QByteArray& body)
{
    PeerResponse response;
    response.status = status;
    response.body = body;
    return response;
}

// The pattern's length is a multiple of 251, so wrapping to its start keeps the sequence going.
// For example, offset 300 starts at index 49, and byte 300 is 300 % 251 = 49.
QByteArray GeneratedBytes(qint64 offset, qint64 length)
{
    // Byte i of a generated body is i % 251; copied from a repeating block so
    // that half a gigabyte is produced quickly.
    static const QByteArray pattern = [] {
        QByteArray block(251 * 4096, Qt::Uninitialized);
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = char(i % 251);
        return block;
    }();
    QByteArray bytes(length, Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const qint64 start = (offset + done) % 251;
        const qint64 piece = qMin<qint64>(length - done, pattern.size() - start);
        memcpy(bytes.data() + done, pattern.constData() + start, size_t(piece));
        done += piece;
    }
    return bytes;
}

TestPeer::TestPeer(QObject* parent)
    : QObject(parent)
{
    // QSslServer reports a connection only once its TLS handshake has finished.
    connect(&m_Server, &QSslServer::pendingConnectionAvailable, this, &TestPeer::OnConnection);
}

TestPeer::~TestPeer()
{
    Stop();
}

QString TestPeer::CaError()
{
    return PeerCredentials().error;
}

// The server uses the default configuration, which includes the test CA, plus its own certificate
// and key, and does not verify clients. The real port is read back, so passing 0 picks a free one.
bool TestPeer::Start(quint16 port)
{
    const Credentials& credentials = PeerCredentials();
    if (!credentials.error.isEmpty()) {
        qWarning().noquote() << "test peer:" << credentials.error;
        return false;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(credentials.certificate);
    configuration.setPrivateKey(credentials.key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_Server.setSslConfiguration(configuration);
    if (!m_Server.listen(QHostAddress::LocalHost, port)) {
        qWarning().noquote() << "test peer: cannot listen:" << m_Server.errorString();
        return false;
    }
    m_Port = m_Server.serverPort();
    return true;
}

void TestPeer::Stop()
{
    m_Server.close();
    // Keys are copied first because abort can emit disconnected, whose handler removes entries
    // from m_Buffers.
    const auto sockets = m_Buffers.keys();
    for (QSslSocket* socket : sockets)
        socket->abort();
}

QString TestPeer::Origin() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_Port);
}

QString TestPeer::BaseUrl() const
{
    // OnReadable strips this prefix, so routes and RequestsTo use paths relative to it.
    return Origin() + QStringLiteral("/Korvane/v1");
}

quint16 TestPeer::UnusedPort()
{
    // Listening on port 0 lets the system pick a free port, which is released again before it is
    // returned.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void TestPeer::On(const QByteArray& method, const QString& path, Handler handler)
{
    // Routes are keyed as "METHOD path"; registering the same key again replaces the earlier
    // handler.
    m_Routes.insert(QString::fromLatin1(method) + QLatin1Char(' ') + path, std::move(handler));
}

void TestPeer::On(const QByteArray& method, const QString& path, const PeerResponse& response)
{
    On(method, path, [response](const PeerRequest&) { return response; });
}

QList<PeerRequest> TestPeer::RequestsTo(const QString& path) const
{
    QList<PeerRequest> matching;
    for (const PeerRequest& request : m_Requests) {
        if (request.PathOnly() == path)
            matching.append(request);
    }
    return matching;
}

bool TestPeer::WaitForRequests(const QString& path, int count, int timeoutMs) const
{
    // qWaitFor keeps processing events while it polls, so the peer's sockets on this thread keep
    // being served.
    return QTest::qWaitFor([&] { return RequestsTo(path).size() >= count; }, timeoutMs);
}

void TestPeer::OnConnection()
{
    while (QTcpSocket* pending = m_Server.nextPendingConnection()) {
        auto* socket = qobject_cast<QSslSocket*>(pending);
        // Connections that are not SSL sockets are dropped.
        if (!socket) {
            pending->deleteLater();
            continue;
        }
        m_Buffers.insert(socket, QByteArray());
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { OnReadable(socket); });
        connect(socket, &QSslSocket::disconnected, this, [this, socket] {
            m_Buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void TestPeer::OnReadable(QSslSocket* socket)
{
    QByteArray& buffer = m_Buffers[socket];
    buffer += socket->readAll();
    // Nothing is parsed until the blank line that ends the headers has arrived.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    PeerRequest request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    // Removes the 11-character "/Korvane/v1" prefix, so "/Korvane/v1/telemetry/crash" becomes
    // "/telemetry/crash".
    request.path = QString::fromUtf8(target.startsWith("/Korvane/v1") ? target.mid(11) : target);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Header names are lowercased, which is why the length is looked up as "content-length".
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing Content-Length means the request has no body.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    // Waits until the whole body has arrived.
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    // Clearing the buffer discards any bytes beyond this body.
    buffer.clear();
    // The request is recorded before the reply, so waiters see it even if the response stalls.
    m_Requests.append(request);
    emit requestReceived(request);
    Respond(socket, request);
}

void TestPeer::Respond(QSslSocket* socket, const PeerRequest& request)
{
    const QString key = QString::fromLatin1(request.method) + QLatin1Char(' ') + request.PathOnly();
    const PeerResponse response = m_Routes.contains(key) ? m_Routes.value(key)(request)
                                                         : PeerResponse::Json(404, {{"message", "no route"}});
    const qint64 total = response.generatedSize >= 0 ? response.generatedSize : response.body.size();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + ReasonPhrase(response.status) + "\r\n";
    head += "Content-Type: application/json\r\nConnection: close\r\n";
    // An announcedLength of -2 sends the real total, a value of 0 or more sends that number, and
    // any other negative value leaves the header out. For example, a 1000-byte body with
    // closeAfter 300 announces 1000 but delivers only 300 bytes.
    if (response.announcedLength == -2)
        head += "Content-Length: " + QByteArray::number(total) + "\r\n";
    else if (response.announcedLength >= 0)
        head += "Content-Length: " + QByteArray::number(response.announcedLength) + "\r\n";
    head += "\r\n";
    socket->write(head);
    // The sender is owned by the socket it is parented to.
    new BodySender(socket, response);
}

} // namespace korvane::test
