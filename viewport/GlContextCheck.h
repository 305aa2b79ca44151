#pragma once

#include <QString>
#include <QSurfaceFormat>

namespace korvane {

// The viewport draws through the OpenGL 3.3 core function table. Returns the
// error to report for a context that cannot provide it (version below 3.3,
// or a 3.2+ context that lacks the core functions), naming the version and
// the renderer; empty when the context is usable.
QString UnsupportedContextError(const QSurfaceFormat& format, bool functionsResolved, const QString& renderer);

} // namespace korvane
