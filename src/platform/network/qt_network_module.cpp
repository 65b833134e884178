// The entry point of the network module, the one symbol it exports.
#include "platform/network/qt_http_client.h"
#include "platform/network_module.h"

extern "C" Q_DECL_EXPORT tw::HttpClient* tarnwick_make_http_client(int timeoutMs, qint64 maximumBytes) {
    return new tw::QtHttpClient(timeoutMs, maximumBytes);
}
