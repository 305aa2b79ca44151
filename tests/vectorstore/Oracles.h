#pragma once

#include <QString>
#include <QStringList>

namespace korvane::test {

// Other programs that read our files (shapelib's tools, GDAL, ezdxf) judge
// them independently of our own reader. A test that needs one fails when it
// is missing: a skipped check would look like a passed one.

// The path of an installed program, empty when there is none.
QString FindProgram(const QString& name);
// A python3 that can import ezdxf, empty when there is none.
QString PythonWithEzdxf();
// Runs the program to its end; false when it could not start, crashed or
// exited with an error. Standard output goes to out, standard error to err.
bool RunProgram(const QString& program, const QStringList& arguments, QString* out, QString* err = nullptr);

} // namespace korvane::test
