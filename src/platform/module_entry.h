#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

namespace tw {

// The adapters whose libraries are heavy (QtMultimedia, Evolution) are
// modules of their own, loaded on first use, so an idle app does not carry
// them and start-up does not wait for them.
// Gives the module's entry point, or null with the reason in `error`. The
// module stays loaded for the life of the process.
QFunctionPointer moduleEntry(const QString& folder, const char* module, const char* entry, QString* error);

// What the module's entry point, a `Port* (Arguments...)`, makes with
// `arguments`; null, with the reason in `error`, when there is no such entry.
template <typename Port, typename... Arguments>
std::unique_ptr<Port> makeFromModule(const QString& folder, const char* module, const char* entry, QString* error,
                                     Arguments... arguments) {
    using Make = Port* (*)(Arguments...);
    const auto make = reinterpret_cast<Make>(moduleEntry(folder, module, entry, error));
    return make ? std::unique_ptr<Port>(make(arguments...)) : nullptr;
}

// Where the modules of the executable in `executableFolder` are: the
// installed module folder relative to it when there is one, else beside it
// (a build tree).
QString moduleFolder(const QString& executableFolder);

} // namespace tw
