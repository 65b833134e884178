#pragma once

#include <QString>

namespace tw {

// The system's own log, for the one line that does not belong in ours.
class SystemLog {
public:
    virtual ~SystemLog() = default;
    virtual void write(const QString& line) = 0;
};

} // namespace tw
