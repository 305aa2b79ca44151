#pragma once

#include <QStringDecoder>

#include <string>
#include <string_view>

namespace korvane {

// Texts of a drawing to UTF-8: 8-bit texts in the drawing's code page (its
// "ANSI_1250" style name; Windows-1252 when unknown), or UTF-8, with the
// "\U+XXXX" escapes that 8-bit drawings use for other letters resolved.
class CadTextDecoder {
public:
    CadTextDecoder(); // Windows-1252
    void SetCodePage(std::string_view name);
    void SetUtf8();

    std::string ToUtf8(std::string_view bytes);

private:
    QStringDecoder m_Decoder;
};

// A UTF-8 text as Windows-1252 bytes for an 8-bit drawing, other letters as
// "\U+XXXX".
std::string Utf8ToAnsi1252(std::string_view utf8);

} // namespace korvane
