#include "panels/ControlPanel.h"

#include "core/ActionIds.h"
#include "project/LayerTable.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <string_view>

namespace korvane {

namespace {

constexpr int kStereoModeCount = 8;

// Draw-object ids of the panel, in the order of its draw-object buttons.
constexpr std::array<std::string_view, 10> kDrawObjectIds = {
    ids::ObjectPoint,   ids::ObjectPolyline, ids::ObjectPolygon, ids::ObjectRectangle,
    ids::ObjectCutPolygon, ids::ObjectPolygonAuto, ids::ObjectCircle, ids::ObjectArc,
    ids::ObjectCurve,   ids::ObjectPolygonFromPolylines};

constexpr std::array<std::string_view, 3> kSnapModeIds = {ids::Snap2d, ids::Snap3d, ids::SnapPlane};
constexpr std::array<std::string_view, 3> kVectoringIds = {ids::VecAuto, ids::VecUnion, ids::VecIntersect};
constexpr std::array<std::string_view, 4> kCursorGlyphIds = {ids::CursorGlyph0, ids::CursorGlyph1,
                                                             ids::CursorGlyph2, ids::CursorGlyph3};

template <std::size_t N>
int IndexOf(const std::array<std::string_view, N>& table, std::string_view id)
{
    const auto found = std::find(table.begin(), table.end(), id);
    return found == table.end() ? -1 : static_cast<int>(found - table.begin());
}

} // namespace

int ControlPanel::SnapElementBit(std::string_view id)
{
    if (id == ids::SnapLine)
        return SnapVectorVertices;
    if (id == ids::SnapVertex)
        return SnapCloudPoints;
    if (id == ids::SnapTerrain)
        return SnapTerrain;
    if (id == ids::SnapOrthophoto)
        return SnapOrthophoto;
    return 0;
}

ControlPanel::ControlPanel(QWidget* parent)
    : QWidget(parent)
    , m_Statistics(new QLabel(this))
    , m_Layers(new QListWidget(this))
{
    setObjectName(QStringLiteral("control-panel"));
    m_Layers->setObjectName(QStringLiteral("control-panel.layers"));
    m_Layers->setSelectionMode(QAbstractItemView::NoSelection);
    m_Statistics->setObjectName(QStringLiteral("control-panel.lod-statistics"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_Layers, 1);
    layout->addWidget(m_Statistics);
}

void ControlPanel::ApplyCommand(const QString& id)
{
    const QByteArray utf8 = id.toUtf8();
    const std::string_view key(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    if (const int mode = IndexOf(kSnapModeIds, key); mode >= 0) {
        ApplySnapMode(static_cast<std::uint8_t>(mode));
    } else if (const int vectoring = IndexOf(kVectoringIds, key); vectoring >= 0) {
        if (m_VectoringMode != vectoring) {
            m_VectoringMode = vectoring;
            emit VectoringModeChanged(vectoring);
        }
    } else if (const int object = IndexOf(kDrawObjectIds, key); object >= 0) {
        m_DrawObject = object;
        emit EditObjectChanged(object);
    } else if (const int glyph = IndexOf(kCursorGlyphIds, key); glyph >= 0) {
        if (m_CursorGlyph != glyph) {
            m_CursorGlyph = glyph;
            emit CursorGlyphChanged(glyph);
        }
    } else if (const int bit = SnapElementBit(key); bit != 0) {
        ApplySnapElements(m_SnapElements ^ bit);
    } else if (key == ids::DeleteTool) {
        emit DeleteModeChanged(1);
    } else if (key == ids::DeleteSelection) {
        emit DeleteModeChanged(0);
    } else if (key == ids::MoveVertex) {
        emit MoveModeChanged(1);
    } else if (key == ids::InsertVertex) {
        emit InsertModeChanged(1);
    }
}

void ControlPanel::ApplySnapMode(std::uint8_t mode)
{
    if (mode > 2)
        return;
    m_SnapMode = mode;
    emit SnapModeChanged(mode);
}

void ControlPanel::ApplySnapElements(int mask)
{
    mask &= SnapVectorVertices | SnapCloudPoints | SnapTerrain | SnapOrthophoto;
    if (mask == 0)
        mask = SnapTerrain;
    if (mask == m_SnapElements)
        return;
    m_SnapElements = mask;
    emit SnapElementsChanged(mask);
}

void ControlPanel::ApplySnapRadiusPx(int px)
{
    px = std::clamp(px, 4, 64);
    if (px == m_SnapRadiusPx)
        return;
    m_SnapRadiusPx = px;
    emit SnapRadiusPxChanged(px);
}

void ControlPanel::SetStereoMode(int index)
{
    if (index < 0 || index >= kStereoModeCount || index == m_StereoMode)
        return;
    m_StereoMode = index;
    emit StereoModeChanged(index);
}

void ControlPanel::SetStereoModeEnabled(bool enabled)
{
    m_StereoModeEnabled = enabled;
}

void ControlPanel::SetLodControlsAvailable(bool available)
{
    m_LodControlsAvailable = available;
    m_Statistics->setEnabled(available);
}

void ControlPanel::UpdateLodStatistics(int nodes, quint64 points, float budgetPercent)
{
    m_Statistics->setText(tr("Nodes: %1\nPoints: %2\nBudget: %3%")
                              .arg(nodes)
                              .arg(points)
                              .arg(static_cast<double>(budgetPercent), 0, 'f', 1));
}

void ControlPanel::OnLayerCatalogChanged(const LayerTable* catalog)
{
    m_Layers->clear();
    if (!catalog)
        return;
    for (const LayerDefinition& layer : catalog->Layers()) {
        auto* item = new QListWidgetItem(QStringLiteral("%1 — %2").arg(layer.code).arg(layer.name), m_Layers);
        item->setData(Qt::UserRole, layer.code);
        QPixmap swatch(12, 12);
        swatch.fill(layer.color);
        item->setIcon(QIcon(swatch));
    }
    RefreshLayerMarks();
}

void ControlPanel::SetCurrentLayer(int code)
{
    m_CurrentLayer = code;
    RefreshLayerMarks();
}

void ControlPanel::SetLayersHidden(const std::set<int>& hidden)
{
    m_HiddenLayers = hidden;
    RefreshLayerMarks();
}

void ControlPanel::RefreshLayerMarks()
{
    for (int row = 0; row < m_Layers->count(); ++row) {
        QListWidgetItem* item = m_Layers->item(row);
        const int code = item->data(Qt::UserRole).toInt();
        QFont font = item->font();
        font.setBold(code == m_CurrentLayer);
        item->setFont(font);
        item->setForeground(m_HiddenLayers.count(code) ? palette().color(QPalette::Disabled, QPalette::Text)
                                                       : palette().color(QPalette::Text));
    }
}

} // namespace korvane
