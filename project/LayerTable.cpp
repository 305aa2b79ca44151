#include "project/LayerTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringConverter>

#include <algorithm>
#include <limits>
#include <numeric>

namespace korvane {

namespace {

// Texts shown to the user, filed in the catalogue under this context.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(korvane::LayerTable)
};

// Type letters of one CSV field: the mask, or 0 with the reason in `problem`.
int ParseTypeLetters(const QString& field, QString* problem)
{
    int mask = 0;
    for (const QChar c : field) {
        if (c == u'\\' || c == u'/' || c.isSpace())
            continue;
        switch (c.toLower().unicode()) {
        case u'p': mask |= kLayerTypePoint; break;
        case u'l': mask |= kLayerTypePolyline; break;
        case u'a': mask |= kLayerTypePolygon; break;
        default:
            *problem = Text::tr("unknown type letter '%1'").arg(c);
            return 0;
        }
    }
    if (mask == 0)
        *problem = Text::tr("type field is empty or contains no recognized letters");
    return mask;
}

} // namespace

void LayerTable::Add(LayerDefinition layer)
{
    m_CodeIndex.insert(layer.code, Count());
    m_Layers.push_back(std::move(layer));
}

void LayerTable::Assign(std::vector<LayerDefinition> layers)
{
    m_Layers = std::move(layers);
    RebuildIndex();
}

bool LayerTable::Remove(int code)
{
    const auto it = std::find_if(m_Layers.begin(), m_Layers.end(),
                                 [code](const LayerDefinition& l) { return l.code == code; });
    if (it == m_Layers.end())
        return false;
    m_Layers.erase(it);
    RebuildIndex();
    return true;
}

bool LayerTable::SetColor(int code, const QColor& color)
{
    LayerDefinition* layer = MutableFind(code);
    if (!layer)
        return false;
    layer->color = color;
    return true;
}

bool LayerTable::Rename(int code, const QString& name)
{
    const QString trimmed = name.trimmed();
    LayerDefinition* layer = MutableFind(code);
    if (trimmed.isEmpty() || !layer)
        return false;
    layer->name = trimmed;
    return true;
}

bool LayerTable::SetTypeMask(int code, int mask)
{
    const auto low = static_cast<std::uint8_t>(mask & 0xff);
    LayerDefinition* layer = MutableFind(code);
    if (low == 0 || !layer)
        return false;
    layer->typeMask = low;
    return true;
}

void LayerTable::AssignDefaultColors()
{
    // Golden-ratio hue steps keep neighbouring layers far apart on the colour
    // wheel; alternating saturation separates them further.
    double hue = 0.1;
    for (std::size_t i = 0; i < m_Layers.size(); ++i) {
        if (hue >= 1.0)
            hue -= 1.0;
        const bool odd = (i % 2) == 1;
        const float s = odd ? 0.85f : 0.70f;
        const float v = odd ? 0.85f : 0.95f;
        // Kept as the 8-bit RGB the project file stores, so a reloaded
        // catalog compares equal to the one that was saved.
        m_Layers[i].color = QColor(QColor::fromHsvF(static_cast<float>(hue), s, v, 1.0f).rgb());
        hue += 0.6180339887498949;
    }
}

void LayerTable::RebuildIndex()
{
    m_CodeIndex.clear();
    for (int i = 0; i < Count(); ++i)
        m_CodeIndex.insert(m_Layers[static_cast<std::size_t>(i)].code, i);
}

const LayerDefinition* LayerTable::FindByCode(int code) const
{
    const auto it = m_CodeIndex.constFind(code);
    if (it == m_CodeIndex.cend() || *it < 0 || *it >= Count())
        return nullptr;
    return &m_Layers[static_cast<std::size_t>(*it)];
}

LayerDefinition* LayerTable::MutableFind(int code)
{
    return const_cast<LayerDefinition*>(FindByCode(code));
}

const LayerDefinition* LayerTable::FirstWithType(int typeBit) const
{
    for (const LayerDefinition& layer : m_Layers)
        if (layer.typeMask & typeBit & 0xff)
            return &layer;
    return nullptr;
}

bool LayerTable::HasType(int code, int typeBit) const
{
    const LayerDefinition* layer = FindByCode(code);
    return layer && (layer->typeMask & typeBit & 0xff) != 0;
}

int LayerTable::NextFreeCode() const
{
    int largest = 0;
    for (const LayerDefinition& layer : m_Layers)
        largest = std::max(largest, layer.code);
    if (largest < std::numeric_limits<int>::max())
        return largest + 1;
    // largest + 1 would wrap to a negative code, and the document would then
    // refuse or reuse one; hand out the smallest free positive code instead.
    // The index holds every code in use, and with n rows one of 1..n+1 is free.
    int code = 1;
    while (m_CodeIndex.contains(code))
        ++code;
    return code;
}

bool LayerTable::ImportLayerCodesCsv(const QString& path, LayerTable* out, QString* error)
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return fail(Text::tr("Layer codes file not found: %1").arg(QDir::toNativeSeparators(info.absoluteFilePath())));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(Text::tr("Cannot open layer codes file: %1").arg(file.errorString()));

    QByteArray bytes = file.readAll();
    if (bytes.size() > 2 && bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QStringList lines = QString::fromUtf8(bytes).split(QRegularExpression(QStringLiteral("\r?\n")));

    std::vector<LayerDefinition> rows;
    rows.reserve(static_cast<std::size_t>(lines.size()));
    QHash<int, int> firstRowOfCode;
    for (int i = 0; i < lines.size(); ++i) {
        const int row = i + 1;
        if (lines[i].trimmed().isEmpty())
            continue;
        QStringList fields = lines[i].split(u',');
        if (fields.size() != 3)
            return fail(Text::tr("Row %1: expected 3 fields, got %2").arg(row).arg(fields.size()));
        for (QString& field : fields)
            field = field.trimmed();
        const QString& name = fields[0];
        const QString& type = fields[1];
        const QString& codeText = fields[2];
        if (name.isEmpty())
            return fail(Text::tr("Row %1: layer name field is empty").arg(row));
        if (type.isEmpty())
            return fail(Text::tr("Row %1: layer type field is empty").arg(row));
        if (codeText.isEmpty())
            return fail(Text::tr("Row %1: layer code field is empty").arg(row));
        QString problem;
        const int mask = ParseTypeLetters(type, &problem);
        if (mask == 0)
            return fail(Text::tr("Row %1: %2").arg(row).arg(problem));
        bool ok = false;
        const int code = codeText.toInt(&ok, 10);
        if (!ok)
            return fail(Text::tr("Row %1: layer code '%2' is not a valid integer").arg(row).arg(codeText));
        if (const auto seen = firstRowOfCode.constFind(code); seen != firstRowOfCode.cend())
            return fail(Text::tr("Row %1: duplicate layer code %2 (first seen on row %3)").arg(row).arg(code).arg(*seen));
        firstRowOfCode.insert(code, row);
        rows.push_back({name, static_cast<std::uint8_t>(mask), code, QColor(Qt::white)});
    }
    if (rows.empty())
        return fail(Text::tr("Layer codes file is empty"));
    out->Assign(std::move(rows));
    return true;
}

QString TypeMaskLetters(int typeMask)
{
    QStringList letters;
    if (typeMask & kLayerTypePoint)
        letters << QStringLiteral("P");
    if (typeMask & kLayerTypePolyline)
        letters << QStringLiteral("L");
    if (typeMask & kLayerTypePolygon)
        letters << QStringLiteral("A");
    return letters.join(u'\\');
}

QByteArray LayerCodesCsv(const LayerTable& table)
{
#ifdef Q_OS_WIN
    const QString lineEnd = QStringLiteral("\r\n");
#else
    const QString lineEnd = QStringLiteral("\n");
#endif
    QString text;
    for (const LayerDefinition& layer : table.Layers()) {
        const QString letters = TypeMaskLetters(layer.typeMask);
        if (letters.isEmpty())
            continue;
        QString name = layer.name;
        name.replace(u',', u' ');
        text += name + u',' + letters + u',' + QString::number(layer.code) + lineEnd;
    }
    return text.toUtf8();
}

bool LayerOrderLess::operator()(int a, int b) const
{
    const LayerDefinition& la = table.Layers()[static_cast<std::size_t>(a)];
    const LayerDefinition& lb = table.Layers()[static_cast<std::size_t>(b)];
    const int order = collator.compare(la.name, lb.name);
    if (order != 0)
        return order < 0;
    return la.code < lb.code;
}

std::vector<int> SortedLayerOrder(const LayerTable& table, bool byName)
{
    std::vector<int> order(static_cast<std::size_t>(table.Count()));
    std::iota(order.begin(), order.end(), 0);
    if (byName) {
        // The C locale collates by code point and ignores numeric mode; users
        // without a configured locale still expect "Layer 2" before "Layer 10".
        const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        collator.setNumericMode(true);
        std::stable_sort(order.begin(), order.end(), LayerOrderLess{table, collator});
    } else {
        const auto& layers = table.Layers();
        std::stable_sort(order.begin(), order.end(), [&layers](int a, int b) {
            return layers[static_cast<std::size_t>(a)].code < layers[static_cast<std::size_t>(b)].code;
        });
    }
    return order;
}

} // namespace korvane
