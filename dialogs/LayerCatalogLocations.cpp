/*
 * Free helpers that locate the bundled layer catalogs and choose defaults for a new project: the
 * catalog file names, the catalog for the interface language, the resource folder, and a parent
 * folder that is not inside an existing project.
 */
#include "dialogs/LayerCatalogLocations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace korvane {

const QStringList& BundledLayerCatalogs()
{
    static const QStringList catalogs{QStringLiteral("Layers_EN.csv"), QStringLiteral("Layers_RO.csv"),
                                      QStringLiteral("InteriorLayers_EN.csv"),
                                      QStringLiteral("InteriorLayers_RO.csv")};
    return catalogs;
}

QString DefaultLayerCatalogForLanguage()
{
    // A missing language setting reads as "en", which gives the English catalog.
    const QString language = QSettings().value(QStringLiteral("language"), QStringLiteral("en")).toString();
    return language == QLatin1String("ro") ? QStringLiteral("Layers_RO.csv") : QStringLiteral("Layers_EN.csv");
}

QString FindLayersResourceDir()
{
    const QString base = QCoreApplication::applicationDirPath();
    // Tried in this order, and the first existing folder wins.
    static const char* const suffixes[] = {"/../resources/layers", "/resources/layers",
                                           "/../Resources/resources/layers", "/../../resources/layers",
                                           "/../../../../../resources/layers"};
    for (const char* suffix : suffixes) {
        const QFileInfo candidate(base + QLatin1String(suffix));
        if (candidate.isDir())
            return QDir::cleanPath(candidate.absoluteFilePath());
    }
    // When no candidate exists, the first one comes back as an absolute path even though it is
    // missing.
    return QFileInfo(base + QLatin1String(suffixes[0])).absoluteFilePath();
}

QString SuggestParentDirectory(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return folder;
    QDir dir(folder);
    const QStringList projectFiles{QStringLiteral("*.KVP"), QStringLiteral("*.kvp")};
    // Both letter cases are listed for file systems that match case-sensitively. A folder holding
    // "x.kvp" moves one level up, and the check repeats. Failing to go above the root gives the
    // home folder.
    while (!dir.entryList(projectFiles, QDir::Files).isEmpty()) {
        if (!dir.cdUp())
            return QDir::homePath();
    }
    return dir.absolutePath();
}

} // namespace korvane
