#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace korvane::mcp {

inline constexpr qsizetype kMaxHeaderBytes = 16384;
inline constexpr qint64 kMaxBodyBytes = 4194304;

// One framed HTTP/1.1 request. Header names are lower-case; the path is taken
// verbatim (no percent-decoding, a query string stays part of it).
struct HttpRequest {
    QString method;
    QString path;
    QMap<QString, QString> headers;
    QByteArray body;
};

enum class HttpParseResult : int { Incomplete = 0, Complete = 1, Error = 2 };

// Frames the first request in `buffer`. Called again over the whole buffer on
// every read, so a header error is reported as soon as the terminator arrives.
HttpParseResult ParseHttpRequest(const QByteArray& buffer, HttpRequest& out, QString& error);

// True when the Origin header's host is a loopback name: 127.0.0.1, localhost
// or ::1, whatever the scheme and port.
bool IsLocalOrigin(const QString& origin);

} // namespace korvane::mcp
