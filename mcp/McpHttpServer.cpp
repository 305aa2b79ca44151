/*
 * Serves MCP over HTTP/1.1 on the loopback interface, one request per connection, each answer
 * closing the connection. Each socket has an entry in m_Connections with a single-shot timer.
 * Bytes collect until ParseHttpRequest has a whole request, which HandleRequest checks (path,
 * method, Origin, content type, JSON-RPC) before passing it to the protocol handler. Only one
 * request is handled at a time: sockets that become readable while m_Serving is set wait in
 * m_Deferred. After an answer, or when input keeps arriving, a connection drains, discarding input
 * until the client goes quiet or the drain time runs out.
 */
#include "mcp/McpHttpServer.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtDebug>

namespace korvane::mcp {

namespace {

QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200: return QByteArrayLiteral("OK");
    case 202: return QByteArrayLiteral("Accepted");
    case 400: return QByteArrayLiteral("Bad Request");
    case 403: return QByteArrayLiteral("Forbidden");
    case 404: return QByteArrayLiteral("Not Found");
    case 405: return QByteArrayLiteral("Method Not Allowed");
    case 408: return QByteArrayLiteral("Request Timeout");
    case 415: return QByteArrayLiteral("Unsupported Media Type");
    default: return QByteArrayLiteral("Error");
    }
}

// Only these two methods switch the busy callback on around their handling.
bool ShowsBusy(const QString& method)
{
    return method == QLatin1String("tools/call") || method == QLatin1String("resources/read");
}

const QByteArray kJson = QByteArrayLiteral("application/json");
const QByteArray kPlainText = QByteArrayLiteral("text/plain; charset=utf-8");

// A whole request never needs more; beyond it the socket stops reading from
// the network, which holds back a client that sends while another is served.
constexpr qint64 kReadBufferBytes = kMaxHeaderBytes + kMaxBodyBytes + 4;

} // namespace

McpHttpServer::McpHttpServer(QObject* parent)
    : QObject(parent)
    , m_TcpServer(new QTcpServer(this))
{
    connect(m_TcpServer, &QTcpServer::newConnection, this, &McpHttpServer::OnNewConnection);
}

McpHttpServer::~McpHttpServer()
{
    Stop();
}

// A second call returns true and keeps the port already bound.
bool McpHttpServer::Listen(quint16 port)
{
    if (m_TcpServer->isListening())
        return true;
    // If the requested port is taken, port 0 lets the operating system choose; m_Port holds the
    // port actually bound, which may differ from `port`.
    if (!m_TcpServer->listen(QHostAddress::LocalHost, port)) {
        qWarning() << "[mcp] bind to 127.0.0.1:" << port << "failed (" << m_TcpServer->errorString()
                   << ") — falling back to an OS-assigned port";
        if (!m_TcpServer->listen(QHostAddress::LocalHost, 0)) {
            qWarning() << "[mcp] fallback bind also failed:" << m_TcpServer->errorString();
            return false;
        }
    }
    m_Port = m_TcpServer->serverPort();
    qWarning() << "[mcp] listening on 127.0.0.1:" << m_Port;
    return true;
}

void McpHttpServer::Stop()
{
    if (!m_TcpServer->isListening() && m_Connections.isEmpty())
        return;
    // The keys are copied first because disconnectFromHost can emit disconnected at once, and that
    // handler removes the socket from m_Connections.
    const QList<QTcpSocket*> sockets = m_Connections.keys();
    for (QTcpSocket* socket : sockets)
        socket->disconnectFromHost();
    m_Connections.clear();
    m_Deferred.clear();
    m_TcpServer->close();
    m_Port = 0;
}

bool McpHttpServer::IsListening() const
{
    return m_TcpServer->isListening();
}

void McpHttpServer::OnNewConnection()
{
    while (QTcpSocket* socket = m_TcpServer->nextPendingConnection()) {
        // Excess connections are aborted at once; continue keeps emptying the pending queue.
        if (m_Connections.size() >= kMaxConnections) {
            qWarning() << "[mcp] refused a connection:" << kMaxConnections << "connections are open";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // abort and disconnectFromHost both end in this handler, which forgets the socket and
        // schedules its deletion.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_Connections.remove(socket);
            socket->deleteLater();
        });
        socket->setReadBufferSize(kReadBufferBytes);
        Connection& connection = m_Connections[socket];
        // The timer is a child of the socket, so it dies with the socket and its timeout cannot
        // reach a deleted socket.
        connection.timer = new QTimer(socket);
        connection.timer->setSingleShot(true);
        connect(connection.timer, &QTimer::timeout, this, [this, socket] { OnTimeout(socket); });
        // The whole request must arrive within m_RequestTimeoutMs of connecting.
        connection.timer->start(m_RequestTimeoutMs);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
    }
}

void McpHttpServer::OnReadyRead(QTcpSocket* socket)
{
    if (!m_Connections.contains(socket))
        return;
    // HandleRequest can run nested event loops in which other sockets become readable; they are
    // queued here instead of being served inside the current request.
    if (m_Serving) {
        if (!m_Deferred.contains(socket))
            m_Deferred.append(socket);
        return;
    }
    Serve(socket);
}

void McpHttpServer::OnTimeout(QTcpSocket* socket)
{
    const auto connection = m_Connections.find(socket);
    // The client stayed quiet for the linger time: stop draining, give it m_RequestTimeoutMs to
    // take the answer, then the next timeout aborts it.
    if (connection != m_Connections.end() && connection->draining) {
        connection->draining = false;
        connection->timer->start(m_RequestTimeoutMs);
        socket->disconnectFromHost();
        return;
    }
    if (connection == m_Connections.end() || connection->answered) {
        // Answered, or closed by Stop, and the client has not taken the
        // response in time.
        socket->abort();
        return;
    }
    connection->timedOut = true;
    // Going through OnReadyRead means a timeout during another request's handling is queued, and a
    // partial request then gets 408.
    OnReadyRead(socket);
}

void McpHttpServer::Serve(QTcpSocket* socket)
{
    auto connection = m_Connections.find(socket);
    if (connection == m_Connections.end())
        return;
    // A draining connection's input is only discarded.
    if (connection->draining) {
        Drain(socket, *connection);
        return;
    }
    // Further bytes after the answer are ignored: one request per connection.
    if (connection->answered)
        return;
    connection->buffer.append(socket->readAll());

    HttpRequest request;
    QString error;
    const HttpParseResult parsed = ParseHttpRequest(connection->buffer, request, error);
    // An incomplete request stays buffered for the next readyRead; 408 is sent only after the
    // timer has fired.
    if (parsed == HttpParseResult::Incomplete) {
        if (connection->timedOut) {
            connection->draining = true;
            WriteText(socket, 408, QStringLiteral("Request Timeout"));
        }
        return;
    }
    // Set before handling so that data delivered during nested event loops is not parsed as a
    // second request.
    connection->answered = true;
    connection->buffer.clear();
    if (parsed == HttpParseResult::Error) {
        connection->draining = true;
        WriteText(socket, 400, QStringLiteral("Bad Request: %1").arg(error));
        return;
    }

    m_Serving = true;
    {
        // The guard clears m_Serving even if HandleRequest exits by an exception.
        const auto served = qScopeGuard([this] { m_Serving = false; });
        HandleRequest(socket, request);
    }
    // Serve called from here can set m_Serving again, so the loop rechecks it before each queued
    // socket.
    ServeDeferred();
}

void McpHttpServer::Drain(QTcpSocket* socket, Connection& connection)
{
    socket->readAll();
    // drainStarted is set when the answer is written, so steady input extends the linger but never
    // beyond m_RequestTimeoutMs in total.
    if (connection.drainStarted.hasExpired(m_RequestTimeoutMs)) {
        socket->abort();
        return;
    }
    // Each burst of input restarts the linger; kLingerMs of quiet lets OnTimeout close the
    // connection.
    connection.timer->start(kLingerMs);
}

void McpHttpServer::ServeDeferred()
{
    while (!m_Serving && !m_Deferred.isEmpty()) {
        // QPointer: a queued socket may be deleted before its turn; those entries are skipped.
        const QPointer<QTcpSocket> next = m_Deferred.takeFirst();
        if (next)
            Serve(next);
    }
}

void McpHttpServer::HandleRequest(QTcpSocket* socket, const HttpRequest& request)
{
    if (request.path == QLatin1String("/mcp")
        && (request.method == QLatin1String("GET") || request.method == QLatin1String("DELETE"))) {
        // No server-sent event stream and no session ending: MCP clients expect
        // 405 for both.
        WriteText(socket, 405, QStringLiteral("Method Not Allowed"), QStringLiteral("Allow"),
                  QStringLiteral("POST"));
        return;
    }
    if (request.method != QLatin1String("POST") || request.path != QLatin1String("/mcp")) {
        WriteText(socket, 404, QStringLiteral("Not Found"));
        return;
    }
    // Checked only when present; a request without Origin passes this step.
    const auto origin = request.headers.constFind(QStringLiteral("origin"));
    if (origin != request.headers.cend() && !IsLocalOrigin(*origin)) {
        qWarning() << "[mcp] rejected request with non-local Origin:" << *origin;
        WriteText(socket, 403, QStringLiteral("Forbidden"));
        return;
    }
    // A prefix test, so "application/json; charset=utf-8" passes.
    if (!request.headers.value(QStringLiteral("content-type")).startsWith(QLatin1String("application/json"))) {
        WriteText(socket, 415, QStringLiteral("Unsupported Media Type: expected application/json"));
        return;
    }

    JsonRpcRequest message;
    // JSON-RPC errors still go out as HTTP 200, with a null id since no id could be read.
    switch (ParseRequest(request.body, message)) {
    case RequestParseResult::ParseError:
        WriteResponse(socket, 200, kJson,
                      QJsonDocument(MakeErrorResponse(QJsonValue(), kParseError, QStringLiteral("Invalid JSON")))
                          .toJson(QJsonDocument::Compact));
        return;
    case RequestParseResult::InvalidRequest:
        WriteResponse(socket, 200, kJson,
                      QJsonDocument(MakeErrorResponse(QJsonValue(), kInvalidRequest,
                                                      QStringLiteral("Not a valid JSON-RPC 2.0 request")))
                          .toJson(QJsonDocument::Compact));
        return;
    case RequestParseResult::Ok:
        break;
    }

    // The handler may run nested event loops (a busy overlay, a capture wait)
    // in which the client can go away and its socket be deleted.
    const QPointer<QTcpSocket> alive(socket);
    // The request has arrived whole: a call may take longer than the time
    // allowed for the transfer (a large project loading), and its answer
    // must still reach the client. The answer restarts the timer.
    if (const auto connection = m_Connections.find(socket); connection != m_Connections.end())
        connection->timer->stop();
    const bool busy = ShowsBusy(message.method);
    if (busy && m_BusyCallback)
        m_BusyCallback(true);
    const McpProtocolHandler::HandleResult result =
        m_Handler.Handle(message, request.headers.value(QStringLiteral("mcp-session-id")));
    if (busy && m_BusyCallback)
        m_BusyCallback(false);
    // The client left, or Stop ran, during handling: there is no one to answer.
    if (!alive || !m_Connections.contains(socket))
        return;

    const QString headerName = result.sessionId.isEmpty() ? QString() : QStringLiteral("Mcp-Session-Id");
    // No response (a notification) gives 202 with an empty body.
    if (result.response)
        WriteResponse(socket, 200, kJson, QJsonDocument(*result.response).toJson(QJsonDocument::Compact), headerName,
                      result.sessionId);
    else
        WriteResponse(socket, 202, kJson, QByteArray(), headerName, result.sessionId);
}

void McpHttpServer::WriteText(QTcpSocket* socket, int status, const QString& text, const QString& headerName,
                              const QString& headerValue)
{
    WriteResponse(socket, status, kPlainText, text.toUtf8(), headerName, headerValue);
}

void McpHttpServer::WriteResponse(QTcpSocket* socket, int status, const QByteArray& contentType,
                                  const QByteArray& body, const QString& headerName, const QString& headerValue)
{
    // Example: 202 gives the status line "HTTP/1.1 202 Accepted".
    QByteArray message = "HTTP/1.1 " + QByteArray::number(status) + ' ' + ReasonPhrase(status) + "\r\n";
    message += "Content-Type: " + contentType + "\r\n";
    message += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    message += "Connection: close\r\n";
    if (!headerName.isEmpty())
        message += headerName.toUtf8() + ": " + headerValue.toUtf8() + "\r\n";
    message += "\r\n";
    message += body;

    socket->write(message);
    socket->flush();
    const auto connection = m_Connections.find(socket);
    // A socket no longer tracked, after Stop, is just closed.
    if (connection == m_Connections.end()) {
        socket->disconnectFromHost();
        return;
    }
    connection->answered = true;
    // Bytes after a whole request (a pipelined one) are dropped the same way.
    if (connection->draining || socket->bytesAvailable() > 0) {
        connection->draining = true;
        connection->drainStarted.start();
        Drain(socket, *connection);
        return;
    }
    // If the client does not take the answer in time, OnTimeout finds it answered and aborts.
    connection->timer->start(m_RequestTimeoutMs);
    socket->disconnectFromHost();
}

} // namespace korvane::mcp
