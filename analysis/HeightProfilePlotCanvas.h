#pragma once

#include "analysis/HeightProfilePlot.h"
#include "core/ProfileBand.h"

#include <QColor>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace korvane {

// Paints the in-band points as distance against elevation, with axes, a
// hover readout and a busy spinner; zooms about the cursor with the wheel.
class HeightProfilePlotCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit HeightProfilePlotCanvas(QWidget* parent = nullptr);

    void SetBand(const ProfileBand& band, bool valid);
    // Replaces the samples; zoom and pan stay.
    void SetSamples(std::vector<ProfileSample> samples);
    void SetBusy(bool busy);
    void SetBackground(const QColor& color);

    void SetZoom(double zoom);
    void SetPanX(double pan);
    void SetPanY(double pan);
    double Zoom() const { return m_View.zoom; }
    double PanX() const { return m_View.panX; }
    double PanY() const { return m_View.panY; }
    bool Busy() const { return m_Busy; }
    int SpinnerAngle() const { return m_SpinnerAngle; }
    const std::vector<ProfileSample>& Samples() const { return m_Samples; }

    // The geometry of the current picture at this size.
    PlotGeometry Geometry() const;

signals:
    void viewChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void SetPan(double* pan, double value);
    void DrawAxes(QPainter& painter, const PlotGeometry& g, const QColor& text) const;
    void DrawSamples(QImage& image, const PlotGeometry& g) const;
    void DrawHover(QPainter& painter, const PlotGeometry& g, const QColor& text) const;
    void DrawBusySpinner(QPainter& painter, const QRect& rect) const;
    void DrawCentredText(QPainter& painter, const QString& text) const;

    ProfileBand m_Band;
    bool m_BandValid = false;
    bool m_Busy = false;
    int m_SpinnerAngle = 0;
    QTimer m_SpinnerTimer;
    QPoint m_Hover{-1, -1};
    QColor m_Background{24, 24, 32};
    PlotView m_View;
    std::vector<ProfileSample> m_Samples;
    float m_ZMin = 0.0f;
    float m_ZMax = -1.0f;
};

} // namespace korvane
