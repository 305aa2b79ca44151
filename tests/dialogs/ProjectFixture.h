/*
 * Builds a fully created project named "site" inside the given temporary folder, so each dialog
 * test starts from a real ProjectDocument on disk.
 */
#pragma once

#include "project/ProjectDocument.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace korvane::test {

// An open project named "site" in a temporary folder with the given catalog.
inline std::unique_ptr<ProjectDocument> MakeProject(const QTemporaryDir& dir, std::vector<LayerDefinition> layers,
                                                    const QString& catalogSource = QString())
{
    if (!dir.isValid())
        qFatal("cannot create a temporary folder");
    LayerTable catalog;
    catalog.Assign(std::move(layers));
    auto document = std::make_unique<ProjectDocument>();
    QString error;
    // Create must report Created; any other result aborts the whole run with the returned error
    // text, since every caller dereferences the document straight away.
    if (document->Create(QStringLiteral("site"), dir.path() + QStringLiteral("/site"), std::move(catalog),
                         catalogSource, {}, &error) != ProjectDocument::CreateResult::Created)
        qFatal("cannot create a project: %s", qPrintable(error));
    return document;
}

} // namespace korvane::test
