#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPrivate.h"

#include "core/ActionIds.h"
#include "panels/ControlPanel.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>

namespace korvane {

void MainWindow::SetInterfaceLanguage(const QString& code)
{
    if (code == d->currentLanguage)
        return;
    LoadTranslation(code);
    d->settings.setValue(QStringLiteral("language"), code);
    QAction* english = d->actions.Action(ids::LangEnglish);
    QAction* romanian = d->actions.Action(ids::LangRomanian);
    if (english && romanian)
        (code == QLatin1String("ro") ? romanian : english)->setChecked(true);
}

void MainWindow::LoadTranslation(const QString& code)
{
    if (!d->currentLanguage.isEmpty() && d->currentLanguage != QLatin1String("en"))
        QCoreApplication::removeTranslator(&d->translator);
    d->currentLanguage = code;
    if (code == QLatin1String("en"))
        return;
    // A translation that is nowhere to be found leaves the interface in
    // English; the choice itself is kept.
    const QString fileName = QStringLiteral("korvane_%1").arg(code);
    const QString programFolder = QCoreApplication::applicationDirPath();
    for (const QString& folder :
         {programFolder + QStringLiteral("/translations"), programFolder, QStringLiteral(":/translations")}) {
        if (d->translator.load(fileName, folder)) {
            QCoreApplication::installTranslator(&d->translator);
            return;
        }
    }
}

void MainWindow::RetranslateUi()
{
    if (!d->fileMenu)
        return;
    d->actions.Retranslate();
    if (d->snapRadiusValue && d->controlPanel)
        ShowSnapRadius(d->controlPanel->GetSnapRadiusPx());
    if (QAction* fullScreen = d->actions.Action(ids::FullScreen))
        fullScreen->setText(isFullScreen() ? tr("Exit Full Screen") : tr("Enter Full Screen"));
    UpdateMcpStatusLabel();
}

} // namespace korvane
