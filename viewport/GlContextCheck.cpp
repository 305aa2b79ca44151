/*
 * Decides whether a viewport context can be drawn with, and builds the message shown to the user
 * when it cannot.
 */
#include "viewport/GlContextCheck.h"

#include <QCoreApplication>

namespace korvane {

QString UnsupportedContextError(const QSurfaceFormat& format, bool functionsResolved, const QString& renderer)
{
    // qMakePair compares major version first, then minor: 3.2 fails and 4.0 passes, and a passing
    // version still needs the resolved functions.
    const bool versionOk = format.version() >= qMakePair(3, 3);
    if (versionOk && functionsResolved)
        return {};
    const QString profile = format.profile() == QSurfaceFormat::CoreProfile ? QStringLiteral("core")
                            : format.profile() == QSurfaceFormat::CompatibilityProfile
                                ? QStringLiteral("compatibility")
                                : QStringLiteral("no profile");
    // Translated under the widget's context; an empty renderer string reads as unknown renderer.
    return QCoreApplication::translate("korvane::PointCloudGLWidget",
                                       "The 3D view needs OpenGL 3.3 (core profile), but the graphics driver "
                                       "offers OpenGL %1.%2 (%3) on \"%4\"; nothing will be drawn.")
        .arg(format.majorVersion())
        .arg(format.minorVersion())
        .arg(profile, renderer.isEmpty() ? QStringLiteral("unknown renderer") : renderer);
}

} // namespace korvane
