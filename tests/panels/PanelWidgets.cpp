/*
 * Reads the text of the label placed right after a slider in any horizontal layout of the slider's
 * window, or returns an empty string when there is none.
 */
#include "PanelWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

namespace korvane::test {

QString ValueText(QSlider* slider)
{
    for (QHBoxLayout* row : slider->window()->findChildren<QHBoxLayout*>()) {
        const int at = row->indexOf(slider);
        if (at >= 0 && at + 1 < row->count()) {
            if (auto* label = qobject_cast<QLabel*>(row->itemAt(at + 1)->widget()))
                return label->text();
        }
    }
    return QString();
}

} // namespace korvane::test
