/*
 * Checks how QtArtworkFetch turns an artwork address into bytes. Inline and file addresses are
 * answered by lookup() itself; a web address gives no value at first, then the fetched signal
 * comes and a further lookup() has the result. No value means not known yet, while empty bytes
 * mean that the address is settled and gives nothing. A server on the loopback address plays the
 * web and counts its connections, which shows whether a result came from the cache.
 */
#include "platform/manual_main_queue.h"
#include "platform/network/qt_http_client.h"
#include "platform/qt/lazy_http_client.h"
#include "platform/qt/qt_artwork_fetch.h"
#include "support/child_services.h"
#include "support/temp_home.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tw::test {
namespace {

// Answers every request with `body`, or never answers when it is none.
class LoopbackServer {
public:
    explicit LoopbackServer(std::optional<QByteArray> body) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this, body] {
            // One newConnection signal may stand for several waiting connections, so they are
            // taken until none is left.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections;
                // The connection is accepted and kept open without a reply, so only the client's
                // own timeout can end the request.
                if (!body) continue;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, body] {
                    socket->readAll();
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                                  QByteArray::number(body->size()) + "\r\n\r\n" + *body);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1/cover.png").arg(server_.serverPort()); }
    int connections = 0;

private:
    QTcpServer server_;
};

// Fetches an address not looked up before and returns the result. The signal is connected before
// the first lookup(), so it cannot be missed.
QByteArray fetchOnce(ArtworkFetch& fetch, const QString& address) {
    bool done = false;
    auto connection = QObject::connect(&fetch, &ArtworkFetch::fetched, [&] { done = true; });
    EXPECT_FALSE(fetch.lookup(address).has_value());
    EXPECT_TRUE(waitFor([&] { return done; }));
    // The handler refers to the local `done`, so it must be gone before this function returns.
    QObject::disconnect(connection);
    // The text tells an address that is still unknown from one that is known to give empty bytes.
    return fetch.lookup(address).value_or("never known");
}

TEST(ArtworkFetch, WebDownloadIsCachedAndCapped) {
    LoopbackServer small(QByteArray(100, 'x'));
    LoopbackServer large(QByteArray(5000, 'y'));
    QtArtworkFetch fetch(std::make_unique<QtHttpClient>(5000, 1000), 1000);

    EXPECT_EQ(fetchOnce(fetch, small.address()), QByteArray(100, 'x'));
    fetch.lookup(small.address());
    EXPECT_EQ(small.connections, 1);

    // 5000 bytes are over the cap of 1000. The download still ends with the signal and is settled
    // as empty, not cut to size.
    EXPECT_EQ(fetchOnce(fetch, large.address()), QByteArray());
}

TEST(ArtworkFetch, SilentServerTimesOut) {
    LoopbackServer silent(std::nullopt);
    QtArtworkFetch fetch(std::make_unique<QtHttpClient>(200, 1000), 1000);
    EXPECT_EQ(fetchOnce(fetch, silent.address()), QByteArray());
}

TEST(ArtworkFetch, InlineAndUnsupportedAddresses) {
    // With a cap of 16 bytes "hello" fits, and the 32 bytes further down do not.
    QtArtworkFetch fetch(std::make_unique<QtHttpClient>(), 16);
    const std::vector<std::pair<QString, QByteArray>> cases = {
        {"data:image/png;base64,aGVsbG8=", "hello"},
        {"data:,a%20b", "a b"},
        {"data:image/png;base64,***", ""},
        {"data:image/png;base64," + QByteArray(32, 'x').toBase64(), ""}, // over the cap
        {"ftp://127.0.0.1/cover.png", ""},
        {"/etc/hostname", ""},
        {"file:///no/such/cover.png", ""},
        {"file:///tmp", ""},
    };
    // One lookup must settle each of these: an optional without a value equals no byte array, not
    // even an empty one.
    for (const auto& [address, expected] : cases) EXPECT_EQ(fetch.lookup(address), expected) << address.toStdString();
}

TEST(ArtworkFetch, PipeIsNotOpened) {
    TempHome home;
    const QString pipe = home.path() + "/cover.png";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QtArtworkFetch fetch;
    // Opening it would wait for a writer that never comes.
    EXPECT_EQ(fetch.lookup(QUrl::fromLocalFile(pipe).toString()), QByteArray());
}

// Players mostly hand out files: those and inline addresses never load the
// web; a web address without it gives nothing, once it says so.
TEST(ArtworkFetch, LoadsTheWebOnlyForAWebAddress) {
    TempHome home;
    const QString cover = home.path() + "/cover.png";
    QFile file(cover);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png");
    file.close();
    ManualMainQueue queue;
    int loads = 0;
    // The loader counts its calls and hands back no client, as when the web module cannot be
    // loaded.
    QtArtworkFetch fetch(std::make_unique<LazyHttpClient>(queue, QStringLiteral("no module"), [&] {
        ++loads;
        return std::unique_ptr<HttpClient>();
    }));
    EXPECT_EQ(fetch.lookup(QUrl::fromLocalFile(cover).toString()), QByteArray("png"));
    EXPECT_EQ(fetch.lookup("data:,inline"), QByteArray("inline"));
    EXPECT_EQ(loads, 0);

    int fetched = 0;
    QObject::connect(&fetch, &ArtworkFetch::fetched, [&] { ++fetched; });
    EXPECT_FALSE(fetch.lookup("https://127.0.0.1:1/cover.png").has_value());
    // Loading waits for the queue's turn, so the lookup above had to return without a value.
    queue.runPending();
    EXPECT_EQ(fetched, 1);
    EXPECT_EQ(fetch.lookup("https://127.0.0.1:1/cover.png"), QByteArray());
    // The failure is remembered: the lookup after it is answered from what is known and does not
    // load again.
    EXPECT_EQ(loads, 1);
}

} // namespace
} // namespace tw::test
