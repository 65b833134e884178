/*
 * Binds the generic module loader to the network module's name, entry symbol and client type,
 * handing both limits to that entry.
 */
#include "platform/network_module.h"

#include "platform/module_entry.h"

namespace tw {

std::unique_ptr<HttpClient> loadNetworkModule(const QString& folder, int timeoutMs, qint64 maximumBytes,
                                              QString* error) {
    return makeFromModule<HttpClient>(folder, networkModuleName, networkModuleEntry, error, timeoutMs, maximumBytes);
}

} // namespace tw
