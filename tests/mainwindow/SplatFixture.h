#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>

namespace korvane::test {

// `count` splats in the 32-byte .splat layout: position, scale, colour
// (alpha growing with the index), rotation. False when the file cannot be
// written.
inline bool WriteSplatFixture(const QString& path, int count)
{
    QByteArray bytes(count * 32, '\0');
    for (int i = 0; i < count; ++i) {
        char* record = bytes.data() + i * 32;
        const float values[6] = {float(i % 100), float(i / 100), 1.0f, 0.05f, 0.05f, 0.05f};
        std::memcpy(record, values, sizeof(values));
        record[24] = char(200);
        record[25] = char(100);
        record[26] = char(50);
        record[27] = char(i % 256);
        record[28] = char(255); // rotation w = 1
        record[29] = record[30] = record[31] = char(128);
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace korvane::test
