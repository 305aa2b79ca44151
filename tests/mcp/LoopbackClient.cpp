/*
 * Implements a test HTTP client that waits by running the shared event loop. The constructor
 * starts the connect, Send finishes it and writes, readyRead appends to the raw buffer, and a
 * disconnect or a closing error runs Finish. Finish takes any remaining bytes, marks the reply
 * closed and parses status, headers and body once. The free helpers build JSON-RPC POST requests
 * and open an MCP session over two separate connections.
 */
#include "LoopbackClient.h"

#include <QDeadlineTimer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>

namespace korvane::test {

namespace {

// Generous: a sanitizer build on a shared machine; never a speed check.
constexpr int kSafetyMs = 20000;

} // namespace

const QJsonObject HttpReply::Json() const
{
    return QJsonDocument::fromJson(body).object();
}

LoopbackClient::LoopbackClient(quint16 port, QObject* parent)
    : QObject(parent)
    , m_Socket(new QTcpSocket(this))
{
    // Bytes pile up unparsed. The reply is read until the connection closes, not by
    // Content-Length, so parsing waits for Finish.
    connect(m_Socket, &QTcpSocket::readyRead, this, [this] { m_Reply.raw += m_Socket->readAll(); });
    connect(m_Socket, &QTcpSocket::disconnected, this, &LoopbackClient::Finish);
    connect(m_Socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A remote close, or any error that leaves the socket unconnected, ends the reply. Other
        // errors leave it open, and Wait's deadline still applies.
        if (error == QAbstractSocket::RemoteHostClosedError || m_Socket->state() == QAbstractSocket::UnconnectedState)
            Finish();
    });
    m_Socket->connectToHost(QHostAddress::LocalHost, port);
}

LoopbackClient::~LoopbackClient() = default;

void LoopbackClient::Send(const QByteArray& bytes)
{
    // The kernel completes a loopback connect on its own; the server's accept
    // waits for the event loop.
    if (m_Socket->state() != QAbstractSocket::ConnectedState)
        m_Socket->waitForConnected(kSafetyMs);
    m_Socket->write(bytes);
    m_Socket->flush();
}

bool LoopbackClient::IsConnected() const
{
    return m_Socket->state() == QAbstractSocket::ConnectedState;
}

void LoopbackClient::Abort()
{
    m_Socket->abort();
}

HttpReply LoopbackClient::Wait()
{
    const QDeadlineTimer deadline(kSafetyMs);
    while (!m_Reply.closed && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return m_Reply;
}

void LoopbackClient::Finish()
{
    // A close can fire both disconnected and errorOccurred. The guard keeps the second signal from
    // reading and parsing again.
    if (m_Reply.closed)
        return;
    if (m_Socket->isOpen())
        m_Reply.raw += m_Socket->readAll();
    m_Reply.closed = true;
    Parse();
}

void LoopbackClient::Parse()
{
    const qsizetype end = m_Reply.raw.indexOf("\r\n\r\n");
    // Without a blank line, status, headers and body stay at their defaults while closed is still
    // true.
    if (end < 0)
        return;
    const QList<QByteArray> lines = m_Reply.raw.left(end).split('\n');
    // Lines are split on LF, and trimming removes the CR. For "HTTP/1.1 200 OK", token 1 gives
    // status 200.
    const QList<QByteArray> status = lines.first().trimmed().split(' ');
    m_Reply.status = status.value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        m_Reply.headers.insert(QString::fromLatin1(lines.at(i).left(colon)).toLower(),
                               QString::fromUtf8(lines.at(i).mid(colon + 1)).trimmed());
    }
    // end + 4 skips the CRLFCRLF itself, so the body starts at the first byte after it.
    m_Reply.body = m_Reply.raw.mid(end + 4);
}

HttpReply Exchange(quint16 port, const QByteArray& bytes)
{
    LoopbackClient client(port);
    client.Send(bytes);
    return client.Wait();
}

QByteArray PostJson(const QByteArray& body, const QString& sessionId, const QByteArray& extraHeaders)
{
    // Content-Length goes last, after the extra headers, and is computed from the body's byte
    // count.
    QByteArray request = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    if (!sessionId.isEmpty())
        request += "Mcp-Session-Id: " + sessionId.toUtf8() + "\r\n";
    request += extraHeaders;
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    return request;
}

QByteArray RpcBody(const QString& method, const QJsonValue& params, const QJsonValue& id)
{
    // Parameters and id that are Undefined are left out entirely. A message without an id is a
    // notification.
    QJsonObject message{{"jsonrpc", "2.0"}, {"method", method}};
    if (!params.isUndefined())
        message.insert("params", params);
    if (!id.isUndefined())
        message.insert("id", id);
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

QString OpenSession(quint16 port)
{
    // The session id comes from the header of the initialize reply. The reply to the notification
    // is not used.
    const HttpReply init = Exchange(port, PostJson(RpcBody("initialize", QJsonObject{})));
    const QString session = init.headers.value("mcp-session-id");
    Exchange(port, PostJson(RpcBody("notifications/initialized", QJsonValue::Undefined, QJsonValue::Undefined),
                            session));
    return session;
}

} // namespace korvane::test
