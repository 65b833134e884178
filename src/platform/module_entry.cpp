#include "platform/module_entry.h"

#include <QLibrary>

namespace tw {

QFunctionPointer moduleEntry(const QString& folder, const char* module, const char* entry, QString* error) {
    QLibrary library(folder + QLatin1Char('/') + QLatin1String(module));
    const QFunctionPointer found = library.resolve(entry);
    if (!found && error) *error = library.errorString();
    return found;
}

} // namespace tw
