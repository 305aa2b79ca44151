#include "services/VersionExpiredDialog.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace korvane::versiongate {

VersionExpiredDialog::VersionExpiredDialog(const QString& message, const QString& downloadUrl, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Update required"));
    setModal(true);
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint);

    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(message.isEmpty() ? tr("Your version of Korvane is no longer supported.") : message);

    auto* buttons = new QDialogButtonBox(this);
    if (!downloadUrl.isEmpty()) {
        QPushButton* download = buttons->addButton(tr("Download update"), QDialogButtonBox::ActionRole);
        connect(download, &QPushButton::clicked, this, [downloadUrl] { QDesktopServices::openUrl(QUrl(downloadUrl)); });
    }
    QPushButton* quit = buttons->addButton(tr("Quit"), QDialogButtonBox::AcceptRole);
    connect(quit, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(14);
    layout->addWidget(label);
    layout->addWidget(buttons);
    setMinimumWidth(380);
}

} // namespace korvane::versiongate
