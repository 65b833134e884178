#include "core/app_identity.h"
#include "diagnostics/diagnostics_facts.h"
#include "platform/dbus/dbus_status_item.h"
#include "platform/dbus/status_notifier_types.h"
#include "platform/manual_main_queue.h"
#include "shell/status_item_icons.h"
#include "support/child_services.h"
#include "support/dbus_mock.h"
#include "support/fake_screens.h"
#include "support/temp_home.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QTest>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QSvgRenderer>
#include <QUuid>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

class SignalCounter : public QObject {
    Q_OBJECT
public:
    int count = 0;
public slots:
    void hit() { ++count; }
};

// The panel colours of common desktops, dark and light.
const QColor darkPanel(0x2e, 0x34, 0x36);
const QColor lightPanel(0xf6, 0xf5, 0xf4);

double luminance(const QColor& c) {
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How many pixels of a painted panel stand out from it at least as much as
// a graphic needs to be seen (a contrast of 3).
int visiblePixels(const QImage& painted, const QColor& panel) {
    int n = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            n += contrast(painted.pixelColor(x, y), panel) >= 3.0;
    return n;
}

// One 24-point cell of a tray panel.
QImage cell(const QColor& panel) {
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(panel);
    return image;
}

const QString xappWatcher = QStringLiteral("/usr/libexec/xapps/sn-watcher/xapp-sn-watcher");

// The report's "Tray icon" line, from what the item knows of its host.
QString reportLine(const DBusStatusItem& item) {
    DiagnosticsFacts facts;
    facts.trayHost = item.isHostAvailable();
    facts.trayIconDrawn = item.hostDrawsIcon();
    for (const auto& section : diagnostics::build(facts).sections)
        for (const auto& row : section.rows)
            if (row.label == "Tray icon") return row.verdict.text;
    return {};
}

// The item on a private bus, seen by a tray host through a connection of its
// own, with a python StatusNotifierWatcher that can start and stop.
class DBusStatusItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DBusMock::available()) << "python3-dbusmock is not installed for /usr/bin/python3";
        ASSERT_TRUE(bus.isRunning());
        const QString id = QUuid::createUuid().toString();
        host = QDBusConnection::connectToBus(bus.address(), "host-" + id);
        itemBus = QDBusConnection::connectToBus(bus.address(), "item-" + id);
        item = std::make_unique<DBusStatusItem>(queue, itemBus);
    }
    void TearDown() override {
        item.reset();
        QDBusConnection::disconnectFromBus(host.name());
        QDBusConnection::disconnectFromBus(itemBus.name());
    }

    // A host's call, answered by the item on this same thread.
    QDBusMessage ask(const QString& service, const QString& path, const QString& interface, const QString& method,
                     const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall call = host.asyncCall(message, 10000);
        EXPECT_TRUE(waitFor([&] {
            queue.runPending();
            return call.isFinished();
        }));
        EXPECT_FALSE(call.isError()) << method.toStdString() << ": " << call.error().message().toStdString();
        return call.reply();
    }
    QVariant itemProperty(const QString& name) {
        const QDBusMessage reply =
            ask(item->serviceName(), "/StatusNotifierItem", propertiesInterface, "Get", {itemInterface, name});
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    QStringList registeredItems() {
        const QDBusMessage reply = ask(watcherName, "/StatusNotifierWatcher", propertiesInterface, "Get",
                                       {watcherName, QStringLiteral("RegisteredStatusNotifierItems")});
        return reply.arguments().value(0).value<QDBusVariant>().variant().toStringList();
    }
    bool registeredSoon() {
        return waitFor([&] {
            queue.runPending();
            return item->isRegistered();
        }) && registeredItems().contains(item->serviceName());
    }
    sni::MenuLayout layout() {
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
    void install() {
        std::vector<StatusMenuEntry> entries{
            {"Nothing playing", {}, 100, {}, false},
            StatusMenuEntry::divider(),
            {"Open Notch", [this] { chosen << "open"; }, 0, "o"},
            {"Shelf_Items", [this] { chosen << "shelf"; }, 101, ","},
            StatusMenuEntry::divider(),
            {"Quit Tarnwick", [this] { chosen << "quit"; }, 0, "q"},
        };
        item->install(std::move(entries), [this] {
            ++openings;
            item->setEntry(100, QString("▶︎  Song %1 — Band").arg(openings), false);
        });
    }
    // A tray host of the plainest kind: it finds the item through the
    // watcher, asks it for its icon by name and theme folder (or for its
    // pixmaps), loads the file of that name in the folder through Qt's icon
    // engines as Qt-based panels do, and paints it at 16 points on a
    // 24-point panel cell, recolouring nothing.
    QImage paintByName(const QColor& panel) {
        const QString service = registeredItems().value(0);
        const QString name = itemProperty("IconName").toString();
        const QString folder = itemProperty("IconThemePath").toString();
        QIcon icon;
        for (const QString& type : {QStringLiteral(".svg"), QStringLiteral(".png")})
            if (icon.isNull() && QFile::exists(folder + "/" + name + type)) icon = QIcon(folder + "/" + name + type);
        EXPECT_FALSE(icon.isNull()) << name.toStdString() << " in " << folder.toStdString();
        EXPECT_EQ(service, item->serviceName());
        QImage image = cell(panel);
        QPainter p(&image);
        icon.paint(&p, QRect(4, 4, 16, 16));
        return image;
    }
    // The item's 16-pixel pixmap, painted on `panel`.
    QImage paintPixmap(const QColor& panel) {
        const auto pixmaps = qdbus_cast<QList<sni::Pixmap>>(itemProperty("IconPixmap"));
        QImage image = cell(panel);
        for (const sni::Pixmap& pixmap : pixmaps) {
            if (pixmap.width != 16 || pixmap.bytes.size() != 16 * 16 * 4) continue;
            QImage argb(16, 16, QImage::Format_ARGB32);
            const auto* px = reinterpret_cast<const uchar*>(pixmap.bytes.constData());
            // ARGB32 in network byte order.
            for (int i = 0; i < 16 * 16; ++i, px += 4) argb.setPixel(i % 16, i / 16, qRgba(px[1], px[2], px[3], px[0]));
            QPainter p(&image);
            p.drawImage(4, 4, argb);
        }
        return image;
    }
    // Xapp's watcher as Cinnamon's session starts it: it serves items only
    // while a panel's applet watches for its status icons.
    bool startXappWatcher(QProcess& watcher, QDBusConnection& applet) {
        applet = QDBusConnection::connectToBus(bus.address(), "applet-" + QUuid::createUuid().toString());
        EXPECT_TRUE(applet.registerService("org.x.StatusIconMonitor.cinnamon_0"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        environment.insert("XDG_CURRENT_DESKTOP", "X-Cinnamon");
        environment.insert("GSETTINGS_BACKEND", "memory");
        environment.insert("GIO_USE_VFS", "local");
        environment.insert("NO_AT_BRIDGE", "1");
        watcher.setProcessEnvironment(environment);
        watcher.start(xappWatcher, QStringList());
        return waitFor([&] { return host.interface()->isServiceRegistered(watcherName); });
    }
    // The icon name of the status icon xapp's watcher made of the item: what
    // Cinnamon's applet is given to draw.
    QString xappIconName() {
        for (const QString& name : host.interface()->registeredServiceNames().value())
            if (name.startsWith("org.x.StatusIcon.")) {
                QDBusMessage get = QDBusMessage::createMethodCall(name, "/org/x/StatusIcon/Icon", propertiesInterface, "Get");
                get << QStringLiteral("org.x.StatusIcon") << QStringLiteral("IconName");
                const QDBusMessage reply = host.call(get, QDBus::Block, 5000);
                return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
            }
        return {};
    }
    static void save(const QImage& image, const QString& name) {
        const QString dir = qEnvironmentVariable("TW_RENDER_DIR");
        if (!dir.isEmpty()) image.scaled(96, 96).save(dir + "/" + name + ".png");
    }

    StatusImage image(const QString& name) const {
        QPixmap white(16, 16);
        white.fill(Qt::white);
        return {name, home.path() + "/icons", QIcon(white)};
    }

    TempHome home;
    PrivateBus bus;
    ManualMainQueue queue;
    QDBusConnection host{QString()};
    QDBusConnection itemBus{QString()};
    std::unique_ptr<DBusStatusItem> item;
    int openings = 0;
    QStringList chosen;
};

TEST_F(DBusStatusItemTest, RegistersWithTheWatcherAndOffersANamedIconWithWhitePixmaps) {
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
    ASSERT_FALSE(pixmaps.isEmpty());
    EXPECT_EQ(pixmaps.front().width, 16);
    EXPECT_EQ(pixmaps.front().bytes.left(4), QByteArray("\xff\xff\xff\xff", 4)) << "ARGB, network order";

    // The readout: the tooltip for hosts that show icons only, the label beside it for the others.
    EXPECT_EQ(qdbus_cast<sni::ToolTip>(itemProperty("ToolTip")).title, "Tarnwick");
    item->setTitle(" 50%");
    EXPECT_EQ(qdbus_cast<sni::ToolTip>(itemProperty("ToolTip")).title, "50%");
    EXPECT_EQ(itemProperty("XAyatanaLabel"), "50%");
}

// A login race or a panel restart: the item reaches a watcher that starts after it.
TEST_F(DBusStatusItemTest, AWatcherThatStartsLaterGetsTheItem) {
    install();
    EXPECT_FALSE(item->isRegistered());
    DBusMock watcher(bus.address(), WATCHER_TEMPLATE, watcherName);
    ASSERT_TRUE(watcher.start());
    ASSERT_TRUE(registeredSoon());

    watcher.stop();
    ASSERT_TRUE(waitFor([&] { return !item->isRegistered(); }));
    ASSERT_TRUE(watcher.start());
    EXPECT_TRUE(registeredSoon());
}

TEST_F(DBusStatusItemTest, TheMenuIsServedAsDBusMenuAndRetitledOnEachOpening) {
    install();
    sni::MenuLayout root = layout();
    EXPECT_EQ(root.properties.value("children-display"), "submenu");
    EXPECT_EQ(labels(root), QStringList({"Nothing playing", "-", "Open Notch", "Shelf__Items", "-", "Quit Tarnwick"}));
    EXPECT_EQ(root.children[0].properties.value("enabled"), false);
    EXPECT_EQ(root.children[2].properties.value("enabled"), true);
    // A key hint in a host's menu would do nothing there (and GTK hosts log one complaint per hint).
    for (const sni::MenuLayout& child : root.children)
        EXPECT_FALSE(child.properties.contains("shortcut")) << child.properties.value("label").toString().toStdString();

    // The host opens the menu: the status line is retitled and the host told to read it again.
    const QDBusMessage shown = ask(item->serviceName(), "/MenuBar", menuInterface, "AboutToShow", {0});
    EXPECT_EQ(shown.arguments().value(0), true);
    EXPECT_EQ(openings, 1);
    root = layout();
    EXPECT_EQ(root.children[0].properties.value("label"), "▶︎  Song 1 — Band");

    // A click runs the entry's command once the host has its answer.
    ask(item->serviceName(), "/MenuBar", menuInterface, "Event",
        {3, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_TRUE(waitFor([&] {
        queue.runPending();
        return chosen == QStringList{"open"};
    }));
}

// A host asks for what an item does not set, or for an item there is not:
// the answer comes at once (the default, or an error), not at the caller's
// timeout.
TEST_F(DBusStatusItemTest, TheMenuAnswersAtOnceForWhatItDoesNotHave) {
    install();
    const auto answer = [&](const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(item->serviceName(), "/MenuBar", menuInterface, method);
        message.setArguments(arguments);
        // Far longer than an answer takes, far shorter than the bus's default.
        QDBusPendingCall call = host.asyncCall(message, 3000);
        EXPECT_TRUE(waitFor([&] { return call.isFinished(); }));
        return call;
    };
    struct Case {
        int id;
        const char* name;
        QVariant value; // invalid: an error
    };
    const Case cases[] = {
        {3, "icon-name", QString()},  {3, "toggle-type", QString()}, {3, "toggle-state", -1},
        {3, "label", "Open Notch"},   {0, "label", QString()},       {0, "children-display", "submenu"},
        {2, "type", "separator"},     {3, "type", "standard"},       {3, "disposition", "normal"},
        {99, "label", QVariant()},    {-1, "icon-name", QVariant()}, {3, "no-such-property", QVariant()},
    };
    for (const Case& c : cases) {
        const QDBusPendingCall call = answer("GetProperty", {c.id, QString::fromLatin1(c.name)});
        const QString what = QString("GetProperty(%1, %2)").arg(c.id).arg(c.name);
        if (!c.value.isValid()) {
            ASSERT_TRUE(call.isError()) << what.toStdString();
            EXPECT_EQ(call.error().type(), QDBusError::InvalidArgs) << what.toStdString() << ": "
                                                                    << call.error().message().toStdString();
            continue;
        }
        ASSERT_FALSE(call.isError()) << what.toStdString() << ": " << call.error().message().toStdString();
        EXPECT_EQ(call.reply().arguments().value(0).value<QDBusVariant>().variant(), c.value) << what.toStdString();
    }

    const QDBusPendingCall unknown = answer("GetLayout", {99, -1, QStringList()});
    ASSERT_TRUE(unknown.isError());
    EXPECT_EQ(unknown.error().type(), QDBusError::InvalidArgs);
    const QDBusPendingCall entry = answer("GetLayout", {3, -1, QStringList()});
    ASSERT_FALSE(entry.isError()) << entry.error().message().toStdString();
    const auto node = qdbus_cast<sni::MenuLayout>(entry.reply().arguments().value(1));
    EXPECT_EQ(node.id, 3);
    EXPECT_EQ(node.properties.value("label"), "Open Notch");
}

// Stock GNOME runs no watcher; a watcher may run with no panel drawing its
// items. The item follows both, and a host that comes or goes later.
TEST_F(DBusStatusItemTest, TheItemSaysWhetherAPanelShowsIt) {
    install();
    SignalCounter changes;
    QObject::connect(item.get(), &DBusStatusItem::hostChanged, &changes, &SignalCounter::hit);
    // No watcher, and no XEmbed tray on the tests' display.
    EXPECT_FALSE(item->isHostAvailable());

    DBusMock watcher(bus.address(), WATCHER_TEMPLATE, watcherName, R"({"host": false})");
    ASSERT_TRUE(watcher.start());
    ASSERT_TRUE(registeredSoon());
    EXPECT_FALSE(item->isHostAvailable()) << "a watcher without a host shows nothing";

    watcher.call("/StatusNotifierWatcher", watcherName, "SetHost", {true});
    EXPECT_TRUE(waitFor([&] { return item->isHostAvailable(); }));
    EXPECT_GE(changes.count, 1);
    watcher.call("/StatusNotifierWatcher", watcherName, "SetHost", {false});
    EXPECT_TRUE(waitFor([&] { return !item->isHostAvailable(); }));

    watcher.stop();
    DBusMock panel(bus.address(), WATCHER_TEMPLATE, watcherName);
    ASSERT_TRUE(panel.start());
    EXPECT_TRUE(waitFor([&] { return item->isHostAvailable(); }));
    EXPECT_TRUE(registeredSoon());
}

// A left click opens the same menu as a right click.
TEST_F(DBusStatusItemTest, ALeftClickOpensTheMenu) {
    install();
    ask(item->serviceName(), "/StatusNotifierItem", itemInterface, "Activate", {10, 10});
    EXPECT_TRUE(waitFor([&] { return QApplication::activePopupWidget() != nullptr; }));
    EXPECT_EQ(openings, 1);
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

// Hosts that do not know where their icon is send a point of their own;
// the menu then opens where the pointer clicked.
TEST_F(DBusStatusItemTest, TheMenuOpensAtTheHostsPointOnlyNearThePointer) {
    install();
    const QPoint pointer(300, 12);
    struct Case {
        const char* host;
        QPoint point, expected;
    };
    const Case cases[] = {
        {"mate-panel's corner", {0, 25}, pointer},
        {"no point at all", {0, 0}, pointer},
        {"the icon's own corner", {310, 40}, {310, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        QCursor::setPos(pointer);
        ASSERT_EQ(QCursor::pos(), pointer);
        ask(item->serviceName(), "/StatusNotifierItem", itemInterface, "Activate", {c.point.x(), c.point.y()});
        ASSERT_TRUE(waitFor([&] { return QApplication::activePopupWidget() != nullptr; }));
        QWidget* popup = QApplication::activePopupWidget();
        EXPECT_EQ(popup->pos(), c.expected);
        popup->close();
        ASSERT_TRUE(waitFor([&] { return QApplication::activePopupWidget() == nullptr; }));
    }
}

// The keys the open menu shows are the keys it takes.
TEST_F(DBusStatusItemTest, TheOpenMenuTakesTheKeysItShows) {
    install();
    ask(item->serviceName(), "/StatusNotifierItem", itemInterface, "Activate", {0, 0});
    ASSERT_TRUE(waitFor([&] { return QApplication::activePopupWidget() != nullptr; }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList shown;
    for (QAction* action : menu->actions())
        if (!action->shortcut().isEmpty()) shown << action->shortcut().toString();
    EXPECT_EQ(shown, QStringList({"Ctrl+O", "Ctrl+,", "Ctrl+Q"}));
    QTest::keyClick(menu, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] {
        queue.runPending();
        return chosen == QStringList{"open"};
    }));
    EXPECT_TRUE(waitFor([&] { return QApplication::activePopupWidget() == nullptr; })) << "the menu closes";
}

TEST_F(DBusStatusItemTest, HostsAreToldOfANewIconOrTooltipOnlyOnAChange) {
    install();
    SignalCounter icons, tips;
    ASSERT_TRUE(host.connect(item->serviceName(), "/StatusNotifierItem", itemInterface, "NewIcon", &icons, SLOT(hit())));
    ASSERT_TRUE(host.connect(item->serviceName(), "/StatusNotifierItem", itemInterface, "NewToolTip", &tips,
                             SLOT(hit())));
    item->setImage(image("tarnwick-notch-symbolic"));
    item->setImage(image("tarnwick-notch-symbolic"));
    item->setTitle(" 2");
    item->setTitle(" 2");
    item->setImage(image("tarnwick-bolt-symbolic"));
    ASSERT_TRUE(waitFor([&] { return icons.count == 2 && tips.count == 1; }));
    // Anything still under way arrives before the answer to a later call.
    itemProperty("IconName");
    QCoreApplication::processEvents();
    EXPECT_EQ(icons.count, 2);
    EXPECT_EQ(tips.count, 1);
}

// A host that recolours nothing draws the icon in the file's own colour
// and the pixmaps as they come: both must stand out on a dark panel and on
// a light one. At 16 pixels the notch glyph's outline and pill cover about
// 30 whole pixels; a dark glyph on the dark panel, or a white one on the
// light panel, shows none.
TEST_F(DBusStatusItemTest, AHostThatDoesNotRecolourShowsTheIconOnDarkAndLightPanels) {
    DBusMock watcher(bus.address(), WATCHER_TEMPLATE, watcherName);
    ASSERT_TRUE(watcher.start());
    item->setImage(trayImage(QStringLiteral("rectangle.topthird.inset.filled"), home.path() + "/icons"));
    install();
    ASSERT_TRUE(registeredSoon());
    for (const QColor& panel : {darkPanel, lightPanel}) {
        const QImage named = paintByName(panel), pixmap = paintPixmap(panel);
        const QString shade = panel == darkPanel ? "dark" : "light";
        save(named, "tray_named_on_" + shade);
        save(pixmap, "tray_pixmap_on_" + shade);
        EXPECT_GE(visiblePixels(named, panel), 20) << "the named icon on the " << shade.toStdString() << " panel";
        EXPECT_GE(visiblePixels(pixmap, panel), 20) << "the pixmap on the " << shade.toStdString() << " panel";
    }
}

// Hosts that recolour find the convention's hooks in every glyph's file:
// a "-symbolic" name, and one colour set in the style sheet that KDE's icon
// loader replaces ("current-color-scheme", class "ColorScheme-Text",
// fill="currentColor"). Replacing it as that loader does gives the host's
// colour. (GTK recolours a symbolic icon's fills whatever their colour.)
TEST(StatusItemIcons, EveryGlyphTakesTheColourAHostSetsInItsStyleSheet) {
    TempHome home;
    for (const char* symbol : {"rectangle.topthird.inset.filled", "sparkles", "circle.dashed", "bolt.horizontal.fill"}) {
        const StatusImage image = trayImage(QString::fromLatin1(symbol), home.path() + "/icons");
        ASSERT_TRUE(image.iconName.endsWith("-symbolic")) << symbol;
        QFile file(image.themeFolder + "/" + image.iconName + ".svg");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << symbol;
        QString svg = QString::fromUtf8(file.readAll());
        EXPECT_FALSE(svg.contains(QRegularExpression("fill=\"#"))) << symbol << ": a fixed colour the style misses";
        const QRegularExpression scheme(R"((<style id="current-color-scheme"[^>]*>)[^<]*(</style>))");
        ASSERT_TRUE(svg.contains(scheme)) << symbol;
        svg.replace(scheme, R"(\1.ColorScheme-Text { color: #ff0000; }\2)");

        QSvgRenderer renderer(svg.toUtf8());
        ASSERT_TRUE(renderer.isValid()) << symbol;
        QImage painted = cell(darkPanel);
        {
            QPainter p(&painted);
            renderer.render(&p, QRectF(4, 4, 16, 16));
        }
        // Every drawn pixel is the host's red over the panel, edges mixing the two.
        int red = 0, other = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const QColor c = painted.pixelColor(x, y);
                if (c == darkPanel) continue;
                const double cover = std::clamp(1.0 - double(c.green()) / darkPanel.green(), 0.0, 1.0);
                const double r = cover * 255 + (1 - cover) * darkPanel.red(), b = (1 - cover) * darkPanel.blue();
                (std::abs(c.red() - r) <= 16 && std::abs(c.blue() - b) <= 16 ? red : other)++;
            }
        EXPECT_GE(red, 20) << symbol;
        EXPECT_EQ(other, 0) << symbol << ": parts left in another colour";
    }
}

} // namespace
} // namespace tw::test


namespace tw::test {
namespace {

// Each host is offered the icon in a form it draws, and the report says it
// is shown only when it is: a KDE-like host gets the symbolic name it
// recolours, with its folder and the pixmaps; xapp's watcher (Cinnamon's
// panel, MATE's xapp applet) turns the name into the file's path, which
// Cinnamon's applet takes for a theme's symbolic icon when it holds
// "symbolic", so it gets the plain one.
TEST_F(DBusStatusItemTest, EachHostIsOfferedAnIconFormItDraws) {
    ASSERT_TRUE(QFile::exists(xappWatcher)) << "xapp-sn-watcher is not installed";
    const QString folder = home.path() + "/icons";
    const StatusImage notch = trayImage(QStringLiteral("rectangle.topthird.inset.filled"), folder);
    item->setImage(notch);
    install();
    {
        DBusMock watcher(bus.address(), WATCHER_TEMPLATE, watcherName);
        ASSERT_TRUE(watcher.start());
        ASSERT_TRUE(registeredSoon());
        ASSERT_TRUE(waitFor([&] { return item->isHostAvailable(); }));
        EXPECT_EQ(itemProperty("IconName"), trayIconName);
        EXPECT_EQ(itemProperty("IconThemePath"), folder);
        EXPECT_FALSE(qdbus_cast<QList<sni::Pixmap>>(itemProperty("IconPixmap")).isEmpty());
        EXPECT_TRUE(item->hostDrawsIcon());
        EXPECT_EQ(reportLine(*item), "shown by the desktop's panel");
        watcher.stop();
        ASSERT_TRUE(waitFor([&] { return !item->isRegistered(); }));
    }

    QProcess xapp;
    QDBusConnection applet{QString()};
    ASSERT_TRUE(startXappWatcher(xapp, applet)) << xapp.readAllStandardError().toStdString();
    // It lists its items by its own names for them, not by their bus names.
    ASSERT_TRUE(waitFor([&] {
        queue.runPending();
        return item->isRegistered();
    }));
    ASSERT_TRUE(waitFor([&] { return item->isHostAvailable(); }));
    EXPECT_EQ(itemProperty("IconName"), "tarnwick-notch");
    EXPECT_EQ(itemProperty("IconThemePath"), folder);
    // The watcher names a blank icon until it has looked at the item's.
    QString given;
    EXPECT_TRUE(waitFor([&] {
        given = xappIconName();
        return !given.trimmed().isEmpty();
    }));
    EXPECT_EQ(given, folder + "/tarnwick-notch.svg");
    EXPECT_TRUE(QFileInfo(given).isFile()) << given.toStdString();
    EXPECT_TRUE(item->hostDrawsIcon());
    EXPECT_EQ(reportLine(*item), "shown by the desktop's panel");

    // Only the symbolic name, as the item used to offer: the watcher hands
    // on a path the applet cannot draw, and the report says so.
    StatusImage symbolicOnly = notch;
    symbolicOnly.plainIconName.clear();
    item->setImage(symbolicOnly);
    EXPECT_TRUE(waitFor([&] { return xappIconName() == folder + "/" + trayIconName + ".svg"; })) << xappIconName().toStdString();
    EXPECT_FALSE(item->hostDrawsIcon());
    EXPECT_EQ(reportLine(*item), "the desktop's panel holds the item but cannot draw its icon");

    xapp.terminate();
    xapp.waitForFinished(5000);
    QDBusConnection::disconnectFromBus(applet.name());
}

// What the item offers a host, judged as that host draws it.
TEST(StatusItemIconForms, AFormIsDrawnWhereTheHostFindsIt) {
    TempHome home;
    const QString folder = home.path() + "/icons";
    const StatusImage image = trayImage(QStringLiteral("bolt.horizontal.fill"), folder);
    ASSERT_EQ(image.iconName, "tarnwick-bolt-symbolic");
    ASSERT_EQ(image.plainIconName, "tarnwick-bolt");
    struct Case {
        const char* what;
        QString name, folder;
        bool pixmaps, viaXapp, drawn;
    };
    const Case cases[] = {
        {"a symbolic name in its folder", image.iconName, folder, false, false, true},
        {"a symbolic name, to xapp", image.iconName, folder, true, true, false},
        {"the plain name, to xapp", image.plainIconName, folder, false, true, true},
        {"a name not there, with pixmaps", "tarnwick-none", folder, true, false, true},
        {"a name not there, to xapp", "tarnwick-none", folder, true, true, false},
        {"no name, pixmaps", {}, {}, true, true, true},
        {"nothing", {}, {}, false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DBusStatusItem::drawable(c.name, c.folder, c.pixmaps, c.viaXapp), c.drawn) << c.what;
}

// A left click's menu opens beside the panel that holds the icon, never
// over the icon or the panel: the host's point lies on the panel (MATE's
// at y 12, Plasma's at y 18 on a 30-point top panel).
TEST_F(DBusStatusItemTest, TheMenuOpensBesideThePanelNeverOverIt) {
    const QRect desk = QGuiApplication::primaryScreen()->geometry();
    FakeScreens screens;
    item->placeMenusOn([&screens] { return &screens; });
    install();
    struct Case {
        const char* panel;
        QRectF free;
        QPoint click;
        // The menu's top left; y −1: its bottom at the free area's bottom.
        QPoint expected;
    };
    const int x = desk.center().x();
    const Case cases[] = {
        {"a top panel", desk.adjusted(0, 30, 0, 0), {x, 12}, {x, desk.top() + 30}},
        {"a bottom panel", desk.adjusted(0, 0, 0, -30), {x, desk.bottom() - 12}, {x, -1}},
        {"none known", desk, {x, 12}, {x, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        ScreenInfo screen = FakeScreens::plain("screen", 1, desk);
        screen.visibleFrame = c.free;
        screens.setScreens({screen});
        QCursor::setPos(c.click);
        ASSERT_EQ(QCursor::pos(), c.click);
        ask(item->serviceName(), "/StatusNotifierItem", itemInterface, "Activate", {c.click.x(), c.click.y()});
        ASSERT_TRUE(waitFor([&] { return QApplication::activePopupWidget() != nullptr; }));
        QWidget* popup = QApplication::activePopupWidget();
        const QRect menu = popup->frameGeometry();
        EXPECT_EQ(menu.left(), c.expected.x());
        if (c.expected.y() >= 0) EXPECT_EQ(menu.top(), c.expected.y());
        else EXPECT_EQ(menu.bottom(), c.free.toAlignedRect().bottom());
        EXPECT_FALSE(menu.intersects(QRect(desk.topLeft(), QSize(desk.width(), int(c.free.top()))))) << "over the top panel";
        EXPECT_FALSE(menu.contains(c.click) && c.free != QRectF(desk)) << "over the icon";
        popup->close();
        ASSERT_TRUE(waitFor([&] { return QApplication::activePopupWidget() == nullptr; }));
    }
}

} // namespace
} // namespace tw::test

#include "status_notifier_item_test.moc"
