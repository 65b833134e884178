/*
 * Sends preview and reveal requests over a private bus and checks what arrives at the other end.
 * The client and the fake desktop services hold separate named connections to that bus, so each
 * request crosses it as it would between two programs. Both requests are first made with nobody
 * offering the services and must report false; then the services are offered one after the other,
 * and the recorded calls show the interface, method and arguments used.
 */
#include "platform/dbus/dbus_file_previewer.h"
#include "support/child_services.h"
#include "support/temp_home.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <gtest/gtest.h>
#include <optional>

namespace tw::test {
namespace {

// The desktop's previewer and file manager as the test's own peer: records
// each call and answers it.
class FileServices : public QDBusVirtualObject {
public:
    explicit FileServices(const QString& address)
        : connection_(QDBusConnection::connectToBus(address, QStringLiteral("files"))) {}
    ~FileServices() override {
        connection_.unregisterObject(QStringLiteral("/org"), QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(QStringLiteral("files"));
    }
    // The object is registered before the name is claimed, so whoever finds the name on the bus
    // also finds something answering behind it. If the path cannot be registered, the name is not
    // asked for.
    bool offer(const QString& service, const QString& path) {
        return connection_.registerVirtualObject(path, this) && connection_.registerService(service);
    }
    QString introspect(const QString&) const override { return {}; }
    // The call is recorded before the reply goes out, so a caller that has its answer can rely on
    // finding the call in the lists. Returning true tells QtDBus that the message has been dealt
    // with.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        calls << message.interface() + "." + message.member();
        arguments << message.arguments();
        connection.send(message.createReply());
        return true;
    }
    QStringList calls;
    QList<QVariantList> arguments;

private:
    QDBusConnection connection_;
};

class FilePreviewerTest : public ::testing::Test {
protected:
    // The bus is a member and so already constructed here, which makes its address available.
    FilePreviewerTest() { client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("client")); }
    ~FilePreviewerTest() override { QDBusConnection::disconnectFromBus(QStringLiteral("client")); }

    // Waits for the answer of one call.
    std::optional<bool> answerOf(const std::function<void(FilePreviewer::Done)>& call) {
        std::optional<bool> shown;
        call([&](bool s) { shown = s; });
        // If no answer comes within 10 seconds the result stays empty, which equals neither true
        // nor false and so fails either expectation.
        waitFor([&] { return shown.has_value(); }, 10);
        return shown;
    }

    TempHome home;
    PrivateBus bus;
    // Starts as an unconnected placeholder, because the real connection needs the address of the
    // bus.
    QDBusConnection client{QString()};
};

TEST_F(FilePreviewerTest, AsksThePreviewerAndTheFileManagerAndSaysWhenNoneAnswers) {
    ASSERT_TRUE(bus.isRunning());
    DBusFilePreviewer previewer(client);
    const QUrl file = QUrl::fromLocalFile("/home/u/Q3 summary.pdf");
    EXPECT_EQ(answerOf([&](auto done) { previewer.preview(file, done); }), false);
    EXPECT_EQ(answerOf([&](auto done) { previewer.reveal(file, done); }), false);

    FileServices services(bus.address());
    ASSERT_TRUE(services.offer("org.gnome.NautilusPreviewer", "/org/gnome/NautilusPreviewer"));
    EXPECT_EQ(answerOf([&](auto done) { previewer.preview(file, done); }), true);
    ASSERT_EQ(services.calls, QStringList({"org.gnome.NautilusPreviewer.ShowFile"}));
    // The path travels as a file URL with its space encoded as %20, followed by the number and the
    // flag.
    EXPECT_EQ(services.arguments[0], QVariantList({"file:///home/u/Q3%20summary.pdf", 0, false}));

    ASSERT_TRUE(services.offer("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1"));
    EXPECT_EQ(answerOf([&](auto done) { previewer.reveal(file, done); }), true);
    // Stops the test if the second call is missing, since index 1 is read next. The preview made
    // before keeps its place at index 0.
    ASSERT_EQ(services.calls.size(), 2);
    EXPECT_EQ(services.calls[1], "org.freedesktop.FileManager1.ShowItems");
    // Here the URL is the single entry of a list, where the preview call passed it as plain text.
    EXPECT_EQ(services.arguments[1].value(0).toStringList(), QStringList({"file:///home/u/Q3%20summary.pdf"}));
}

} // namespace
} // namespace tw::test
