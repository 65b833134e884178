/*
 * Drives the weather manager through its whole cycle: a subscription or a click asks for a
 * location, a delivered location leads to a forecast request and a place-name lookup, and the
 * replies become conditions or an error. Time moves only when a test advances the manual queue,
 * but HTTP is real traffic to a loopback server, so replies have to be awaited. Tests set the
 * fakes first, subscribe next and deliver a location last, because the subscription already acts
 * on the authorization it finds. The tests at the end need no manager and check the static text,
 * symbol and address functions.
 */
#include "monitors/weather_manager.h"
#include "platform/manual_main_queue.h"
#include "platform/network/qt_http_client.h"
#include "support/child_services.h"
#include "support/fake_location.h"
#include "support/fake_wifi.h"
#include "support/loopback_http_server.h"
#include "support/temp_home.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <ostream>

namespace tw {
namespace {

using test::FakeLocation;
using test::FakeReverseGeocoder;
using test::FakeWiFi;
using test::LoopbackHttpServer;
using Conditions = WeatherManager::Conditions;

// The values tests rely on are 21.4 degrees, code 2 and is_day 0, which together give the night
// symbol cloud.moon.fill. The other fields show that extra content does no harm.
const QByteArray goodReply =
    R"({"latitude":48.86,"current_units":{"temperature_2m":"°C"},"current":{"time":"2026-01-31T09:00","interval":900,"temperature_2m":21.4,"weather_code":2,"is_day":0}})";
// Five decimals on purpose: the request carries three, so 48.85661 has to come out as 48.857.
const Coordinate paris{48.85661, 2.35222};

// The manager on the manual clock, its fakes, and a real HTTP client talking
// to a loopback server.
class WeatherFixture : public ::testing::Test {
protected:
    // Access is granted and the server answers well by default, so a test changes only what it is
    // about. The timeout is a parameter because tests of silent servers cannot wait five seconds.
    explicit WeatherFixture(int timeoutMs = 5000) : http(timeoutMs) {
        server.reply(200, goodReply);
        location.status = LocationAuthorization::authorized;
    }

    // Built on first use, so a test can still change the authorization or the Wi-Fi state before
    // the manager sees it. A test that needs other dependencies fills manager_ itself before the
    // first call.
    WeatherManager& manager() {
        if (!manager_) {
            manager_ = std::make_unique<WeatherManager>(WeatherManager::Dependencies{
                queue, location, geocoder, http, wifi, [this] { ++settingsOpened; }, server.base()});
        }
        return *manager_;
    }

    // Delivers a location and waits for the forecast it sends (if any).
    void locate(std::vector<Coordinate> at = {paris}) {
        const int before = static_cast<int>(server.targets.size());
        // The spy has to exist before the delivery, or a change signalled during the call would be
        // missed.
        QSignalSpy changed(&manager(), &WeatherManager::changed);
        location.deliver(at);
        // The server records a request only once the event loop runs, so the count is normally
        // unchanged here and the half-second wait decides. No change in that time means that no
        // forecast was sent, as when the last one is too recent. If a change did come, the wait
        // below succeeds at once.
        if (static_cast<int>(server.targets.size()) == before && !test::waitFor([&] { return changed.count() > 0; }, 0.5))
            return;
        ASSERT_TRUE(test::waitFor([&] { return changed.count() > 0; }));
    }

    int requests() const { return static_cast<int>(server.targets.size()); }

    test::TempHome home;
    ManualMainQueue queue;
    FakeLocation location;
    FakeReverseGeocoder geocoder;
    FakeWiFi wifi;
    LoopbackHttpServer server;
    QtHttpClient http;
    int settingsOpened = 0;
    // Declared last so that it is destroyed first, while the queue, fakes and HTTP client it was
    // given still exist.
    std::unique_ptr<WeatherManager> manager_;
};

TEST_F(WeatherFixture, SendsTheForecastRequestWithItsQueryInOrder) {
    auto subscription = manager().subscription();
    EXPECT_EQ(location.locationRequests, 1);
    // Of several locations in one delivery the last one counts. Its negative longitude also shows
    // the sign surviving the rounding, -2.35222 to -2.352.
    locate({{1, 1}, {2, 2}, {48.85661, -2.35222}});
    ASSERT_EQ(requests(), 1);
    EXPECT_EQ(server.targets[0], QStringLiteral("/v1/forecast?latitude=48.857&longitude=-2.352&current="
                                               "temperature_2m,weather_code,is_day&timezone=auto"));
    ASSERT_TRUE(manager().conditions());
    EXPECT_EQ(*manager().conditions(), (Conditions{21.4, 2, false, std::nullopt}));
    EXPECT_EQ(manager().symbolName(), QStringLiteral("cloud.moon.fill"));
    EXPECT_FALSE(manager().lastError());
}

// The first subscriber asks for a location and starts the one 600 s timer, and only the last one
// to leave stops it. The third unsubscribe is one too many and must leave the count at 0, or the
// next subscription would not start the timer again.
TEST_F(WeatherFixture, SubscriptionsAreCountedAndTheTimerRunsOnlyWhileSubscribed) {
    manager().subscribe();
    manager().subscribe();
    EXPECT_EQ(location.locationRequests, 1) << "a second readout changes nothing";
    EXPECT_EQ(queue.pendingCount(), 1);
    queue.advance(600);
    EXPECT_EQ(location.locationRequests, 2);
    manager().unsubscribe();
    EXPECT_EQ(queue.pendingCount(), 1);
    manager().unsubscribe();
    manager().unsubscribe();
    EXPECT_EQ(manager().subscribers(), 0);
    EXPECT_EQ(queue.pendingCount(), 0);
    queue.advance(3600);
    EXPECT_EQ(location.locationRequests, 2) << "idle: no location work";
    {
        FeedSubscription held = manager().subscription();
        // Moving the handle passes on its single count: it stays 1 here and drops to 0 once at the
        // end of the block, although two handle objects are destroyed.
        FeedSubscription moved = std::move(held);
        EXPECT_EQ(manager().subscribers(), 1);
    }
    EXPECT_EQ(manager().subscribers(), 0);
    EXPECT_EQ(location.locationRequests, 3);
}

// On the manual clock: the first forecast goes out at 0 s, the return at 120 s is too early for
// another, and the click at 301 s is late enough. The second subscription restarted the timer at
// 120 s, so its refresh falls at 720 s, 419 s after the last forecast, and goes through too.
TEST_F(WeatherFixture, SendsAtMostOneForecastRequestPerFiveMinutes) {
    auto subscription = manager().subscription();
    locate();
    ASSERT_EQ(requests(), 1);
    // Gone and back after two minutes: a location is asked for, no forecast.
    subscription.reset();
    queue.advance(120);
    subscription = manager().subscription();
    EXPECT_EQ(location.locationRequests, 2);
    locate();
    EXPECT_EQ(requests(), 1);
    // Any trigger past the 300 s goes through again.
    queue.advance(181);
    manager().requestAccess();
    EXPECT_EQ(location.locationRequests, 3);
    locate();
    EXPECT_EQ(requests(), 2);
    // The timer's own refresh 600 s after the subscription.
    queue.advance(600 - 181);
    EXPECT_EQ(location.locationRequests, 4);
    locate();
    EXPECT_EQ(requests(), 3);
}

TEST_F(WeatherFixture, KeepsThePlaceNameWhicheverAnswerComesFirst) {
    auto subscription = manager().subscription();
    location.deliver({paris});
    ASSERT_EQ(geocoder.asked.size(), 1u);
    EXPECT_DOUBLE_EQ(geocoder.asked[0].latitude, paris.latitude);
    // The forecast reply cannot arrive before the event loop runs, so this name comes first, when
    // there are no conditions to put it in. It has to be kept until they arrive.
    geocoder.answer(QStringLiteral("Paris"));
    ASSERT_TRUE(test::waitFor([&] { return manager().conditions().has_value(); }));
    EXPECT_EQ(manager().conditions()->placeName, QStringLiteral("Paris"));

    // A later name replaces it once the conditions are there.
    queue.advance(600);
    locate();
    geocoder.answer(QStringLiteral("Montreuil"));
    EXPECT_EQ(manager().conditions()->placeName, QStringLiteral("Montreuil"));
    geocoder.answer(QString()); // nothing found: no change
    EXPECT_EQ(manager().conditions()->placeName, QStringLiteral("Montreuil"));
}

using FailureKind = WeatherManager::Failure::Kind;

// One faulty reply and the failure it should cause. The kind defaults to unreadable, so only a row
// that fails for another reason has to name it.
struct BadReply {
    const char* what;
    int status;
    QByteArray body;
    // What the report is told the last try ran into.
    FailureKind kind = FailureKind::unreadable;
};
std::ostream& operator<<(std::ostream& out, const BadReply& r) { return out << r.what; }

class BadReplies : public WeatherFixture, public ::testing::WithParamInterface<BadReply> {};

// A good fetch comes first so that there are conditions to lose. Each 600 s step fires the refresh
// timer and is also past the 300 s limit, so the next delivery really sends a request.
TEST_P(BadReplies, SayWeatherUnavailableAndKeepTheLastConditions) {
    auto subscription = manager().subscription();
    locate();
    const std::optional<Conditions> before = manager().conditions();
    ASSERT_TRUE(before);
    server.reply(GetParam().status, GetParam().body);
    queue.advance(600);
    locate();
    ASSERT_EQ(requests(), 2);
    EXPECT_EQ(manager().lastError(), QStringLiteral("Weather unavailable"));
    EXPECT_EQ(manager().conditions(), before);
    ASSERT_TRUE(manager().lastFailure());
    EXPECT_EQ(manager().lastFailure()->kind, GetParam().kind);
    if (GetParam().kind == FailureKind::httpStatus) {
        EXPECT_EQ(manager().lastFailure()->status, GetParam().status);
    }
    // The next good reply clears the error.
    server.reply(200, goodReply);
    queue.advance(600);
    locate();
    EXPECT_FALSE(manager().lastError());
    EXPECT_FALSE(manager().lastFailure());
}

// Each row has one defect. The server error carries a good body, so the status alone must reject
// it. The others show that numbers sent as text are not converted, a fractional code is not
// rounded, and values such as 1e308 or 1e300 are refused although they are valid doubles.
INSTANTIATE_TEST_SUITE_P(
    Weather, BadReplies,
    ::testing::Values(BadReply{"server error", 500, goodReply, FailureKind::httpStatus},
                      BadReply{"not JSON", 200, "<html>busy</html>"},
                      BadReply{"empty", 200, ""}, BadReply{"no current", 200, R"({"hourly":{}})"},
                      BadReply{"code missing", 200, R"({"current":{"temperature_2m":3,"is_day":1}})"},
                      BadReply{"temperature text", 200, R"({"current":{"temperature_2m":"3","weather_code":1,"is_day":1}})"},
                      BadReply{"fractional code", 200, R"({"current":{"temperature_2m":3,"weather_code":1.5,"is_day":1}})"},
                      BadReply{"huge temperature", 200, R"({"current":{"temperature_2m":1e308,"weather_code":1,"is_day":1}})"},
                      BadReply{"huge code", 200, R"({"current":{"temperature_2m":3,"weather_code":1e300,"is_day":1}})"},
                      BadReply{"day as text", 200, R"({"current":{"temperature_2m":3,"weather_code":1,"is_day":"1"}})"}));

// Cuts the HTTP timeout to 200 ms, so a reply that the server holds back fails quickly.
class SlowReplies : public WeatherFixture {
protected:
    SlowReplies() : WeatherFixture(200) {}
};

// A timeout counts as unreachable, the same kind as a refused connection, because no HTTP status
// ever came back to report.
TEST_F(SlowReplies, TimeOutAsWeatherUnavailable) {
    server.hold();
    auto subscription = manager().subscription();
    location.deliver({paris});
    ASSERT_TRUE(test::waitFor([&] { return manager().lastError().has_value(); }));
    EXPECT_EQ(manager().lastError(), QStringLiteral("Weather unavailable"));
    EXPECT_FALSE(manager().conditions());
    ASSERT_TRUE(manager().lastFailure());
    EXPECT_EQ(manager().lastFailure()->kind, FailureKind::unreachable);
    EXPECT_FALSE(manager().lastFailure()->error.isEmpty()) << "the network's own words";
}

// Nothing listens where the forecast is asked for: no answer came at all.
TEST_F(WeatherFixture, AServiceThatCannotBeReachedIsNamedSo) {
    // A port that was free a moment ago.
    QTcpServer spare;
    // Port 0 lets the system pick a free port. Closing the listener again leaves an address where
    // a connection is refused.
    ASSERT_TRUE(spare.listen(QHostAddress::LocalHost, 0));
    const QUrl closed(QStringLiteral("http://127.0.0.1:%1").arg(spare.serverPort()));
    spare.close();
    // Assigned before the first manager() call, which would otherwise build one that points at the
    // loopback server.
    manager_ = std::make_unique<WeatherManager>(
        WeatherManager::Dependencies{queue, location, geocoder, http, wifi, [this] { ++settingsOpened; }, closed});
    auto subscription = manager().subscription();
    location.deliver({paris});
    ASSERT_TRUE(test::waitFor([&] { return manager().lastFailure().has_value(); }));
    EXPECT_EQ(manager().lastFailure()->kind, FailureKind::unreachable);
    EXPECT_EQ(manager().lastError(), QStringLiteral("Weather unavailable"));
    EXPECT_FALSE(manager().conditions());
}

TEST_F(WeatherFixture, ALocationThatFailsIsNoLocation) {
    auto subscription = manager().subscription();
    location.fail();
    EXPECT_EQ(manager().lastError(), QStringLiteral("Location unavailable"));
    ASSERT_TRUE(manager().lastFailure());
    EXPECT_EQ(manager().lastFailure()->kind, FailureKind::noLocation);
    EXPECT_EQ(requests(), 0);
}

// No location service on this system: nothing was refused and there is
// nothing to allow, so no privacy settings open; a click asks again, in
// case the service has come since.
TEST_F(WeatherFixture, WithoutALocationServiceTheLocationIsUnavailable) {
    location.status = LocationAuthorization::unavailable;
    auto subscription = manager().subscription();
    EXPECT_EQ(manager().lastError(), QStringLiteral("Location unavailable"));
    EXPECT_EQ(location.locationRequests, 0);
    // The subscription may have asked already, so the click is measured as a difference from this
    // count.
    const int asked = location.authorizationRequests;
    manager().requestAccess();
    EXPECT_EQ(settingsOpened, 0);
    EXPECT_EQ(location.authorizationRequests, asked + 1);

    // Found missing while asking.
    location.changeAuthorization(LocationAuthorization::notDetermined);
    location.changeAuthorization(LocationAuthorization::unavailable);
    EXPECT_EQ(manager().lastError(), QStringLiteral("Location unavailable"));
    EXPECT_EQ(settingsOpened, 0);
}

// Uses plain subscribe() because a subscription handle would outlive the manager, which is
// destroyed in mid-test. The wait for the request makes sure that it is in flight at that moment.
TEST_F(SlowReplies, AReplyAfterTheManagerIsGoneIsDropped) {
    server.hold();
    manager().subscribe();
    location.deliver({paris});
    ASSERT_TRUE(test::waitFor([&] { return requests() == 1; }));
    manager_.reset();
    // The condition never holds, so this just runs the event loop for 0.4 s, twice the client's
    // timeout.
    EXPECT_FALSE(test::waitFor([] { return false; }, 0.4)); // the timeout fires into nothing
}

// Without an answer on access, subscribing asks for permission and not for a location. The grant
// then triggers a refresh by itself, with no subscriber left, so the count of 1 comes from the
// grant alone.
TEST_F(WeatherFixture, AsksForAccessAndFollowsTheAnswer) {
    location.status = LocationAuthorization::notDetermined;
    auto subscription = manager().subscription();
    EXPECT_EQ(location.authorizationRequests, 1);
    EXPECT_EQ(location.locationRequests, 0);
    EXPECT_EQ(manager().lastError(), QStringLiteral("Location access needed"));
    subscription.reset();

    // Granted while no readout shows: the refresh still happens.
    location.changeAuthorization(LocationAuthorization::authorized);
    EXPECT_EQ(manager().authorization(), LocationAuthorization::authorized);
    EXPECT_FALSE(manager().lastError());
    EXPECT_EQ(location.locationRequests, 1);

    location.fail();
    EXPECT_EQ(manager().lastError(), QStringLiteral("Location unavailable"));
}

// Nothing tells the manager when access is granted later: while a readout
// shows, every refresh asks again, and so does the service appearing.
TEST_F(WeatherFixture, WithoutAccessItAsksAgainWhileAReadoutShows) {
    location.status = LocationAuthorization::denied;
    auto subscription = manager().subscription();
    EXPECT_EQ(location.authorizationRequests, 1);
    // The refresh timer runs without access too, but each turn asks for permission instead of a
    // location.
    queue.advance(WeatherManager::refreshInterval);
    EXPECT_EQ(location.authorizationRequests, 2);
    EXPECT_EQ(manager().lastError(), QStringLiteral("Location access needed"));

    subscription.reset();
    queue.advance(WeatherManager::refreshInterval);
    location.changeAuthorization(LocationAuthorization::notDetermined); // the service appeared
    EXPECT_EQ(location.authorizationRequests, 2) << "no readout shows: no asking";

    subscription = manager().subscription();
    EXPECT_EQ(location.authorizationRequests, 3);
    // Restricted is an answer, so nothing is asked. Going back to notDetermined makes the question
    // open again, and with a readout showing it is asked at once.
    location.changeAuthorization(LocationAuthorization::restricted);
    EXPECT_EQ(location.authorizationRequests, 3);
    location.changeAuthorization(LocationAuthorization::notDetermined);
    EXPECT_EQ(location.authorizationRequests, 4);

    location.changeAuthorization(LocationAuthorization::authorized);
    EXPECT_EQ(location.locationRequests, 1);
    EXPECT_FALSE(manager().lastError());
    queue.advance(WeatherManager::refreshInterval);
    EXPECT_EQ(location.authorizationRequests, 4) << "granted: refreshes ask for the location only";
    EXPECT_EQ(location.locationRequests, 2);
}

// Nothing subscribes here, so the counts come from the clicks alone. Denied and restricted can
// only be changed in the settings, which a click opens; while access is undecided, a click asks
// for it instead.
TEST_F(WeatherFixture, AClickWithoutAccessOpensTheSettingsOrAsks) {
    location.status = LocationAuthorization::denied;
    manager().requestAccess();
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(location.authorizationRequests + location.locationRequests, 0);

    location.changeAuthorization(LocationAuthorization::restricted);
    manager().requestAccess();
    EXPECT_EQ(settingsOpened, 2);

    location.changeAuthorization(LocationAuthorization::notDetermined);
    manager().requestAccess();
    EXPECT_EQ(location.authorizationRequests, 1);
    EXPECT_EQ(settingsOpened, 2);
}

TEST_F(WeatherFixture, ReadsWiFiOnEachRefreshAndOnChangesWhileSubscribed) {
    wifi.state = WiFiInterfaceState{true, true, QStringLiteral("Home")};
    auto subscription = manager().subscription();
    EXPECT_TRUE(manager().isWiFiConnected());
    EXPECT_EQ(manager().wifiNetwork(), QStringLiteral("Home"));

    wifi.change(WiFiInterfaceState{false, false, std::nullopt});
    EXPECT_FALSE(manager().isWiFiConnected());
    EXPECT_FALSE(manager().wifiNetwork());

    // Being connected takes both flags, power and association, while the network name is passed on
    // whatever they say.
    wifi.change(WiFiInterfaceState{true, false, QStringLiteral("Cafe")});
    EXPECT_FALSE(manager().isWiFiConnected()) << "powered but not associated";
    EXPECT_EQ(manager().wifiNetwork(), QStringLiteral("Cafe"));

    subscription.reset();
    // Taken after the subscription ends, so a read caused by the change that follows would show.
    // The next subscription reads the interface afresh and finds it gone, which clears both the
    // state and the name.
    const int reads = wifi.reads;
    wifi.change(std::nullopt);
    EXPECT_EQ(wifi.reads, reads) << "idle: the interface is not read";
    queue.advance(600);
    subscription = manager().subscription();
    EXPECT_FALSE(manager().isWiFiConnected());
    EXPECT_FALSE(manager().wifiNetwork());
}

// Only the US system switches to Fahrenheit: 21.4 * 9 / 5 + 32 is 70.52, shown as 71, while the UK
// one stays in Celsius. Halves round away from zero, so -0.5 gives -1 and 2.5 gives 3, where
// rounding to even would give 0 and 2. Without conditions there is no text at all.
TEST(WeatherTexts, FormatTheTemperatureByMeasurementSystem) {
    auto text = [](double celsius, QLocale::MeasurementSystem system = QLocale::MetricSystem) {
        return WeatherManager::temperatureText(Conditions{celsius, 0, true, {}}, system).value_or("none");
    };
    EXPECT_EQ(text(21.4), QStringLiteral("21°"));
    EXPECT_EQ(text(21.4, QLocale::ImperialUSSystem), QStringLiteral("71°"));
    EXPECT_EQ(text(21.4, QLocale::ImperialUKSystem), QStringLiteral("21°"));
    EXPECT_EQ(text(-0.5), QStringLiteral("-1°"));
    EXPECT_EQ(text(0.4), QStringLiteral("0°"));
    EXPECT_EQ(text(2.5), QStringLiteral("3°"));
    EXPECT_FALSE(WeatherManager::temperatureText(std::nullopt, QLocale::MetricSystem));
}

TEST(WeatherTexts, PickTheSymbolByCodeAndDaylight) {
    struct Row {
        int code;
        bool day;
        const char* symbol;
    };
    // Daylight matters for the clear and partly cloudy codes 0 to 2, and code 3 is a plain cloud
    // even at night. Codes between the known ones, such as 52, 62 and 72, and those out of range,
    // -1 and 100, fall back to cloud.fill. That differs from the bare cloud shown when there are
    // no conditions.
    const Row rows[] = {
        {0, true, "sun.max.fill"},          {0, false, "moon.stars.fill"},     {1, true, "cloud.sun.fill"},
        {2, false, "cloud.moon.fill"},      {3, false, "cloud.fill"},          {48, true, "cloud.fog.fill"},
        {56, true, "cloud.drizzle.fill"},   {52, true, "cloud.fill"},          {67, false, "cloud.rain.fill"},
        {62, true, "cloud.fill"},           {86, true, "cloud.snow.fill"},     {72, true, "cloud.fill"},
        {81, true, "cloud.heavyrain.fill"}, {99, true, "cloud.bolt.rain.fill"}, {100, true, "cloud.fill"},
        {-1, false, "cloud.fill"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(WeatherManager::symbolName(Conditions{10, row.code, row.day, {}}), QString::fromLatin1(row.symbol))
            << row.code << (row.day ? " day" : " night");
    EXPECT_EQ(WeatherManager::symbolName(std::nullopt), QStringLiteral("cloud"));
}

TEST(WeatherTexts, BuildTheForecastAddressOnTheDefaultService) {
    const QUrl url = WeatherManager::forecastUrl(WeatherManager::defaultForecastBase(), {-33.8688, 151.2093});
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(url.path(), QStringLiteral("/v1/forecast"));
    EXPECT_EQ(url.query(), QStringLiteral("latitude=-33.869&longitude=151.209&current=temperature_2m,weather_code,is_day"
                                          "&timezone=auto"));
    // A latitude that is not a number yields an invalid address, so it never ends up as text in a
    // query.
    EXPECT_FALSE(WeatherManager::forecastUrl(WeatherManager::defaultForecastBase(), {qQNaN(), 0}).isValid());
}

} // namespace
} // namespace tw
