#pragma once

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>

#include <cstdint>

namespace tw {

// Keeps Qt's idea of the X server's time from being pushed into the future.
// Qt takes the time of every selection request as the server's latest, and
// some drop targets (PCManFM) ask for a drag's data with a time far ahead of
// the server's: from then on every clipboard write of ours is refused, as
// the server takes it for a request of the future. A request stamped later
// than the server can be now (its latest time seen, plus the time since)
// is handed on stamped with the latest time seen.
class X11RequestTimes final : public QAbstractNativeEventFilter {
public:
    // Later than the estimated server time by more than this is the future.
    static constexpr int64_t slackMs = 60'000;

    // Installs itself on the application when it runs on X11.
    X11RequestTimes();
    ~X11RequestTimes() override;
    X11RequestTimes(const X11RequestTimes&) = delete;
    X11RequestTimes& operator=(const X11RequestTimes&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void seen(uint32_t serverTime);
    bool isFuture(uint32_t time) const;

    bool installed_ = false;
    // XInput's major opcode on Qt's connection; 0 without it.
    uint8_t xinput_ = 0;
    bool known_ = false;
    uint32_t serverTime_ = 0;
    QElapsedTimer since_;
};

} // namespace tw
