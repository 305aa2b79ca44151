#pragma once

#include <QString>
#include <QStringList>

class QObject;

namespace korvane {

// A path segment is an object name or a class name in angle brackets.
bool MatchesPathSegment(const QObject* object, const QString& segment);

// The object reached from `root` by the recorded path, trying every sibling
// that matches a segment (names need not be unique); null when none leads to
// the end. Failed (object, depth) pairs are remembered for the one call, so a
// path over many same-named siblings stays linear.
QObject* ResolveObjectPath(QObject* root, const QStringList& path);

} // namespace korvane
