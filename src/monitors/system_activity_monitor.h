#pragma once

#include <QMetaObject>
#include <QObject>

namespace tw {

class ActivityEvents;
enum class ActivityEvent;

// Whether the screens sleep, the system is going to sleep or the session is
// locked; the last event wins. Pollers read it to back off.
class SystemActivityMonitor : public QObject {
    Q_OBJECT
public:
    explicit SystemActivityMonitor(ActivityEvents& events, QObject* parent = nullptr);
    ~SystemActivityMonitor() override;

    // Follows the events from now on. A second call does nothing.
    void start();
    bool isIdle() const { return isIdle_; }
    // The same flag for the whole process; false before any monitor started.
    static bool isScreenIdle() { return screenIdle_; }

signals:
    void changed();

private:
    void take(ActivityEvent event);

    ActivityEvents& events_;
    bool isIdle_ = false;
    QMetaObject::Connection connection_;
    static inline bool screenIdle_ = false;
};

} // namespace tw
