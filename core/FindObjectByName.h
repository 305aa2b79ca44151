#pragma once

class QObject;
class QString;

namespace korvane {

// The widget or action called `name` under `root` (root itself included),
// searched depth first in child order; null when there is none. Session replay
// and the MCP widget tools reach controls this way, so the first match in
// child order is the one they act on when two objects share a name.
QObject* FindObjectByName(QObject* root, const QString& name);

} // namespace korvane
