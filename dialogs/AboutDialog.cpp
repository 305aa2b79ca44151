#include "dialogs/AboutDialog.h"

#include "vectorstore/CadConvertLauncher.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace korvane {
namespace {

const char* const kProductVersion = "5.60.0";

QLabel* NoticeLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setOpenExternalLinks(true);
    return label;
}

QString Link(const char* address)
{
    return QStringLiteral("<a href=\"%1\">%1</a>").arg(QLatin1String(address));
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("About Korvane"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(10);

    auto* heading = new QLabel(QStringLiteral("<h2>Korvane</h2>"), this);
    heading->setTextFormat(Qt::RichText);
    layout->addWidget(heading);
    layout->addWidget(new QLabel(tr("Version: %1").arg(QLatin1String(kProductVersion)), this));
    layout->addWidget(new QLabel(tr("Copyright © %1 the Korvane developers.").arg(QDate::currentDate().year()), this));
    const QString converter = QString::fromStdString(CadConvertVersion());
    layout->addWidget(new QLabel(converter.isEmpty() ? tr("CAD converter: (not installed)")
                                                     : tr("CAD converter: %1").arg(converter),
                                 this));
    layout->addSpacing(8);
    auto* description = new QLabel(tr("Cross-platform point cloud viewer using Qt6, PCL, and VTK."), this);
    description->setWordWrap(true);
    layout->addWidget(description);
    layout->addSpacing(8);
    layout->addWidget(
        NoticeLabel(tr("Shapefile import: shapelib (MIT) — ") + Link("http://shapelib.maptools.org/"), this));
    layout->addWidget(NoticeLabel(
        tr("Orthophoto import: libtiff (libtiff license) — ") + Link("https://libtiff.gitlab.io/libtiff/"), this));
    layout->addWidget(NoticeLabel(tr("DXF/DWG conversion via korvane-cad-convert (GPL-3, separate program)"), this));
    layout->addSpacing(8);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

} // namespace korvane
