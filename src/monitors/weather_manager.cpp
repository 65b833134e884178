/*
 * Publishes the current weather, its place name and the Wi-Fi state. The first subscriber starts a
 * repeating refresh, which reads Wi-Fi and, with access granted, asks for a location. The location
 * comes back through a handler to locationsUpdated() and on to fetch(), which sends a forecast
 * request and a place-name lookup; finishFetch() and placeNamed() take the replies in either
 * order. A failed try sets an error text and leaves the last conditions in place.
 */
#include "monitors/weather_manager.h"

#include "core/number_text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QUrlQuery>
#include <cmath>

namespace tw {

namespace {
const QString locationNeeded = QStringLiteral("Location access needed");
const QString locationUnavailable = QStringLiteral("Location unavailable");
const QString weatherUnavailable = QStringLiteral("Weather unavailable");

// A JSON number that is a whole number in a sane range.
std::optional<int> integral(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double d = value.toDouble();
    // Tested before the cast, because converting a double outside the range of int is undefined;
    // 1e9 still fits. 3.0 passes, 3.5 does not.
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 1e9) return std::nullopt;
    return static_cast<int>(d);
}
} // namespace

QUrl WeatherManager::defaultForecastBase() { return QUrl(QStringLiteral("https://api.open-meteo.com")); }

WeatherManager::WeatherManager(Dependencies dependencies, QObject* parent)
    : QObject(parent), deps_(std::move(dependencies)), authorization_(deps_.location.authorization()) {
    deps_.location.setHandlers({
        [this](const std::vector<Coordinate>& locations) { locationsUpdated(locations); },
        [this] {
            // Stored before setLastError(), whose signal may make a reader look at both.
            lastFailure_ = Failure{Failure::Kind::noLocation};
            setLastError(locationUnavailable);
        },
        [this] { authorizationChanged(); },
    });
    // The interface tells of changes; they matter only while a readout shows.
    deps_.wifi.setChangeHandler([this] {
        if (subscribers_ > 0) readWiFi();
    });
}

WeatherManager::~WeatherManager() {
    // The handlers capture `this`, and the location and Wi-Fi objects are only referenced here, so
    // they must not keep them.
    deps_.location.setHandlers({});
    deps_.wifi.setChangeHandler({});
}

void WeatherManager::subscribe() {
    if (++subscribers_ == 1) start();
}

void WeatherManager::unsubscribe() {
    subscribers_ = std::max(subscribers_ - 1, 0);
    // Only the timer stops. Replies to requests already sent are still taken and published.
    if (subscribers_ == 0) timer_.cancel();
}

FeedSubscription WeatherManager::subscription() {
    subscribe();
    return FeedSubscription([self = QPointer<WeatherManager>(this)] {
        if (self) self->unsubscribe();
    });
}

void WeatherManager::start() {
    if (timer_.isPending()) return;
    refresh();
    timer_ = deps_.queue.every(refreshInterval, [this] { refresh(); });
}

void WeatherManager::refresh() {
    readWiFi();
    if (isLocationAuthorized()) {
        // The answer arrives later in locationsUpdated(), which starts the fetch.
        deps_.location.requestLocation();
    } else {
        // No one tells us when the user allows location later: every
        // refresh asks again.
        deps_.location.requestAuthorization();
        // Without a location service there is nothing the user could allow.
        setLastError(authorization_ == LocationAuthorization::unavailable ? locationUnavailable : locationNeeded);
    }
}

void WeatherManager::readWiFi() {
    const std::optional<WiFiInterfaceState> state = deps_.wifi.interfaceState();
    const bool connected = state && state->powered && state->serviceActive;
    const std::optional<QString> network = state ? state->ssid : std::nullopt;
    // This runs on every refresh and on interface changes, so an unchanged state must not signal.
    if (connected == isWiFiConnected_ && network == wifiNetwork_) return;
    isWiFiConnected_ = connected;
    wifiNetwork_ = network;
    emit changed();
}

void WeatherManager::locationsUpdated(const std::vector<Coordinate>& locations) {
    if (locations.empty()) return;
    // Only the last entry is used. The check above is needed because back() on an empty vector is
    // undefined.
    fetch(locations.back());
}

void WeatherManager::authorizationChanged() {
    const LocationAuthorization now = deps_.location.authorization();
    const bool differs = now != authorization_;
    // Stored before the signal and before isLocationAuthorized(), which reads this field.
    authorization_ = now;
    if (differs) emit changed();
    if (isLocationAuthorized()) {
        // Takes the error text away at once, without waiting for the forecast that refresh() may
        // bring.
        setLastError(std::nullopt);
        refresh();
    } else if (now == LocationAuthorization::unavailable) {
        setLastError(locationUnavailable);
    } else if (now == LocationAuthorization::notDetermined && subscribers_ > 0) {
        // The service has just appeared: the answer is open again.
        deps_.location.requestAuthorization();
    }
}

void WeatherManager::fetch(const Coordinate& at) {
    const Seconds now = deps_.queue.clock().now();
    // A clock set back does not hold requests off for the difference.
    if (lastFetch_ && now >= *lastFetch_ && now - *lastFetch_ < minimumFetchInterval) return;
    // Stamped before the outcome is known, so a request that fails holds off the next one too.
    // After a fetch at 1000 s, a location at 1200 s is dropped and one at 1300 s goes through.
    lastFetch_ = now;
    const QUrl url = forecastUrl(deps_.forecastBase, at);
    // forecastUrl() returns an empty, invalid URL for coordinates that are not finite; neither
    // request is sent then.
    if (!url.isValid()) return;
    deps_.http.get(url, lifetime_.guard([this](const HttpResponse& response) { finishFetch(response); }));
    deps_.geocoder.locality(at, lifetime_.guard([this](const QString& name) { placeNamed(name); }));
}

void WeatherManager::finishFetch(const HttpResponse& response) {
    std::optional<Conditions> decoded;
    if (response.completed && response.status == 200) decoded = decodeForecast(response.body);
    if (!decoded) {
        // No completion and no status means unreachable; a completed 503 is an HTTP status
        // failure. What remains is unreadable: a 200 whose body does not decode, or a reply that
        // broke off after its status had arrived.
        if (!response.completed && response.status == 0)
            lastFailure_ = Failure{Failure::Kind::unreachable, 0, response.error};
        else if (response.completed && response.status != 200)
            lastFailure_ = Failure{Failure::Kind::httpStatus, response.status};
        else
            lastFailure_ = Failure{Failure::Kind::unreadable, response.status};
        setLastError(weatherUnavailable);
        return;
    }
    lastFailure_.reset();
    // decodeForecast() never fills in the place. It is added before the comparison below, or a
    // forecast with the same figures would differ just by its missing name.
    decoded->placeName = placeName_ ? placeName_ : (conditions_ ? conditions_->placeName : std::nullopt);
    // Clearing an error counts as a change even when the forecast is the same as before.
    const bool differs = decoded != conditions_ || lastError_;
    lastError_.reset();
    conditions_ = decoded;
    if (differs) emit changed();
}

void WeatherManager::placeNamed(const QString& name) {
    // An empty answer keeps the name already known.
    if (name.isEmpty()) return;
    placeName_ = name;
    // Without conditions the name waits in placeName_ until finishFetch() picks it up.
    if (!conditions_ || conditions_->placeName == name) return;
    conditions_->placeName = name;
    emit changed();
}

void WeatherManager::setLastError(std::optional<QString> error) {
    if (error == lastError_) return;
    lastError_ = std::move(error);
    emit changed();
}

void WeatherManager::requestAccess() {
    switch (authorization_) {
    case LocationAuthorization::restricted:
    case LocationAuthorization::denied:
        // The function may be unset, and calling an empty std::function throws.
        if (deps_.openLocationSettings) deps_.openLocationSettings();
        break;
    case LocationAuthorization::notDetermined:
    case LocationAuthorization::unavailable:
        // A service that has appeared since is asked.
        deps_.location.requestAuthorization();
        break;
    default:
        refresh();
        break;
    }
}

std::optional<QString> WeatherManager::temperatureText() const {
    return temperatureText(conditions_, QLocale().measurementSystem());
}

QString WeatherManager::symbolName() const { return symbolName(conditions_); }

std::optional<QString> WeatherManager::temperatureText(const std::optional<Conditions>& conditions,
                                                       QLocale::MeasurementSystem system) {
    if (!conditions) return std::nullopt;
    double t = conditions->temperatureCelsius;
    // Converted before rounding: 21.5 °C is 70.7 °F and shows 71, while rounding first would give
    // 22 °C and then 72. Only the US system converts; the UK imperial one keeps Celsius.
    if (system == QLocale::ImperialUSSystem) t = t * 9.0 / 5.0 + 32.0;
    return localNumber(static_cast<qint64>(std::round(t))) + QChar(0x00B0);
}

QString WeatherManager::symbolName(const std::optional<Conditions>& conditions) {
    if (!conditions) return QStringLiteral("cloud");
    // Only codes 0, 1 and 2 have separate day and night symbols. Code 3 and codes not listed get
    // the plain filled cloud, which differs from the "cloud" shown without conditions.
    switch (conditions->weatherCode) {
    case 0: return conditions->isDay ? QStringLiteral("sun.max.fill") : QStringLiteral("moon.stars.fill");
    case 1: case 2: return conditions->isDay ? QStringLiteral("cloud.sun.fill") : QStringLiteral("cloud.moon.fill");
    case 45: case 48: return QStringLiteral("cloud.fog.fill");
    case 51: case 53: case 55: case 56: case 57: return QStringLiteral("cloud.drizzle.fill");
    case 61: case 63: case 65: case 66: case 67: return QStringLiteral("cloud.rain.fill");
    case 71: case 73: case 75: case 77: case 85: case 86: return QStringLiteral("cloud.snow.fill");
    case 80: case 81: case 82: return QStringLiteral("cloud.heavyrain.fill");
    case 95: case 96: case 99: return QStringLiteral("cloud.bolt.rain.fill");
    default: return QStringLiteral("cloud.fill");
    }
}

QUrl WeatherManager::forecastUrl(const QUrl& base, const Coordinate& at) {
    if (!std::isfinite(at.latitude) || !std::isfinite(at.longitude)) return {};
    QUrl url = base;
    // Replaces any path the base carries; its scheme, host and port stay.
    url.setPath(QStringLiteral("/v1/forecast"));
    QUrlQuery query;
    // Three decimals place the request within about a hundred metres: 48.85837 is sent as 48.858.
    // asprintf writes a decimal point whatever the user's locale.
    query.addQueryItem(QStringLiteral("latitude"), QString::asprintf("%.3f", at.latitude));
    query.addQueryItem(QStringLiteral("longitude"), QString::asprintf("%.3f", at.longitude));
    query.addQueryItem(QStringLiteral("current"), QStringLiteral("temperature_2m,weather_code,is_day"));
    query.addQueryItem(QStringLiteral("timezone"), QStringLiteral("auto"));
    url.setQuery(query);
    return url;
}

std::optional<WeatherManager::Conditions> WeatherManager::decodeForecast(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonValue current = document.object().value(QStringLiteral("current"));
    if (!current.isObject()) return std::nullopt;
    const QJsonObject fields = current.toObject();
    const QJsonValue temperature = fields.value(QStringLiteral("temperature_2m"));
    const std::optional<int> code = integral(fields.value(QStringLiteral("weather_code")));
    const std::optional<int> isDay = integral(fields.value(QStringLiteral("is_day")));
    // All three fields are required, so a partial reply never mixes real values with defaults.
    if (!temperature.isDouble() || !code || !isDay) return std::nullopt;
    const double celsius = temperature.toDouble();
    // Air on this planet stays well inside this.
    if (!std::isfinite(celsius) || std::fabs(celsius) > 150) return std::nullopt;
    // Any whole number other than 1 counts as night.
    return Conditions{celsius, *code, *isDay == 1, std::nullopt};
}

} // namespace tw
