#include "platform/linux/syslog.h"

#include <syslog.h>

namespace tw {

void Syslog::write(const QString& line) {
    // The text goes in as an argument, never as the format.
    syslog(LOG_USER | LOG_WARNING, "%s", line.toUtf8().constData());
}

} // namespace tw
