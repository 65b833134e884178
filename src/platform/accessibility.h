#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tw {

// Other applications' menus through the desktop's accessibility interface.
class Accessibility {
public:
    virtual ~Accessibility() = default;
    // Asks for the right to control other applications, showing the
    // desktop's prompt when it is not given yet.
    virtual bool requestTrust() = 0;
    // Whether the item at `path` of the running application's menu bar
    // (titles matched exactly) carries a check mark; none when there is no
    // such item or application.
    virtual std::optional<bool> menuItemChecked(const QString& bundleIdentifier, const QStringList& path) = 0;
    // Presses that item: 0, or the interface's error number.
    virtual int pressMenuItem(const QString& bundleIdentifier, const QStringList& path) = 0;
};

} // namespace tw
