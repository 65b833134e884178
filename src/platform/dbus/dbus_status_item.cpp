/*
 * Shows the application's icon and menu in the desktop's tray. When a StatusNotifierWatcher is on
 * the bus, it exports an item object and a menu object and registers their service name with the
 * watcher; without one, or when the export or the registration fails, it puts up a Qt tray icon
 * instead. Nothing is shown before install, and remove undoes it, while image and title are kept
 * across both. The entries vector feeds both kinds of menu, and setEntry keeps them in step.
 */
#include "platform/dbus/dbus_status_item.h"

#include "platform/dbus/status_notifier_adaptors.h"
#include "platform/qt/qt_status_item.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QMenu>
#include <QScreen>

Q_LOGGING_CATEGORY(trayLog, "tarnwick.dbus.tray")

namespace tw {

namespace {
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString menuPath = QStringLiteral("/MenuBar");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

// dbusmenu reads "_" as the mark of an access key.
QString menuLabel(const QString& title) {
    // A title such as "save_as" goes out as "save__as", which the host draws with one underscore.
    QString label = title;
    return label.replace(QLatin1Char('_'), QStringLiteral("__"));
}
} // namespace

DBusStatusItem::DBusStatusItem(MainQueue& queue, const QDBusConnection& bus) : queue_(queue), bus_(bus) {
    sni::registerTypes();
    if (!bus_.isConnected()) return;
    watcher_ = new QDBusServiceWatcher(QString::fromLatin1(watcherService), bus_,
                                       QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) { followWatcher(!owner.isEmpty()); });
    // A host that comes or goes while the watcher stays.
    const QString service = QString::fromLatin1(watcherService);
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus_.connect(service, watcherPath, service, QString::fromLatin1(signal), this, SLOT(readHost()));
    bus_.connect(service, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                 QStringLiteral("PropertiesChanged"), this, SLOT(readHost()));
    // Asked after the watch and the signals are set up, so a watcher that starts in between is
    // still noticed. One that was already running causes no owner change, so its host state is
    // read here.
    watcherRunning_ = bus_.interface()->isServiceRegistered(service);
    if (watcherRunning_) readHost();
}

DBusStatusItem::~DBusStatusItem() { remove(); }

// With a watcher running, this is the last state taken by readHost, which may still be waiting for
// its reply; isSettled tells whether it has come.
bool DBusStatusItem::isHostAvailable() const {
    if (watcherRunning_) return hostRegistered_;
    return QtStatusItem().isHostAvailable();
}

// On the watcher's side two things must hold: the watcher took the item, and a host is there to
// draw it. An accepted item without a host is not on screen.
bool DBusStatusItem::isShown() const {
    if (!installed_) return false;
    if (watcherRunning_) return registered_ && hostRegistered_;
    return xembed_ && xembed_->isHostAvailable();
}

// For the name "app" and the folder "/x/icons" this looks for /x/icons/app.svg, then
// /x/icons/app.png, then the icon theme. If none is found, pixmaps still make the icon drawable,
// except via Xapp, where a name containing "symbolic" is refused as well.
bool DBusStatusItem::drawable(const QString& iconName, const QString& themePath, bool hasPixmaps, bool viaXapp) {
    if (iconName.isEmpty()) return hasPixmaps;
    const QString file = themePath + QLatin1Char('/') + iconName;
    const bool found = (!themePath.isEmpty() && (QFile::exists(file + QStringLiteral(".svg")) ||
                                                 QFile::exists(file + QStringLiteral(".png")))) ||
                       QIcon::hasThemeIcon(iconName);
    // Xapp's watcher goes by the name whenever there is one; other hosts
    // fall back to the pixmaps.
    if (viaXapp) return found && !iconName.contains(QLatin1String("symbolic"));
    return found || hasPixmaps;
}

bool DBusStatusItem::hostDrawsIcon() const {
    // Qt's tray icon draws what it is given.
    if (!watcherRunning_) return true;
    return drawable(iconName(), iconThemePath(), !pixmaps_.isEmpty(), viaXapp_);
}

QString DBusStatusItem::iconName() const {
    return viaXapp_ && !image_.plainIconName.isEmpty() ? image_.plainIconName : image_.iconName;
}

// False while an answer is outstanding: either the host state has not been read since the watcher
// appeared, or the registration has not been answered.
bool DBusStatusItem::isSettled() const {
    if (!watcherRunning_) return true;
    return hostKnown_ && !registering_;
}

void DBusStatusItem::readHost() {
    if (!watcherRunning_) return;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(watcherService), watcherPath,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << QString::fromLatin1(watcherService) << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        // The watcher may have gone while the call was out; a late answer must not overwrite the
        // state followWatcher has reset.
        if (!watcherRunning_) return;
        const QDBusMessage reply = w->reply();
        // A watcher that cannot say is taken at its word that it serves a host.
        const QVariant value = reply.arguments().value(0).value<QDBusVariant>().variant();
        // Set before the call below, which may emit hostChanged, so a listener that asks isSettled
        // sees the host as known.
        hostKnown_ = true;
        setHostRegistered(w->isError() || value.metaType() != QMetaType::fromType<bool>() || value.toBool());
    });
}

void DBusStatusItem::setHostRegistered(bool registered) {
    if (registered == hostRegistered_) return;
    hostRegistered_ = registered;
    qCInfo(trayLog) << (registered ? "a tray host shows the item" : "no tray host shows the item");
    emit hostChanged();
}

void DBusStatusItem::install(std::vector<StatusMenuEntry> menu, std::function<void()> menuWillOpen) {
    remove();
    installed_ = true;
    entries_ = std::move(menu);
    menuWillOpen_ = std::move(menuWillOpen);
    menu_ = makeStatusMenu(entries_, [this] {
        if (menuWillOpen_) menuWillOpen_();
    });
    if (bus_.isConnected()) {
        // The counter gives each install a bus name of its own: the second install in process 4711
        // is org.kde.StatusNotifierItem-4711-2. registerWithWatcher also uses it to recognise
        // replies to an earlier install.
        service_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++installs_);
        auto* menuObject = new DBusMenuObject(this);
        new DBusMenuAdaptor(menuObject, *this);
        menuObject_ = menuObject;
        // Both objects are exported before the name is taken, so a client that sees the name finds
        // them there. The first step that fails stops the rest and leaves the Qt tray icon to show
        // the item.
        exported_ = exportItem(!watcherHidesIconForLabel()) &&
                    bus_.registerObject(menuPath, menuObject_, QDBusConnection::ExportAdaptors) &&
                    bus_.registerService(service_);
        if (!exported_) qCWarning(trayLog) << "the tray item could not be put on the session bus";
    }
    // exported_ is tested first because it is false without a bus connection, when there is no bus
    // interface to ask. The bus is asked afresh, since watcherRunning_ only changes once the owner
    // signal has been delivered.
    if (exported_ && bus_.interface()->isServiceRegistered(QString::fromLatin1(watcherService))) registerWithWatcher();
    else showOnXEmbedTray();
}

// Also runs with nothing installed, from install and from the destructor. The objects leave the
// bus before they are deleted, and the entries they read are cleared after them.
void DBusStatusItem::remove() {
    installed_ = registered_ = registering_ = false;
    xembed_.reset();
    if (exported_) {
        bus_.unregisterService(service_);
        bus_.unregisterObject(itemPath);
        bus_.unregisterObject(menuPath);
    }
    exported_ = false;
    delete itemObject_;
    delete menuObject_;
    itemObject_ = menuObject_ = nullptr;
    menu_.reset();
    entries_.clear();
    menuWillOpen_ = nullptr;
    service_.clear();
}

// Runs at each change of owner, so also when one watcher directly replaces another and running
// stays true: the host state is then read again and the item registered with the newcomer.
void DBusStatusItem::followWatcher(bool running) {
    watcherRunning_ = running;
    hostKnown_ = false;
    if (running) {
        readHost();
    } else {
        hostRegistered_ = false;
        emit hostChanged();
    }
    // Without an exported item there is nothing to register, and install has already chosen the Qt
    // tray icon.
    if (!installed_ || !exported_) return;
    if (running) {
        registerWithWatcher();
    } else {
        registered_ = false;
        showOnXEmbedTray();
    }
}

// Exports the item with or without a label, to suit the watcher's program. When the kind changes,
// the old object is taken off the bus and a new one takes its place at the same path; when it does
// not, the exported object stays.
bool DBusStatusItem::exportItem(bool labelled) {
    if (itemObject_ && labelled == labelled_) return true;
    if (itemObject_) {
        bus_.unregisterObject(itemPath);
        delete itemObject_;
    }
    itemObject_ = new QObject(this);
    if (labelled) new LabelledStatusNotifierItemAdaptor(itemObject_, *this);
    else new StatusNotifierItemAdaptor(itemObject_, *this);
    labelled_ = labelled;
    return bus_.registerObject(itemPath, itemObject_, QDBusConnection::ExportAdaptors);
}

// Finds the program behind the watcher's bus name through its process id: if process 900 runs
// /usr/bin/mate-panel, the result is "mate-panel". It is empty when the name has no owner or the
// link cannot be read, and an empty name matches none of the programs it is compared with.
QString DBusStatusItem::watcherProgram() const {
    const auto pid = bus_.interface()->servicePid(QString::fromLatin1(watcherService));
    if (!pid.isValid()) return {};
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid.value()))).fileName();
}

bool DBusStatusItem::watcherHidesIconForLabel() const {
    const QString program = watcherProgram();
    // MATE's notification area, out of the panel's process or in it.
    return program == QLatin1String("notification-area-applet") || program == QLatin1String("mate-panel");
}

// viaXapp_ decides which name iconName returns, so the name is taken before and after the switch
// and hosts hear of it only if it differs. An image without a plain name causes no signal.
void DBusStatusItem::followWatcherProgram() {
    const bool viaXapp = watcherProgram() == QLatin1String("xapp-sn-watcher");
    if (viaXapp == viaXapp_) return;
    const QString before = iconName();
    viaXapp_ = viaXapp;
    if (iconName() != before) emit iconChanged();
}

void DBusStatusItem::registerWithWatcher() {
    // The host shows the item itself; Qt's tray icon would be a second one.
    xembed_.reset();
    // A new watcher may be another host: the item it is given suits it.
    if (!exportItem(!watcherHidesIconForLabel()))
        qCWarning(trayLog) << "the tray item could not be put on the session bus";
    followWatcherProgram();
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(watcherService),
                                                       QStringLiteral("/StatusNotifierWatcher"),
                                                       QString::fromLatin1(watcherService),
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    // The install number travels with the call. If the item is removed or installed again before
    // the answer comes, the handler leaves the newer state alone, including its registering_ flag.
    const int install = installs_;
    registering_ = true;
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, install](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (!installed_ || install != installs_) return;
        registering_ = false;
        if (w->isError()) {
            qCWarning(trayLog) << "the tray host did not take the item:" << w->error().message();
            showOnXEmbedTray();
            return;
        }
        registered_ = true;
    });
}

// Does nothing when the Qt icon is already up. The stored image and title are set before install,
// so the icon does not start out without them.
void DBusStatusItem::showOnXEmbedTray() {
    if (xembed_) return;
    xembed_ = std::make_unique<QtStatusItem>();
    xembed_->setImage(image_);
    xembed_->setTitle(title_);
    xembed_->install(entries_, [this] {
        if (menuWillOpen_) menuWillOpen_();
    });
}

void DBusStatusItem::setImage(const StatusImage& image) {
    sni::Pixmaps pixmaps = sni::pixmapsOf(image.pixmaps);
    // The pixmaps are compared in their converted form, the one hosts receive. Setting an equal
    // image again emits nothing, so callers may do it freely without making the host read the icon
    // again.
    const bool same = image.iconName == image_.iconName && image.themeFolder == image_.themeFolder &&
                      image.plainIconName == image_.plainIconName && pixmaps == pixmaps_;
    image_ = image;
    pixmaps_ = std::move(pixmaps);
    if (same) return;
    if (xembed_) xembed_->setImage(image_);
    emit iconChanged();
}

void DBusStatusItem::setTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    if (xembed_) xembed_->setTitle(title_);
    emit toolTipChanged();
}

sni::ToolTip DBusStatusItem::toolTip() const {
    // A title of nothing but spaces counts as empty and gives way to the application's name.
    const QString text = title_.trimmed();
    return {{}, {}, text.isEmpty() ? QStringLiteral("Tarnwick") : text, {}};
}

// Changes every entry that carries the tag; tag 0 is refused, so entries with it keep their title
// and state. The exported layout, the local menu and the Qt icon's menu are brought up to date
// together, and only when something differs.
void DBusStatusItem::setEntry(int tag, const QString& title, bool enabled) {
    if (tag == 0) return;
    bool changed = false;
    for (StatusMenuEntry& entry : entries_) {
        if (entry.tag != tag || (entry.title == title && entry.enabled == enabled)) continue;
        entry.title = title;
        entry.enabled = enabled;
        changed = true;
    }
    if (!changed) return;
    if (menu_) retitleStatusMenu(*menu_, tag, title, enabled);
    if (xembed_) xembed_->setEntry(tag, title, enabled);
    // While menuOpening runs its callback, changes are only noted, so the host gets one new
    // revision for all of them instead of one for each entry.
    if (opening_) retitled_ = true;
    else emit menuLayoutChanged(++revision_);
}

void DBusStatusItem::popUpMenu(int x, int y) {
    if (!menu_) return;
    const QPoint host(x, y), pointer = QCursor::pos();
    // With empty rectangles menuPlace only chooses between the two points. That choice picks the
    // screen, and the second call then moves the menu clear of the panel. If no screen holds the
    // point, the rectangles stay empty and the menu opens at the point itself.
    const QPoint near = menuPlace(host, pointer, {}, {}, {});
    QRect screen, free;
    if (const Screens* screens = screens_ ? screens_() : nullptr) {
        for (const ScreenInfo& s : screens->screens())
            if (frameContains(s.frame, near)) {
                screen = s.frame.toAlignedRect();
                free = s.visibleFrame.toAlignedRect();
            }
    } else if (const QScreen* s = QGuiApplication::screenAt(near)) {
        screen = s->geometry();
        free = s->availableGeometry();
    }
    menu_->popup(menuPlace(host, pointer, menu_->sizeHint(), screen, free));
}

QPoint DBusStatusItem::menuPlace(QPoint host, QPoint pointer, QSize size, const QRect& screen, const QRect& free) {
    // A host's point for its icon lies within a panel's height of the click.
    constexpr int near = 64;
    // A host point of (1900, 1070) with the pointer at (1890, 1060) is 20 away and is used. A host
    // that sends (0, 0) for the same click is 2950 away, so the pointer is used.
    QPoint at = (host - pointer).manhattanLength() <= near ? host : pointer;
    // On a 1920 by 1080 screen whose free area is the top 1040 rows, bottom() is 1039. A point at
    // y 1070 lies in the panel, so a menu 300 high is placed at y 740 and ends just above the
    // panel. Only one axis is moved, and a point inside the free area stays where it is.
    if (!screen.contains(at) || !free.isValid()) return at;
    // The panel is the strip of the screen its free area leaves, on the point's side.
    if (at.y() < free.top()) at.setY(free.top());
    else if (at.y() > free.bottom()) at.setY(free.bottom() + 1 - size.height());
    else if (at.x() < free.left()) at.setX(free.left());
    else if (at.x() > free.right()) at.setX(free.right() + 1 - size.width());
    return at;
}

// The index must be below the number of entries. An entry without an action is reported as
// disabled whatever its own flag says, matching menuClicked, which ignores it.
QVariantMap DBusStatusItem::properties(std::size_t index) const {
    const StatusMenuEntry& entry = entries_[index];
    if (entry.separator) return {{QStringLiteral("type"), QStringLiteral("separator")}};
    QVariantMap map{{QStringLiteral("label"), menuLabel(entry.title)},
                    {QStringLiteral("enabled"), entry.enabled && bool(entry.action)},
                    {QStringLiteral("visible"), true}};
    // No "shortcut": a host's menu would show a key that does nothing there
    // (it is its menu, not ours), and GTK hosts complain of each hint.
    return map;
}

// Id 0 is the root and entry i has id i + 1: with five entries, ids 1 to 5 exist, while 6 and -1
// give nullopt. An empty list of names asks for every property, and names the item lacks are left
// out.
std::optional<QVariantMap> DBusStatusItem::menuItem(int id, const QStringList& names) const {
    QVariantMap all;
    if (id == 0) all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    else if (id > 0 && std::size_t(id) <= entries_.size()) all = properties(std::size_t(id - 1));
    else return std::nullopt;
    if (names.isEmpty()) return all;
    QVariantMap picked;
    for (const QString& name : names)
        if (all.contains(name)) picked.insert(name, all.value(name));
    return picked;
}

// The menu is flat, so only the root has children. An unknown parent gives a node with no
// properties, while the ids made in the loop are always in range, so their menuItem has a value.
sni::MenuLayout DBusStatusItem::menuLayout(int parentId, const QStringList& names) const {
    sni::MenuLayout node{parentId, menuItem(parentId, names).value_or(QVariantMap{}), {}};
    if (parentId != 0) return node;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        node.children << sni::MenuLayout{int(i + 1), *menuItem(int(i + 1), names), {}};
    return node;
}

// Lets the application refresh its entries just before the host draws the menu. The result says
// whether setEntry changed one meanwhile, so that the host's copy is out of date.
bool DBusStatusItem::menuOpening() {
    opening_ = true;
    retitled_ = false;
    if (menuWillOpen_) menuWillOpen_();
    opening_ = false;
    if (retitled_) emit menuLayoutChanged(++revision_);
    return retitled_;
}

void DBusStatusItem::menuClicked(int id) {
    // The id comes from the host, so it is checked before it becomes an index: 3 means
    // entries_[2]. Unknown ids and entries without an action are ignored.
    if (id <= 0 || std::size_t(id) > entries_.size() || !entries_[std::size_t(id - 1)].action) return;
    // Run after the host's call has been answered: the command may remove the item.
    queue_.post(lifetime_, entries_[std::size_t(id - 1)].action);
}

} // namespace tw
