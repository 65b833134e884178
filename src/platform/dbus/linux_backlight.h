#pragma once

#include "platform/backlight.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

class OrgFreedesktopLogin1SessionInterface;
class OrgFreedesktopUPowerKbdBacklightInterface;

namespace tw {

// Display brightness read from sysfs and written through logind (no root
// needed for the own session); the keyboard backlight through UPower, cached
// and followed by its change signal so no read waits on the bus.
class LinuxBacklight final : public QObject, public Backlight {
    Q_OBJECT
public:
    LinuxBacklight(const QDBusConnection& systemBus, QString sysfsFolder = QStringLiteral("/sys/class/backlight"));
    ~LinuxBacklight() override;

    std::optional<double> displayBrightness() const override;
    std::optional<double> keyboardBrightness() const override;
    std::optional<double> setDisplayBrightness(double level) override;
    std::optional<double> setKeyboardBrightness(double level) override;
    void setChangeHandler(std::function<void()> handler) override { handler_ = std::move(handler); }
    void setFailureHandler(std::function<void(Level)> handler) override { failureHandler_ = std::move(handler); }

    // The device under `folder` to use: firmware before platform before raw.
    static QString pickDevice(const QString& folder);
    // The raw value for `level`, at least one step away from `current`
    // whenever the level moved.
    static int rawStep(int current, int max, double level);

private:
    std::optional<int> readRaw(const char* file) const;
    void changed();
    void failed(Level level);

    QString folder_, device_;
    std::optional<int> written_;
    OrgFreedesktopLogin1SessionInterface* session_ = nullptr;
    OrgFreedesktopUPowerKbdBacklightInterface* keyboard_ = nullptr;
    // The cached level, and the last one UPower confirmed.
    std::optional<int> keyboardValue_, keyboardConfirmed_, keyboardMax_;
    std::function<void()> handler_;
    std::function<void(Level)> failureHandler_;
};

} // namespace tw
