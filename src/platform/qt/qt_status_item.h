#pragma once

#include "platform/status_item.h"

#include <QObject>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace tw {

// The status item as Qt's tray icon: the XEmbed tray where no
// StatusNotifierWatcher runs. Tray hosts show an icon only: the title goes
// into the tooltip. A left click opens the menu as a right click does.
class QtStatusItem final : public QObject, public StatusItem {
    Q_OBJECT
public:
    QtStatusItem();
    ~QtStatusItem() override;

    bool isHostAvailable() const override;
    bool isInstalled() const override { return tray_ != nullptr; }
    void install(std::vector<StatusMenuEntry> menu, std::function<void()> menuWillOpen) override;
    void remove() override;
    void setImage(const StatusImage& image) override;
    void setTitle(const QString& title) override;
    void setEntry(int tag, const QString& title, bool enabled) override;

private:
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    QIcon icon_;
    QString title_;
};

// "&" in a menu title is shown as itself, not as a mnemonic.
QString literalMenuText(const QString& text);
// The menu of `entries`; `menuWillOpen` runs each time it is about to show.
std::unique_ptr<QMenu> makeStatusMenu(std::vector<StatusMenuEntry> entries, std::function<void()> menuWillOpen);
// Retitles the entries of `tag` (0 never matches).
void retitleStatusMenu(QMenu& menu, int tag, const QString& title, bool enabled);

} // namespace tw
