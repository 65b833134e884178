#pragma once

#include "platform/dbus/status_notifier_types.h"
#include "platform/main_queue.h"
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
    // True while a host draws the installed item: the watcher's, or the XEmbed tray.
    bool isShown() const;
    // True once the item knows whether a host shows it: no watcher runs, or
    // the watcher has answered the registration and whether it has a host.
    bool isSettled() const;

    // What the bus adaptors read and call.
    QString iconName() const { return image_.iconName; }
    QString iconThemePath() const { return image_.themeFolder; }
    const sni::Pixmaps& iconPixmaps() const { return pixmaps_; }
    sni::ToolTip toolTip() const;
    QString label() const { return title_; }
    // The menu opened where the host says, or at the pointer where the
    // host's point is not near it (see `menuPlace`).
    void popUpMenu(int x, int y);
    // Where the menu opens for a host's point: some hosts send (0, 0) or a
    // corner of their own (mate-panel's Activate(0, 25)) instead of the
    // icon's place, which is where the pointer clicked.
    static QPoint menuPlace(QPoint host, QPoint pointer);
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
    // True for a host that shows the label in place of the icon.
    bool watcherHidesIconForLabel() const;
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
};

} // namespace tw
