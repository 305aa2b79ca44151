#pragma once

#include "core/ProfileBand.h"

#include <QColor>
#include <QDockWidget>

#include <vector>

class QLabel;
class QPushButton;
class QScrollBar;
class QSlider;
class QToolButton;

namespace korvane {

class HeightProfilePlotCanvas;

// The height profile of the current band: the plot with zoom and scroll, the
// band-width slider, the background colour, and the buttons that ask for a
// full-detail refresh or a LAS export. It only shows what it is given; the
// main window runs the queries and the export.
class HeightProfileDock : public QDockWidget
{
    Q_OBJECT
public:
    explicit HeightProfileDock(QWidget* parent = nullptr);

    void SetBand(const ProfileBand& band);
    // More than 50,000 samples are thinned evenly before drawing.
    void SetSamples(const std::vector<ProfileSample>& samples);
    void SetBusy(bool busy);

    QColor BackgroundColor() const { return m_Background; }
    // Takes a valid colour that differs from the current one.
    void SetBackgroundColor(const QColor& color);

    HeightProfilePlotCanvas* Canvas() const { return m_Canvas; }

signals:
    void saveLasRequested();
    void refreshFullDetailRequested();
    void backgroundColorChanged(const QColor& color);
    void widthChanged(double metres);
    void dockClosed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* BuildControls();
    void RetranslateUi();
    void SyncScrollBars();
    void OnScrollBarMoved(QScrollBar* bar, bool horizontal);
    void OnWidthSlider(int value);
    void ChooseBackgroundColor();

    HeightProfilePlotCanvas* m_Canvas;
    QScrollBar* m_HorizontalBar = nullptr;
    QScrollBar* m_VerticalBar = nullptr;
    QLabel* m_BackgroundLabel = nullptr;
    QToolButton* m_BackgroundButton = nullptr;
    QLabel* m_WidthLabel = nullptr;
    QSlider* m_WidthSlider = nullptr;
    QLabel* m_WidthValue = nullptr;
    QToolButton* m_ZoomOut = nullptr;
    QToolButton* m_ZoomReset = nullptr;
    QToolButton* m_ZoomIn = nullptr;
    QPushButton* m_FullDetail = nullptr;
    QPushButton* m_SavePoints = nullptr;
    QPushButton* m_SaveLas = nullptr;
    QColor m_Background; // set, with the button's swatch, by the constructor
    bool m_BandValid = false;
};

} // namespace korvane
