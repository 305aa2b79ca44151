#include "dialogs/AppearanceWindow.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QPushButton>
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

    // Changes apply as they are made: closing is all there is to confirm.
    m_Buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_Buttons->setObjectName(QStringLiteral("dialog.appearance.buttons"));
    m_Buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("dialog.appearance.close"));
    connect(m_Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    auto* buttonRow = new QVBoxLayout;
    buttonRow->setContentsMargins(8, 4, 8, 8);
    buttonRow->addWidget(m_Buttons);
    layout->addLayout(buttonRow);
    resize(320, 640);
}

void AppearanceWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        setWindowTitle(tr("Appearance"));
    QDialog::changeEvent(event);
}

} // namespace korvane
