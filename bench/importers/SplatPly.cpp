#include "SplatPly.h"

#include <QByteArray>
#include <QFile>

#include <random>
#include <vector>

namespace korvane::bench {

bool WriteSplatPly(const QString& path, std::uint64_t splats)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray header = "ply\nformat binary_little_endian 1.0\nelement vertex " + QByteArray::number(qulonglong(splats))
                        + "\n";
    for (const char* name : {"x", "y", "z", "f_dc_0", "f_dc_1", "f_dc_2", "opacity", "scale_0", "scale_1", "scale_2",
                             "rot_0", "rot_1", "rot_2", "rot_3"})
        header += QByteArray("property float ") + name + "\n";
    bool ok = file.write(header + "end_header\n") > 0;
    std::mt19937 random(7);
    std::normal_distribution<float> spread(0.0f, 5.0f);
    std::vector<float> block;
    const auto flush = [&] {
        const qint64 bytes = qint64(block.size() * sizeof(float));
        ok = ok && file.write(reinterpret_cast<const char*>(block.data()), bytes) == bytes;
        block.clear();
    };
    for (std::uint64_t i = 0; i < splats && ok; ++i) {
        const float values[14] = {spread(random), spread(random), spread(random), 0.1f, -0.2f, 0.3f, 2.0f,
                                  -4.0f, -4.5f, -5.0f, 0.9f, 0.1f, 0.2f, 0.3f};
        block.insert(block.end(), values, values + 14);
        if (block.size() >= 14 * 65536)
            flush();
    }
    flush();
    return ok && file.flush();
}

} // namespace korvane::bench
