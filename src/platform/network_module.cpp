#include "platform/network_module.h"

#include "platform/module_entry.h"

namespace tw {

std::unique_ptr<HttpClient> loadNetworkModule(const QString& folder, int timeoutMs, qint64 maximumBytes,
                                              QString* error) {
    using Make = HttpClient* (*)(int, qint64);
    const auto make = reinterpret_cast<Make>(moduleEntry(folder, networkModuleName, networkModuleEntry, error));
    return make ? std::unique_ptr<HttpClient>(make(timeoutMs, maximumBytes)) : nullptr;
}

} // namespace tw
