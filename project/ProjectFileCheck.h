#pragma once

#include <QString>

namespace korvane {

// Whether ProjectDocument::Load would take the file, without touching any
// document: a project that is open stays open when the one asked for is
// damaged. On refusal, *error (when given) holds Load's own message.
bool CheckProjectFile(const QString& path, QString* error = nullptr);

} // namespace korvane
