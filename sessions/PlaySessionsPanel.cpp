/*
 * Lists the session bundle folders in the project folder, starts playback of one in a detached
 * copy of the program, and deletes one. RefreshList rebuilds the list from disk when the panel
 * shows, or when the folder changes while it is visible. The selection enables or disables Play
 * and Remove. Removal asks ConfirmDelete first, then ValidateDeletion, then deletes the canonical
 * folder, and refreshes the list in every case once the question is answered yes. LaunchPlayback,
 * ConfirmDelete and ShowDeleteWarning are virtual and can be overridden.
 */
#include "sessions/PlaySessionsPanel.h"

#include "sessions/NamedWidget.h"
#include "sessions/SessionBundle.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Writes the message only when the caller passed somewhere to put it, and returns false, so each
// validation step can end in one return.
bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

PlaySessionsPanel::PlaySessionsPanel(QWidget* parent)
    : QWidget(parent)
    , m_List(Named(new QListWidget(this), "play-sessions.list"))
    , m_EmptyLabel(Named(new QLabel(this), "play-sessions.empty-label"))
    , m_PlayButton(Named(new QPushButton(this), "play-sessions.play"))
    , m_RemoveButton(Named(new QPushButton(this), "play-sessions.remove"))
    , m_LoopCheck(Named(new QCheckBox(this), "play-sessions.loop"))
    , m_FolderLabel(Named(new QLabel(this), "play-sessions.folder-label"))
{
    setObjectName(QStringLiteral("play-sessions-panel"));
    m_List->setSelectionMode(QAbstractItemView::SingleSelection);
    m_List->setTextElideMode(Qt::ElideMiddle);
    m_EmptyLabel->setAlignment(Qt::AlignCenter);
    m_EmptyLabel->setWordWrap(true);
    m_FolderLabel->setWordWrap(true);
    // An Ignored horizontal policy lets the panel shrink narrower than the folder path, the list's
    // item texts and the empty-state text.
    m_FolderLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_List->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    m_EmptyLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The list and the empty label share the stretch area, and RefreshList shows exactly one of
    // them.
    m_EmptyLabel->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_FolderLabel, 0);
    layout->addWidget(m_List, 1);
    layout->addWidget(m_EmptyLabel, 1);
    layout->addWidget(m_LoopCheck, 0);
    auto* row = new QHBoxLayout;
    row->addWidget(m_RemoveButton);
    row->addStretch(1);
    row->addWidget(m_PlayButton);
    layout->addLayout(row);
    // Nothing is selected yet, so both buttons start disabled until UpdateButtons runs.
    m_PlayButton->setEnabled(false);
    m_RemoveButton->setEnabled(false);

    connect(m_List, &QListWidget::itemSelectionChanged, this, &PlaySessionsPanel::OnSelectionChanged);
    connect(m_PlayButton, &QPushButton::clicked, this, &PlaySessionsPanel::OnPlayClicked);
    connect(m_RemoveButton, &QPushButton::clicked, this, &PlaySessionsPanel::OnRemoveClicked);
    RetranslateUi();
}

void PlaySessionsPanel::SetProjectFolder(const QString& path)
{
    m_ProjectFolder = path;
    // The folder is named at once; the list, which reads the disk, waits
    // until the page shows.
    m_FolderLabel->setText(tr("Project folder: %1").arg(m_ProjectFolder));
    // While hidden, only the label changes; showEvent reads the disk later.
    if (isVisible())
        RefreshList();
}

void PlaySessionsPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The list is reread on every show, so bundles recorded or deleted meanwhile appear or vanish.
    RefreshList();
}

void PlaySessionsPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        RetranslateUi();
    QWidget::changeEvent(event);
}

void PlaySessionsPanel::RefreshList()
{
    m_List->clear();
    m_FolderLabel->setText(tr("Project folder: %1").arg(m_ProjectFolder));
    if (!m_ProjectFolder.isEmpty()) {
        const QDir folder(m_ProjectFolder);
        // Only directories named *.kvsession lying directly in the folder are listed, sorted by
        // name. A plain file with that suffix and any deeper folder are left out.
        const QStringList names =
            folder.entryList({QStringLiteral("*.kvsession")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names) {
            const QString path = folder.filePath(name);
            // A folder that lacks either bundle file, or whose manifest does not read, is not
            // listed.
            if (IsSessionBundle(path))
                AddSessionItem(path);
        }
    }
    const bool empty = m_List->count() == 0;
    m_List->setVisible(!empty);
    m_EmptyLabel->setVisible(empty);
    UpdateButtons();
}

bool PlaySessionsPanel::IsSessionBundle(const QString& path) const
{
    const SessionBundlePaths paths(path);
    // Both files must exist before the manifest is parsed at all.
    if (!QFileInfo::exists(paths.ManifestFile()) || !QFileInfo::exists(paths.EventsFile()))
        return false;
    SessionManifest manifest;
    return ReadSessionManifest(paths.ManifestFile(), manifest, nullptr);
}

void PlaySessionsPanel::AddSessionItem(const QString& bundlePath)
{
    SessionManifest manifest;
    // The read result is ignored here, because RefreshList only calls this after IsSessionBundle
    // has read the same manifest.
    ReadSessionManifest(SessionBundlePaths(bundlePath).ManifestFile(), manifest, nullptr);
    // With no title, the folder name is shown. cleanPath drops a trailing slash, so
    // "p/demo.kvsession/" gives "demo.kvsession" instead of an empty name.
    const QString text = manifest.title.isEmpty() ? QFileInfo(QDir::cleanPath(bundlePath)).fileName() : manifest.title;
    auto* item = new QListWidgetItem(text, m_List);
    // Play and Remove read the bundle path back from this role.
    item->setData(Qt::UserRole, bundlePath);
    item->setToolTip(manifest.description.isEmpty() ? text : manifest.description);
}

void PlaySessionsPanel::OnSelectionChanged()
{
    UpdateButtons();
}

void PlaySessionsPanel::UpdateButtons()
{
    const QListWidgetItem* item = m_List->currentItem();
    // The current item can stay set after the selection is cleared, so selection is checked too.
    const bool selected = item && item->isSelected();
    m_PlayButton->setEnabled(selected);
    m_RemoveButton->setEnabled(selected);
}

void PlaySessionsPanel::OnPlayClicked()
{
    const QListWidgetItem* item = m_List->currentItem();
    if (item && item->isSelected())
        LaunchPlayback(item->data(Qt::UserRole).toString());
}

QStringList PlaySessionsPanel::BuildPlayArguments(const QString& bundlePath) const
{
    QStringList arguments{QStringLiteral("--play-tutorial"), bundlePath};
    if (m_LoopCheck->isChecked())
        arguments << QStringLiteral("--loop");
    return arguments;
}

void PlaySessionsPanel::LaunchPlayback(const QString& bundlePath)
{
    // The new process runs on its own. Its start result is not checked.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), BuildPlayArguments(bundlePath));
}

bool PlaySessionsPanel::ConfirmDelete(const QString& displayName)
{
    QMessageBox box(QMessageBox::Warning, tr("Delete Session"), tr("Delete the session \"%1\"?").arg(displayName),
                    QMessageBox::Yes | QMessageBox::Cancel, this);
    box.setInformativeText(tr("The session folder and everything in it will be permanently removed. This cannot be undone."));
    // Cancel is the default button, so pressing Enter does not delete.
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Yes;
}

void PlaySessionsPanel::ShowDeleteWarning(const QString& text)
{
    QMessageBox::warning(this, tr("Delete Session"), text, QMessageBox::Ok);
}

void PlaySessionsPanel::OnRemoveClicked()
{
    const QListWidgetItem* item = m_List->currentItem();
    if (!item || !item->isSelected())
        return;
    const QString path = item->data(Qt::UserRole).toString();
    // The question is asked before validation, so a refusal warning can follow a "Yes".
    if (!ConfirmDelete(item->text()))
        return;
    QString error;
    if (!ValidateDeletion(path, &error)) {
        ShowDeleteWarning(error);
    } else {
        // The canonical path is the one ValidateDeletion checked, with links resolved.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!QDir(canonical).removeRecursively())
            ShowDeleteWarning(tr("Could not fully delete the session folder. Some files may remain in: %1").arg(canonical));
    }
    // The list is refreshed after success, a refusal or a partial delete, so it shows what is
    // actually left on disk.
    RefreshList();
}

bool PlaySessionsPanel::ValidateDeletion(const QString& path, QString* error) const
{
    if (path.isEmpty())
        return Fail(error, tr("No session selected."));
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a path that no longer exists, and the next check catches
    // that.
    const QString project = m_ProjectFolder.isEmpty() ? QString() : QFileInfo(m_ProjectFolder).canonicalFilePath();
    if (canonical.isEmpty() || project.isEmpty())
        return Fail(error, tr("Session folder no longer exists: %1").arg(path));
    if (!QFileInfo(canonical).isDir())
        return Fail(error, tr("Not a session folder: %1").arg(path));
    // The bundle's parent must be the project folder itself. With project /p, /p/x.kvsession
    // passes and /p/sub/x.kvsession fails, because its path() is /p/sub.
    if (QFileInfo(canonical).path() != project)
        return Fail(error, tr("Refusing to delete a folder outside the current project: %1").arg(canonical));
    // The suffix is checked on the resolved path. A link named a.kvsession that resolves to
    // /p/other fails here.
    if (!canonical.endsWith(QLatin1String(".kvsession"), Qt::CaseSensitive))
        return Fail(error, tr("Not a session folder: %1").arg(canonical));
    if (!IsSessionBundle(canonical))
        return Fail(error, tr("Not a valid session bundle: %1").arg(canonical));
    return true;
}

void PlaySessionsPanel::RetranslateUi()
{
    setWindowTitle(tr("Play Sessions"));
    m_PlayButton->setText(tr("Play"));
    m_LoopCheck->setText(tr("Play in loop"));
    m_LoopCheck->setToolTip(tr("Restart the session from the beginning each time it reaches the end."));
    // The button shows a single symbol character, so the tooltip and the accessible name carry its
    // meaning in words.
    m_RemoveButton->setText(QString(QChar(0x2212)));
    m_RemoveButton->setToolTip(tr("Delete the selected session permanently"));
    m_RemoveButton->setAccessibleName(tr("Delete the selected session"));
    // The label is set again so that its prefix follows the new language.
    m_FolderLabel->setText(tr("Project folder: %1").arg(m_ProjectFolder));
    m_EmptyLabel->setText(tr("No recorded sessions found in this project."));
}

} // namespace korvane
