#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <cstdint>
#include <optional>

namespace korvane {

// Decodes DBF text in one encoding: one that Qt converts, or a single-byte
// DOS or Windows code page from our own tables, so that legacy files read the
// same whether or not Qt was built with ICU.
class DbfTextDecoder {
public:
    DbfTextDecoder() : DbfTextDecoder(QStringConverter::Utf8) {}
    explicit DbfTextDecoder(QStringConverter::Encoding encoding);

    // The decoder of a DBF header's language-driver byte, when that byte
    // names a code page we know; UTF-8-valid text under 0x57, the byte our
    // own files carry beside their UTF-8 text, stays UTF-8.
    static std::optional<DbfTextDecoder> ForLanguageDriver(std::uint8_t languageDriver);

    // The decoder a .cpg file names: an encoding Qt knows by name, or a code
    // page number, bare or with a prefix as GIS programs write it ("1252",
    // "CP1250", "windows-1251", "ANSI 1250", "ANSI_1252").
    static std::optional<DbfTextDecoder> ForCodePageName(QByteArrayView name);

    QString Decode(QByteArrayView bytes);

private:
    static std::optional<DbfTextDecoder> ForCodePage(int number, bool preferUtf8);
    DbfTextDecoder(QStringDecoder qt, const char16_t* table, bool preferUtf8);

    QStringDecoder m_Qt;
    const char16_t* m_Table = nullptr; // code points of the bytes 0x80..0xFF
    bool m_PreferUtf8 = false;
};

} // namespace korvane
