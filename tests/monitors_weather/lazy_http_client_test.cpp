#include "platform/manual_main_queue.h"
#include "platform/network_module.h"
#include "platform/qt/lazy_http_client.h"
#include "support/child_services.h"
#include "support/loopback_http_server.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tw {
namespace {

// The network module is loaded on the first request, once; from the build
// folder it fetches for real, and a missing one fails every request as an
// unreachable network would, on a later turn.
TEST(NetworkModule, LoadsOnTheFirstRequestAndFailsLaterWithoutIt) {
    test::LoopbackHttpServer server;
    server.reply(200, "forecast");
    ManualMainQueue queue;
    int loads = 0;
    QString error;
    LazyHttpClient client(queue, QStringLiteral("no module"), [&] {
        ++loads;
        return loadNetworkModule(QStringLiteral(TW_NETWORK_MODULE_DIR), 5000, 1024, &error);
    });
    EXPECT_EQ(loads, 0);
    std::optional<HttpResponse> got;
    client.get(server.base().resolved(QUrl(QStringLiteral("/a"))), [&](const HttpResponse& r) { got = r; });
    ASSERT_TRUE(test::waitFor([&] { return got.has_value(); })) << qPrintable(error);
    EXPECT_TRUE(got->completed);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, "forecast");
    got.reset();
    client.get(server.base(), [&](const HttpResponse& r) { got = r; });
    ASSERT_TRUE(test::waitFor([&] { return got.has_value(); }));
    EXPECT_EQ(loads, 1);

    QTemporaryDir empty;
    LazyHttpClient missing(queue, QStringLiteral("no module"),
                           [&] { return loadNetworkModule(empty.path(), 5000, 1024, &error); });
    got.reset();
    missing.get(server.base(), [&](const HttpResponse& r) { got = r; });
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(got.has_value()) << "answered on a later turn, not inside the call";
    queue.runPending();
    ASSERT_TRUE(got.has_value());
    EXPECT_FALSE(got->completed);
    EXPECT_EQ(got->status, 0);
    EXPECT_EQ(got->error, QStringLiteral("no module"));
    EXPECT_EQ(server.targets.size(), 2);
}

} // namespace
} // namespace tw
