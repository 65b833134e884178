#include "platform/module_entry.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace tw {

QFunctionPointer moduleEntry(const QString& folder, const char* module, const char* entry, QString* error) {
    QLibrary library(folder + QLatin1Char('/') + QLatin1String(module));
    const QFunctionPointer found = library.resolve(entry);
    if (!found && error) *error = library.errorString();
    return found;
}

QString moduleFolder(const QString& executableFolder) {
    // Relative, so any prefix or staging folder the tree was installed into works.
    const QString installed = QDir::cleanPath(executableFolder + QStringLiteral("/" TARNWICK_MODULE_DIR_FROM_BIN));
    return QFileInfo(installed).isDir() ? installed : executableFolder;
}

} // namespace tw
