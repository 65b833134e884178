/*
 * Runs CompositorWorkAreas against a fake compositor on a local socket and checks which work areas
 * it reports. The client subscribes, asks for the workspaces, and asks again on every workspace
 * event the tests send; the fake records the request types, and the tests write the replies by
 * hand. Waiting for a request before writing is needed, as the fake has no client until one
 * connects. Losing the compositor or reading bytes outside the protocol must empty the areas.
 */
#include "platform/qt/compositor_work_areas.h"
#include "support/child_services.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace tw {
namespace {

constexpr quint32 getWorkspaces = 1, subscribe = 2, workspaceEvent = 0x80000000u;

// An i3 message is the 6 bytes "i3-ipc", the payload length and the type as 32-bit numbers in the
// machine's byte order, then the payload. A payload of "{}" gives 14 + 2 = 16 bytes.
QByteArray frame(quint32 type, const QByteArray& payload) {
    const quint32 header[2] = {quint32(payload.size()), type};
    return QByteArray("i3-ipc") + QByteArray(reinterpret_cast<const char*>(header), sizeof header) + payload;
}

// One visible workspace with the given top and one hidden one, whose rectangle must not appear
// among the areas.
QByteArray workspaces(int top) {
    return QStringLiteral(R"([{"visible":true,"rect":{"x":0,"y":%1,"width":800,"height":500}},)"
                          R"({"visible":false,"rect":{"x":0,"y":0,"width":800,"height":600}}])")
        .arg(top)
        .toUtf8();
}

// An i3-compatible compositor's IPC socket that records the message types
// it is sent.
class FakeCompositor {
public:
    FakeCompositor() {
        server_.listen(dir_.path() + QStringLiteral("/ipc"));
        QObject::connect(&server_, &QLocalServer::newConnection, [this] {
            client = server_.nextPendingConnection();
            QObject::connect(client, &QLocalSocket::readyRead, [this] {
                buffer_ += client->readAll();
                // One read may bring several messages or part of one. Whole ones are taken off the
                // front; an unfinished one stays in the buffer for the next read.
                while (buffer_.size() >= 14) {
                    quint32 header[2];
                    std::memcpy(header, buffer_.constData() + 6, sizeof header);
                    if (quint32(buffer_.size()) < 14 + header[0]) break;
                    requests.push_back(header[1]);
                    buffer_.remove(0, 14 + int(header[0]));
                }
            });
        });
    }
    QString path() const { return server_.fullServerName(); }
    // The count is the total since the fake was made, not the number of new requests.
    bool asked(std::size_t count) {
        return test::waitFor([&] { return requests.size() >= count; }, 5);
    }

    QLocalSocket* client = nullptr;
    std::vector<quint32> requests;

private:
    // Declared before the server, so the server is destroyed first and its folder after it.
    QTemporaryDir dir_;
    QLocalServer server_;
    QByteArray buffer_;
};

TEST(CompositorWorkAreas, FollowsTheWorkspacesAcrossEventsAndSplitMessages) {
    FakeCompositor compositor;
    CompositorWorkAreas areas(compositor.path());
    QSignalSpy changed(&areas, &CompositorWorkAreas::changed);
    ASSERT_TRUE(compositor.asked(2));
    // Subscribing comes first, so a change made while the first answer is on its way still brings
    // an event.
    EXPECT_EQ(compositor.requests, (std::vector<quint32>{subscribe, getWorkspaces}));
    EXPECT_FALSE(areas.hasAnswered());

    compositor.client->write(frame(getWorkspaces, workspaces(30)));
    ASSERT_TRUE(test::waitFor([&] { return areas.hasAnswered(); }, 5));
    EXPECT_EQ(areas.areas(), (std::vector<QRect>{QRect(0, 30, 800, 500)}));
    EXPECT_EQ(changed.count(), 1);

    // An event asks again; its answer, read in two pieces, counts once whole.
    const QByteArray reply = frame(getWorkspaces, workspaces(40));
    // The 20 bytes are the 14 of the header and 6 of the payload. The third request proves that
    // the event before them was handled, while the half reply must not signal a change yet.
    compositor.client->write(frame(workspaceEvent, "{}") + reply.left(20));
    ASSERT_TRUE(compositor.asked(3));
    EXPECT_EQ(compositor.requests.back(), getWorkspaces);
    EXPECT_EQ(changed.count(), 1);
    compositor.client->write(reply.mid(20));
    ASSERT_TRUE(test::waitFor([&] { return changed.count() == 2; }, 5));
    EXPECT_EQ(areas.areas(), (std::vector<QRect>{QRect(0, 40, 800, 500)}));

    // An answer that changes nothing says nothing (the event after it shows it was read).
    compositor.client->write(frame(workspaceEvent, "{}"));
    ASSERT_TRUE(compositor.asked(4));
    // The same answer as before, with top 40. Messages are read in order, so once the event behind
    // it has caused the fifth request, the answer has been read too.
    compositor.client->write(reply + frame(workspaceEvent, "{}"));
    ASSERT_TRUE(compositor.asked(5));
    EXPECT_EQ(changed.count(), 2);
}

// What the compositor said holds only while it is there and speaks i3's protocol.
TEST(CompositorWorkAreas, ForgetsTheAreasWhenTheCompositorGoesOrSpeaksAnotherProtocol) {
    // Empty bytes stand for closing the connection. In the last case both header numbers are
    // 0xffffffff and no payload follows, so the message must be refused on its header alone
    // instead of being waited for.
    const std::vector<std::pair<const char*, QByteArray>> endings = {
        {"closed", {}},
        {"another protocol", QByteArray("HTTP/1.1 200 OK\r\n\r\n")},
        {"a message too large", QByteArray("i3-ipc") + QByteArray(8, '\xff')},
    };
    for (const auto& [ending, bytes] : endings) {
        SCOPED_TRACE(ending);
        FakeCompositor compositor;
        CompositorWorkAreas areas(compositor.path());
        ASSERT_TRUE(compositor.asked(2));
        compositor.client->write(frame(getWorkspaces, workspaces(30)));
        ASSERT_TRUE(test::waitFor([&] { return !areas.areas().empty(); }, 5));
        // Made after the first answer, so it counts only the change that empties the areas.
        QSignalSpy changed(&areas, &CompositorWorkAreas::changed);
        QLocalSocket* client = compositor.client;
        if (bytes.isEmpty()) client->disconnectFromServer();
        else client->write(bytes);
        ASSERT_TRUE(test::waitFor([&] { return changed.count() == 1; }, 5));
        EXPECT_TRUE(areas.areas().empty());
        EXPECT_TRUE(test::waitFor([&] { return client->state() == QLocalSocket::UnconnectedState; }, 5))
            << "the connection is closed";
    }
}

TEST(CompositorWorkAreas, NoSocketGivesNoAreas) {
    QTemporaryDir dir;
    // No path, a path where nothing listens, and one of 200 characters, longer than a Unix socket
    // address can hold.
    for (const QString& socket : {QString(), dir.path() + QStringLiteral("/none"), QString(200, QLatin1Char('x'))}) {
        CompositorWorkAreas areas(socket);
        EXPECT_FALSE(areas.hasAnswered()) << socket.toStdString();
        EXPECT_TRUE(areas.areas().empty()) << socket.toStdString();
    }
}

} // namespace
} // namespace tw
