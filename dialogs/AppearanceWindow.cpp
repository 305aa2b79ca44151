#include "dialogs/AppearanceWindow.h"

#include <QEvent>
#include <QGroupBox>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvane {

AppearanceWindow::AppearanceWindow(const ControlsFactory& createControls, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialog.appearance"));
    setWindowTitle(tr("Appearance"));
    setModal(false);

    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    auto* group = new QGroupBox(content);
    auto* groupLayout = new QVBoxLayout(group);
    m_Controls = createControls(group);
    groupLayout->addWidget(m_Controls);
    contentLayout->addWidget(group);
    contentLayout->addStretch(1);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("dialog.appearance.scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    resize(320, 640);
}

void AppearanceWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        setWindowTitle(tr("Appearance"));
    QDialog::changeEvent(event);
}

} // namespace korvane
