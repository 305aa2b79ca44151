#pragma once

#include <QHash>
#include <QString>

namespace korvane {

// Recorded object names mapped to the names the current build uses, so old
// session bundles keep replaying after widgets were renamed.
class SessionAliasMap
{
public:
    bool Load(const QString& path, QString* error, bool missingIsOk);

    QString ResolveAction(const QString& recorded) const { return actions.value(recorded, recorded); }
    QString ResolveWidget(const QString& recorded) const { return widgets.value(recorded, recorded); }

    QHash<QString, QString> actions;
    QHash<QString, QString> widgets;
};

} // namespace korvane
