/*
 * Runs the GeoClue location adapter against a mocked GeoClue on a private bus and checks the
 * authorization, coordinates and failures it reports. The fixture starts the mock, hands its bus
 * and a hand-driven queue to the adapter, and records the handler calls for the tests to compare.
 * D-Bus answers arrive in their own time, so tests wait for them with waitFor, while timeouts and
 * refreshes come due when a test advances the queue. One test puts WeatherManager on top of the
 * adapter, and the last does without the service and then without the bus.
 */
#include "core/app_identity.h"
#include "monitors/weather_manager.h"
#include "platform/dbus/geoclue_location.h"
#include "platform/manual_main_queue.h"
#include "platform/unavailable/unavailable_reverse_geocoder.h"
#include "support/child_services.h"
#include "support/dbus_mock.h"
#include "support/fake_wifi.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <gtest/gtest.h>

namespace tw {
namespace {

const QString geoclue = QStringLiteral("org.freedesktop.GeoClue2");
// The tests read properties of the client at this fixed path, so the mock has to create its client
// there.
const QString clientPath = QStringLiteral("/org/freedesktop/GeoClue2/Client/1");
const QString clientInterface = QStringLiteral("org.freedesktop.GeoClue2.Client");

// The adapter against the GeoClue mock, recording what it reports.
class GeoClueFixture {
public:
    // The parameters are JSON for the mock, such as {"deny": true}. With serviceLater the bus
    // comes up without GeoClue, and the test brings the service in later with service.start().
    explicit GeoClueFixture(const QString& parameters = {}, bool serviceLater = false)
        : service(geoclue, QStringLiteral(GEOCLUE_MOCK), parameters, serviceLater),
          location(service.bus(), queue, appId) {
        // Locations are appended, so several reports add up. The status handler carries no value:
        // it reads authorization() back at the moment of the change, which makes statuses a
        // history and not just the latest state. The lambdas capture this, so the fixture must
        // stay where it was built.
        location.setHandlers({[this](const std::vector<Coordinate>& at) { located.insert(located.end(), at.begin(), at.end()); },
                              [this] { ++failures; }, [this] { statuses.push_back(location.authorization()); }});
    }

    QVariant clientProperty(const QString& name) {
        // Get answers with a value inside a D-Bus variant, hence the two steps of unwrapping. A
        // reply without one gives an invalid QVariant, which toBool() reads as false and toUInt()
        // as 0.
        const QDBusMessage reply = service.call(geoclue, clientPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                QStringLiteral("Get"), {clientInterface, name});
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    int callCount(const QString& method) {
        // GetMethodCalls answers a(tav); count its elements.
        const QDBusMessage reply = service.call(geoclue, clientPath, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                QStringLiteral("GetMethodCalls"), {method});
        // Qt leaves an array of structures it has no registered type for undecoded, so it arrives
        // as a QDBusArgument and has to be walked by hand.
        const QDBusArgument argument = reply.arguments().value(0).value<QDBusArgument>();
        int n = 0;
        argument.beginArray();
        while (!argument.atEnd()) {
            argument.beginStructure();
            quint64 stamp;
            // Both members are extracted in the order of the signature, t and then av, although
            // just the count is used: reading is what moves the argument on.
            argument >> stamp;
            QVariantList args;
            argument >> args;
            argument.endStructure();
            ++n;
        }
        argument.endArray();
        return n;
    }

    // The declaration order matters: the adapter's constructor takes the queue and the service's
    // bus, so both stand before it, and they are destroyed after it.
    ManualMainQueue queue;
    test::MockedSystemService service;
    GeoClueLocation location;
    std::vector<Coordinate> located;
    int failures = 0;
    std::vector<LocationAuthorization> statuses;
};

TEST(GeoClueLocation, AClientThatStartsAndReportsIsAuthorisedAndGivesTheLocation) {
    GeoClueFixture f;
    ASSERT_TRUE(f.service.isReady()) << "python3-dbusmock's GeoClue did not start";
    EXPECT_EQ(f.location.authorization(), LocationAuthorization::notDetermined);
    // Asking for authorization starts the client to learn whether it may run, but hands out no
    // coordinates.
    f.location.requestAuthorization();
    ASSERT_TRUE(test::waitFor([&] { return !f.statuses.empty(); }));
    EXPECT_EQ(f.statuses.back(), LocationAuthorization::authorized);
    EXPECT_TRUE(f.located.empty()) << "nobody asked for the location yet";
    // GeoClue's agent looks up "<DesktopId>.desktop", our installed entry.
    EXPECT_EQ(f.clientProperty(QStringLiteral("DesktopId")).toString(), QStringLiteral("app.tarnwick.Tarnwick"));
    EXPECT_EQ(f.clientProperty(QStringLiteral("RequestedAccuracyLevel")).toUInt(), 5u) << "about a kilometre";

    f.location.requestLocation();
    ASSERT_TRUE(test::waitFor([&] { return !f.located.empty(); }));
    EXPECT_DOUBLE_EQ(f.located[0].latitude, 48.85661);
    EXPECT_DOUBLE_EQ(f.located[0].longitude, 2.35222);
    // The client runs only while asked.
    ASSERT_TRUE(test::waitFor([&] { return !f.clientProperty(QStringLiteral("Active")).toBool(); }));
    // One start belongs to the authorization request and one to the location request, each with
    // its own stop. Waiting for Active to turn false first makes sure that the second Stop has
    // reached the mock before the calls are counted.
    EXPECT_EQ(f.callCount(QStringLiteral("Start")), 2);
    EXPECT_EQ(f.callCount(QStringLiteral("Stop")), 2);
    EXPECT_EQ(f.failures, 0);
}

TEST(GeoClueLocation, ARefusedStartIsDenied) {
    GeoClueFixture f(QStringLiteral(R"({"deny": true})"));
    ASSERT_TRUE(f.service.isReady()) << "python3-dbusmock's GeoClue did not start";
    // No authorization is requested beforehand: a location request by itself has to discover the
    // refusal and report both the failure and the new status.
    f.location.requestLocation();
    ASSERT_TRUE(test::waitFor([&] { return f.failures > 0; }));
    // Exactly one entry, so the refusal is announced once.
    ASSERT_EQ(f.statuses.size(), 1u);
    EXPECT_EQ(f.statuses[0], LocationAuthorization::denied);
    EXPECT_TRUE(f.located.empty());
}

TEST(GeoClueLocation, ALocationThatNeverComesTimesOut) {
    GeoClueFixture f(QStringLiteral(R"({"silent": true})"));
    ASSERT_TRUE(f.service.isReady()) << "python3-dbusmock's GeoClue did not start";
    f.location.requestLocation();
    // The client must be running before the clock jumps, so that what runs out is the wait for a
    // location and not the start.
    ASSERT_TRUE(test::waitFor([&] { return f.clientProperty(QStringLiteral("Active")).toBool(); }));
    f.queue.advance(GeoClueLocation::locationTimeout);
    // No waitFor is needed here, because the timeout runs inside advance().
    EXPECT_EQ(f.failures, 1);
    // Silence is not a refusal: a client that starts but reports nothing leaves the authorization
    // undecided.
    EXPECT_EQ(f.location.authorization(), LocationAuthorization::notDetermined);
    ASSERT_TRUE(test::waitFor([&] { return !f.clientProperty(QStringLiteral("Active")).toBool(); }));
}

// GeoClue started after us (installed, or activated late): the missing
// service no longer counts once it is on the bus.
TEST(GeoClueLocation, AServiceThatAppearsIsAskedAgain) {
    GeoClueFixture f({}, true);
    // The bus is checked instead of isReady(), as the service is left out on purpose at this
    // point.
    ASSERT_TRUE(f.service.hasBus()) << "the private bus did not start";
    f.location.requestLocation();
    ASSERT_TRUE(test::waitFor([&] { return f.failures > 0; }));
    EXPECT_EQ(f.location.authorization(), LocationAuthorization::unavailable);

    ASSERT_TRUE(f.service.start()) << "python3-dbusmock did not start";
    // The service's appearance alone takes the state from unavailable back to notDetermined,
    // before any new request is made.
    ASSERT_TRUE(test::waitFor([&] { return f.location.authorization() == LocationAuthorization::notDetermined; }));
    f.location.requestLocation();
    ASSERT_TRUE(test::waitFor([&] { return !f.located.empty(); }));
    EXPECT_EQ(f.location.authorization(), LocationAuthorization::authorized);
}

// Counts requests and drops the callback, so a weather request is never answered and the test sees
// just that one was sent.
class CountingHttp final : public HttpClient {
public:
    void get(const QUrl&, std::function<void(const HttpResponse&)>) override { ++requests; }
    int requests = 0;
};

// The user allows location after a refusal: the weather readout finds out
// at its next refresh, without a restart.
TEST(GeoClueLocation, AccessAllowedAfterARefusalReachesTheWeather) {
    GeoClueFixture f(QStringLiteral(R"({"deny": true})"));
    ASSERT_TRUE(f.service.isReady()) << "python3-dbusmock's GeoClue did not start";
    UnavailableReverseGeocoder geocoder;
    CountingHttp http;
    test::FakeWiFi wifi;
    WeatherManager weather({f.queue, f.location, geocoder, http, wifi, {}});
    // The test makes no location request by hand. It holds the subscription to the end while the
    // manager asks by itself.
    auto shown = weather.subscription();
    ASSERT_TRUE(test::waitFor([&] { return weather.authorization() == LocationAuthorization::denied; }));
    EXPECT_EQ(weather.lastError(), QStringLiteral("Location access needed"));

    const QDBusMessage allowed = f.service.call(geoclue, QStringLiteral("/org/freedesktop/GeoClue2/Manager"),
                                                QStringLiteral("org.freedesktop.DBus.Mock"),
                                                QStringLiteral("SetDenied"), {false});
    // If the mock did not accept the change, it would go on refusing and the wait below would fail
    // without a clear reason.
    ASSERT_NE(allowed.type(), QDBusMessage::ErrorMessage) << allowed.errorMessage().toStdString();
    f.queue.advance(WeatherManager::refreshInterval);
    // A weather request is the sign that a location got through, and one refresh interval is
    // enough for it.
    ASSERT_TRUE(test::waitFor([&] { return http.requests == 1; }));
    EXPECT_TRUE(weather.isLocationAuthorized());
    EXPECT_FALSE(weather.lastError());
}

// Nothing was refused: there is no service to ask, on the bus or at all.
TEST(GeoClueLocation, NoGeoClueServiceOrNoBusIsUnavailable) {
    test::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    ManualMainQueue queue;
    GeoClueLocation location(QDBusConnection::connectToBus(bus.address(), QStringLiteral("no-geoclue")), queue, appId);
    int failures = 0;
    // Just the failure handler is set; the adapter has to cope with empty location and status
    // handlers.
    location.setHandlers({{}, [&] { ++failures; }, {}});
    location.requestLocation();
    ASSERT_TRUE(test::waitFor([&] { return failures > 0; }));
    EXPECT_EQ(location.authorization(), LocationAuthorization::unavailable);

    // A connection name that was never connected gives a disconnected QDBusConnection. The adapter
    // knows this from the start, so no request is needed before it says unavailable.
    GeoClueLocation noBus(QDBusConnection(QStringLiteral("never-connected")), queue, appId);
    EXPECT_EQ(noBus.authorization(), LocationAuthorization::unavailable);
}

} // namespace
} // namespace tw
