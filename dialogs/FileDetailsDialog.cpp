/*
 * Builds a non-modal details window for one project file, known by its id, that deletes itself
 * when closed. The opener fills it through SetInfo, which can be called again to refresh it.
 * SetInfo stores the path that the reveal and copy buttons use, and it decides from the file's
 * existence and location whether the move button is enabled and which reason appears under it. The
 * move button only emits MoveRequested with the id, and the opener does the copying.
 */
#include "dialogs/FileDetailsDialog.h"

#include "dialogs/RevealInFileManager.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace korvane {
namespace {

// Plain text format makes names and paths that look like markup show literally.
QLabel* PlainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A 16 x 16 logical icon drawn at twice the resolution.
template <typename Draw>
QIcon LineIcon(const QColor& color, Draw draw)
{
    // 32 x 32 pixels at ratio 2 is a 16 x 16 logical icon, and the draw callback works in those
    // logical 0..16 coordinates.
    QPixmap pixmap(32, 32);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    draw(painter);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

// The reveal action starts as the desktop file manager; SetRevealer can replace it or empty it.
FileDetailsDialog::FileDetailsDialog(std::string fileId, QWidget* parent)
    : QDialog(parent)
    , m_FileId(std::move(fileId))
    , m_Reveal(&RevealInFileManager::Reveal)
    , m_Name(PlainLabel(this))
    , m_PathLabel(PlainLabel(this))
    , m_Size(new QLabel(this))
    , m_Location(new QLabel(this))
    , m_MoveReason(new QLabel(this))
{
    setObjectName(QStringLiteral("filedetails.dialog"));
    setWindowTitle(tr("File Details"));
    // The dialog frees itself on close, so the opener must not use its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(600);
    auto* layout = new QVBoxLayout(this);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_Name->setObjectName(QStringLiteral("filedetails.name"));
    m_Name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(tr("Name:"), m_Name);

    // The buttons show only an icon, so their label goes into the tooltip and the accessible name.
    m_RevealButton = IconButton(FolderIcon(), RevealInFileManager::RevealLabel());
    m_RevealButton->setObjectName(QStringLiteral("filedetails.reveal"));
    m_CopyButton = IconButton(CopyIcon(), tr("Copy Path"));
    m_CopyButton->setObjectName(QStringLiteral("filedetails.copy-path"));
    m_PathLabel->setObjectName(QStringLiteral("filedetails.path"));
    m_PathLabel->setWordWrap(true);
    m_PathLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* pathRow = new QHBoxLayout;
    pathRow->setSpacing(2);
    pathRow->addWidget(m_RevealButton, 0, Qt::AlignTop);
    pathRow->addWidget(m_CopyButton, 0, Qt::AlignTop);
    pathRow->addSpacing(4);
    pathRow->addWidget(m_PathLabel, 1);
    form->addRow(tr("Path:"), pathRow);
    m_Size->setObjectName(QStringLiteral("filedetails.size"));
    form->addRow(tr("Size:"), m_Size);
    m_Location->setObjectName(QStringLiteral("filedetails.location"));
    form->addRow(tr("Location:"), m_Location);
    layout->addLayout(form);

    auto* moveRow = new QHBoxLayout;
    m_MoveButton = new QPushButton(tr("Move into Project Folder"), this);
    m_MoveButton->setObjectName(QStringLiteral("filedetails.move"));
    // Not auto-default, so pressing Enter in the dialog never starts a copy into the project
    // folder.
    m_MoveButton->setAutoDefault(false);
    m_MoveButton->setToolTip(
        tr("Copy this file into the project folder and use the copy from now on. The original file is kept."));
    moveRow->addWidget(m_MoveButton);
    moveRow->addStretch();
    layout->addLayout(moveRow);
    m_MoveReason->setObjectName(QStringLiteral("filedetails.move-reason"));
    m_MoveReason->setWordWrap(true);
    // Disabled so the reason renders greyed, as a note rather than a control.
    m_MoveReason->setEnabled(false);
    layout->addWidget(m_MoveReason);
    layout->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("filedetails.close"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(m_RevealButton, &QPushButton::clicked, this, [this] {
        // The revealer may have been emptied through SetRevealer; its bool result is not used.
        if (m_Reveal)
            m_Reveal(m_Path);
    });
    connect(m_CopyButton, &QPushButton::clicked, this, &FileDetailsDialog::CopyPath);
    connect(m_MoveButton, &QPushButton::clicked, this, [this] { emit MoveRequested(m_FileId); });
}

QPushButton* FileDetailsDialog::IconButton(const QIcon& icon, const QString& label)
{
    auto* button = new QPushButton(this);
    button->setFlat(true);
    // Fixed 26 x 24 around a 16 x 16 icon keeps both icon buttons the same compact size.
    button->setFixedSize(26, 24);
    button->setIconSize(QSize(16, 16));
    button->setIcon(icon);
    button->setAutoDefault(false);
    button->setToolTip(label);
    button->setAccessibleName(label);
    return button;
}

QIcon FileDetailsDialog::FolderIcon() const
{
    // The colour comes from the palette when the icon is built, so the strokes match the current
    // theme's text colour.
    return LineIcon(palette().color(QPalette::WindowText), [](QPainter& painter) {
        QPainterPath folder;
        // Folder outline with a tab, in logical units; the line below separates the tab from the
        // front.
        folder.moveTo(1.5, 4);
        folder.lineTo(6, 4);
        folder.lineTo(7.5, 5.5);
        folder.lineTo(14.5, 5.5);
        folder.lineTo(14.5, 13);
        folder.lineTo(1.5, 13);
        folder.closeSubpath();
        painter.drawPath(folder);
        painter.drawLine(QPointF(1.5, 7.5), QPointF(14.5, 7.5));
    });
}

QIcon FileDetailsDialog::CopyIcon() const
{
    return LineIcon(palette().color(QPalette::WindowText), [](QPainter& painter) {
        // The rounded rectangle is the front sheet; the open path draws only the edges of the back
        // sheet left visible.
        painter.drawRoundedRect(QRectF(5.5, 5.5, 8.5, 9), 1.5, 1.5);
        QPainterPath back;
        back.moveTo(3.5, 11);
        back.lineTo(2.5, 11);
        back.lineTo(2.5, 2);
        back.lineTo(10, 2);
        back.lineTo(10, 3.5);
        painter.drawPath(back);
    });
}

QString FileDetailsDialog::WrappableFolder(const QString& nativeFolder)
{
    QString text;
    // Each character adds at most one zero-width space, so twice the length is an upper bound.
    text.reserve(nativeFolder.size() * 2);
    for (QChar c : nativeFolder) {
        text += c;
        // Both separator kinds are handled: "C:\data\scan" becomes "C:\", a zero-width space,
        // "data\", a zero-width space, then "scan".
        if (c == u'/' || c == u'\\')
            text += QChar(0x200B);
    }
    return text;
}

void FileDetailsDialog::SetInfo(const FileDetailsInfo& info)
{
    m_Path = info.path;
    m_Name->setText(info.name);
    const QString folder =
        info.path.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(info.path).absolutePath());
    m_PathLabel->setText(WrappableFolder(folder));
    // The tooltip keeps the folder without zero-width spaces.
    m_PathLabel->setToolTip(folder);
    // IEC units with two decimals: 1536 bytes shows as 1.50 KiB.
    m_Size->setText(info.exists ? QLocale().formattedDataSize(info.sizeBytes, 2, QLocale::DataSizeIecFormat)
                                : tr("File not found"));
    m_Location->setText(info.insideProjectFolder ? tr("Inside the project folder") : tr("Outside the project folder"));
    // Revealing needs an existing file; copying the path needs only a non-empty path.
    m_RevealButton->setEnabled(info.exists);
    m_CopyButton->setEnabled(!info.path.isEmpty());

    QString reason;
    // Being inside the project folder wins over everything else. For an existing outside file, the
    // opener's reason decides, and an empty reason enables the move. A missing file always blocks
    // it.
    if (info.insideProjectFolder)
        reason = tr("This file is already in the project folder.");
    else if (info.exists)
        reason = info.moveBlockedReason;
    else
        reason = tr("The file was not found, so it cannot be copied.");
    m_MoveButton->setEnabled(reason.isEmpty());
    m_MoveReason->setText(reason);
    m_MoveReason->setVisible(!reason.isEmpty());
}

void FileDetailsDialog::CopyPath()
{
    // Native separators, so on Windows the clipboard gets backslashes.
    QApplication::clipboard()->setText(QDir::toNativeSeparators(m_Path));
    // A short tooltip at the cursor is the only feedback that the copy happened.
    QToolTip::showText(QCursor::pos(), tr("Path copied"), m_CopyButton);
}

} // namespace korvane
