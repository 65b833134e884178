#pragma once

#include <QString>
#include <optional>

namespace tw {

// The lower-cased host of an absolute web address without a leading "www.".
std::optional<QString> hostOf(const QString& address);

} // namespace tw
