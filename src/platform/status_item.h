#pragma once

#include <QIcon>
#include <QString>
#include <functional>
#include <vector>

namespace tw {

// One entry of the status item's menu.
struct StatusMenuEntry {
    QString title;
    std::function<void()> action; // none: a status line
    int tag = 0;                  // 0: not retitled later
    QString shortcut;             // a key for Ctrl, e.g. "o", taken while our own menu is open
    bool enabled = true;
    bool separator = false;
    static StatusMenuEntry divider() { return {{}, {}, 0, {}, false, true}; }
};

// What the item shows: a named icon that the tray host looks up (and can
// recolour to suit its panel), with drawn pixmaps for hosts that cannot.
struct StatusImage {
    QString iconName;
    // The folder holding `iconName` when it is not in the desktop's theme.
    QString themeFolder;
    QIcon pixmaps;
    // The same icon in `themeFolder` under a name without "symbolic", for
    // hosts that draw a name holding it as a theme's symbolic icon only.
    QString plainIconName;
};

// The application's item in the desktop's tray (the menu bar item of other
// systems): an image, a short text, and a menu.
class StatusItem {
public:
    virtual ~StatusItem() = default;
    // Whether a tray host runs and could show the item now.
    virtual bool isHostAvailable() const = 0;
    virtual bool isInstalled() const = 0;
    // Shows the item with a new menu; `menuWillOpen` runs each time it opens,
    // from a right click and from a left click alike.
    virtual void install(std::vector<StatusMenuEntry> menu, std::function<void()> menuWillOpen) = 0;
    virtual void remove() = 0;
    virtual void setImage(const StatusImage& image) = 0;
    // The text beside the image; hosts that cannot show text get it as the tooltip.
    virtual void setTitle(const QString& title) = 0;
    virtual void setEntry(int tag, const QString& title, bool enabled) = 0;
};

} // namespace tw
