#include "editing/EditedAttribsInspector.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>

namespace korvane {

EditedAttribsInspector::EditedAttribsInspector(QWidget* parent)
    : QDockWidget(parent)
    , m_Table(new QTableWidget(0, 2, this))
{
    setObjectName(QStringLiteral("EditedAttribsInspector"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                | QDockWidget::DockWidgetFloatable);
    m_Table->setObjectName(QStringLiteral("EditedAttribsInspector.table"));
    m_Table->horizontalHeader()->setStretchLastSection(true);
    m_Table->verticalHeader()->hide();
    setWidget(m_Table);
    RetranslateUi();
}

void EditedAttribsInspector::Clear()
{
    m_Table->setRowCount(0);
}

int EditedAttribsInspector::PreferredHeight() const
{
    const int header = m_Table->horizontalHeader()->sizeHint().height();
    const int row = m_Table->verticalHeader()->defaultSectionSize();
    const int frame = 2 * m_Table->frameWidth();
    const int margin = style()->pixelMetric(QStyle::PM_DockWidgetTitleMargin, nullptr, this);
    return header + row + frame + margin + 10;
}

void EditedAttribsInspector::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        RetranslateUi();
    QDockWidget::changeEvent(event);
}

void EditedAttribsInspector::RetranslateUi()
{
    setWindowTitle(tr("Edit Attributes"));
    m_Table->setHorizontalHeaderLabels({tr("Attribute"), tr("Value")});
}

} // namespace korvane
