/*
 * Dock that shows a height-profile plot with scroll bars and a row of controls, and relays the
 * user's choices as signals. Callers push a band, samples and a busy flag, which go to the canvas,
 * and the band's validity enables the full-detail and save buttons. Canvas and scroll bars stay in
 * step both ways: a view change rewrites the bars with their signals blocked, and moving a bar
 * sets the canvas pan as a fraction of its range. Width, background colour, full detail and save
 * LAS are reported through signals rather than acted on here.
 */
#include "analysis/HeightProfileDock.h"

#include "analysis/HeightProfilePlot.h"
#include "analysis/HeightProfilePlotCanvas.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Zoom buttons take no focus, so clicking them leaves keyboard focus where it was.
QToolButton* ZoomButton(const QString& name, const QString& text, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setFixedWidth(36);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

HeightProfileDock::HeightProfileDock(QWidget* parent)
    : QDockWidget(parent)
    , m_Canvas(nullptr)
{
    setObjectName(QStringLiteral("HeightProfileDock"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                | QDockWidget::DockWidgetFloatable);
    setMinimumSize(280, 200);

    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);

    // The canvas sits in the stretching top-left cell, with the vertical bar to its right and the
    // horizontal bar beneath it.
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    m_Canvas = new HeightProfilePlotCanvas(content);
    m_Canvas->setObjectName(QStringLiteral("profile.plot"));
    m_VerticalBar = new QScrollBar(Qt::Vertical, content);
    m_VerticalBar->setObjectName(QStringLiteral("profile.scroll-vertical"));
    m_HorizontalBar = new QScrollBar(Qt::Horizontal, content);
    m_HorizontalBar->setObjectName(QStringLiteral("profile.scroll-horizontal"));
    grid->addWidget(m_Canvas, 0, 0);
    grid->addWidget(m_VerticalBar, 0, 1);
    grid->addWidget(m_HorizontalBar, 1, 0);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
    column->addLayout(grid, 1);
    // BuildControls creates the labels and buttons that RetranslateUi and SetBand use, so it must
    // run before them.
    column->addWidget(BuildControls());
    setWidget(content);

    connect(m_Canvas, &HeightProfilePlotCanvas::viewChanged, this, &HeightProfileDock::SyncScrollBars);
    connect(m_HorizontalBar, &QScrollBar::valueChanged, this,
            [this] { OnScrollBarMoved(m_HorizontalBar, true); });
    connect(m_VerticalBar, &QScrollBar::valueChanged, this, [this] { OnScrollBarMoved(m_VerticalBar, false); });

    // The initial sync, colour and band set the bars, the swatch icon and the buttons' enabled
    // state from the start.
    RetranslateUi();
    SyncScrollBars();
    SetBackgroundColor(QColor(24, 24, 32));
    SetBand(ProfileBand{0, 0, 0, 0, 0, 0, 1.0});
}

QWidget* HeightProfileDock::BuildControls()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_BackgroundLabel = new QLabel(row);
    m_BackgroundButton = new QToolButton(row);
    m_BackgroundButton->setObjectName(QStringLiteral("profile.background-color"));
    m_BackgroundButton->setFixedSize(28, 28);
    m_BackgroundButton->setAutoRaise(false);
    m_BackgroundButton->setIconSize(QSize(20, 20));
    connect(m_BackgroundButton, &QToolButton::clicked, this, &HeightProfileDock::ChooseBackgroundColor);

    m_WidthLabel = new QLabel(row);
    m_WidthSlider = new QSlider(Qt::Horizontal, row);
    m_WidthSlider->setObjectName(QStringLiteral("profile.width"));
    m_WidthSlider->setRange(1, 140);
    m_WidthSlider->setSingleStep(1);
    m_WidthSlider->setPageStep(10);
    m_WidthSlider->setValue(10);
    // The label is filled by hand because the slider's value was set before its signal was
    // connected.
    m_WidthValue = new QLabel(ProfileWidthLabel(ProfileWidthForSlider(10)), row);
    m_WidthValue->setMinimumWidth(56);
    m_WidthValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(m_WidthSlider, &QSlider::valueChanged, this, &HeightProfileDock::OnWidthSlider);

    m_ZoomOut = ZoomButton(QStringLiteral("profile.zoom-out"), QStringLiteral("−"), row);
    m_ZoomReset = ZoomButton(QStringLiteral("profile.zoom-reset"), QStringLiteral("1:1"), row);
    m_ZoomIn = ZoomButton(QStringLiteral("profile.zoom-in"), QStringLiteral("+"), row);
    // Each click zooms by a factor of 1.5; reset returns to 1.
    connect(m_ZoomOut, &QToolButton::clicked, this, [this] { m_Canvas->SetZoom(m_Canvas->Zoom() / 1.5); });
    connect(m_ZoomReset, &QToolButton::clicked, this, [this] { m_Canvas->SetZoom(1.0); });
    connect(m_ZoomIn, &QToolButton::clicked, this, [this] { m_Canvas->SetZoom(m_Canvas->Zoom() * 1.5); });

    m_FullDetail = new QPushButton(row);
    m_FullDetail->setObjectName(QStringLiteral("profile.full-detail"));
    m_SavePoints = new QPushButton(row);
    m_SavePoints->setObjectName(QStringLiteral("profile.save-points"));
    m_SaveLas = new QPushButton(row);
    m_SaveLas->setObjectName(QStringLiteral("profile.save-las"));
    connect(m_FullDetail, &QPushButton::clicked, this, &HeightProfileDock::refreshFullDetailRequested);
    connect(m_SaveLas, &QPushButton::clicked, this, &HeightProfileDock::saveLasRequested);
    connect(m_SavePoints, &QPushButton::clicked, this, [this] {
        QMessageBox::information(this, tr("Not implemented"), tr("Not implemented"));
    });

    layout->addWidget(m_BackgroundLabel);
    layout->addWidget(m_BackgroundButton);
    layout->addSpacing(16);
    layout->addWidget(m_WidthLabel);
    layout->addWidget(m_WidthSlider, 1);
    layout->addWidget(m_WidthValue);
    layout->addSpacing(16);
    layout->addWidget(m_ZoomOut);
    layout->addWidget(m_ZoomReset);
    layout->addWidget(m_ZoomIn);
    layout->addSpacing(16);
    layout->addWidget(m_FullDetail);
    layout->addSpacing(16);
    layout->addWidget(m_SavePoints);
    layout->addWidget(m_SaveLas);
    return row;
}

void HeightProfileDock::RetranslateUi()
{
    setWindowTitle(tr("Height Profile"));
    m_BackgroundLabel->setText(tr("Background color:"));
    m_BackgroundButton->setToolTip(tr("Background colour…"));
    m_WidthLabel->setText(tr("Width:"));
    m_ZoomOut->setToolTip(tr("Zoom out (−)"));
    m_ZoomReset->setToolTip(tr("Reset zoom (1:1)"));
    m_ZoomIn->setToolTip(tr("Zoom in (+)"));
    m_FullDetail->setText(tr("Full detail"));
    m_FullDetail->setToolTip(tr("Re-read the band at full fidelity from disk. Slower than the auto-refresh but "
                                "shows every in-band point."));
    m_SavePoints->setText(tr("save POINTS"));
    m_SaveLas->setText(tr("save LAS"));
}

// The band goes to the canvas with its validity, which also enables or disables the three action
// buttons.
void HeightProfileDock::SetBand(const ProfileBand& band)
{
    m_BandValid = band.IsValid();
    m_Canvas->SetBand(band, m_BandValid);
    m_FullDetail->setEnabled(m_BandValid);
    m_SavePoints->setEnabled(m_BandValid);
    m_SaveLas->setEnabled(m_BandValid);
}

void HeightProfileDock::SetSamples(const std::vector<ProfileSample>& samples)
{
    // Samples are thinned before the canvas gets them.
    m_Canvas->SetSamples(ThinProfileSamples(samples));
}

void HeightProfileDock::SetBusy(bool busy)
{
    m_Canvas->SetBusy(busy);
}

void HeightProfileDock::SetBackgroundColor(const QColor& color)
{
    // Invalid colours and repeats of the current one change nothing, so the live preview does not
    // redraw the swatch for the same colour.
    if (!color.isValid() || color == m_Background)
        return;
    m_Background = color;
    m_Canvas->SetBackground(color);
    // The 20 by 20 swatch matches the button's icon size, with a faint dark border drawn just
    // inside its edge.
    QPixmap swatch(20, 20);
    swatch.fill(color);
    QPainter painter(&swatch);
    painter.setPen(QColor(0, 0, 0, 120));
    painter.drawRect(0, 0, 19, 19);
    painter.end();
    m_BackgroundButton->setIcon(QIcon(swatch));
}

// Previews the dialog's current colour as it changes; only an accepted valid choice is emitted,
// and a cancel restores the colour from before the dialog.
void HeightProfileDock::ChooseBackgroundColor()
{
    const QColor before = m_Background;
    QColorDialog dialog(before, this);
    dialog.setWindowTitle(tr("Profile background colour"));
    connect(&dialog, &QColorDialog::currentColorChanged, this, [this](const QColor& color) {
        if (color.isValid())
            SetBackgroundColor(color);
    });
    if (dialog.exec() == QDialog::Accepted && dialog.selectedColor().isValid()) {
        SetBackgroundColor(dialog.selectedColor());
        emit backgroundColorChanged(dialog.selectedColor());
    } else {
        SetBackgroundColor(before);
    }
}

void HeightProfileDock::OnWidthSlider(int value)
{
    // The slider position is mapped to metres, shown and emitted.
    const double metres = ProfileWidthForSlider(value);
    m_WidthValue->setText(ProfileWidthLabel(metres));
    emit widthChanged(metres);
}

void HeightProfileDock::SyncScrollBars()
{
    const double zoom = m_Canvas->Zoom();
    const std::pair<QScrollBar*, double> bars[] = {{m_HorizontalBar, m_Canvas->PanX()},
                                                   {m_VerticalBar, m_Canvas->PanY()}};
    for (const auto& [bar, pan] : bars) {
        const PlotScrollRange range = ProfileScrollRange(zoom, pan);
        // Blocking the bar's signals stops setValue from calling OnScrollBarMoved and feeding the
        // pan back into the canvas.
        const QSignalBlocker blocker(bar);
        bar->setRange(0, range.maximum);
        bar->setPageStep(range.pageStep);
        bar->setSingleStep(range.singleStep);
        bar->setValue(range.value);
        bar->setEnabled(range.enabled);
    }
}

void HeightProfileDock::OnScrollBarMoved(QScrollBar* bar, bool horizontal)
{
    // A bar without range has no position to map and would divide by zero.
    if (bar->maximum() < 1)
        return;
    // The pan is the bar's position as a fraction; e.g. value 250 of maximum 1000 gives 0.25.
    const double pan = double(bar->value()) / bar->maximum();
    if (horizontal)
        m_Canvas->SetPanX(pan);
    else
        m_Canvas->SetPanY(pan);
}

void HeightProfileDock::closeEvent(QCloseEvent* event)
{
    // Listeners hear of the close before the base class handles it.
    emit dockClosed();
    QDockWidget::closeEvent(event);
}

void HeightProfileDock::changeEvent(QEvent* event)
{
    // Texts are rebuilt when the application language changes.
    if (event->type() == QEvent::LanguageChange)
        RetranslateUi();
    QDockWidget::changeEvent(event);
}

} // namespace korvane
