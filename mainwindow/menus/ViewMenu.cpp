#include "core/ActionIds.h"
#include "mainwindow/menus/MenuTables.h"

#include <QtGlobal>

namespace korvane {

namespace {

// The dock and tool-bar toggles are appended by their builders.
const ActionRow kRows[] = {
    {.id = ids::FullScreen, .text = QT_TRANSLATE_NOOP("korvane::MainWindow", "Enter Full Screen"),
     .flags = kCheckable, .standardKey = QKeySequence::FullScreen},
    {.id = ids::RestoreDefaultLayout, .text = QT_TRANSLATE_NOOP("korvane::MainWindow", "Restore Default Layout")},
    {.flags = kSeparator},
};

} // namespace

MenuSpec ViewMenu()
{
    return {"menu.view", QT_TRANSLATE_NOOP("korvane::MainWindow", "&View"), kRows};
}

} // namespace korvane
