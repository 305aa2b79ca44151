#pragma once

#include <QColor>
#include <QDockWidget>

namespace korvane {

// The dock of the height profile along a band. This version holds the plot
// area with its background colour and the signals the main window listens
// to; the profile query and plot come with the height-profile tool.
class HeightProfileDock : public QDockWidget
{
    Q_OBJECT
public:
    explicit HeightProfileDock(QWidget* parent = nullptr);

    QColor BackgroundColor() const { return m_Background; }
    // Takes a valid colour that differs from the current one.
    void SetBackgroundColor(const QColor& color);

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
    void ApplyBackground();

    QWidget* m_Plot;
    QColor m_Background{Qt::white};
};

} // namespace korvane
