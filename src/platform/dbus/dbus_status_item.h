#pragma once

#include "platform/dbus/status_notifier_types.h"
#include "platform/main_queue.h"
#include "platform/screens.h"
#include "platform/status_item.h"

#include <QDBusConnection>
#include <QObject>
#include <QPoint>
#include <memory>

class QDBusServiceWatcher;
class QMenu;

namespace tw {

class QtStatusItem;

// The status item as a StatusNotifierItem of our own, with its menu as
// com.canonical.dbusmenu, on the session bus. It follows the watcher's name:
// a tray host that starts after the app (a login race, a panel restart) gets
// the item when it appears. While no watcher runs, Qt's XEmbed tray icon
// stands in. It follows whether the watcher has a host, that is a panel
// that draws the items, too.
class DBusStatusItem final : public QObject, public StatusItem {
    Q_OBJECT
public:
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";

    DBusStatusItem(MainQueue& queue, const QDBusConnection& bus = QDBusConnection::sessionBus());
    ~DBusStatusItem() override;

    // A watcher with a host, or else an XEmbed tray.
    bool isHostAvailable() const override;
    bool isInstalled() const override { return installed_; }
    void install(std::vector<StatusMenuEntry> menu, std::function<void()> menuWillOpen) override;
    void remove() override;
    void setImage(const StatusImage& image) override;
    void setTitle(const QString& title) override;
    void setEntry(int tag, const QString& title, bool enabled) override;

    // The item's name on the bus while installed.
    QString serviceName() const { return service_; }
    // True while a watcher runs and the item is registered with it.
    bool isRegistered() const { return registered_; }
    // True while a host shows the installed item: the watcher's, or the XEmbed tray.
    bool isShown() const;
    // Whether the host that shows the item can draw the icon it is offered:
    // a name it finds, or pixmaps. Xapp's watcher hands Cinnamon's panel a
    // name's file as a path, which that panel takes for a theme's symbolic
    // icon when it holds "symbolic", and draws nothing.
    bool hostDrawsIcon() const;
    // The same for one form, offered to xapp's watcher or to another host.
    static bool drawable(const QString& iconName, const QString& themePath, bool hasPixmaps, bool viaXapp);
    // True once the item knows whether a host shows it: no watcher runs, or
    // the watcher has answered the registration and whether it has a host.
    bool isSettled() const;

    // What the bus adaptors read and call: xapp's watcher gets the name
    // without "symbolic".
    QString iconName() const;
    QString iconThemePath() const { return image_.themeFolder; }
    const sni::Pixmaps& iconPixmaps() const { return pixmaps_; }
    sni::ToolTip toolTip() const;
    QString label() const { return title_; }
    // The menu opened where the host says, or at the pointer where the
    // host's point is not near it, beside the panel (see `menuPlace`).
    void popUpMenu(int x, int y);
    // The screens the menu opens on, whose panels it keeps clear of, as
    // they are when it opens; none: Qt's screens.
    void placeMenusOn(std::function<const Screens*()> screens) { screens_ = std::move(screens); }
    // Where the menu of `size` opens (its top left) for a host's point: some
    // hosts send (0, 0) or a corner of their own (mate-panel's Activate(0,
    // 25)) instead of the icon's place, which is where the pointer clicked.
    // It opens beside the panel that holds the icon, never over the icon or
    // that panel: below a top panel, above a bottom one, beside a side one,
    // as the screen's frame and what its panels leave (`free`) say.
    static QPoint menuPlace(QPoint host, QPoint pointer, QSize size, const QRect& screen, const QRect& free);
    uint menuRevision() const { return revision_; }
    sni::MenuLayout menuLayout(int parentId, const QStringList& names) const;
    std::optional<QVariantMap> menuItem(int id, const QStringList& names) const;
    // A host opens the menu: its status lines are retitled; true when any changed.
    bool menuOpening();
    // A host clicked the item `id`.
    void menuClicked(int id);

signals:
    // isHostAvailable() may have changed.
    void hostChanged();
    void iconChanged();
    void toolTipChanged();
    void menuLayoutChanged(uint revision);

private slots:
    void readHost();

private:
    void followWatcher(bool running);
    void setHostRegistered(bool registered);
    // Puts the item's object on the bus, with the Ayatana label or without.
    bool exportItem(bool labelled);
    // The watcher's executable's name, "" when unknown.
    QString watcherProgram() const;
    // True for a host that shows the label in place of the icon.
    bool watcherHidesIconForLabel() const;
    // Follows whether the item is served by xapp's watcher (Cinnamon's, and
    // MATE's xapp applet), telling hosts of the name that changes with it.
    void followWatcherProgram();
    void registerWithWatcher();
    void showOnXEmbedTray();
    QVariantMap properties(std::size_t index) const;

    MainQueue& queue_;
    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_ = nullptr;
    QObject* itemObject_ = nullptr;
    QObject* menuObject_ = nullptr;
    bool installed_ = false;
    bool registered_ = false;
    bool exported_ = false;
    bool labelled_ = false;
    bool viaXapp_ = false;
    bool watcherRunning_ = false;
    bool hostRegistered_ = false;
    bool hostKnown_ = false;
    bool registering_ = false;
    int installs_ = 0;
    QString service_;
    std::vector<StatusMenuEntry> entries_;
    std::function<void()> menuWillOpen_;
    std::unique_ptr<QMenu> menu_;
    bool opening_ = false;
    bool retitled_ = false;
    // Gone with the item, so a click still queued then does nothing.
    Lifetime lifetime_;
    uint revision_ = 1;
    StatusImage image_;
    sni::Pixmaps pixmaps_;
    QString title_;
    std::unique_ptr<QtStatusItem> xembed_;
    std::function<const Screens*()> screens_;
};

} // namespace tw
