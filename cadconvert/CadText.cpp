#include "cadconvert/CadText.h"

#include <QStringEncoder>

#include <cstdio>

namespace korvane {

namespace {

constexpr const char* kWindows1252 = "windows-1252";

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

QString ResolveUnicodeEscapes(const QString& text)
{
    if (!text.contains(QLatin1String("\\U+"), Qt::CaseInsensitive))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 6 < text.size() && (text[i + 1] == u'U' || text[i + 1] == u'u')
            && text[i + 2] == u'+') {
            int value = 0;
            bool hex = true;
            for (int k = 3; k < 7 && hex; ++k) {
                const int digit = HexDigit(text[i + k]);
                hex = digit >= 0;
                value = value * 16 + digit;
            }
            if (hex) {
                out += QChar(static_cast<char16_t>(value));
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace

CadTextDecoder::CadTextDecoder()
    : m_Decoder(kWindows1252)
{
}

void CadTextDecoder::SetCodePage(std::string_view name)
{
    // "ANSI_1250" names the Windows code page 1250.
    const QString text = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())).trimmed();
    QString codec = kWindows1252;
    if (text.startsWith(QLatin1String("ANSI_"), Qt::CaseInsensitive)) {
        const QString number = text.mid(5);
        codec = number.startsWith(QLatin1String("125")) ? QStringLiteral("windows-") + number
                                                        : QStringLiteral("cp") + number;
    }
    QStringDecoder decoder(codec.toLatin1().constData());
    m_Decoder = decoder.isValid() ? std::move(decoder) : QStringDecoder(kWindows1252);
}

void CadTextDecoder::SetUtf8()
{
    m_Decoder = QStringDecoder(QStringDecoder::Utf8);
}

std::string CadTextDecoder::ToUtf8(std::string_view bytes)
{
    m_Decoder.resetState();
    const QString text = m_Decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return ResolveUnicodeEscapes(text).toStdString();
}

std::string Utf8ToAnsi1252(std::string_view utf8)
{
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    QStringEncoder encoder(kWindows1252);
    std::string out;
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            out += static_cast<char>(c.unicode());
            continue;
        }
        encoder.resetState();
        const QByteArray bytes = encoder.encode(QStringView(&c, 1));
        if (!encoder.hasError() && bytes.size() == 1 && bytes[0] != '?') {
            out += bytes[0];
            continue;
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\U+%04X", static_cast<unsigned>(c.unicode()));
        out += escape;
    }
    return out;
}

} // namespace korvane
