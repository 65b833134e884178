#include "platform/dbus/dbus_status_item.h"

#include "platform/dbus/status_notifier_adaptors.h"
#include "platform/qt_status_item.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QLoggingCategory>
#include <QMenu>

Q_LOGGING_CATEGORY(trayLog, "tarnwick.dbus.tray")

namespace tw {

namespace {
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString menuPath = QStringLiteral("/MenuBar");

// dbusmenu reads "_" as the mark of an access key.
QString menuLabel(const QString& title) {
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
}

DBusStatusItem::~DBusStatusItem() { remove(); }

bool DBusStatusItem::isHostAvailable() const {
    if (bus_.isConnected() && bus_.interface()->isServiceRegistered(QString::fromLatin1(watcherService))) return true;
    return QtStatusItem().isHostAvailable();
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
        service_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++installs_);
        itemObject_ = new QObject(this);
        new StatusNotifierItemAdaptor(itemObject_, *this);
        menuObject_ = new QObject(this);
        new DBusMenuAdaptor(menuObject_, *this);
        exported_ = bus_.registerObject(itemPath, itemObject_, QDBusConnection::ExportAdaptors) &&
                    bus_.registerObject(menuPath, menuObject_, QDBusConnection::ExportAdaptors) &&
                    bus_.registerService(service_);
        if (!exported_) qCWarning(trayLog) << "the tray item could not be put on the session bus";
    }
    if (exported_ && bus_.interface()->isServiceRegistered(QString::fromLatin1(watcherService))) registerWithWatcher();
    else showOnXEmbedTray();
}

void DBusStatusItem::remove() {
    installed_ = registered_ = false;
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

void DBusStatusItem::followWatcher(bool running) {
    if (!installed_ || !exported_) return;
    if (running) {
        registerWithWatcher();
    } else {
        registered_ = false;
        showOnXEmbedTray();
    }
}

void DBusStatusItem::registerWithWatcher() {
    // The host shows the item itself; Qt's tray icon would be a second one.
    xembed_.reset();
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(watcherService),
                                                       QStringLiteral("/StatusNotifierWatcher"),
                                                       QString::fromLatin1(watcherService),
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    const int install = installs_;
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, install](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (!installed_ || install != installs_) return;
        if (w->isError()) {
            qCWarning(trayLog) << "the tray host did not take the item:" << w->error().message();
            showOnXEmbedTray();
            return;
        }
        registered_ = true;
    });
}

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
    const bool same =
        image.iconName == image_.iconName && image.themeFolder == image_.themeFolder && pixmaps == pixmaps_;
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
    const QString text = title_.trimmed();
    return {{}, {}, text.isEmpty() ? QStringLiteral("Tarnwick") : text, {}};
}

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
    if (opening_) retitled_ = true;
    else emit menuLayoutChanged(++revision_);
}

void DBusStatusItem::popUpMenu(int x, int y) {
    if (!menu_) return;
    menu_->popup(x == 0 && y == 0 ? QCursor::pos() : QPoint(x, y));
}

QVariantMap DBusStatusItem::properties(std::size_t index) const {
    const StatusMenuEntry& entry = entries_[index];
    if (entry.separator) return {{QStringLiteral("type"), QStringLiteral("separator")}};
    QVariantMap map{{QStringLiteral("label"), menuLabel(entry.title)},
                    {QStringLiteral("enabled"), entry.enabled && bool(entry.action)},
                    {QStringLiteral("visible"), true}};
    if (!entry.shortcut.isEmpty())
        map.insert(QStringLiteral("shortcut"),
                   QVariant::fromValue(QList<QStringList>{{QStringLiteral("Control"), entry.shortcut}}));
    return map;
}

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

sni::MenuLayout DBusStatusItem::menuLayout(int parentId, const QStringList& names) const {
    sni::MenuLayout node{parentId, menuItem(parentId, names).value_or(QVariantMap{}), {}};
    if (parentId != 0) return node;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        node.children << sni::MenuLayout{int(i + 1), *menuItem(int(i + 1), names), {}};
    return node;
}

bool DBusStatusItem::menuOpening() {
    opening_ = true;
    retitled_ = false;
    if (menuWillOpen_) menuWillOpen_();
    opening_ = false;
    if (retitled_) emit menuLayoutChanged(++revision_);
    return retitled_;
}

void DBusStatusItem::menuClicked(int id) {
    if (id <= 0 || std::size_t(id) > entries_.size() || !entries_[std::size_t(id - 1)].action) return;
    // Run after the host's call has been answered: the command may remove the item.
    queue_.post([alive = std::weak_ptr<bool>(alive_), action = entries_[std::size_t(id - 1)].action] {
        if (alive.lock()) action();
    });
}

} // namespace tw
