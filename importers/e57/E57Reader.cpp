#include "importers/e57/E57Reader.h"

#include "importers/SampleValues.h"
#include "importers/e57/E57Paging.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace korvane::e57 {

namespace {

// The XML section holds only the file's metadata: scan headers, poses and
// prototypes. Real files stay far below this.
constexpr std::uint64_t kMaxXmlLength = std::uint64_t(256) << 20;
// Standard E57 elements nest about ten levels deep.
constexpr std::size_t kMaxXmlDepth = 64;

std::uint64_t ReadLe64(const std::uint8_t* p)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

std::uint32_t ReadLe32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t ReadLe16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

// A small element tree of the XML section.
struct XmlNode {
    QString name;
    QHash<QString, QString> attributes;
    QString text;
    std::vector<std::unique_ptr<XmlNode>> children;

    const XmlNode* Child(const QString& childName) const
    {
        for (const auto& child : children) {
            if (child->name == childName)
                return child.get();
        }
        return nullptr;
    }
    QString Type() const { return attributes.value(QStringLiteral("type")); }
};

// The value of an Integer, ScaledInteger or Float element.
double NumberValue(const XmlNode* node, double fallback)
{
    if (!node)
        return fallback;
    bool ok = false;
    double value = node->text.trimmed().toDouble(&ok);
    if (!ok)
        value = 0.0;
    if (node->Type() == QLatin1String("ScaledInteger")) {
        bool scaleOk = false;
        bool offsetOk = false;
        double scale = node->attributes.value(QStringLiteral("scale")).toDouble(&scaleOk);
        const double offset = node->attributes.value(QStringLiteral("offset")).toDouble(&offsetOk);
        value = value * (scaleOk ? scale : 1.0) + (offsetOk ? offset : 0.0);
    }
    return value;
}

std::unique_ptr<XmlNode> ParseXml(const QByteArray& xml, QString& error)
{
    QXmlStreamReader reader(xml);
    std::unique_ptr<XmlNode> root;
    std::vector<XmlNode*> stack;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            auto node = std::make_unique<XmlNode>();
            node->name = reader.name().toString();
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                node->attributes.insert(attribute.name().toString(), attribute.value().toString());
            // The tree is freed recursively, so its depth must stay bounded.
            if (stack.size() >= kMaxXmlDepth) {
                error = QStringLiteral("elements nested deeper than %1 levels").arg(kMaxXmlDepth);
                return nullptr;
            }
            XmlNode* raw = node.get();
            if (stack.empty()) {
                if (root) {
                    error = QStringLiteral("more than one root element");
                    return nullptr;
                }
                root = std::move(node);
            } else {
                stack.back()->children.push_back(std::move(node));
            }
            stack.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            stack.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!stack.empty())
                stack.back()->text += reader.text();
            break;
        default:
            break;
        }
    }
    if (reader.hasError() || !root) {
        error = reader.hasError() ? reader.errorString() : QStringLiteral("no root element");
        return nullptr;
    }
    return root;
}

} // namespace

// The logical byte stream of the file, checked page by page.
class FileSource
{
public:
    bool Open(const QString& path, bool verify, QString& error)
    {
        m_Path = path;
        m_Verify = verify;
        m_File.setFileName(path);
        if (!m_File.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("cannot open %1: %2").arg(path, m_File.errorString());
            return false;
        }
        m_PageCount = std::uint64_t(m_File.size()) / kPageSize;
        return true;
    }

    std::uint64_t PhysicalSize() const { return std::uint64_t(m_File.size()); }
    std::uint64_t LogicalSize() const { return m_PageCount * kPagePayload; }
    const QString& Path() const { return m_Path; }

    bool ReadLogical(std::uint64_t logical, std::size_t size, std::uint8_t* out, QString& error)
    {
        while (size > 0) {
            const std::uint64_t page = logical / kPagePayload;
            if (!LoadPage(page, error))
                return false;
            const std::size_t inPage = std::size_t(logical % kPagePayload);
            const std::size_t take = std::min<std::size_t>(size, kPagePayload - inPage);
            std::memcpy(out, m_Block.data() + (page - m_BlockFirst) * kPagePayload + inPage, take);
            out += take;
            size -= take;
            logical += take;
        }
        return true;
    }

private:
    static constexpr std::uint64_t kBlockPages = 64;

    bool LoadPage(std::uint64_t page, QString& error)
    {
        if (page >= m_BlockFirst && page < m_BlockFirst + m_BlockPages)
            return true;
        if (page >= m_PageCount) {
            error = QStringLiteral("%1 is truncated: data beyond the end of the file").arg(m_Path);
            return false;
        }
        const std::uint64_t pages = std::min(kBlockPages, m_PageCount - page);
        m_Raw.resize(pages * kPageSize);
        if (!m_File.seek(qint64(page * kPageSize))
            || m_File.read(reinterpret_cast<char*>(m_Raw.data()), qint64(m_Raw.size())) != qint64(m_Raw.size())) {
            error = QStringLiteral("cannot read %1").arg(m_Path);
            return false;
        }
        m_Block.resize(pages * kPagePayload);
        for (std::uint64_t i = 0; i < pages; ++i) {
            const std::uint8_t* raw = m_Raw.data() + i * kPageSize;
            if (m_Verify) {
                const std::uint32_t stored = std::uint32_t(raw[1020]) << 24 | std::uint32_t(raw[1021]) << 16
                                             | std::uint32_t(raw[1022]) << 8 | raw[1023];
                if (Crc32c(raw, kPagePayload) != stored) {
                    m_BlockPages = 0;
                    error = QStringLiteral("%1 has a bad checksum in page %2").arg(m_Path).arg(page + i);
                    return false;
                }
            }
            std::memcpy(m_Block.data() + i * kPagePayload, raw, kPagePayload);
        }
        m_BlockFirst = page;
        m_BlockPages = pages;
        return true;
    }

    QString m_Path;
    QFile m_File;
    bool m_Verify = true;
    std::uint64_t m_PageCount = 0;
    std::vector<std::uint8_t> m_Raw;
    std::vector<std::uint8_t> m_Block;
    std::uint64_t m_BlockFirst = 0;
    std::uint64_t m_BlockPages = 0;
};

namespace {

enum class FieldKind { Integer, ScaledInteger, Float };

struct FieldLayout {
    QString name;
    FieldKind kind = FieldKind::Integer;
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    double scale = 1.0;
    double offset = 0.0;
    bool singlePrecision = false;
    unsigned bits = 0;
};

// Bits of one bit-packed stream, gathered across data packets.
class BitStream
{
public:
    std::uint64_t AvailableBits() const { return (m_Bytes.size() - m_Start) * 8 - m_BitOffset; }

    void Append(const std::uint8_t* data, std::size_t size)
    {
        if (m_Start > (1u << 16) && m_Start * 2 > m_Bytes.size()) {
            m_Bytes.erase(m_Bytes.begin(), m_Bytes.begin() + std::ptrdiff_t(m_Start));
            m_Start = 0;
        }
        m_Bytes.insert(m_Bytes.end(), data, data + size);
    }

    // Values are packed from the least significant bit of each byte upwards.
    std::uint64_t Read(unsigned bits)
    {
        std::uint64_t result = 0;
        unsigned got = 0;
        while (got < bits) {
            const unsigned take = std::min(8 - m_BitOffset, bits - got);
            const std::uint64_t part = (m_Bytes[m_Start] >> m_BitOffset) & ((1u << take) - 1);
            result |= part << got;
            got += take;
            m_BitOffset += take;
            if (m_BitOffset == 8) {
                m_BitOffset = 0;
                ++m_Start;
            }
        }
        return result;
    }

private:
    std::vector<std::uint8_t> m_Bytes;
    std::size_t m_Start = 0;
    unsigned m_BitOffset = 0;
};

unsigned BitsForRange(std::int64_t minimum, std::int64_t maximum)
{
    const std::uint64_t range = std::uint64_t(maximum) - std::uint64_t(minimum);
    return range == 0 ? 0u : unsigned(std::bit_width(range));
}

bool ParseInt64(const QString& text, std::int64_t fallback, std::int64_t* value)
{
    if (text.isEmpty()) {
        *value = fallback;
        return true;
    }
    bool ok = false;
    *value = text.toLongLong(&ok);
    return ok;
}

} // namespace

struct ScanLayout {
    Data3D header;
    std::uint64_t sectionPhysicalOffset = 0;
    std::uint64_t recordCount = 0;
    std::vector<FieldLayout> fields;
};

struct CompressedVectorReader::State {
    std::shared_ptr<FileSource> source;
    const ScanLayout* layout = nullptr;
    std::size_t capacity = 0;
    std::uint64_t remaining = 0;
    std::uint64_t cursor = 0;
    std::uint64_t sectionEnd = 0;
    std::vector<BitStream> streams;
    std::vector<void*> targets;
    std::vector<int> targetKinds; // 0 none, 1 double, 2 int8, 3 uint16
    QString error;
    bool failed = false;
    std::vector<std::uint8_t> packet;

    bool Fail(const QString& text)
    {
        failed = true;
        error = text;
        return false;
    }

    bool ReadPacket()
    {
        QString readError;
        std::uint8_t head[6];
        if (cursor + 4 > sectionEnd)
            return Fail(QStringLiteral("%1: the points of scan '%2' end before all records were read")
                            .arg(source->Path(), QString::fromStdString(layout->header.name)));
        if (!source->ReadLogical(cursor, 4, head, readError))
            return Fail(readError);
        const std::uint32_t length = std::uint32_t(ReadLe16(head + 2)) + 1;
        if (cursor + length > sectionEnd)
            return Fail(QStringLiteral("%1: a data packet of scan '%2' runs past its section")
                            .arg(source->Path(), QString::fromStdString(layout->header.name)));
        const std::uint8_t type = head[0];
        if (type == 0 || type == 2) {
            cursor += length;
            return true;
        }
        if (type != 1 || length < 6)
            return Fail(QStringLiteral("%1: damaged data packet in scan '%2'")
                            .arg(source->Path(), QString::fromStdString(layout->header.name)));
        packet.resize(length);
        if (!source->ReadLogical(cursor, length, packet.data(), readError))
            return Fail(readError);
        const std::size_t count = ReadLe16(packet.data() + 4);
        std::size_t position = 6 + 2 * count;
        if (count != streams.size() || position > length)
            return Fail(QStringLiteral("%1: data packet of scan '%2' has %3 bytestreams, expected %4")
                            .arg(source->Path(), QString::fromStdString(layout->header.name))
                            .arg(count)
                            .arg(streams.size()));
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t size = ReadLe16(packet.data() + 6 + 2 * i);
            if (position + size > length)
                return Fail(QStringLiteral("%1: damaged data packet in scan '%2'")
                                .arg(source->Path(), QString::fromStdString(layout->header.name)));
            streams[i].Append(packet.data() + position, size);
            position += size;
        }
        cursor += length;
        return true;
    }
};

CompressedVectorReader::CompressedVectorReader() = default;
CompressedVectorReader::CompressedVectorReader(CompressedVectorReader&&) noexcept = default;
CompressedVectorReader& CompressedVectorReader::operator=(CompressedVectorReader&&) noexcept = default;
CompressedVectorReader::~CompressedVectorReader() = default;

bool CompressedVectorReader::IsValid() const
{
    return m_State && !m_State->failed;
}

QString CompressedVectorReader::ErrorText() const
{
    return m_State ? m_State->error : QStringLiteral("no scan is open");
}

void CompressedVectorReader::close()
{
    m_State.reset();
}

std::int64_t CompressedVectorReader::read()
{
    if (!m_State || m_State->failed)
        return -1;
    State& s = *m_State;
    const std::uint64_t n = std::min<std::uint64_t>(s.capacity, s.remaining);
    if (n == 0)
        return 0;
    for (std::size_t f = 0; f < s.streams.size(); ++f) {
        const FieldLayout& field = s.layout->fields[f];
        const unsigned bits = field.kind == FieldKind::Float ? (field.singlePrecision ? 32u : 64u) : field.bits;
        while (s.streams[f].AvailableBits() < n * bits) {
            if (!s.ReadPacket())
                return -1;
        }
        BitStream& stream = s.streams[f];
        void* target = s.targets[f];
        const int kind = s.targetKinds[f];
        for (std::uint64_t i = 0; i < n; ++i) {
            double value = 0.0;
            std::int64_t integer = 0;
            if (field.kind == FieldKind::Float) {
                const std::uint64_t raw = stream.Read(bits);
                value = field.singlePrecision ? double(std::bit_cast<float>(std::uint32_t(raw)))
                                              : std::bit_cast<double>(raw);
                integer = TruncateToInt64(value);
            } else {
                integer = std::int64_t(std::uint64_t(field.minimum) + (bits ? stream.Read(bits) : 0));
                value = field.kind == FieldKind::ScaledInteger ? double(integer) * field.scale + field.offset
                                                               : double(integer);
                if (field.kind == FieldKind::ScaledInteger)
                    integer = TruncateToInt64(value);
            }
            switch (kind) {
            case 1:
                static_cast<double*>(target)[i] = value;
                break;
            case 2:
                static_cast<std::int8_t*>(target)[i] = std::int8_t(std::clamp<std::int64_t>(integer, -128, 127));
                break;
            case 3:
                static_cast<std::uint16_t*>(target)[i] = std::uint16_t(std::clamp<std::int64_t>(integer, 0, 65535));
                break;
            default:
                break;
            }
        }
    }
    s.remaining -= n;
    return std::int64_t(n);
}

struct Reader::Impl {
    std::shared_ptr<FileSource> source;
    std::vector<ScanLayout> scans;
    QString error;
    bool open = false;

    bool Fail(const QString& text)
    {
        error = text;
        return false;
    }

    bool Open(const QString& path, const ReaderOptions& options);
    bool ParseScan(const XmlNode& node, ScanLayout& scan);
};

bool Reader::Impl::Open(const QString& path, const ReaderOptions& options)
{
    source = std::make_shared<FileSource>();
    QString readError;
    if (!source->Open(path, options.verifyChecksums, readError))
        return Fail(readError);
    if (source->PhysicalSize() < kPageSize)
        return Fail(QStringLiteral("%1 is too small to be an E57 file").arg(path));
    std::uint8_t header[kFileHeaderSize];
    if (!source->ReadLogical(0, kFileHeaderSize, header, readError))
        return Fail(readError);
    if (std::memcmp(header, kFileSignature, 8) != 0)
        return Fail(QStringLiteral("%1 is not an E57 file (missing ASTM-E57 signature)").arg(path));
    const std::uint32_t major = ReadLe32(header + 8);
    if (major != 1)
        return Fail(QStringLiteral("%1 has unsupported E57 version %2.%3").arg(path).arg(major).arg(ReadLe32(header + 12)));
    const std::uint64_t physicalLength = ReadLe64(header + 16);
    const std::uint64_t xmlOffset = ReadLe64(header + 24);
    const std::uint64_t xmlLength = ReadLe64(header + 32);
    const std::uint64_t pageSize = ReadLe64(header + 40);
    if (pageSize != kPageSize)
        return Fail(QStringLiteral("%1 has an unsupported page size %2").arg(path).arg(pageSize));
    if (physicalLength > source->PhysicalSize())
        return Fail(QStringLiteral("%1 is truncated: the header declares %2 bytes, the file has %3")
                        .arg(path)
                        .arg(physicalLength)
                        .arg(source->PhysicalSize()));
    const std::uint64_t xmlLogical = PhysicalToLogical(xmlOffset);
    if (xmlOffset % kPageSize >= kPagePayload || xmlLogical > source->LogicalSize()
        || xmlLength > source->LogicalSize() - xmlLogical)
        return Fail(QStringLiteral("%1 has an XML section outside the file").arg(path));
    // The file's size bounds the section only where the file is not sparse.
    if (xmlLength > kMaxXmlLength)
        return Fail(QStringLiteral("%1 declares an XML section of %2 bytes, more than the %3 bytes this reader accepts")
                        .arg(path)
                        .arg(xmlLength)
                        .arg(kMaxXmlLength));
    QByteArray xml(qsizetype(xmlLength), Qt::Uninitialized);
    if (!source->ReadLogical(xmlLogical, std::size_t(xmlLength), reinterpret_cast<std::uint8_t*>(xml.data()), readError))
        return Fail(readError);
    QString xmlError;
    const std::unique_ptr<XmlNode> root = ParseXml(xml, xmlError);
    if (!root)
        return Fail(QStringLiteral("%1 has a malformed XML section: %2").arg(path, xmlError));
    if (const XmlNode* data3D = root->Child(QStringLiteral("data3D"))) {
        for (const auto& child : data3D->children) {
            ScanLayout scan;
            if (!ParseScan(*child, scan))
                return false;
            scans.push_back(std::move(scan));
        }
    }
    open = true;
    return true;
}

bool Reader::Impl::ParseScan(const XmlNode& node, ScanLayout& scan)
{
    const QString& path = source->Path();
    Data3D& header = scan.header;
    auto text = [&node](const char* name) {
        const XmlNode* child = node.Child(QLatin1String(name));
        return child ? child->text.trimmed().toStdString() : std::string();
    };
    header.name = text("name");
    header.guid = text("guid");
    if (const XmlNode* pose = node.Child(QStringLiteral("pose"))) {
        if (const XmlNode* rotation = pose->Child(QStringLiteral("rotation"))) {
            header.pose.rotation.w = NumberValue(rotation->Child(QStringLiteral("w")), 0.0);
            header.pose.rotation.x = NumberValue(rotation->Child(QStringLiteral("x")), 0.0);
            header.pose.rotation.y = NumberValue(rotation->Child(QStringLiteral("y")), 0.0);
            header.pose.rotation.z = NumberValue(rotation->Child(QStringLiteral("z")), 0.0);
        }
        if (const XmlNode* translation = pose->Child(QStringLiteral("translation"))) {
            header.pose.translation.x = NumberValue(translation->Child(QStringLiteral("x")), 0.0);
            header.pose.translation.y = NumberValue(translation->Child(QStringLiteral("y")), 0.0);
            header.pose.translation.z = NumberValue(translation->Child(QStringLiteral("z")), 0.0);
        }
    }

    const XmlNode* points = node.Child(QStringLiteral("points"));
    const XmlNode* prototype = points ? points->Child(QStringLiteral("prototype")) : nullptr;
    if (!points || points->Type() != QLatin1String("CompressedVector") || !prototype)
        return Fail(QStringLiteral("%1: scan '%2' has no compressed point data")
                        .arg(path, QString::fromStdString(header.name)));
    bool ok = false;
    scan.sectionPhysicalOffset = points->attributes.value(QStringLiteral("fileOffset")).toULongLong(&ok);
    bool countOk = false;
    scan.recordCount = points->attributes.value(QStringLiteral("recordCount")).toULongLong(&countOk);
    if (!ok || !countOk)
        return Fail(QStringLiteral("%1: scan '%2' lacks the offset or record count of its points")
                        .arg(path, QString::fromStdString(header.name)));
    header.pointCount = std::int64_t(std::min<std::uint64_t>(scan.recordCount, std::numeric_limits<std::int64_t>::max()));

    for (const auto& child : prototype->children) {
        FieldLayout field;
        field.name = child->name;
        const QString type = child->Type();
        if (type == QLatin1String("Float")) {
            field.kind = FieldKind::Float;
            field.singlePrecision = child->attributes.value(QStringLiteral("precision")) == QLatin1String("single");
        } else if (type == QLatin1String("Integer") || type == QLatin1String("ScaledInteger")) {
            field.kind = type == QLatin1String("Integer") ? FieldKind::Integer : FieldKind::ScaledInteger;
            const bool bounds =
                ParseInt64(child->attributes.value(QStringLiteral("minimum")), std::numeric_limits<std::int64_t>::min(),
                           &field.minimum)
                && ParseInt64(child->attributes.value(QStringLiteral("maximum")),
                              std::numeric_limits<std::int64_t>::max(), &field.maximum);
            if (!bounds || field.maximum < field.minimum)
                return Fail(QStringLiteral("%1: field '%2' of scan '%3' has invalid limits")
                                .arg(path, field.name, QString::fromStdString(header.name)));
            bool scaleOk = false;
            const double scale = child->attributes.value(QStringLiteral("scale")).toDouble(&scaleOk);
            field.scale = scaleOk ? scale : 1.0;
            bool offsetOk = false;
            const double offset = child->attributes.value(QStringLiteral("offset")).toDouble(&offsetOk);
            field.offset = offsetOk ? offset : 0.0;
            field.bits = BitsForRange(field.minimum, field.maximum);
        } else {
            return Fail(QStringLiteral("%1: field '%2' of scan '%3' has the unsupported type '%4'")
                            .arg(path, field.name, QString::fromStdString(header.name), type));
        }
        scan.fields.push_back(field);
    }

    PointStandardizedFieldsAvailable& flags = header.pointFields;
    auto has = [&scan](const char* name) {
        return std::any_of(scan.fields.begin(), scan.fields.end(),
                           [name](const FieldLayout& field) { return field.name == QLatin1String(name); });
    };
    auto fieldLimits = [&scan](const char* name, double* minimum, double* maximum) {
        for (const FieldLayout& field : scan.fields) {
            if (field.name == QLatin1String(name) && field.kind != FieldKind::Float) {
                *minimum = double(field.minimum) * (field.kind == FieldKind::ScaledInteger ? field.scale : 1.0);
                *maximum = double(field.maximum) * (field.kind == FieldKind::ScaledInteger ? field.scale : 1.0);
            }
        }
    };
    flags.cartesianXField = has("cartesianX");
    flags.cartesianYField = has("cartesianY");
    flags.cartesianZField = has("cartesianZ");
    flags.cartesianInvalidStateField = has("cartesianInvalidState");
    flags.sphericalRangeField = has("sphericalRange");
    flags.sphericalAzimuthField = has("sphericalAzimuth");
    flags.sphericalElevationField = has("sphericalElevation");
    flags.sphericalInvalidStateField = has("sphericalInvalidState");
    flags.intensityField = has("intensity");
    flags.colorRedField = has("colorRed");
    flags.colorGreenField = has("colorGreen");
    flags.colorBlueField = has("colorBlue");

    // Limits come from the scan's own limit records, else from the ranges
    // its integer fields declare.
    if (const XmlNode* limits = node.Child(QStringLiteral("intensityLimits"))) {
        header.intensityLimits.intensityMinimum = NumberValue(limits->Child(QStringLiteral("intensityMinimum")), 0.0);
        header.intensityLimits.intensityMaximum = NumberValue(limits->Child(QStringLiteral("intensityMaximum")), 0.0);
    } else {
        fieldLimits("intensity", &header.intensityLimits.intensityMinimum, &header.intensityLimits.intensityMaximum);
    }
    if (const XmlNode* limits = node.Child(QStringLiteral("colorLimits"))) {
        ColorLimits& c = header.colorLimits;
        c.colorRedMinimum = NumberValue(limits->Child(QStringLiteral("colorRedMinimum")), 0.0);
        c.colorRedMaximum = NumberValue(limits->Child(QStringLiteral("colorRedMaximum")), 0.0);
        c.colorGreenMinimum = NumberValue(limits->Child(QStringLiteral("colorGreenMinimum")), 0.0);
        c.colorGreenMaximum = NumberValue(limits->Child(QStringLiteral("colorGreenMaximum")), 0.0);
        c.colorBlueMinimum = NumberValue(limits->Child(QStringLiteral("colorBlueMinimum")), 0.0);
        c.colorBlueMaximum = NumberValue(limits->Child(QStringLiteral("colorBlueMaximum")), 0.0);
    } else {
        ColorLimits& c = header.colorLimits;
        fieldLimits("colorRed", &c.colorRedMinimum, &c.colorRedMaximum);
        fieldLimits("colorGreen", &c.colorGreenMinimum, &c.colorGreenMaximum);
        fieldLimits("colorBlue", &c.colorBlueMinimum, &c.colorBlueMaximum);
    }
    return true;
}

Reader::Reader(const QString& path, const ReaderOptions& options)
    : m_Impl(std::make_unique<Impl>())
{
    m_Impl->Open(path, options);
}

Reader::~Reader() = default;

bool Reader::IsOpen() const
{
    return m_Impl->open;
}

QString Reader::ErrorText() const
{
    return m_Impl->error;
}

std::int64_t Reader::GetData3DCount() const
{
    return std::int64_t(m_Impl->scans.size());
}

bool Reader::ReadData3D(std::int64_t index, Data3D& header) const
{
    if (index < 0 || index >= GetData3DCount())
        return false;
    header = m_Impl->scans[std::size_t(index)].header;
    return true;
}

CompressedVectorReader Reader::SetUpData3DPointsData(std::int64_t index, std::size_t capacity,
                                                     const Data3DPointsData_t& buffers)
{
    CompressedVectorReader reader;
    reader.m_State = std::make_unique<CompressedVectorReader::State>();
    CompressedVectorReader::State& s = *reader.m_State;
    if (!m_Impl->open || index < 0 || index >= GetData3DCount()) {
        s.Fail(QStringLiteral("no scan %1 in the E57 file").arg(index));
        return reader;
    }
    const ScanLayout& scan = m_Impl->scans[std::size_t(index)];
    s.source = m_Impl->source;
    s.layout = &scan;
    s.capacity = std::max<std::size_t>(capacity, 1);
    s.remaining = scan.recordCount;
    s.streams.resize(scan.fields.size());
    struct Binding {
        const char* name;
        void* target;
        int kind;
    };
    const Binding bindings[] = {
        {"cartesianX", buffers.cartesianX, 1},
        {"cartesianY", buffers.cartesianY, 1},
        {"cartesianZ", buffers.cartesianZ, 1},
        {"cartesianInvalidState", buffers.cartesianInvalidState, 2},
        {"sphericalRange", buffers.sphericalRange, 1},
        {"sphericalAzimuth", buffers.sphericalAzimuth, 1},
        {"sphericalElevation", buffers.sphericalElevation, 1},
        {"sphericalInvalidState", buffers.sphericalInvalidState, 2},
        {"intensity", buffers.intensity, 1},
        {"colorRed", buffers.colorRed, 3},
        {"colorGreen", buffers.colorGreen, 3},
        {"colorBlue", buffers.colorBlue, 3},
    };
    for (const FieldLayout& field : scan.fields) {
        void* target = nullptr;
        int kind = 0;
        for (const Binding& binding : bindings) {
            if (binding.target && field.name == QLatin1String(binding.name)) {
                target = binding.target;
                kind = binding.kind;
            }
        }
        s.targets.push_back(target);
        s.targetKinds.push_back(kind);
    }
    if (scan.recordCount == 0)
        return reader;

    std::uint8_t section[32];
    QString readError;
    const std::uint64_t sectionLogical = PhysicalToLogical(scan.sectionPhysicalOffset);
    if (!s.source->ReadLogical(sectionLogical, sizeof section, section, readError)) {
        s.Fail(readError);
        return reader;
    }
    const std::uint64_t sectionLength = ReadLe64(section + 8);
    const std::uint64_t dataOffset = ReadLe64(section + 16);
    if (section[0] != 1 || sectionLength < 32 || sectionLength > s.source->LogicalSize()) {
        s.Fail(QStringLiteral("%1: scan '%2' points to a damaged compressed vector section")
                   .arg(s.source->Path(), QString::fromStdString(scan.header.name)));
        return reader;
    }
    s.sectionEnd = sectionLogical + sectionLength;
    s.cursor = PhysicalToLogical(dataOffset);
    if (s.cursor < sectionLogical + 32 || s.cursor > s.sectionEnd)
        s.Fail(QStringLiteral("%1: scan '%2' has its data outside its section")
                   .arg(s.source->Path(), QString::fromStdString(scan.header.name)));
    return reader;
}

} // namespace korvane::e57
