#pragma once

#include "platform/http_client.h"

#include <QString>
#include <memory>

namespace tw {

// QtNetwork (and Kerberos, libproxy behind it) lives in a module of its
// own, loaded on the first web request: most sessions make none.
inline constexpr char networkModuleName[] = "tarnwick-network";
inline constexpr char networkModuleEntry[] = "tarnwick_make_http_client";

// A request's limits unless its user asks for others.
inline constexpr int defaultHttpTimeoutMs = 10000;
inline constexpr qint64 defaultHttpMaximumBytes = 1024 * 1024;

// Loads the module from `folder` and makes its client; null, with the
// reason in `error`, when the module is missing or is not ours.
std::unique_ptr<HttpClient> loadNetworkModule(const QString& folder, int timeoutMs, qint64 maximumBytes,
                                              QString* error = nullptr);

} // namespace tw
