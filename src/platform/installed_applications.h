#pragma once

#include <QIcon>
#include <QString>
#include <optional>
#include <vector>

namespace tw {

// A desktop application as the desktop's menus show it.
struct InstalledApplication {
    QString id; // the desktop-file id without ".desktop"
    QString name;
    QIcon icon;
};

// The applications installed on this desktop.
class InstalledApplications {
public:
    virtual ~InstalledApplications() = default;
    // Those the desktop's menus show, by name.
    virtual std::vector<InstalledApplication> list() const = 0;
    // The application with that desktop-file id, shown in menus or not.
    virtual std::optional<InstalledApplication> find(const QString& id) const = 0;
};

} // namespace tw
