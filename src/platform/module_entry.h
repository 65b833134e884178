#pragma once

#include <QString>
#include <QtGlobal>

namespace tw {

// The adapters whose libraries are heavy (QtMultimedia, Evolution) are
// modules of their own beside the executable, loaded on first use, so an
// idle app does not carry them and start-up does not wait for them.
// Gives the module's entry point, or null with the reason in `error`. The
// module stays loaded for the life of the process.
QFunctionPointer moduleEntry(const QString& folder, const char* module, const char* entry, QString* error);

} // namespace tw
