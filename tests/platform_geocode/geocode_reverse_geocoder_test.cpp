/*
 * Asks for the town at a coordinate and compares the name that comes back, with a local HTTP
 * server giving prepared replies. The fixture asks one question at a time and drains a hand-run
 * queue until the answer is in. The last test needs neither server nor fixture: it loads the
 * module itself and counts how often the lazy wrapper calls its loader.
 */
#include "platform/geocode/geocode_reverse_geocoder.h"
#include "platform/manual_main_queue.h"
#include "platform/qt/lazy_reverse_geocoder.h"
#include "support/child_services.h"
#include "support/loopback_http_server.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

// geocode-glib's Nominatim resolver against a loopback server.
class ReverseGeocoding : public ::testing::Test {
protected:
    std::optional<QString> resolve(const Coordinate& at) {
        // Left unset when no answer comes in time, so a comparison with QString() passes only for
        // an answer that did come and was empty.
        std::optional<QString> answer;
        geocoder.locality(at, [&](const QString& name) { answer = name; });
        test::waitFor(
            [&] {
                queue.runPending();
                return answer.has_value();
            },
            10);
        return answer;
    }

    test::TempHome home;
    ManualMainQueue queue;
    test::LoopbackHttpServer server;
    // Declared last because it takes the queue and the server's address: both exist before it and
    // outlive it.
    GeocodeReverseGeocoder geocoder{queue, server.base().toString()};
};

TEST_F(ReverseGeocoding, NamesTheTownOfACoordinate) {
    server.reply(200, R"({"place_id":1,"lat":"48.8566","lon":"2.3522","display_name":"Paris, France",
        "address":{"city":"Paris","state":"Ile-de-France","country":"France","country_code":"fr"}})");
    EXPECT_EQ(resolve({48.85661, 2.35222}), QStringLiteral("Paris"));
    ASSERT_EQ(server.targets.size(), 1);
    EXPECT_TRUE(server.targets[0].startsWith(QStringLiteral("/reverse?"))) << server.targets[0].toStdString();
    // Compares a prefix: 48.85661 may be sent with further digits and still match.
    EXPECT_TRUE(server.targets[0].contains(QStringLiteral("lat=48.8566"))) << server.targets[0].toStdString();
}

TEST_F(ReverseGeocoding, AnswersEmptyWhenTheServiceGivesNothing) {
    server.reply(500, "busy");
    // Each round asks about another place, so an earlier answer cannot stand in for this one.
    EXPECT_EQ(resolve({10, 10}), QString());
    server.reply(200, R"({"error":"Unable to geocode"})");
    EXPECT_EQ(resolve({11, 11}), QString());
    server.reply(200, "not json");
    EXPECT_EQ(resolve({12, 12}), QString());
}

// The geocoder is made on the first question only, and once; a missing
// module leaves the questions unanswered, as on a system without one.
TEST(LazyReverseGeocoder, IsMadeOnTheFirstQuestionFromItsModule) {
    ManualMainQueue queue;
    QString error;
    EXPECT_NE(loadGeocodeModule(QStringLiteral(TW_GEOCODE_MODULE_DIR), queue, &error), nullptr) << qPrintable(error);

    int loads = 0;
    LazyReverseGeocoder missing([&] {
        ++loads;
        return std::unique_ptr<ReverseGeocoder>();
    });
    EXPECT_EQ(loads, 0);
    bool answered = false;
    missing.locality({1, 2}, [&](const QString&) { answered = true; });
    missing.locality({1, 2}, [&](const QString&) { answered = true; });
    queue.runPending();
    // Two questions, one load: a loader that returned null is not called again.
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(answered);
}

} // namespace
} // namespace tw
