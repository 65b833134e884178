#include "platform/qt/lazy_desktop_adapters.h"

namespace tw {

std::optional<QString> LazyDesktopSettings::gsettingsString(const QString& schema, const QString& key) const {
    const DesktopSettings* made = made_.get();
    return made ? made->gsettingsString(schema, key) : std::nullopt;
}

std::vector<InstalledApplication> LazyInstalledApplications::list() const {
    const InstalledApplications* made = made_.get();
    return made ? made->list() : std::vector<InstalledApplication>();
}

std::optional<InstalledApplication> LazyInstalledApplications::find(const QString& id) const {
    const InstalledApplications* made = made_.get();
    return made ? made->find(id) : std::nullopt;
}

bool LazyWorkspace::openUrl(const QUrl& url) {
    Workspace* made = made_.get();
    return made && made->openUrl(url);
}

bool LazyWorkspace::launchApplication(const QStringList& desktopIds) {
    Workspace* made = made_.get();
    return made && made->launchApplication(desktopIds);
}

} // namespace tw
