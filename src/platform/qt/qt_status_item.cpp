/*
 * Shows a tray icon with a menu built from a list of entries. install builds the menu with
 * makeStatusMenu, hands it to a new tray icon and applies the stored icon and title, so setImage
 * and setTitle work before an install and outlast remove. setEntry differs: it changes only the
 * menu that exists now, by tag, and the next install starts from its own entries. Menu titles pass
 * through literalMenuText both when built and when changed.
 */
#include "platform/qt/qt_status_item.h"

#include <QAction>
#include <QCursor>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QSystemTrayIcon>

namespace tw {

QString literalMenuText(const QString& text) {
    QString escaped = text;
    return escaped.replace('&', QStringLiteral("&&"));
}

namespace {

// Qt looks for a menu action's shortcut in the window that holds the menu,
// which a tray menu has none of: the open menu takes its keys itself.
class MenuKeys final : public QObject {
public:
    // The menu is the parent, so the filter is deleted along with it and needs no other owner.
    explicit MenuKeys(QMenu& menu) : QObject(&menu), menu_(menu) { menu.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (QAction* action : menu_.actions()) {
            if (action->shortcut().isEmpty() || action->shortcut() != pressed || !action->isEnabled()) continue;
            // Closed before the trigger, so the action's handler does not run under an open popup.
            menu_.close();
            action->trigger();
            return true;
        }
        return false;
    }

private:
    QMenu& menu_;
};

} // namespace

std::unique_ptr<QMenu> makeStatusMenu(std::vector<StatusMenuEntry> entries, std::function<void()> menuWillOpen) {
    auto menu = std::make_unique<QMenu>();
    new MenuKeys(*menu);
    for (StatusMenuEntry& entry : entries) {
        if (entry.separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(literalMenuText(entry.title));
        // Must come before the connect below, which moves entry.action away; tested afterwards,
        // the function could no longer tell whether the entry has anything to run.
        action->setEnabled(entry.enabled && entry.action);
        if (entry.tag != 0) action->setData(entry.tag);
        // A shortcut of "q" becomes Ctrl+Q.
        if (!entry.shortcut.isEmpty()) action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + entry.shortcut.toUpper()));
        if (entry.action) QObject::connect(action, &QAction::triggered, menu.get(), [fn = std::move(entry.action)] { fn(); });
    }
    if (menuWillOpen) QObject::connect(menu.get(), &QMenu::aboutToShow, menu.get(), [fn = std::move(menuWillOpen)] { fn(); });
    return menu;
}

void retitleStatusMenu(QMenu& menu, int tag, const QString& title, bool enabled) {
    // Entries without a tag carry no data, which toInt reads as 0, so a tag of 0 would otherwise
    // retitle every one of them and the separators too.
    if (tag == 0) return;
    for (QAction* action : menu.actions()) {
        if (action->data().toInt() != tag) continue;
        action->setText(literalMenuText(title));
        action->setEnabled(enabled);
    }
}

QtStatusItem::QtStatusItem() = default;
QtStatusItem::~QtStatusItem() { remove(); }

bool QtStatusItem::isHostAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void QtStatusItem::install(std::vector<StatusMenuEntry> entries, std::function<void()> menuWillOpen) {
    remove();
    menu_ = makeStatusMenu(std::move(entries), std::move(menuWillOpen));
    tray_ = std::make_unique<QSystemTrayIcon>();
    // The tray icon does not take ownership of the menu: menu_ has to outlive it, which is why
    // remove resets tray_ first.
    tray_->setContextMenu(menu_.get());
    // The same menu on a left click.
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && menu_) menu_->popup(QCursor::pos());
    });
    tray_->setIcon(icon_);
    tray_->setToolTip(title_.isEmpty() ? QStringLiteral("Tarnwick") : title_);
    tray_->show();
}

void QtStatusItem::remove() {
    tray_.reset();
    menu_.reset();
}

void QtStatusItem::setImage(const StatusImage& image) {
    icon_ = image.pixmaps;
    if (tray_) tray_->setIcon(icon_);
}

void QtStatusItem::setTitle(const QString& title) {
    title_ = title;
    if (tray_) tray_->setToolTip(title.isEmpty() ? QStringLiteral("Tarnwick") : title);
}

void QtStatusItem::setEntry(int tag, const QString& title, bool enabled) {
    if (menu_) retitleStatusMenu(*menu_, tag, title, enabled);
}

} // namespace tw
