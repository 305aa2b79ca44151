#include "core/ActionIds.h"
#include "mainwindow/menus/MenuTables.h"

#include <QtGlobal>

namespace korvane {

namespace {

// The toggles of the docks made with the window go in before the session
// recorder's, which is made on first use; the tool bars' follow at the end.
const ActionRow kRows[] = {
    {.id = ids::FullScreen, .text = QT_TRANSLATE_NOOP("korvane::MainWindow", "Enter Full Screen"),
     .flags = kCheckable, .standardKey = QKeySequence::FullScreen},
    {.id = ids::RestoreDefaultLayout, .text = QT_TRANSLATE_NOOP("korvane::MainWindow", "Restore Default Layout")},
    {.flags = kSeparator},
    {.id = ids::ViewSessionRecorder, .text = QT_TRANSLATE_NOOP("korvane::MainWindow", "Session Recorder"),
     .flags = kCheckable},
    {.flags = kSeparator},
};

} // namespace

MenuSpec ViewMenu()
{
    return {"menu.view", QT_TRANSLATE_NOOP("korvane::MainWindow", "&View"), kRows};
}

} // namespace korvane
