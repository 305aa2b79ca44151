#pragma once

#include <QKeySequence>

#include <vector>

class QObject;

// What the main window shows as it is built: every named menu, action, tool
// bar, dock and status-bar control with its English and Romanian text and its
// initial state, as the table and language tests expect them.
namespace korvane::test {

enum Flag : unsigned {
    Checkable = 1,
    Checked = 2,
    // Enabled as the window is built, once its handler exists.
    Enabled = 4,
    // The handler belongs to a later part of the program: the control exists
    // under its name and is disabled until then.
    Waits = 8,
};

struct Row {
    const char* name;
    const char* en;
    // Null where the text is not ours (Qt's or another subsystem's).
    const char* ro;
    unsigned flags;
    QKeySequence shortcut = {};
    // The tool bar whose own action of that name the row describes.
    const char* toolBar = nullptr;
};

constexpr unsigned On = Checkable | Checked | Enabled;
constexpr unsigned Off = Checkable | Enabled;

std::vector<Row> AllRows();

// The control a row describes under the window; null when there is none.
QObject* FindControl(QObject* window, const Row& row);

} // namespace korvane::test
