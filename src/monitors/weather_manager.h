#pragma once

#include "feeds/feed_observers.h"
#include "platform/http_client.h"
#include "platform/location.h"
#include "platform/main_queue.h"
#include "platform/wifi.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace tw {

// The current weather at the machine's location and the Wi-Fi network name,
// for the weather and Wi-Fi readouts. It works only while a readout
// subscribes: a refresh at once and every 600 s, with at most one forecast
// request per 300 s. Without location access each refresh asks for it
// again, so access granted later is found. Views read the getters and
// follow `changed()`.
class WeatherManager : public QObject {
    Q_OBJECT
public:
    struct Conditions {
        double temperatureCelsius = 0;
        int weatherCode = 0;
        bool isDay = true;
        std::optional<QString> placeName;
        bool operator==(const Conditions&) const = default;
    };

    // What the last try at a forecast ran into.
    struct Failure {
        enum class Kind {
            // The location service gave no location.
            noLocation,
            // The forecast service could not be reached; `error` says why.
            unreachable,
            // It answered with an HTTP status other than 200.
            httpStatus,
            // Its answer was too large or not a forecast.
            unreadable,
        };
        Kind kind = Kind::unreachable;
        int status = 0;
        QString error;
        bool operator==(const Failure&) const = default;
    };

    struct Dependencies {
        MainQueue& queue;
        Location& location;
        ReverseGeocoder& geocoder;
        HttpClient& http;
        WiFi& wifi;
        // Opens the desktop's location privacy settings, where it has any.
        std::function<void()> openLocationSettings;
        // Scheme, host and port of the forecast service.
        QUrl forecastBase = defaultForecastBase();
    };

    static constexpr Seconds refreshInterval = 600;
    static constexpr Seconds minimumFetchInterval = 300;
    static QUrl defaultForecastBase();

    explicit WeatherManager(Dependencies dependencies, QObject* parent = nullptr);
    ~WeatherManager() override;

    // Each weather or Wi-Fi readout on screen holds one subscription.
    void subscribe();
    void unsubscribe();
    // subscribe() now, unsubscribe() when the token goes.
    [[nodiscard]] FeedSubscription subscription();
    int subscribers() const { return subscribers_; }

    // The readout's click when location access is missing.
    void requestAccess();

    const std::optional<Conditions>& conditions() const { return conditions_; }
    LocationAuthorization authorization() const { return authorization_; }
    bool isLocationAuthorized() const { return authorization_ == LocationAuthorization::authorized; }
    const std::optional<QString>& lastError() const { return lastError_; }
    // None once a forecast arrived, until a later try fails.
    const std::optional<Failure>& lastFailure() const { return lastFailure_; }
    const std::optional<QString>& wifiNetwork() const { return wifiNetwork_; }
    bool isWiFiConnected() const { return isWiFiConnected_; }

    // Rounded, with "°" and no unit letter; Fahrenheit where the locale
    // measures in US units. None without conditions.
    std::optional<QString> temperatureText() const;
    QString symbolName() const;

    static std::optional<QString> temperatureText(const std::optional<Conditions>& conditions,
                                                  QLocale::MeasurementSystem system);
    static QString symbolName(const std::optional<Conditions>& conditions);
    // The request for one location: "/v1/forecast" with its query in order.
    static QUrl forecastUrl(const QUrl& base, const Coordinate& at);
    // The reply's "current" object; none when anything needed is missing,
    // of the wrong type or out of range.
    static std::optional<Conditions> decodeForecast(const QByteArray& body);

signals:
    void changed();

private:
    void start();
    void refresh();
    void readWiFi();
    void fetch(const Coordinate& at);
    void locationsUpdated(const std::vector<Coordinate>& locations);
    void authorizationChanged();
    void finishFetch(const HttpResponse& response);
    void placeNamed(const QString& name);
    void setLastError(std::optional<QString> error);

    Dependencies deps_;
    std::optional<Conditions> conditions_;
    LocationAuthorization authorization_;
    std::optional<QString> lastError_;
    std::optional<Failure> lastFailure_;
    std::optional<QString> wifiNetwork_;
    bool isWiFiConnected_ = false;
    TimerToken timer_;
    int subscribers_ = 0;
    std::optional<Seconds> lastFetch_;
    // The latest locality, kept when it arrives before any conditions.
    std::optional<QString> placeName_;
    // Replies that arrive after the manager is gone find this ended.
    Lifetime lifetime_;
};

} // namespace tw
