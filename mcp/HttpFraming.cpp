/*
 * Frames HTTP/1.1 requests from raw socket bytes and checks where a request comes from.
 * ParseHttpRequest splits the header block at the blank line, stores lower-cased header names in a
 * map and uses Content-Length to tell whether the whole body has arrived. IsLocalOrigin reduces an
 * Origin value to its host.
 */
#include "mcp/HttpFraming.h"

#include <QList>
#include <QUrl>

namespace korvane::mcp {

namespace {

const QByteArray kTerminator = QByteArrayLiteral("\r\n\r\n");

} // namespace

HttpParseResult ParseHttpRequest(const QByteArray& buffer, HttpRequest& out, QString& error)
{
    // Without a terminator, a buffer up to kMaxHeaderBytes waits for more bytes; a longer one is
    // rejected.
    const qsizetype end = buffer.indexOf(kTerminator);
    if (end < 0) {
        if (buffer.size() <= kMaxHeaderBytes)
            return HttpParseResult::Incomplete;
        error = QStringLiteral("Request headers exceed %1 bytes without terminating").arg(kMaxHeaderBytes);
        return HttpParseResult::Error;
    }

    // Lines split on LF and lose any trailing CR. A buffer that starts with the terminator yields
    // one empty line and fails the request-line check below.
    QList<QByteArray> lines = buffer.left(end).split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }

    // "GET /mcp HTTP/1.1" gives three parts; a doubled space or a missing version fails.
    const QList<QByteArray> requestLine = lines.first().split(' ');
    if (requestLine.size() != 3) {
        error = QStringLiteral("Malformed request line");
        return HttpParseResult::Error;
    }
    out.method = QString::fromLatin1(requestLine.at(0));
    out.path = QString::fromUtf8(requestLine.at(1));

    out.headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) {
            error = QStringLiteral("Malformed header line");
            return HttpParseResult::Error;
        }
        const QString name = QString::fromLatin1(line.left(colon)).trimmed().toLower();
        // A repeated header keeps only its last value, since insert replaces the earlier one.
        out.headers.insert(name, QString::fromUtf8(line.mid(colon + 1)).trimmed());
    }

    if (out.headers.contains(QStringLiteral("transfer-encoding"))) {
        error = QStringLiteral("Transfer-Encoding is not supported; use Content-Length");
        return HttpParseResult::Error;
    }

    qint64 length = 0;
    const auto contentLength = out.headers.constFind(QStringLiteral("content-length"));
    if (contentLength != out.headers.cend()) {
        bool ok = false;
        length = contentLength->toLongLong(&ok, 10);
        if (!ok || length < 0) {
            error = QStringLiteral("Invalid Content-Length");
            return HttpParseResult::Error;
        }
        if (length > kMaxBodyBytes) {
            error = QStringLiteral("Content-Length exceeds the %1-byte limit").arg(kMaxBodyBytes);
            return HttpParseResult::Error;
        }
    }

    const qsizetype bodyStart = end + kTerminator.size();
    // Example: Content-Length 5 with 3 bytes after the terminator is Incomplete. Bytes past the
    // body are left out of out.body.
    if (buffer.size() - bodyStart < length)
        return HttpParseResult::Incomplete;
    out.body = buffer.mid(bodyStart, length);
    return HttpParseResult::Complete;
}

bool IsLocalOrigin(const QString& origin)
{
    const QString host = QUrl(origin, QUrl::TolerantMode).host(QUrl::FullyDecoded).toLower();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

} // namespace korvane::mcp
