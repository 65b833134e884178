/*
 * Tests the tray item as a desktop's tray host meets it: over D-Bus, on a private bus, with a mock
 * watcher that individual tests start and stop. The fixture gives host and item separate
 * connections but runs both on one thread, so whatever waits for the item also has to run its
 * queue. ask() does that for method calls, and the property, menu and registration helpers are
 * built on it. Tests that need a menu call install() first, whose callbacks record openings and
 * chosen commands in the fixture.
 */
#include "monitors_dbus/dbus_mock.h"
#include "platform/status_notifier_item.h"
#include "platform/status_notifier_types.h"
#include "support/child_services.h"
#include "support/manual_main_queue.h"
#include "support/temp_home.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QUuid>
#include <QWidget>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Counts D-Bus signals. QDBusConnection::connect takes its slot by name, which needs a QObject
// with moc data, hence the .moc include at the end.
class SignalCounter : public QObject {
    Q_OBJECT
public:
    int count = 0;
public slots:
    void hit() { ++count; }
};

// The item on a private bus, seen by a tray host through a connection of its
// own, with a python StatusNotifierWatcher that can start and stop.
class TrayItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip comes before the item is made, so TearDown has to cope with an empty item
        // pointer.
        if (!DBusMock::available()) GTEST_SKIP() << "python3-dbusmock is not installed for /usr/bin/python3";
        ASSERT_TRUE(bus.isRunning());
        // Qt keeps connections by name for the whole process, so a fresh id keeps one test from
        // picking up another's connection.
        const QString id = QUuid::createUuid().toString();
        host = QDBusConnection::connectToBus(bus.address(), "host-" + id);
        itemBus = QDBusConnection::connectToBus(bus.address(), "item-" + id);
        item = std::make_unique<DBusStatusItem>(queue, itemBus);
    }
    void TearDown() override {
        // The item goes first, while the connection it uses is still registered.
        item.reset();
        QDBusConnection::disconnectFromBus(host.name());
        QDBusConnection::disconnectFromBus(itemBus.name());
    }

    // A host's call, answered by the item on this same thread.
    QDBusMessage ask(const QString& service, const QString& path, const QString& interface, const QString& method,
                     const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        // The call is asynchronous because a blocking one would hold the thread the item needs for
        // its answer, until the 10000 ms ran out.
        QDBusPendingCall call = host.asyncCall(message, 10000);
        EXPECT_TRUE(waitFor([&] {
            queue.runPending();
            return call.isFinished();
        }));
        // An error marks the test as failed without ending it. The helpers then read a missing
        // argument through value(0), which gives an empty value and no crash.
        EXPECT_FALSE(call.isError()) << method.toStdString() << ": " << call.error().message().toStdString();
        return call.reply();
    }
    QVariant itemProperty(const QString& name) {
        const QDBusMessage reply =
            ask(item->serviceName(), "/StatusNotifierItem", propertiesInterface, "Get", {itemInterface, name});
        // Properties.Get wraps its result in a variant, so it is unwrapped once here before the
        // caller casts it.
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    QStringList registeredItems() {
        const QDBusMessage reply = ask(watcherName, "/StatusNotifierWatcher", propertiesInterface, "Get",
                                       {watcherName, QStringLiteral("RegisteredStatusNotifierItems")});
        return reply.arguments().value(0).value<QDBusVariant>().variant().toStringList();
    }
    // Checks both ends: the item must consider itself registered, and only then is the watcher
    // asked whether its list holds the item's service name.
    bool registeredSoon() {
        return waitFor([&] {
            queue.runPending();
            return item->isRegistered();
        }) && registeredItems().contains(item->serviceName());
    }
    sni::MenuLayout layout() {
        // Parent 0 is the menu's root, depth -1 asks for the whole tree and the empty list for all
        // properties. The reply carries a revision first, so the layout is argument 1.
        const QDBusMessage reply =
            ask(item->serviceName(), "/MenuBar", menuInterface, "GetLayout", {0, -1, QStringList()});
        return qdbus_cast<sni::MenuLayout>(reply.arguments().value(1));
    }
    static QStringList labels(const sni::MenuLayout& root) {
        QStringList out;
        for (const sni::MenuLayout& child : root.children)
            out << (child.properties.value("type") == "separator" ? "-" : child.properties.value("label").toString());
        return out;
    }
    // Builds the menu the tests share. Tag 100 lets the opening callback find the status line
    // again, and the count in its new title shows which opening wrote it.
    void install() {
        std::vector<StatusMenuEntry> entries{
            {"Nothing playing", {}, 100, {}, false},
            StatusMenuEntry::divider(),
            {"Open Notch", [this] { chosen << "open"; }, 0, "o"},
            {"Shelf_Items", [this] { chosen << "shelf"; }, 101},
            StatusMenuEntry::divider(),
            {"Quit Tarnwick", [this] { chosen << "quit"; }, 0, "q"},
        };
        item->install(std::move(entries), [this] {
            ++openings;
            item->setEntry(100, QString("▶︎  Song %1 — Band").arg(openings), false);
        });
    }
    StatusImage image(const QString& name) const {
        // Opaque white makes each ARGB byte 0xff, which gives the pixmap test a known value to
        // compare.
        QPixmap white(16, 16);
        white.fill(Qt::white);
        return {name, home.path() + "/icons", QIcon(white)};
    }

    // Members are destroyed in reverse order, so the queue and the bus outlast the item that uses
    // them, and the home outlasts the bus.
    TempHome home;
    PrivateBus bus;
    ManualMainQueue queue;
    QDBusConnection host{QString()};
    QDBusConnection itemBus{QString()};
    std::unique_ptr<DBusStatusItem> item;
    int openings = 0;
    QStringList chosen;
};

TEST_F(TrayItemTest, RegistersWithTheWatcherAndOffersANamedIconWithWhitePixmaps) {
    DBusMock watcher(bus.address(), WATCHER_TEMPLATE, watcherName);
    ASSERT_TRUE(watcher.start());
    item->setImage(image("tarnwick-notch-symbolic"));
    install();
    ASSERT_TRUE(registeredSoon());

    EXPECT_EQ(itemProperty("IconName"), "tarnwick-notch-symbolic");
    EXPECT_EQ(itemProperty("IconThemePath"), home.path() + "/icons");
    EXPECT_EQ(itemProperty("ItemIsMenu"), true);
    EXPECT_EQ(itemProperty("Menu").value<QDBusObjectPath>().path(), "/MenuBar");
    const auto pixmaps = qdbus_cast<QList<sni::Pixmap>>(itemProperty("IconPixmap"));
    // Fatal on purpose: front() on an empty list would be undefined.
    ASSERT_FALSE(pixmaps.isEmpty());
    EXPECT_EQ(pixmaps.front().width, 16);
    EXPECT_EQ(pixmaps.front().bytes.left(4), QByteArray("\xff\xff\xff\xff", 4)) << "ARGB, network order";

    // The readout: the tooltip for hosts that show icons only, the label beside it for the others.
    EXPECT_EQ(qdbus_cast<sni::ToolTip>(itemProperty("ToolTip")).title, "Tarnwick");
    // The leading space spaces the text from an icon; hosts are expected to receive it trimmed, so
    // " 50%" arrives as "50%". Until a title is set, the tooltip is the app's name.
    item->setTitle(" 50%");
    EXPECT_EQ(qdbus_cast<sni::ToolTip>(itemProperty("ToolTip")).title, "50%");
    EXPECT_EQ(itemProperty("XAyatanaLabel"), "50%");
}

// A login race or a panel restart: the item reaches a watcher that starts after it.
TEST_F(TrayItemTest, AWatcherThatStartsLaterGetsTheItem) {
    install();
    // No watcher owns the name yet, so this also proves that the later registration came from the
    // watcher's arrival.
    EXPECT_FALSE(item->isRegistered());
    DBusMock watcher(bus.address(), WATCHER_TEMPLATE, watcherName);
    ASSERT_TRUE(watcher.start());
    ASSERT_TRUE(registeredSoon());

    watcher.stop();
    // The item must notice the loss before the restart; otherwise registeredSoon() could pass its
    // first half on the old registration.
    ASSERT_TRUE(waitFor([&] { return !item->isRegistered(); }));
    ASSERT_TRUE(watcher.start());
    EXPECT_TRUE(registeredSoon());
}

TEST_F(TrayItemTest, TheMenuIsServedAsDBusMenuAndRetitledOnEachOpening) {
    install();
    sni::MenuLayout root = layout();
    EXPECT_EQ(root.properties.value("children-display"), "submenu");
    // DBusMenu reads a single underscore as an access key mark, so a literal one is doubled:
    // "Shelf_Items" becomes "Shelf__Items".
    EXPECT_EQ(labels(root), QStringList({"Nothing playing", "-", "Open Notch", "Shelf__Items", "-", "Quit Tarnwick"}));
    EXPECT_EQ(root.children[0].properties.value("enabled"), false);
    // Separators take up positions too, so index 2 is "Open Notch", after the status line and the
    // first divider.
    EXPECT_EQ(root.children[2].properties.value("enabled"), true);
    // The shortcut is a list of key combinations, each with its modifiers before the key; the
    // entry's "o" comes out as Control and o.
    EXPECT_EQ(qdbus_cast<QList<QStringList>>(root.children[2].properties.value("shortcut")),
              QList<QStringList>({{"Control", "o"}}));

    // The host opens the menu: the status line is retitled and the host told to read it again.
    const QDBusMessage shown = ask(item->serviceName(), "/MenuBar", menuInterface, "AboutToShow", {0});
    // True tells the host that the layout changed and must be fetched again, which the next
    // layout() call does.
    EXPECT_EQ(shown.arguments().value(0), true);
    EXPECT_EQ(openings, 1);
    root = layout();
    EXPECT_EQ(root.children[0].properties.value("label"), "▶︎  Song 1 — Band");

    // A click runs the entry's command once the host has its answer.
    ask(item->serviceName(), "/MenuBar", menuInterface, "Event",
        {3, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_TRUE(waitFor([&] {
        queue.runPending();
        // Comparing the whole list also catches a second command run by the same click.
        return chosen == QStringList{"open"};
    }));
}

// A left click opens the same menu as a right click.
TEST_F(TrayItemTest, ALeftClickOpensTheMenu) {
    install();
    ask(item->serviceName(), "/StatusNotifierItem", itemInterface, "Activate", {10, 10});
    EXPECT_TRUE(waitFor([&] { return QApplication::activePopupWidget() != nullptr; }));
    EXPECT_EQ(openings, 1);
    // All tests share one QApplication, so a popup left open would still be active in the next
    // test.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

TEST_F(TrayItemTest, HostsAreToldOfANewIconOrTooltipOnlyOnAChange) {
    install();
    SignalCounter icons, tips;
    // Both subscriptions are made before the first change, or its signal would be missed.
    ASSERT_TRUE(host.connect(item->serviceName(), "/StatusNotifierItem", itemInterface, "NewIcon", &icons, SLOT(hit())));
    ASSERT_TRUE(host.connect(item->serviceName(), "/StatusNotifierItem", itemInterface, "NewToolTip", &tips,
                             SLOT(hit())));
    item->setImage(image("tarnwick-notch-symbolic"));
    item->setImage(image("tarnwick-notch-symbolic"));
    item->setTitle(" 2");
    item->setTitle(" 2");
    item->setImage(image("tarnwick-bolt-symbolic"));
    // Five calls make three changes: the notch icon, the title " 2" and the bolt icon. The
    // repeated image and title must send nothing, which leaves two icon signals and one tooltip
    // signal.
    ASSERT_TRUE(waitFor([&] { return icons.count == 2 && tips.count == 1; }));
    // Anything still under way arrives before the answer to a later call.
    itemProperty("IconName");
    QCoreApplication::processEvents();
    // The wait above ends as soon as the counts match, so a surplus signal could still follow;
    // checking again after the round trip catches it.
    EXPECT_EQ(icons.count, 2);
    EXPECT_EQ(tips.count, 1);
}

} // namespace
} // namespace tw::test

#include "status_notifier_item_test.moc"
