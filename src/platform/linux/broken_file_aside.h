#pragma once

#include <QString>

#include <variant>

namespace tw {

// Moves a file that no reader takes aside, as "<file>.broken-<UTC time>"
// (with "-2", "-3", … on the same second), never replacing a file there; a
// link stays, the file it leads to is moved beside itself. The name it was
// given, or the errno of the step that failed.
std::variant<QString, int> setFileAside(const QString& path);

} // namespace tw
