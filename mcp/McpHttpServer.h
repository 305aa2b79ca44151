#pragma once

#include "mcp/HttpFraming.h"
#include "mcp/McpProtocolHandler.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace korvane::mcp {

// The MCP endpoint: HTTP/1.1 on 127.0.0.1, one JSON-RPC message per POST to
// /mcp, one request per connection. Everything, tool calls included, runs on
// the GUI thread inside the socket's read handler.
class McpHttpServer : public QObject
{
    Q_OBJECT

public:
    // More connections than this are closed as soon as they are accepted.
    static constexpr int kMaxConnections = 16;
    // A request must arrive whole, and its response be taken, within this time.
    static constexpr int kRequestTimeoutMs = 30000;
    // How long a client that keeps sending after its answer must pause before
    // the connection closes.
    static constexpr int kLingerMs = 200;

    explicit McpHttpServer(QObject* parent = nullptr);
    ~McpHttpServer() override;

    bool Listen(quint16 port);
    void Stop();
    bool IsListening() const;
    quint16 Port() const { return m_Port; }
    McpProtocolHandler& Handler() { return m_Handler; }
    int ConnectionCount() const { return static_cast<int>(m_Connections.size()); }
    // For connections accepted from now on.
    void SetRequestTimeout(int milliseconds) { m_RequestTimeoutMs = milliseconds; }

    // Called with true before and false after "tools/call" and "resources/read".
    std::function<void(bool)> m_BusyCallback;

private:
    struct Connection {
        QByteArray buffer;
        QTimer* timer = nullptr;
        bool answered = false;
        bool timedOut = false;
        // Answered before the whole request was read: the rest is read and
        // dropped until the client pauses, since closing a socket with unread
        // bytes resets it and the client may lose the answer.
        bool draining = false;
        QElapsedTimer drainStarted;
    };

    void OnNewConnection();
    void OnReadyRead(QTcpSocket* socket);
    void OnTimeout(QTcpSocket* socket);
    void Serve(QTcpSocket* socket);
    void ServeDeferred();
    void Drain(QTcpSocket* socket, Connection& connection);
    void HandleRequest(QTcpSocket* socket, const HttpRequest& request);
    void WriteResponse(QTcpSocket* socket, int status, const QByteArray& contentType, const QByteArray& body,
                       const QString& headerName = {}, const QString& headerValue = {});
    void WriteText(QTcpSocket* socket, int status, const QString& text, const QString& headerName = {},
                   const QString& headerValue = {});

    QTcpServer* m_TcpServer = nullptr;
    quint16 m_Port = 0;
    int m_RequestTimeoutMs = kRequestTimeoutMs;
    QHash<QTcpSocket*, Connection> m_Connections;
    McpProtocolHandler m_Handler;
    // A request that arrives while another is served (a nested event loop ran)
    // waits here and is served after it, in arrival order.
    bool m_Serving = false;
    QList<QPointer<QTcpSocket>> m_Deferred;
};

} // namespace korvane::mcp
