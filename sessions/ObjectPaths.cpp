/*
 * Finds a live QObject from a recorded path of object names or angle-bracketed class names by
 * walking the object tree depth first. ResolveObjectPath matches the first segment against the
 * root or, for a widget, against its QWindow, then PathSearch tries every matching child at each
 * depth. PathSearch remembers dead-end (object, depth) pairs for the one search.
 */
#include "sessions/ObjectPaths.h"

#include <QSet>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace korvane {

namespace {

class PathSearch
{
public:
    explicit PathSearch(const QStringList& path)
        : m_Path(path)
    {
    }

    QObject* From(QObject* object, int depth)
    {
        // Reaching a depth equal to the path length means every segment has matched.
        if (depth == m_Path.size())
            return object;
        const auto key = std::make_pair(object, depth);
        if (m_Failed.contains(key))
            return nullptr;
        for (QObject* child : object->children()) {
            if (!MatchesPathSegment(child, m_Path[depth]))
                continue;
            if (QObject* found = From(child, depth + 1))
                return found;
        }
        // A later branch that reaches this object at this depth returns at once instead of
        // searching the same subtree again.
        m_Failed.insert(key);
        return nullptr;
    }

private:
    const QStringList& m_Path;
    QSet<std::pair<QObject*, int>> m_Failed;
};

} // namespace

bool MatchesPathSegment(const QObject* object, const QString& segment)
{
    if (!object)
        return false;
    // "<QPushButton>" compares "QPushButton" with the class name, while a one-character segment
    // such as "<" is taken as an object name.
    if (segment.size() >= 2 && segment.startsWith(QLatin1Char('<')) && segment.endsWith(QLatin1Char('>')))
        return segment.mid(1, segment.size() - 2) == QLatin1String(object->metaObject()->className());
    return segment == object->objectName();
}

QObject* ResolveObjectPath(QObject* root, const QStringList& path)
{
    if (!root || path.isEmpty())
        return root;
    QObject* start = nullptr;
    if (MatchesPathSegment(root, path.first())) {
        start = root;
    } else if (auto* widget = qobject_cast<QWidget*>(root)) {
        QWindow* window = widget->windowHandle();
        if (MatchesPathSegment(window, path.first()))
            start = window;
    }
    if (!start)
        return nullptr;
    PathSearch search(path);
    return search.From(start, 1);
}

} // namespace korvane
