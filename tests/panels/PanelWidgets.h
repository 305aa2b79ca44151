#pragma once

#include <QObject>
#include <QString>

class QSlider;

namespace korvane::test {

// The child of `root` with this object name; a missing control ends the test
// run at once, since every later check would only repeat the failure.
template <typename T>
T* Find(QObject& root, const char* name)
{
    T* found = root.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

// The value label right of a slider, in the slider's row.
QString ValueText(QSlider* slider);

} // namespace korvane::test
