/*
 * Edits a control-point glyph as a size slider with a value label and three exclusive radio
 * buttons with ids 0 to 2. The button icons are drawn from ShapePath in m_Color. A slider move or
 * a button click emits Changed with both the size and the shape. SetValues changes both without
 * emitting. SetColor redraws the icons, and Retranslate runs at construction and on every language
 * change.
 */
#include "panels/GcpShapeSizeWidget.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

namespace korvane {
namespace {

// Both the pixmap side and the scale of ShapePath's coordinates.
constexpr int kIconSize = 18;

// Coordinates are fractions of the icon side. Shape 0 is a circle inset by 12% (about 2.2 px at
// 18). Shape 1 is a triangle. Any other value, not only 2, draws the rhombus.
QPainterPath ShapePath(int shape)
{
    const double s = kIconSize;
    QPainterPath path;
    if (shape == 0) {
        path.addEllipse(QRectF(0.12 * s, 0.12 * s, 0.76 * s, 0.76 * s));
    } else if (shape == 1) {
        path.moveTo(0.5 * s, 0.1 * s);
        path.lineTo(0.92 * s, 0.88 * s);
        path.lineTo(0.08 * s, 0.88 * s);
        path.closeSubpath();
    } else {
        path.moveTo(0.5 * s, 0.05 * s);
        path.lineTo(0.95 * s, 0.5 * s);
        path.lineTo(0.5 * s, 0.95 * s);
        path.lineTo(0.05 * s, 0.5 * s);
        path.closeSubpath();
    }
    return path;
}

} // namespace

GcpShapeSizeWidget::GcpShapeSizeWidget(const QString& objectNamePrefix, QWidget* parent)
    : QWidget(parent)
    , m_SizeSlider(new QSlider(Qt::Horizontal, this))
    , m_SizeValueLabel(new QLabel(QStringLiteral("3"), this))
    , m_SizeCaption(new QLabel(this))
    , m_ShapeCaption(new QLabel(this))
    , m_ShapeGroup(new QButtonGroup(this))
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);

    m_SizeSlider->setRange(1, 20);
    m_SizeSlider->setValue(3);
    m_SizeSlider->setObjectName(objectNamePrefix + QStringLiteral(".size"));
    m_SizeValueLabel->setMinimumWidth(24);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_SizeSlider, 1);
    sizeRow->addWidget(m_SizeValueLabel);
    grid->addWidget(m_SizeCaption, 0, 0);
    grid->addLayout(sizeRow, 0, 1);

    m_ShapeGroup->setExclusive(true);
    const char* suffixes[] = {".circle", ".triangle", ".rhombus"};
    auto* shapeRow = new QHBoxLayout;
    // Button ids equal the shape numbers that Shape, SetValues and ShapePath use.
    for (int id = 0; id < 3; ++id) {
        auto* button = new QRadioButton(this);
        button->setIconSize(QSize(kIconSize, kIconSize));
        button->setObjectName(objectNamePrefix + QLatin1String(suffixes[id]));
        m_ShapeGroup->addButton(button, id);
        shapeRow->addWidget(button);
    }
    shapeRow->addStretch();
    // A checked button from the start gives Shape a real id before any click.
    m_ShapeGroup->button(0)->setChecked(true);
    grid->addWidget(m_ShapeCaption, 1, 0);
    grid->addLayout(shapeRow, 1, 1);
    RedrawIcons();
    Retranslate();

    connect(m_SizeSlider, &QSlider::valueChanged, this, [this](int value) {
        m_SizeValueLabel->setText(QString::number(value));
        emit Changed(value, Shape());
    });
    // idClicked fires only for clicks, so setChecked in SetValues stays silent.
    connect(m_ShapeGroup, &QButtonGroup::idClicked, this, [this] { emit Changed(Size(), Shape()); });
}

GcpShapeSizeWidget::~GcpShapeSizeWidget() = default;

void GcpShapeSizeWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QWidget::changeEvent(event);
}

void GcpShapeSizeWidget::Retranslate()
{
    m_SizeCaption->setText(tr("GCP dimension"));
    m_ShapeCaption->setText(tr("GCP shape"));
    const QString tips[] = {tr("Circle"), tr("Triangle"), tr("Rhombus")};
    for (int id = 0; id < 3; ++id)
        m_ShapeGroup->button(id)->setToolTip(tips[id]);
}

void GcpShapeSizeWidget::SetColor(const QColor& color)
{
    if (color.isValid())
        m_Color = color;
    RedrawIcons();
}

// The blocker stops the valueChanged handler, so the label is set here by hand. Example: 25 is
// clamped to 20 and the label reads "20".
void GcpShapeSizeWidget::SetValues(int size, int shape)
{
    {
        const QSignalBlocker blocker(m_SizeSlider);
        m_SizeSlider->setValue(std::clamp(size, 1, 20));
        m_SizeValueLabel->setText(QString::number(m_SizeSlider->value()));
    }
    if (QAbstractButton* button = m_ShapeGroup->button(shape))
        button->setChecked(true);
}

int GcpShapeSizeWidget::Shape() const
{
    // No checked button (id -1) reads as the circle, 0.
    return std::max(m_ShapeGroup->checkedId(), 0);
}

int GcpShapeSizeWidget::Size() const
{
    return m_SizeSlider->value();
}

void GcpShapeSizeWidget::RedrawIcons()
{
    for (int id = 0; id < 3; ++id) {
        QPixmap pixmap(kIconSize, kIconSize);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The outline is a darker shade of the fill so the glyph stays visible against its own
        // colour.
        painter.setPen(QPen(m_Color.darker(160), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(m_Color);
        painter.drawPath(ShapePath(id));
        // Painting must end before the pixmap is turned into an icon.
        painter.end();
        m_ShapeGroup->button(id)->setIcon(QIcon(pixmap));
    }
}

} // namespace korvane
