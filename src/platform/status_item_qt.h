#pragma once

#include "platform/status_item.h"

#include <QObject>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace tw {

// The status item as a tray icon (StatusNotifierItem where a watcher runs,
// else the XEmbed tray). Tray hosts show an icon only: the title goes into
// the tooltip and the item's title.
class QtStatusItem final : public QObject, public StatusItem {
    Q_OBJECT
public:
    QtStatusItem();
    ~QtStatusItem() override;

    bool isHostAvailable() const override;
    bool isInstalled() const override { return tray_ != nullptr; }
    void install(std::vector<StatusMenuEntry> menu, std::function<void()> menuWillOpen) override;
    void remove() override;
    void setImage(const QIcon& icon) override;
    void setTitle(const QString& title) override;
    void setEntry(int tag, const QString& title, bool enabled) override;

private:
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    QIcon icon_;
};

// "&" in a menu title is shown as itself, not as a mnemonic.
QString literalMenuText(const QString& text);

} // namespace tw
