/*
 * Shows a tray icon with a menu built from the given entries. Installing first removes what was
 * there, so a repeat call starts over, and destruction removes it too. The icon is kept across
 * installs, while titles and entry changes act only on what is installed now.
 */
#include "platform/status_item_qt.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QSystemTrayIcon>

namespace tw {

QString literalMenuText(const QString& text) {
    QString escaped = text;
    return escaped.replace('&', QStringLiteral("&&"));
}

QtStatusItem::QtStatusItem() = default;
QtStatusItem::~QtStatusItem() { remove(); }

bool QtStatusItem::isHostAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void QtStatusItem::install(std::vector<StatusMenuEntry> entries, std::function<void()> menuWillOpen) {
    remove();
    menu_ = std::make_unique<QMenu>();
    for (StatusMenuEntry& entry : entries) {
        if (entry.separator) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(literalMenuText(entry.title));
        // An entry without an action starts greyed out, even when marked enabled.
        action->setEnabled(entry.enabled && entry.action);
        if (entry.tag != 0) action->setData(entry.tag);
        if (!entry.shortcut.isEmpty()) action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + entry.shortcut.toUpper()));
        // The action is moved out only here, after the enabled check above has read it.
        if (entry.action) connect(action, &QAction::triggered, this, [fn = std::move(entry.action)] { fn(); });
    }
    if (menuWillOpen) connect(menu_.get(), &QMenu::aboutToShow, this, [fn = std::move(menuWillOpen)] { fn(); });
    tray_ = std::make_unique<QSystemTrayIcon>();
    tray_->setContextMenu(menu_.get());
    tray_->setIcon(icon_);
    tray_->setToolTip(QStringLiteral("Tarnwick"));
    tray_->show();
}

void QtStatusItem::remove() {
    // The tray icon goes first, as it points at the menu without owning it.
    tray_.reset();
    menu_.reset();
}

void QtStatusItem::setImage(const QIcon& icon) {
    icon_ = icon;
    if (tray_) tray_->setIcon(icon);
}

void QtStatusItem::setTitle(const QString& title) {
    if (tray_) tray_->setToolTip(title.isEmpty() ? QStringLiteral("Tarnwick") : title);
}

void QtStatusItem::setEntry(int tag, const QString& title, bool enabled) {
    if (!menu_) return;
    for (QAction* action : menu_->actions()) {
        // Untagged actions read as 0 too, so tag 0 must match none of them.
        if (action->data().toInt() != tag || tag == 0) continue;
        action->setText(literalMenuText(title));
        action->setEnabled(enabled);
    }
}

} // namespace tw
