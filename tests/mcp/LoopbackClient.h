#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>

class QTcpSocket;

namespace korvane::test {

struct HttpReply {
    int status = 0;
    QMap<QString, QString> headers; // names lower-case
    QByteArray body;
    bool closed = false; // the server closed the connection
    QByteArray raw;

    const QJsonObject Json() const;
};

// One client connection on the GUI thread: sends bytes and collects what the
// server answers until it closes. The server runs on the same event loop, so
// the client waits by running that loop.
class LoopbackClient : public QObject
{
    Q_OBJECT

public:
    explicit LoopbackClient(quint16 port, QObject* parent = nullptr);
    ~LoopbackClient() override;

    void Send(const QByteArray& bytes);
    // Runs the event loop until the server closes the connection (or a safety
    // limit passes, which leaves `reply.closed` false).
    HttpReply Wait();
    bool IsClosed() const { return m_Reply.closed; }
    bool IsConnected() const;
    void Abort();
    const HttpReply& Reply() const { return m_Reply; }

private:
    void Finish();
    void Parse();

    QTcpSocket* m_Socket;
    HttpReply m_Reply;
};

// One request over one connection.
HttpReply Exchange(quint16 port, const QByteArray& bytes);

// A POST of `body` to /mcp with JSON content type, the session header when one
// is given, and any extra header lines (each ending in CRLF).
QByteArray PostJson(const QByteArray& body, const QString& sessionId = {}, const QByteArray& extraHeaders = {});
QByteArray RpcBody(const QString& method, const QJsonValue& params = QJsonValue(QJsonValue::Undefined),
                   const QJsonValue& id = 1);

// initialize then notifications/initialized; the new session id.
QString OpenSession(quint16 port);

} // namespace korvane::test
