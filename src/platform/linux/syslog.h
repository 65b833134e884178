#pragma once

#include "platform/system_log.h"

namespace tw {

// syslog(3), facility user.
class Syslog final : public SystemLog {
public:
    void write(const QString& line) override;
};

} // namespace tw
